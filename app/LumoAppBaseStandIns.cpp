#include "app/LumoAppBase.h"

// Small forms of operations that belong to the crash reporter and the command line; their owners
// replace them.
namespace Lumo {

std::string LumoAppBase::GetGameSEHInfo()
{
    return "Product: " + mProductName + "\r\n";
}

void LumoAppBase::HandleCmdLineParam(const std::string&, const std::string&) {}

} // namespace Lumo

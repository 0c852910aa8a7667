#include "app/LumoAppBase.h"

// Small forms of operations that belong to the command-line and crash-report code, so that the framework's
// application class can extend them before that code lands. Its owners replace them.
namespace Lumo {

std::string LumoAppBase::GetGameSEHInfo()
{
    return "Product: " + mProductName + "\r\n";
}

void LumoAppBase::HandleCmdLineParam(const std::string&, const std::string&) {}

} // namespace Lumo

#include "app/LumoAppBase.h"

#include <cstdlib>

#include "platform/MessageBox.h"

// Small forms of operations that belong to the window and dialog code, so that the settings and
// properties can run before that code lands. Its owners replace them.
namespace Lumo {

void LumoAppBase::EnableCustomCursors(bool enabled)
{
    mCustomCursorsOn = enabled;
    EnforceCursor();
}

void LumoAppBase::Popup(const std::string& text)
{
    if (mIsScreenSaver)
        return;
    Platform::ShowMessageBox(nullptr, text, GetString("FATAL_ERROR", "FATAL ERROR"),
                             Platform::MB_OK | Platform::MB_ICONERROR);
}

void LumoAppBase::ClearUpdateBacklog() {}

void LumoAppBase::DoExit(int code)
{
    std::exit(code);
}

std::string LumoAppBase::GetGameSEHInfo()
{
    return "Product: " + mProductName + "\r\n";
}

void LumoAppBase::HandleCmdLineParam(const std::string&, const std::string&) {}

} // namespace Lumo

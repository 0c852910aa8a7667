#include "app/LumoFileDialog.h"

#include "app/LumoAppBase.h"
#include "platform/MessageBox.h"

namespace Lumo {

void* LumoFileDialog::GetOwnerWindow()
{
    if (gLumoAppBase == nullptr)
        return nullptr;
    return reinterpret_cast<void*>(static_cast<uintptr_t>(gLumoAppBase->mMainWindow));
}

bool LumoFileDialog::DoDialog(void* owner)
{
    LumoAppBase* app = gLumoAppBase;
    if (app == nullptr)
        return RunDialog(owner);
    if (owner == nullptr)
        owner = GetOwnerWindow();
    bool chosen = false;
    int count = 0;
    if (app->PlayingValues()) {
        mChosenFiles.clear();
    } else {
        app->BeginPopup();
        chosen = RunDialog(owner);
        app->EndPopup();
        count = static_cast<int>(mChosenFiles.size());
        // Without a dialog program the dialog reads as cancelled; the player is told why nothing happened.
        // Not recorded: a playback takes the recorded answer and shows nothing.
        if (!chosen && WasUnavailable())
            app->MsgBox(std::string("The file chooser could not be opened: the program zenity was not found.\n\n") +
                            (IsSave() ? "Nothing was saved." : "Nothing was loaded.") +
                            " Install zenity to choose files.",
                        GetTitle().empty() ? "File" : GetTitle(), Platform::MB_OK | Platform::MB_ICONWARNING);
    }
    app->DemoSyncBool(chosen);
    if (!chosen)
        return false;
    app->DemoSyncInt(count);
    if (app->PlayingValues()) {
        // The count comes from the recording: each name read must actually be there.
        for (int i = 0; i < count && app->PlayingValues(); ++i) {
            std::string name;
            app->DemoSyncString(name);
            mChosenFiles.push_back(name);
        }
    } else {
        for (std::string& name : mChosenFiles)
            app->DemoSyncString(name);
    }
    return true;
}

} // namespace Lumo

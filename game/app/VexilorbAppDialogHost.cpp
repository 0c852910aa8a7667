/*
 * Puts the application's dialogs on screen, takes them off again, and applies the options menu to
 * the display, cursors and profile. Skinned dialogs slide in and out, while others are dropped at
 * once when closed. DoOptionsDialog pauses the board and registers the menu; ApplyOptionsDialog
 * later finds it by the same id, copies its checkboxes into the application and releases that
 * pause.
 */
#include "game/data/PlayerInfo.h"
#include "game/app/VexilorbApp.h"
#include "game/screens/MainMenu.h"
#include "game/screens/NewUserDialog.h"
#include "game/screens/OptionsDialog.h"
#include "game/screens/SkinFactories.h"
#include "game/screens/VexilCheckbox.h"
#include "widgets/WidgetManager.h"

namespace Lumo {

namespace {

// Must equal OPTIONS in VexilorbAppDialogs.cpp, which looks up the same menu and routes its
// buttons by that value.
constexpr int kOptionsId = 19;
constexpr int kMessageWidth = 350;
constexpr int kOptionsWidth = 440;

} // namespace

Dialog* VexilorbApp::NewDialog(int id, bool modal, const std::string& header, const std::string& lines,
                               const std::string& footer, int buttonMode)
{
    auto* dialog = new VexilDialog(id, modal, header, lines, footer, buttonMode);
    LayoutDialog(dialog, kMessageWidth, false, -1);
    return dialog;
}

Dialog* VexilorbApp::ShowDialog(int id, const std::string& header, const std::string& lines,
                                const std::string& footer, int buttonMode)
{
    Dialog* dialog = DoDialog(id, true, header, lines, footer, buttonMode);
    if (auto* skinned = dynamic_cast<VexilDialog*>(dialog))
        skinned->SlideIn(1);
    return dialog;
}

void VexilorbApp::CloseDialog(int id)
{
    if (auto* dialog = dynamic_cast<VexilDialog*>(GetDialog(id)))
        dialog->SlideOut(true);
    else
        KillDialog(id);
}

void VexilorbApp::FocusMainMenu()
{
    if (mMainMenu != nullptr)
        mWidgetManager->SetFocus(mMainMenu);
}

Dialog* VexilorbApp::CreateNewUserDialog()
{
    auto* dialog = new NewUserDialog(false, this, true, mProfile != nullptr);
    dialog->Resize(0, 0, dialog->mWidth, dialog->GetPreferredHeight(dialog->mWidth));
    return dialog;
}

void VexilorbApp::DoOptionsDialog()
{
    // One pause for the one menu: a menu opened again replaces the first.
    if (GetDialog(kOptionsId) == nullptr)
        PauseBoard(true);
    KillDialog(kOptionsId);
    // Over a board it is the game menu.
    auto* dialog = new OptionsDialog(mBoard != nullptr);
    LayoutDialog(dialog, kOptionsWidth, false, -1);
    dialog->SlideIn(1);
    AddDialog(kOptionsId, dialog);
}

void VexilorbApp::SwitchScreenMode(bool windowed, bool is3D, bool force)
{
    if (mForcedFullScreen)
        windowed = false;
    int desktopWidth = 0, desktopHeight = 0;
    bool vsync = !windowed;
    // A game as large as the desktop in either direction can't run in a window: 800x600 on a
    // 1024x600 desktop goes full screen, as 600 >= 600, with vsync on.
    if (mDisplay != nullptr && mDisplay->GetDesktopSize(desktopWidth, desktopHeight) &&
        (mWidth >= desktopWidth || mHeight >= desktopHeight)) {
        windowed = false;
        vsync = true;
    }
    mVsyncAllowed = vsync;
    mWaitForVSync = vsync;
    LumoApp::SwitchScreenMode(windowed, is3D, force);
    // Reads back mWindowed rather than the request, since the rules above may have turned a
    // windowed request into full screen.
    if (auto* options = dynamic_cast<OptionsDialog*>(GetDialog(kOptionsId)))
        options->mFullscreenCheckbox->mChecked = !mWindowed;
}

// A cancel changes no settings but still closes the menu and resumes the board. With no menu open
// it returns at once, without unpausing, so callers needn't check first.
void VexilorbApp::ApplyOptionsDialog(bool apply)
{
    auto* dialog = dynamic_cast<OptionsDialog*>(GetDialog(kOptionsId));
    if (dialog == nullptr)
        return;
    if (apply) {
        SwitchScreenMode(!dialog->mFullscreenCheckbox->mChecked, dialog->mAccelCheckbox->mChecked, false);
        EnableCustomCursors(dialog->mCursorsCheckbox->mChecked);
        const bool colorblind = dialog->mColorblindCheckbox->mChecked;
        if (mProfile != nullptr)
            mProfile->SetColorblind(colorblind);
        SetColorblindMode(colorblind);
        ClearUpdateBacklog();
    }
    dialog->SlideOut(true);
    PauseBoard(false);
}

} // namespace Lumo

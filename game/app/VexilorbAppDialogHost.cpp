#include "game/app/PlayerInfo.h"
#include "game/app/VexilorbApp.h"
#include "game/fx/WidgetMover.h"
#include "game/screens/MainMenu.h"
#include "game/screens/NewUserDialog.h"
#include "game/screens/OptionsDialog.h"
#include "game/screens/SkinFactories.h"
#include "game/screens/VexilCheckbox.h"
#include "widgets/WidgetManager.h"

namespace Lumo {

namespace {

constexpr int kNewUserId = 10;
constexpr int kNameNoticeId = 11;
constexpr int kOptionsId = 19;
constexpr int kMessageWidth = 350;
constexpr int kOptionsWidth = 440;

} // namespace

bool VexilorbApp::IsScreenMoving()
{
    return mWidgetMover != nullptr && mWidgetMover->IsMoving();
}

Dialog* VexilorbApp::ShowDialog(int id, const std::string& header, const std::string& lines,
                                const std::string& footer, int buttonMode)
{
    KillDialog(id);
    auto* dialog = new VexilDialog(id, true, header, lines, footer, buttonMode);
    LayoutDialog(dialog, kMessageWidth, false, -1);
    AddDialog(id, dialog);
    dialog->SlideIn(1);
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
    KillDialog(kOptionsId);
    auto* dialog = new OptionsDialog(false);
    LayoutDialog(dialog, kOptionsWidth, false, -1);
    dialog->SlideIn(1);
    AddDialog(kOptionsId, dialog);
}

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
}

bool VexilorbApp::SkinnedDialogButtonReleased(int dialogId, int buttonId)
{
    switch (dialogId) {
    case kNewUserId: {
        auto* dialog = dynamic_cast<NewUserDialog*>(GetDialog(kNewUserId));
        if (dialog == nullptr)
            return true;
        if (buttonId != Dialog::ID_OK) {
            if (mProfile != nullptr)
                CloseDialog(kNewUserId);
            return true;
        }
        const std::string name = dialog->GetCleanName();
        if (name.empty()) {
            ShowDialog(
                kNameNoticeId, "Enter Your Name",
                "Please enter your name to create a new user profile for storing high score data and game "
                "progress.",
                "OK", Dialog::BUTTONS_FOOTER);
        } else if (!FinishNewUserDialog(name)) {
            ShowDialog(kNameNoticeId, "Name Conflict",
                       "The name you entered is already being used.  Please enter a unique player name.",
                       "OK", Dialog::BUTTONS_FOOTER);
        } else if (dialog->IsCertificate()) {
            dialog->Finish();
        } else {
            CloseDialog(kNewUserId);
        }
        return true;
    }
    case kNameNoticeId:
        CloseDialog(kNameNoticeId);
        return true;
    case kOptionsId:
        ApplyOptionsDialog(true);
        return true;
    default:
        return false;
    }
}

} // namespace Lumo

#include "game/app/PlayerInfo.h"
#include "game/app/PlayerStats.h"
#include "game/app/ProfileMgr.h"
#include "game/app/ResourceBindings.h"
#include "game/app/VexilorbApp.h"
#include "game/fx/WidgetMover.h"
#include "game/screens/AdDialog.h"
#include "game/screens/LoadingScreen.h"
#include "game/screens/MainMenu.h"
#include "graphics/MemoryImage.h"
#include "platform/Shell.h"
#include "platform/Window.h"
#include "sound/SoundManager.h"
#include "widgets/ButtonWidget.h"
#include "widgets/Dialog.h"
#include "widgets/WidgetManager.h"

namespace Lumo {

void VexilorbApp::UpdateFrames()
{
    LumoApp::UpdateFrames();
    mWidgetMover->Update();
    mMusic->UpdateSongVariant();
}

void VexilorbApp::Shutdown()
{
    if(mShutdown)
        return;
    LumoApp::Shutdown();
    KillScreens(true);
    mWidgetMover->Clear();
    for(ButtonWidget* button : {mCloseButton.get(), mMinimizeButton.get(), mWindowModeButton.get()})
        if(button && mWidgetManager->HasWidget(button))
            mWidgetManager->RemoveWidget(button);
}

void VexilorbApp::ButtonReleased(int id)
{
    switch(id)
    {
    case 1:
        Shutdown();
        break;
    case 2:
        Platform::MinimizeWindow(mMainWindow);
        break;
    case 3:
        SwitchScreenMode(!mIsWindowedNow, Is3DAccelerated(), false);
        break;
    default:
        break;
    }
}

void VexilorbApp::CreateWindowButtons()
{
    auto make = [this](Image* image, int id) {
        auto button = std::make_unique<ButtonWidget>(id, this);
        if(image)
        {
            button->mButtonImage = image;
            button->Resize(0, 0, image->GetWidth(), image->GetHeight());
        }
        button->mZOrder = 1000;
        return button;
    };
    mCloseButton = make(IMAGE_WIN_CLOSE, 1);
    mMinimizeButton = make(IMAGE_WIN_MINIMIZE, 2);
    mWindowModeButton = make(IMAGE_WIN_UNMAX, 3);
    // Right to left from the top right corner: close, window mode, minimise. The game never shows them.
    mCloseButton->Move(mWidth - mCloseButton->mWidth, 0);
    mWindowModeButton->Move(mCloseButton->mX - mWindowModeButton->mWidth, 0);
    mMinimizeButton->Move(mWindowModeButton->mX - mMinimizeButton->mWidth, 0);
}

void VexilorbApp::PlaySound(int id)
{
    if(id >= 0)
        PlaySample(id);
}

bool VexilorbApp::IsLeftMouseDown() { return mWidgetManager->IsLeftButtonDown(); }

bool VexilorbApp::IsSliding() { return mWidgetMover->IsMoving(); }

void VexilorbApp::StartWidgetTransition(int direction, Widget* widget)
{
    if(!widget)
        return;
    mWidgetMover->SlideOut(widget, direction);
    if(direction != 0)
        mSlideDirection = direction;
}

void VexilorbApp::ContinueWidgetTransition(Widget* widget)
{
    if(mSlideDirection == 0)
        return;
    mWidgetMover->SlideIn(widget, mSlideDirection);
    ClearUpdateBacklog();
}

void VexilorbApp::SlideInWidget(Widget* widget, int direction)
{
    mSlideDirection = direction;
    ContinueWidgetTransition(widget);
}

void VexilorbApp::RemoveScreen(Widget* widget)
{
    if(!widget || mWidgetMover->IsSlidingOut(widget))
        return;
    mWidgetMover->CancelMove(widget);
    if(mWidgetManager->HasWidget(widget))
        mWidgetManager->RemoveWidget(widget);
    DeferDeleteWidget(widget);
}

void VexilorbApp::KillScreens(bool /*save*/)
{
    // The board and the other screens join this list as they arrive.
    RemoveScreen(mLoadingScreen);
    mLoadingScreen = nullptr;
    RemoveScreen(mMainMenu);
    mMainMenu = nullptr;
    RemoveScreen(mAdDialog);
    mAdDialog = nullptr;
    KillDialog(1);
    KillDialog(39);
}

void VexilorbApp::ShowLoadingScreen()
{
    KillScreens(true);
    LoadingScreenHost& host = *this;
    mLoadingScreen = new LoadingScreen(host, Is3DAccelerated());
    mLoadingScreen->Resize(0, 0, 800, 600);
    mWidgetManager->AddWidget(mLoadingScreen);
    mWidgetManager->SetFocus(mLoadingScreen);
}

void VexilorbApp::ShowMainMenu()
{
    if(mSoundManager)
        mSoundManager->StopAllSounds();
    mMusic->SetMenuMusic(false);
    if(mMainMenu)
    {
        // The same menu stays, with its state; everything else goes.
        MainMenu* menu = mMainMenu;
        mMainMenu = nullptr;
        KillScreens(true);
        mMainMenu = menu;
        mWidgetManager->SetFocus(menu);
        return;
    }
    mSlideDirection = 2;
    StartWidgetTransition(1, mLoadingScreen);
    StartWidgetTransition(2, mAdDialog);
    KillScreens(true);

    LoungeHost& host = *this;
    mMainMenu = new MainMenu(host);
    mMainMenu->Resize(0, 0, 800, 600);
    mWidgetManager->AddWidget(mMainMenu);
    mWidgetManager->SetFocus(mMainMenu);
    ContinueWidgetTransition(mMainMenu);

    if(!mProfile)
    {
        ShowNewUserDialog();
        return;
    }
    if(mLoadingScreenPops > 0)
    {
        mProfile->mLoadingPops += mLoadingScreenPops;
        mLoadingScreenPops = 0;
        mProfile->Save();
    }
}

void VexilorbApp::ShowNewUserDialog()
{
    KillDialog(10);
    Dialog* dialog = CreateNewUserDialog();
    if(!dialog)
        return;
    if(GetDialogCount() == 0)
        dialog->Move((800 - dialog->mWidth) / 2, (600 - dialog->mHeight) / 2);
    if(mMainMenu)
        dialog->Move(30, 30);
    AddDialog(10, dialog);
}

bool VexilorbApp::FinishNewUserDialog(const std::string& name)
{
    if(name.empty())
        return false;
    PlayerInfo* created = mProfileMgr->CreateProfile(name);
    if(!created)
        return false;
    mProfileMgr->Save();
    if(mProfile)
        mProfile->SaveIfDirty();
    mProfile = created;
    if(mLoadingScreenPops > 0)
    {
        mProfile->mLoadingPops += mLoadingScreenPops;
        mLoadingScreenPops = 0;
        mProfile->Save();
    }
    if(mStats->GetName().empty())
        mStats->SetName(mProfile->mName);
    mWidgetManager->MarkAllDirty();
    if(mMainMenu)
    {
        mMainMenu->RefreshProgress();
        mMainMenu->ClearHintState();
        mWidgetManager->SetFocus(mMainMenu);
    }
    return true;
}

void VexilorbApp::StartLoadingScreenCountdown()
{
    if(mLoadingScreen)
        mLoadingScreen->StartContinueCountdown();
}

void VexilorbApp::PlayReplayFile(bool /*fromOutside*/)
{
    // Replays are handed over once the board can play them; until then the menu takes their place.
    ShowMainMenu();
}

void VexilorbApp::StartDemoGame() { mGameMode = 6; }

void VexilorbApp::ShowLockedDialog(const std::string& text)
{
    DoDialog(42, true, "Locked", text, "Ok", Dialog::BUTTONS_FOOTER);
}

void VexilorbApp::ShowAdDialog(bool ending, bool second)
{
    if(mAdDialog || mLoadingScreen)
        return;
    // The menu goes without a save: the promotion comes between games.
    StartWidgetTransition(1, mMainMenu);
    mMainMenu = nullptr;
    LoungeHost& host = *this;
    mAdDialog = new AdDialog(host, second ? 2 : ending ? 1 : 0);
    mAdDialog->Resize(0, 0, 800, 600);
    mWidgetManager->AddWidget(mAdDialog);
    mWidgetManager->SetFocus(mAdDialog);
    ContinueWidgetTransition(mAdDialog);
}

void VexilorbApp::OpenDownloadPage(const std::string& property)
{
    // Only a web address leaves the game; anything else in the property opens nothing.
    Platform::OpenWebAddress(GetStringOrEmpty(property));
}

void VexilorbApp::DoQuitDialog()
{
    DoDialog(5, true, "Quit?", "Are you sure you want to\nquit the game?", "", Dialog::BUTTONS_YES_NO);
}

void VexilorbApp::DialogButtonReleased(int dialogId, int buttonId)
{
    switch(dialogId)
    {
    case 5:
        KillDialog(5);
        // The promotion is the last screen; leaving it ends the program.
        if(buttonId == Dialog::ID_YES)
            ShowAdDialog(false, false);
        break;
    case 42:
        KillDialog(42);
        break;
    default:
        LumoApp::DialogButtonReleased(dialogId, buttonId);
        break;
    }
}

} // namespace Lumo

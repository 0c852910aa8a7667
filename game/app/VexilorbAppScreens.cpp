/*
 * Moves the game from one screen to the next and shows its notices, dialogs and window buttons.
 * Most Show methods take one road: the old screens start to slide out, KillScreens lets go of the
 * rest, and the new screen is added and slid in. The slides must start before KillScreens, because
 * RemoveScreen leaves a widget that is sliding out to mWidgetMover and deletes others.
 * mSlideDirection carries the direction from the leaving screens to the arriving one.
 */
#include "foundation/PathHelpers.h"
#include "foundation/StringHelpers.h"
#include "game/data/GameFiles.h"
#include "game/data/PlayerInfo.h"
#include "game/data/PlayerStats.h"
#include "game/data/ProfileMgr.h"
#include "game/data/ResourceBindings.h"
#include "game/data/StageMgr.h"
#include "game/app/VexilorbApp.h"
#include "game/fx/WidgetMover.h"
#include "game/screens/GameScreenFactory.h"
#include "game/board/Board.h"
#include "game/screens/AdDialog.h"
#include "game/screens/IntroScreen.h"
#include "game/screens/LoadingScreen.h"
#include "game/screens/MainMenu.h"
#include "game/screens/NewUserDialog.h"
#include "game/screens/OptionsDialog.h"
#include "game/screens/VexilDialog.h"
#include "graphics/MemoryImage.h"
#include "platform/Window.h"
#include "sound/SoundManager.h"
#include "widgets/ButtonWidget.h"
#include "widgets/Dialog.h"
#include "widgets/WidgetManager.h"
#include <utility>

namespace Lumo {

void VexilorbApp::UpdateFrames()
{
    LumoApp::UpdateFrames();
    mWidgetMover->Update();
    mMusic->UpdateSongVariant();
    // OnLevelLoadFailed only notes the path; the Board is closed here, outside the load that
    // reported the failure. The exchange empties the note before the call, so one failure leads
    // back once.
    if(!mUnloadableLevel.empty())
        ReturnFromUnloadableLevel(std::exchange(mUnloadableLevel, std::string()));
    // Once loading is done, so the notice wears the game's own dialog images.
    if(mLoadingHandled)
        if(const std::vector<std::string> kept = GameFiles::TakeSetAside(); !kept.empty())
            TellOfFilesSetAside(kept);
    if(mLoadingHandled)
        if(const std::vector<std::string> failed = GameFiles::TakeFailedWrites(); !failed.empty())
            TellOfFailedWrites(failed);
}

void VexilorbApp::TellOfFailedWrites(const std::vector<std::string>& paths)
{
    std::string list;
    for(const std::string& path : paths)
        list += "\n" + path;
    ShowDialog(SAVE_FAILED_DIALOG, "File Error",
               std::string("Your progress could not be saved: the game could not write ") +
                   (paths.size() > 1 ? "these files" : "this file") + ":\n" + list +
                   "\n\nWhat was saved before is still there. Check that the disk is not full and that the "
                   "folder may be written to.",
               "Ok", 3);
}

void VexilorbApp::TellOfFilesSetAside(const std::vector<std::string>& paths)
{
    bool profile = false, scores = false;
    std::string list;
    for(const std::string& path : paths)
    {
        // A name that starts with "highscores." in any letter case counts as scores, every other
        // name as the profile; one of each gives the text for both and "them".
        const std::string name = GetFileName(path, false);
        (StrPrefixNoCase("highscores.", name.c_str()) ? scores : profile) = true;
        list += "\n" + path;
    }
    const std::string what = profile && scores ? "Your profile and the high scores"
                             : profile         ? "Your profile"
                                               : "The high scores";
    ShowDialog(SET_ASIDE_DIALOG, "File Error",
               what + " could not be read, so the game goes on without " + (scores ? "them" : "it") +
                   ". Nothing was thrown away: the damaged " + (paths.size() > 1 ? "files were" : "file was") +
                   " kept aside as:\n" + list,
               "Ok", 3);
}

void VexilorbApp::Shutdown()
{
    // Once mShutdown is set, a repeated call changes nothing.
    if(mShutdown)
        return;
    LumoApp::Shutdown();
    KillScreens(true);
    // KillScreens leaves widgets that are sliding out to the mover, so the mover is emptied after
    // it.
    mWidgetMover->Clear();
    // The buttons belong to this class's own pointers, so they are only taken out of the manager,
    // and only if they were ever added.
    for(ButtonWidget* button : {mCloseButton.get(), mMinimizeButton.get(), mWindowModeButton.get()})
        if(button && mWidgetManager->HasWidget(button))
            mWidgetManager->RemoveWidget(button);
}

void VexilorbApp::ButtonReleased(int id)
{
    // The numbers are the ids that CreateWindowButtons gives its buttons.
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
        // Without its image a button keeps the size it was constructed with.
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
    // Each button is placed from its right neighbour's position, so the order counts: with a width
    // of 800 and buttons 20 wide, close is at 780, window mode at 760 and minimise at 740.
    mWindowModeButton->Move(mCloseButton->mX - mWindowModeButton->mWidth, 0);
    mMinimizeButton->Move(mWindowModeButton->mX - mMinimizeButton->mWidth, 0);
}

void VexilorbApp::PlaySound(int id)
{
    // A negative id stands for no sound.
    if(id >= 0)
        PlaySample(id);
}

bool VexilorbApp::IsLeftMouseDown() { return mWidgetManager->IsLeftButtonDown(); }

bool VexilorbApp::IsSliding() { return mWidgetMover->IsMoving(); }

// Null is allowed, so callers pass their screen pointers untested. When several slides start in a
// row, the last widget that exists sets the direction for the arriving screen. The caller's
// pointer is not cleared here; KillScreens or the caller does that.
void VexilorbApp::StartWidgetTransition(int direction, Widget* widget)
{
    if(!widget)
        return;
    mWidgetMover->SlideOut(widget, direction);
    // A board sent away before its first update would hold every slide for good.
    mWidgetMover->SetReady(widget, true);
    if(direction != 0)
        mSlideDirection = direction;
}

void VexilorbApp::ContinueWidgetTransition(Widget* widget)
{
    // Direction 0 means no slide: the widget simply stands where it was put.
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
    // A widget sliding out is still needed by the mover, so neither its place in the manager nor
    // its memory is touched.
    if(!widget || mWidgetMover->IsSlidingOut(widget))
        return;
    mWidgetMover->CancelMove(widget);
    if(mWidgetManager->HasWidget(widget))
        mWidgetManager->RemoveWidget(widget);
    // Deletion is put off because the request can come from a handler of this very widget, which
    // still has to return.
    DeferDeleteWidget(widget);
}

// Takes the pointer by reference to clear it as well. Only members declared as Widget* can bind to
// it, which is why KillScreens clears the pointers of other types by hand.
void VexilorbApp::ForgetScreen(Widget*& screen)
{
    RemoveScreen(screen);
    screen = nullptr;
}

void VexilorbApp::CloseBoard()
{
    if(!mBoard)
        return;
    // The save comes first, while the Board still has its child widgets and mBoard is set.
    if(mBoard->IsGameInProgress())
        mBoard->SaveGame();
    mBoard->RemoveChildWidgets();
    RemoveScreen(mBoard);
    mBoard = nullptr;
}

// With save false the Board is not touched and mBoard stays set, as PlayReplayFile and
// RevealHiddenBoard need. With true a game in progress is saved and the Board goes too.
void VexilorbApp::KillScreens(bool save)
{
    if(save)
        CloseBoard();
    ForgetScreen(mHelpScreen);
    ForgetScreen(mLevelScreen);
    RemoveScreen(mLoadingScreen);
    mLoadingScreen = nullptr;
    RemoveScreen(mMainMenu);
    mMainMenu = nullptr;
    ForgetScreen(mTrophyScreen);
    ForgetScreen(mStoryScreen);
    RemoveScreen(mIntroScreen);
    mIntroScreen = nullptr;
    ForgetScreen(mAdventureScreen);
    RemoveScreen(mAdDialog);
    mAdDialog = nullptr;
    KillDialog(1);
    KillDialog(39);
}

void VexilorbApp::PauseBoard(bool on)
{
    if(mBoard)
        mBoard->Pause(on);
}

// Hands back the pointer it was given, so a caller can add the screen and store it in one step.
// The widget joins the manager before it gets the focus.
Widget* VexilorbApp::ShowScreen(Widget* screen)
{
    screen->Resize(0, 0, 800, 600);
    mWidgetManager->AddWidget(screen);
    mWidgetManager->SetFocus(screen);
    return screen;
}

void VexilorbApp::ShowLoadingScreen()
{
    KillScreens(true);
    LoadingScreenHost& host = *this;
    mLoadingScreen = new LoadingScreen(host, Is3DAccelerated());
    ShowScreen(mLoadingScreen);
}

void VexilorbApp::ShowMainMenu()
{
    if(mSoundManager)
        mSoundManager->StopAllSounds();
    mMusic->SetMenuMusic(false);
    ResetDuelTallies();
    if(mMainMenu)
    {
        // The same menu stays, with its state; everything else goes.
        MainMenu* menu = mMainMenu;
        // With the pointer out of sight, KillScreens passes the menu by; it is put back
        // afterwards.
        mMainMenu = nullptr;
        KillScreens(true);
        mMainMenu = menu;
        mWidgetManager->SetFocus(menu);
        return;
    }
    // The direction if no screen is there to leave. The calls below can replace it: a loading
    // screen alone turns it to 1, a Board turns it back to 2.
    mSlideDirection = 2;
    StartWidgetTransition(1, mLoadingScreen);
    for(Widget* screen : {mLevelScreen, mTrophyScreen, mStoryScreen, mAdventureScreen, static_cast<Widget*>(mBoard),
                          static_cast<Widget*>(mAdDialog)})
        StartWidgetTransition(2, screen);
    // The closing options dialog drifts right with the screens.
    if(auto* options = dynamic_cast<VexilDialog*>(GetDialog(19)))
        options->mDrift = 40;
    KillScreens(true);
    ApplyOptionsDialog(true);

    LoungeHost& host = *this;
    mMainMenu = new MainMenu(host);
    ShowScreen(mMainMenu);
    ContinueWidgetTransition(mMainMenu);
    // The menu has just been added, so an options dialog still open has to be raised above it
    // again.
    BringOptionsDialogToFront();

    if(!mProfile)
    {
        ShowNewUserDialog();
        return;
    }
    // Pops counted before there was a profile wait in mLoadingScreenPops until this point is
    // reached with one; clearing the counter keeps them from being added twice.
    if(mLoadingScreenPops > 0)
    {
        mProfile->mLoadingPops += mLoadingScreenPops;
        mLoadingScreenPops = 0;
        mProfile->Save();
    }
}

void VexilorbApp::ShowLevelScreen()
{
    // Made before the old screens go, so they still exist while the factory works.
    Widget* screen = mScreenFactory->MakeLevelScreen(*this);
    if(mSoundManager)
        mSoundManager->StopAllSounds();
    mMusic->SetMenuMusic(true);
    StartWidgetTransition(2, mBoard);
    StartWidgetTransition(1, mMainMenu);
    StartWidgetTransition(1, mTrophyScreen);
    KillScreens(true);
    // Stored only after KillScreens, which would otherwise remove the new screen along with the
    // old one.
    mLevelScreen = ShowScreen(screen);
    ContinueWidgetTransition(mLevelScreen);
}

void VexilorbApp::ShowTrophyScreen()
{
    Widget* screen = mScreenFactory->MakeTrophyScreen(*this);
    if(mSoundManager)
        mSoundManager->StopAllSounds();
    mMusic->SetMenuMusic(true);
    mStageMgr->ResetLevelOrder();
    // The order decides how the trophy screen enters: coming from the level screen it takes 2,
    // coming from the menu 1.
    StartWidgetTransition(2, mBoard);
    StartWidgetTransition(2, mLevelScreen);
    StartWidgetTransition(1, mMainMenu);
    KillScreens(true);
    mTrophyScreen = ShowScreen(screen);
    ContinueWidgetTransition(mTrophyScreen);
}

void VexilorbApp::ShowStoryScreen()
{
    if(mProfile)
    {
        // StartAdventure shows the intro while this is set at level 0, so clearing it lets the
        // next start go on to the game. The change is marked dirty here, not saved.
        mProfile->mStoryPending = false;
        mProfile->mDirty = true;
    }
    Widget* screen = mScreenFactory->MakeStoryScreen(*this);
    mMusic->SetMenuMusic(false);
    StartWidgetTransition(2, mBoard);
    StartWidgetTransition(1, mMainMenu);
    KillScreens(true);
    mStoryScreen = ShowScreen(screen);
    ContinueWidgetTransition(mStoryScreen);
}

void VexilorbApp::ShowIntroScreen()
{
    if(mProfile)
    {
        mProfile->mStoryPending = false;
        mProfile->mDirty = true;
    }
    StartWidgetTransition(2, mBoard);
    StartWidgetTransition(1, mMainMenu);
    KillScreens(true);
    LoungeHost& host = *this;
    mIntroScreen = new IntroScreen(host);
    ShowScreen(mIntroScreen);
    ContinueWidgetTransition(mIntroScreen);
}

void VexilorbApp::ShowAdventureScreen()
{
    Widget* screen = mScreenFactory->MakeAdventureScreen(*this);
    mMusic->SetMenuMusic(false);
    StartWidgetTransition(1, mMainMenu);
    KillScreens(true);
    mAdventureScreen = ShowScreen(screen);
    // The direction is given outright: without a menu to slide out, mSlideDirection would still
    // hold that of some earlier change.
    SlideInWidget(mAdventureScreen, 1);
}

// Help lies over the current screens: KillScreens is not called, so the Board or menu below keeps
// its state for CloseHelpScreen. A second call while help is open does nothing, whatever its page.
void VexilorbApp::ShowHelpScreen(int page)
{
    if(mHelpScreen)
        return;
    Widget* screen = mScreenFactory->MakeHelpScreen(*this, page);
    SetColorblindMode(mProfile && mProfile->mColorblind);
    mSlideDirection = 1;
    mHelpScreen = ShowScreen(screen);
    ContinueWidgetTransition(mHelpScreen);
}

void VexilorbApp::CloseHelpScreen()
{
    if(mBoard)
        mBoard->SetVisible(true);
    if(mMainMenu)
    {
        mMainMenu->SetVisible(true);
        mWidgetManager->SetFocus(mMainMenu);
    }
    StartWidgetTransition(1, mHelpScreen);
    // The mover has the widget from here on, so the pointer is dropped without RemoveScreen, and
    // help can be opened again at once.
    mHelpScreen = nullptr;
}

void VexilorbApp::BringOptionsDialogToFront()
{
    for(Widget* widget : mWidgetManager->mChildren)
        if(dynamic_cast<OptionsDialog*>(widget))
        {
            mWidgetManager->BringToFront(widget);
            // Leaving at once matters: raising a widget reorders the list this loop is walking.
            return;
        }
}

void VexilorbApp::ResetDuelTallies()
{
    mDuel.wins = {};
    mDuel.fevers = {};
    mDuel.points = {};
    // No player has index -1, so GetDuelStreak gives 0 to both.
    mDuel.streakHolder = -1;
    mDuel.streakLength = 0;
    for(GameStats& total : mDuel.totals)
        total.Clear();
}

void VexilorbApp::ShowNewUserDialog()
{
    // An earlier dialog under the same id goes first, so there is never a second one.
    KillDialog(NewUserDialog::NEW_USER_ID);
    Dialog* dialog = CreateNewUserDialog();
    if(!dialog)
        return;
    const int width = dialog->mWidth;
    const int height = dialog->GetPreferredHeight(width);
    // Centred on the 800 by 600 field if it is the only dialog: 400 by 300 lands at 200, 150.
    // Otherwise it keeps its own position, and with a main menu up both give way to 30, 30.
    if(GetDialogCount() == 0)
        dialog->Resize((800 - width) / 2, (600 - height) / 2, width, height);
    else
        dialog->Resize(dialog->mX, dialog->mY, width, height);
    if(mMainMenu)
        dialog->Move(30, 30);
    if(auto* skinned = dynamic_cast<VexilDialog*>(dialog))
        skinned->SlideIn(1);
    AddDialog(NewUserDialog::NEW_USER_ID, dialog);
}

void VexilorbApp::SetLoadingContinueCountdown(int updates)
{
    if(mLoadingScreen)
        mLoadingScreen->StartContinueCountdown(updates);
}

void VexilorbApp::StartDemoGame()
{
    // Set before StartGame, which loads the level under the mode it finds.
    mGameMode = 6;
    StartGame(true);
}

void VexilorbApp::ShowLockedDialog(const std::string& text)
{
    // If the dialog is of another class the cast gives null: it is shown all the same, just
    // without connectors.
    if(auto* dialog = dynamic_cast<VexilDialog*>(ShowDialog(42, "Locked", text, "Ok", Dialog::BUTTONS_FOOTER)))
        dialog->mConnectors = true;
}

void VexilorbApp::ShowAdDialog(bool ending, bool second)
{
    if(mAdDialog || mLoadingScreen)
        return;
    // The board and the menu go without a save: the promotion comes between games.
    StartWidgetTransition(1, mBoard);
    // If the slide did not take the Board, it is removed directly. Clearing mBoard afterwards
    // keeps later calls such as CloseBoard from saving it.
    if(mBoard && !mWidgetMover->IsSlidingOut(mBoard))
        RemoveScreen(mBoard);
    mBoard = nullptr;
    StartWidgetTransition(1, mMainMenu);
    mMainMenu = nullptr;
    LoungeHost& host = *this;
    // The second flag outranks the ending flag: both set give 2, ending alone gives 1, neither
    // gives 0.
    mAdDialog = new AdDialog(host, second ? 2 : ending ? 1 : 0);
    ShowScreen(mAdDialog);
    ContinueWidgetTransition(mAdDialog);
}

void VexilorbApp::OpenDownloadPage(const std::string& property)
{
    // The base hands on only http and https addresses; anything else in the property opens nothing.
    OpenURL(GetStringOrEmpty(property), false);
}

} // namespace Lumo

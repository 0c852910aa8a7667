#include "foundation/SystemHelpers.h"
#include "game/screens/GameScreenFactory.h"
#include "game/data/LevelInfo.h"
#include "game/data/PlayerInfo.h"
#include "game/data/StageInfo.h"
#include "game/data/StageMgr.h"
#include "game/app/VexilorbApp.h"
#include "game/app/VexilorbBoardServices.h"
#include "game/board/Board.h"
#include "game/board/CharacterMgr.h"
#include "game/board/LogicMgr.h"
#include "game/fx/InterfaceMgr.h"
#include "game/fx/WidgetMover.h"
#include "game/app/VexilorbGameHost.h"
#include "game/physics/GameHost.h"
#include "game/screens/IntroScreen.h"
#include "game/screens/LoadingScreen.h"
#include "game/screens/MainMenu.h"
#include "widgets/WidgetManager.h"
#include <algorithm>
#include <filesystem>
#include <system_error>

namespace Lumo {

void VexilorbApp::SetScreenFactory(std::unique_ptr<GameScreenFactory> factory)
{
    mScreenFactory = std::move(factory);
}

Board* VexilorbApp::MakeBoard(bool hidden)
{
    // The board keeps its own place in the window: its input and the launcher are in field coordinates.
    // A Board that went before may have left its own host in place.
    SetGameHost(mGameHost.get());
    auto* board = new Board(*mBoardServices, mScreenFactory->GetBoardDialogs());
    if(hidden)
        board->SetVisible(false);
    mWidgetManager->AddWidget(board);
    return board;
}

bool VexilorbApp::IsBoardLevelWon()
{
    return mBoard && mBoard->Rules().mState == LogicMgr::STATE_LEVEL_OVER && mBoard->Rules().IsLevelWon();
}

bool VexilorbApp::IsEndLevelDialogUp() { return mBoard && mBoard->EndLevelDialogInManager(); }

void VexilorbApp::StartGame(bool startLevel)
{
    mGameOrigin = mLevelScreen ? GameOrigin::LEVELS : mTrophyScreen ? GameOrigin::TROPHIES : GameOrigin::MENU;
    for(Widget* screen : {static_cast<Widget*>(mLoadingScreen), static_cast<Widget*>(mMainMenu), mLevelScreen,
                          mTrophyScreen, mHelpScreen, mStoryScreen, mAdventureScreen,
                          static_cast<Widget*>(mIntroScreen)})
        StartWidgetTransition(1, screen);
    KillScreens(true);
    SetColorblindMode(mProfile && mProfile->mColorblind);
    mBoard = MakeBoard(false);
    ContinueWidgetTransition(mBoard);
    // The level loads below; the slides wait for the board's first update instead of jumping over it.
    mWidgetMover->SetReady(mBoard, false);
    mWidgetManager->SetFocus(mBoard);
    if(startLevel)
        mBoard->StartLevel(false);
}

void VexilorbApp::OnLevelLoadFailed(const std::string& path)
{
    // A hidden Board behind a browser and the editor's own loads have their own roads; a replay its own error.
    if(!mBoard || !mBoard->mVisible || mGameMode == 0 || mGameMode == 5)
        return;
    // Nothing can be played on the empty Board, so there is nothing of it to save on the way back.
    mBoard->mGameInProgress = false;
    mUnloadableLevel = path;
}

void VexilorbApp::ReturnFromUnloadableLevel(const std::string& path)
{
    // A damaged file has had its message from the Board already; a missing one has none.
    const bool told = GetDialog(Board::LOAD_ERROR_DIALOG) != nullptr;
    switch(mGameOrigin)
    {
    case GameOrigin::LEVELS:
        ShowLevelScreen();
        break;
    case GameOrigin::TROPHIES:
        ShowTrophyScreen();
        break;
    default:
        ShowMainMenu();
        break;
    }
    if(!told)
        ShowDialog(Board::LOAD_ERROR_DIALOG, "Load Error",
                   "The level could not be loaded: its file " + path + " is missing.", "Ok", 3);
}

void VexilorbApp::StartAdventure()
{
    if(mProfile && mProfile->ShouldResetAdventure())
        mProfile->ResetAdventure();
    mGameMode = 1;
    mStageIndex = 0;
    mLevelIndex = 0;
    if(mProfile)
    {
        // Only positions that name a level of the data set: a damaged or foreign profile can hold any.
        const int stages = mStageMgr->CountStages(true);
        mStageIndex = std::clamp(mProfile->mAdventureStage, 0, std::max(stages - 1, 0));
        const StageInfo* stage = mStageMgr->GetStage(mStageIndex);
        const int levels = stage ? stage->GetLevelCount() : 1;
        mLevelIndex = std::clamp(mProfile->mAdventureLevel, 0, std::max(levels - 1, 0));
    }
    if(mProfile && mProfile->mStoryPending && mLevelIndex == 0)
        ShowIntroScreen();
    else
        StartGame(true);
}

void VexilorbApp::StartRandomLevel()
{
    if(!mProfile)
    {
        ShowMainMenu();
        return;
    }
    mStageMgr->PickUnlockedLevel(*mProfile, 0, false, mStageIndex, mLevelIndex);
    // Nothing passed yet leaves the level where it was, which may be one the player has not unlocked: the
    // level screen shows them what there is instead.
    if(!mProfile->IsLevelUnlocked(mStageIndex, mLevelIndex))
    {
        ShowLevelScreen();
        return;
    }
    StartGame(true);
}

void VexilorbApp::StartQuickPlay(int selection)
{
    mGameMode = 2;
    mQuickPlaySelection = selection;
    if(DoContinueDialog(true))
        return;
    if(mMainMenu)
        mMainMenu->StartSelectedMode();
    else
        ShowLevelScreen();
    if(mLevelScreen)
        mScreenFactory->SetLevelSelection(mLevelScreen, selection);
}

void VexilorbApp::StartQuickPlayGame()
{
    // The browser opens on a Board of its own; one still there goes first, saved under its own mode.
    CloseBoard();
    SetColorblindMode(mProfile && mProfile->mColorblind);
    mGameMode = 2;
    Board* board = MakeBoard(true);
    board->StartLevel(false);
    if(!mScreenFactory->OpenLevelFileBrowser(*board))
    {
        RemoveScreen(board);
        return;
    }
    mBoard = board;
}

void VexilorbApp::StartReplayBrowsing()
{
    ShowHintDialog(9);
    if(!HasSavedReplays())
        return;
    CloseBoard();
    SetColorblindMode(mProfile && mProfile->mColorblind);
    mGameMode = 5;
    Board* board = MakeBoard(true);
    board->StartLevel(false);
    if(!mScreenFactory->OpenReplayBrowser(*board))
    {
        RemoveScreen(board);
        return;
    }
    mBoard = board;
}

bool VexilorbApp::HasSavedReplays()
{
    std::error_code error;
    std::filesystem::directory_iterator it(GetAppDataFolder() + "userdata/replays", error);
    for(; !error && it != std::filesystem::directory_iterator(); it.increment(error))
        if(it->path().extension() == ".rplx" && it->is_regular_file(error))
            return true;
    return false;
}

LevelInfo* VexilorbApp::GetCurrentLevelInfo()
{
    const StageInfo* stage = mStageMgr->GetStage(mStageIndex);
    return stage ? stage->GetLevel(mLevelIndex) : nullptr;
}

int VexilorbApp::GetAdventureProgress() const { return mProfile ? mProfile->GetAdventureProgress() : 0; }

bool VexilorbApp::IsAtAdventureFrontier() const
{
    return mProfile && mProfile->GetAdventureProgress() == GetAdventurePosition();
}

void VexilorbApp::AdvanceAdventureLevel()
{
    const int stages = mStageMgr->CountStages(true);
    const StageInfo* stage = mStageMgr->GetStage(mStageIndex);
    if(!stage || mStageIndex < 0 || mStageIndex >= stages)
        return;
    // The next level counts as the first since the game started, so its stage dialog is shown.
    if(mBoard)
        mBoard->mLevelsSinceResume = 0;
    ++mLevelIndex;
    if(mProfile)
        mProfile->mStoryPending = false;
    if(mLevelIndex >= stage->GetLevelCount())
    {
        // The story screen comes before the next stage; past the last stage the adventure is complete.
        mLevelIndex = 0;
        ++mStageIndex;
        if(mProfile)
            mProfile->mStoryPending = true;
    }
    if(!mProfile)
        return;
    mProfile->mLevelRetries = 0;
    if(mStageIndex > mProfile->mHighestStage)
    {
        mProfile->mHighestStage = mStageIndex;
        mProfile->mHighestLevel = 0;
        if(mGameMode == 1)
            mProfile->SetCharacter(CharacterMgr::CharacterByUnlockOrder(mStageIndex));
    }
    if(mStageIndex >= stages && mProfile->mAdventureCompletions < 1000000)
        ++mProfile->mAdventureCompletions;
    if(mStageIndex == mProfile->mHighestStage && mLevelIndex > mProfile->mHighestLevel)
        mProfile->mHighestLevel = mLevelIndex;
    mProfile->mAdventureStage = mStageIndex;
    mProfile->mAdventureLevel = mLevelIndex;
    mProfile->mDirty = true;
    UpdateMaxProgress();
    mProfile->Save();
}

} // namespace Lumo

/*
 * Answers what the screens ask of the application: the chosen level, the current challenge, the
 * data folder, the story resources and the duel tallies. The duel getters read the shared mDuel
 * through PlayerIndex, and the focus handlers pause and resume the Board.
 */
#include "app/ResourceManager.h"
#include "foundation/SystemHelpers.h"
#include "game/data/HighScoreMgr.h"
#include "game/data/ResourceBindings.h"
#include "game/data/TrophyMgr.h"
#include "game/app/VexilorbApp.h"
#include "sound/MusicInterface.h"
#include "widgets/Widget.h"
#include "widgets/WidgetManager.h"

namespace Lumo {

namespace {

// Keeps the index within the two entries: 1 gives 1, and any other number, such as -1 or 7, gives
// 0.
int PlayerIndex(int player)
{
    return player == 1 ? 1 : 0;
}

} // namespace

HighScoreMgr* VexilorbApp::GetHighScores()
{
    return mHighScoreMgr.get();
}

void VexilorbApp::SetChosenLevel(int stage, int level)
{
    mStageIndex = stage;
    mLevelIndex = level;
}

TrophyInfo* VexilorbApp::GetCurrentChallenge()
{
    return mTrophyMgr ? mTrophyMgr->GetTrophy(mChallengeId) : nullptr;
}

std::string VexilorbApp::GetDataFolder()
{
    std::string folder = GetAppDataFolder();
    // An empty folder stays empty: a slash added to it would make a path from the root.
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

void VexilorbApp::StopAllMusic()
{
    if (mMusicInterface)
        mMusicInterface->StopAllMusic();
}

// The pointer must have been a Widget* when it became void*: the cast back makes no adjustment for
// a derived class.
void VexilorbApp::BringScreenToFront(void* widget)
{
    if (widget && mWidgetManager)
        mWidgetManager->BringToFront(static_cast<Widget*>(widget));
}

bool VexilorbApp::LoadStoryResources()
{
    // The images are extracted only if the group has loaded; a failure of either step gives false.
    return mResourceManager && mResourceManager->LoadGroup("Story") &&
           ExtractStoryResources(mResourceManager.get());
}

int VexilorbApp::GetDuelWins(int player)
{
    return mDuel.wins[static_cast<size_t>(PlayerIndex(player))];
}

int VexilorbApp::GetDuelStreak(int player)
{
    // With holder 1 and length 3, player 1 gets 3 and player 0 gets 0. After a reset the holder is
    // -1, so both get 0.
    return mDuel.streakHolder == PlayerIndex(player) ? mDuel.streakLength : 0;
}

int VexilorbApp::GetDuelFevers(int player)
{
    return mDuel.fevers[static_cast<size_t>(PlayerIndex(player))];
}

int VexilorbApp::GetDuelPoints(int player)
{
    return mDuel.points[static_cast<size_t>(PlayerIndex(player))];
}

// A board waits while the player is in another program; the file browsers look again on return.
void VexilorbApp::AppGotFocus()
{
    mFileListsStale = true;
    PauseBoard(false);
}

void VexilorbApp::AppLostFocus() { PauseBoard(true); }

} // namespace Lumo

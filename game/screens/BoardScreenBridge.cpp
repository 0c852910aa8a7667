/*
 * Turns the questions and requests of the result panel, the replay controls and the file browsers
 * into calls on one Board, its rules and its managers. The bridge holds two references and no
 * state of its own, so an answer shows the Board as it is at the moment of the call. Opening a
 * replay file takes two calls in order: LoadReplayFile hands the bytes to the Board, then
 * StartLoadedReplay resets the controls and plays the first shot.
 */
#include "game/screens/BoardScreenBridge.h"

#include "foundation/DataWriter.h"
#include "foundation/PathHelpers.h"
#include "game/data/HighScoreMgr.h"
#include "game/data/ReplayHandOff.h"
#include "game/board/Board.h"
#include "game/board/CharacterMgr.h"
#include "game/board/LogicMgr.h"
#include "game/fx/InterfaceMgr.h"
#include "game/fx/SoundMgr.h"
#include "game/look/ImageMgr.h"
#include "game/physics/GameHost.h"
#include "game/screens/ReplayDialog.h"
#include "game/screens/ScreenHost.h"
#include "widgets/WidgetManager.h"

namespace Lumo {

namespace {

constexpr int MODE_NONE = 0;
constexpr int MODE_QUICK_PLAY = 2;
constexpr int MODE_DEMO = 6;

} // namespace

// Copies the rules' counters into a plain struct, so the panel can go on counting with these
// numbers after the Board has moved on. The single-player fields come from index 0 of the rules'
// per-player arrays.
LevelResults BoardScreenBridge::GetResults()
{
    const LogicMgr& rules = mBoard.Rules();
    const GameStats& stats = rules.mStats[0];
    LevelResults r;
    r.mTwoPlayers = rules.mTwoPlayers;
    r.mWon = rules.IsLevelWon();
    r.mAllPegsCleared = rules.mAllPegsCleared;
    r.mFeverStarted = rules.mFever;
    r.mScore = rules.mScore[0];
    r.mScoreAtLevelStart = rules.mLevelStartScore[0];
    // mLevelTries is 0 on the first try, which the panel shows as 1.
    r.mTry = rules.mLevelTries + 1;
    r.mTryBonus = rules.GetTryBonus();
    r.mFeverPoints = stats[GameStats::FEVER_SHOT];
    r.mStylePoints = stats.GetStylePoints();
    r.mShots = stats[GameStats::SHOTS];
    r.mFreeBalls = stats.GetFreeBallCount();
    r.mPegsCleared = rules.mLevelPegHits;
    r.mPegCount = static_cast<int>(rules.mAllPegs.size());
    r.mLivesLeft = mBoard.mChallengeTries;
    r.mChallengeLevel = mBoard.mChallengeLevel;
    for (size_t p = 0; p < 2; ++p) {
        r.mPlayerScores[p] = rules.mScore[p];
        r.mPlayerNames[p] = rules.mPlayerName[p];
    }
    r.mCharacter = rules.mCharacter[0];
    return r;
}

TrophyInfo* BoardScreenBridge::GetChallenge()
{
    return mBoard.mChallenge;
}

// The list is looked up by the level's file name, taken from its path. The result is null without
// a score manager, without a file name, or in a mode other than the two tested here, so the caller
// must check it.
std::vector<HighScoreEntry>* BoardScreenBridge::GetLevelScores()
{
    HighScoreMgr* scores = mApp.GetHighScores();
    const std::string key = GetFileName(mBoard.mLevelPath, true);
    if (scores == nullptr || key.empty() || (mBoard.mMode != MODE_NONE && mBoard.mMode != MODE_QUICK_PLAY))
        return nullptr;
    return scores->GetScoreList(key, true, -1);
}

void BoardScreenBridge::StartLevel()
{
    mBoard.StartLevel(false);
}

void BoardScreenBridge::SetChallengeLevel(int level)
{
    mBoard.mChallengeLevel = level;
}

// Both counters go back together: the number of levels started and the index of the current one
// describe the same run.
void BoardScreenBridge::RestartChallenge()
{
    mBoard.mLevelsStarted = 0;
    mBoard.mChallengeLevel = 0;
}

// A null name opens the dialog with an empty text.
void BoardScreenBridge::OpenNameEntryDialog(std::string* name)
{
    mBoard.OpenNameEntryDialog(name != nullptr ? *name : std::string());
}

void BoardScreenBridge::SetHudScore(int score)
{
    mBoard.Hud().mShownScore[0] = score;
}

void BoardScreenBridge::MarkBoardDirty()
{
    mBoard.MarkDirty();
}

void BoardScreenBridge::RequestSound(int id, float pitch, int minGap)
{
    mBoard.Sounds().AddSound(0, minGap, id, pitch, -1.0f);
}

std::string BoardScreenBridge::GetCharacterQuote(int character, int counter)
{
    return mBoard.Characters().GetCharacterQuote(character, counter);
}

bool BoardScreenBridge::IsBoardVisible()
{
    return mBoard.mVisible;
}

bool BoardScreenBridge::IsReplayMode()
{
    return mBoard.mReplayFileMode;
}

bool BoardScreenBridge::IsDemoMode()
{
    return mBoard.mMode == MODE_DEMO;
}

bool BoardScreenBridge::IsPaused()
{
    return mBoard.IsPaused();
}

void BoardScreenBridge::Pause(bool on)
{
    mBoard.Pause(on);
}

void BoardScreenBridge::FocusBoard()
{
    if (mBoard.mManager != nullptr)
        mBoard.mManager->SetFocus(&mBoard);
}

size_t BoardScreenBridge::SnapshotCount()
{
    return mBoard.SnapshotCount();
}

// Outside the list the result is null and size is 0; size is written on both paths, so the caller
// need not set it first. The bytes are not copied here.
const uint8_t* BoardScreenBridge::SnapshotData(size_t index, size_t& size)
{
    const DataWriter* snapshot = mBoard.Snapshot(index);
    size = snapshot != nullptr ? snapshot->GetDataLen() : 0;
    return snapshot != nullptr ? snapshot->GetDataPtr() : nullptr;
}

int BoardScreenBridge::GetLastShotScore()
{
    return mBoard.mLastShotScore;
}

// Outside a ball in play there is no shot to save, and during a replay saving would record the
// playback instead of the player's shot.
void BoardScreenBridge::StoreReplayPart()
{
    LogicMgr& rules = mBoard.Rules();
    if (rules.mState == LogicMgr::STATE_BALL_IN_PLAY && !rules.mReplaying)
        rules.SaveReplayState();
}

bool BoardScreenBridge::IsComputerShot(int)
{
    // The state shown is that of the shot replayed: once the fever started the shooter still has the turn,
    // before it the turn has already passed to the other player.
    const LogicMgr& rules = mBoard.Rules();
    // With one player the shooter is index 0. With two, Cur() of 1 before the fever means that
    // player 0 took the shot, since 1 - 1 is 0.
    size_t shooter = 0;
    if (rules.mTwoPlayers)
        shooter = rules.mFever ? rules.Cur() : 1 - rules.Cur();
    return rules.mComputerPlayer[shooter];
}

bool BoardScreenBridge::IsLoadedFromOutside()
{
    return mBoard.mReplayFromFile;
}

void BoardScreenBridge::ClearLoadedFromOutside()
{
    mBoard.mReplayFromFile = false;
}

bool BoardScreenBridge::LoadReplayFile(const std::string& path)
{
    // Replays in the folder are shared between players: the same checks as for one handed in from
    // outside, and the level images of the game before are dropped.
    std::vector<uint8_t> bytes;
    if (!ReplayHandOff::ReadReplayFile(path, bytes))
        return false;
    // The images are dropped after the file was read, so an unreadable file leaves the current
    // level's images in place.
    if (ImageMgr* images = GetImageMgr())
        images->Clear();
    return mBoard.ReadReplayBuffer(bytes);
}

// The controls are taken out of the manager before SetMode, which learns whether there is more
// than one snapshot to step through. The shot index is set to 0 last, to agree with the shot
// started here.
void BoardScreenBridge::StartLoadedReplay()
{
    ReplayDialogView& controls = mBoard.ReplayControls();
    controls.RemoveFromManager();
    controls.SetMode(mBoard.SnapshotCount() > 1, mBoard.mReplayFileMode, true);
    mBoard.StartInstantReplay(0);
    // The controls are known as a view; the shot index exists on the concrete ReplayDialog.
    if (auto* dialog = dynamic_cast<ReplayDialog*>(&controls))
        dialog->mShotIndex = 0;
}

void BoardScreenBridge::PlayShotReplay(int index)
{
    mBoard.StartInstantReplay(index);
}

void BoardScreenBridge::StopReplay()
{
    mBoard.StopReplay();
    mBoard.MarkDirty();
}

void BoardScreenBridge::PlaceReplayDialog()
{
    mBoard.PlaceReplayDialog();
}

void BoardScreenBridge::SetSlowMotion(bool on, int scale)
{
    mBoard.SetSlowMotion(on, scale);
}

bool BoardScreenBridge::IsMouseOverField()
{
    return mBoard.mIsOver;
}

bool BoardScreenBridge::IsLeftButtonDown()
{
    return mBoard.mManager != nullptr && mBoard.mManager->IsLeftButtonDown();
}

bool BoardScreenBridge::IsRightButtonDown()
{
    return mBoard.mManager != nullptr && mBoard.mManager->IsRightButtonDown();
}

void BoardScreenBridge::OpenReplayFileDialog(bool save, int shot, bool browsing)
{
    mBoard.OpenReplayFileDialog(save, shot, browsing);
}

void BoardScreenBridge::LoadCustomLevel(const std::string& path)
{
    // Later levels of this game start from the same file.
    mBoard.mLevelPath = path;
    mBoard.mKeepLevelPath = true;
    mBoard.LoadLevelNoBrickImages(path);
}

} // namespace Lumo

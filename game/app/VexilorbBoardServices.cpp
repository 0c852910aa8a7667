/*
 * Answers a Board's requests by passing each to the application or one of its managers, and shapes
 * the reply where the Board expects another form. The mode, profile, duel tallies and dialogs live
 * in mApp, so every Board served by the same application sees the same state. The profile, sound
 * manager, music interface and character manager are tested before use, and a plain default is
 * given when they are absent. The trophy, stage, statistics and high score managers are used
 * untested, so they must exist before a Board calls in.
 */
#include "game/app/VexilorbBoardServices.h"
#include "app/LumoFileDialog.h"
#include "game/data/GameFiles.h"
#include "foundation/Buffer.h"
#include "foundation/FolderHelpers.h"
#include "game/data/HighScoreMgr.h"
#include "game/data/LevelInfo.h"
#include "game/data/PlayerInfo.h"
#include "game/data/PlayerStats.h"
#include "game/data/StageMgr.h"
#include "game/data/TrophyInfo.h"
#include "game/data/TrophyMgr.h"
#include "game/app/VexilorbApp.h"
#include "game/fx/WidgetMover.h"
#include "game/board/Board.h"
#include "game/board/CharacterMgr.h"
#include "game/board/LogicMgr.h"
#include "game/fx/InterfaceMgr.h"
#include "game/physics/GameHost.h"
#include "sound/MusicInterface.h"
#include "sound/SoundManager.h"
#include "widgets/WidgetManager.h"
#include <algorithm>
#include <cstdint>

namespace Lumo {

void VexilorbBoardServices::SetWindowTitleSuffix(const std::string& suffix)
{
    // The qualified name reaches the free function; without it the call would find this method
    // again and recurse without end.
    Lumo::SetWindowTitleSuffix(suffix);
}

void VexilorbBoardServices::SetSongVolume(double factor) { mApp.GetMusic().SetCurrentSongVolume(factor); }

void VexilorbBoardServices::SetArrowCursor() { mApp.SetCursor(0); }

CharacterMgr* VexilorbBoardServices::GetCharacters() { return mApp.mCharacterMgr.get(); }

void VexilorbBoardServices::SetMusicPitch(int pitch) { mApp.SetMusicPitch(static_cast<float>(pitch)); }

void VexilorbBoardServices::CountFever(int player)
{
    // Another index, -1 included, is dropped before it can reach the array.
    if (player == 0 || player == 1)
        ++mApp.mDuel.fevers[static_cast<size_t>(player)];
}

void VexilorbBoardServices::TallyDuel(int score0, int score1, const GameStats& stats0, const GameStats& stats1)
{
    VexilorbApp::DuelTallies& duel = mApp.mDuel;
    // Scores of 500 and 300 give 0, 300 and 500 give 1, and a draw gives -1, which earns no win
    // but still takes part in the streak below.
    const int winner = score0 > score1 ? 0 : score1 > score0 ? 1 : -1;
    if (winner >= 0)
        ++duel.wins[static_cast<size_t>(winner)];
    // A draw ends a player's streak and starts one held by -1. Two wins by player 0 after a win by
    // player 1 bring the length to 2; a draw then sets the holder to -1 and the length to 1.
    if (winner == duel.streakHolder) {
        ++duel.streakLength;
    } else {
        duel.streakHolder = winner;
        duel.streakLength = 1;
    }
    stats0.AddTo(duel.totals[0]);
    stats1.AddTo(duel.totals[1]);
    // Both totals restart together once either reaches the limit. This comes before the addition,
    // so the duel just played is the first one in the fresh totals.
    if (duel.points[0] >= 1000000000 || duel.points[1] >= 1000000000)
        duel.points = {};
    // Widened: a damaged saved game may carry any score, and the totals must not wrap negative.
    auto add = [](int total, int score) {
        // With a total of 900000000 and a score of 2000000000 the 64-bit sum is 2900000000, which
        // the clamp brings down to 2147483647.
        return static_cast<int>(std::clamp<int64_t>(int64_t(total) + score, INT32_MIN, INT32_MAX));
    };
    duel.points[0] = add(duel.points[0], score0);
    duel.points[1] = add(duel.points[1], score1);
}

void VexilorbBoardServices::CountChallengeResult(int challengeId, bool won)
{
    ChallengeTally& tally = mApp.mStats->GetChallengeTally(challengeId);
    // The conditional picks one of two counters by reference, so the increment lands in the stored
    // tally and not in a copy.
    ++(won ? tally.mPassed : tally.mFailed);
    mApp.mStats->Save();
}

void VexilorbBoardServices::WriteLevelStats(const std::string& levelKey, int mode, bool cleared, int bucket,
                                            const LevelStats& record, bool altered)
{
    // An altered level's result goes to the editor's statistics and, further down, to their own
    // file, so the player's record in mStats is left as it was.
    PlayerStats& stats = altered ? *mApp.mEditorStats : *mApp.mStats;
    const PlayerInfo* profile = mApp.mProfile;
    const bool adventure = mode == 1;
    // A profile with a highest stage of 5 has its character counted outside mode 1 but not in it,
    // where the stage must be above 10. At stage 0 nothing is counted in either.
    if (profile != nullptr && profile->mHighestStage > 0 && (!adventure || profile->mHighestStage > 10))
        stats.AddCharacterUse(profile->mCharacter);
    // The second argument is true just for mode 1 played by a profile that has not completed the
    // adventure yet.
    stats.AddLevelResult(levelKey, adventure && profile != nullptr && profile->mAdventureCompletions == 0, cleared,
                         bucket, record);
    if (altered) {
        // The folder is made first, since the file below is saved into it.
        CreateDirectoryPath(PlayerStats::EDITOR_FOLDER);
        stats.Save(PlayerStats::EDITOR_FILE);
    } else {
        stats.Save();
    }
}

int VexilorbBoardServices::GetGameMode() const { return mApp.mGameMode; }

void VexilorbBoardServices::SetGameMode(int mode) { mApp.mGameMode = mode; }

PlayerInfo* VexilorbBoardServices::GetProfile() { return mApp.mProfile; }

std::string VexilorbBoardServices::GetProfileName() const
{
    // An empty name stands for no profile, so callers need no null test.
    return mApp.mProfile != nullptr ? mApp.mProfile->mName : std::string();
}

std::string VexilorbBoardServices::GetSecondPlayerName() const
{
    return mApp.mProfile != nullptr ? mApp.mProfile->mDuelNames[1] : std::string();
}

std::string VexilorbBoardServices::GetFirstDuelPlayerName() const
{
    return mApp.mProfile != nullptr ? mApp.mProfile->mDuelNames[0] : std::string();
}

TrophyInfo* VexilorbBoardServices::GetChallenge() { return mApp.mTrophyMgr->GetTrophy(mApp.mChallengeId); }

TrophyInfo* VexilorbBoardServices::GetTrophy(int id) { return mApp.mTrophyMgr->GetTrophy(id); }

int VexilorbBoardServices::GetLevelSongCount() const { return mApp.GetMusic().GetLevelSongImageCount(); }

// The order of the arguments is turned round here. An int and a bool convert to each other
// silently, so a call with them swapped would still compile.
void VexilorbBoardServices::PlaySong(bool loop, int songId) { mApp.PlaySong(songId, loop); }

void VexilorbBoardServices::StopMusic(int songId)
{
    // Song 0, the fever song, has a track of its own; the others are stopped by the next song.
    if (songId == 0 && mApp.mMusicInterface != nullptr)
        mApp.mMusicInterface->StopMusic(0);
}

// The modal flag is accepted for the interface's sake and not passed on; it makes no difference to
// the dialog shown.
void VexilorbBoardServices::ShowDialog(int id, bool /*modal*/, const std::string& header, const std::string& text,
                                       const std::string& footer, int buttonMode)
{
    mApp.ShowDialog(id, header, text, footer, buttonMode);
}

void VexilorbBoardServices::LevelLoadFailed(const std::string& path) { mApp.OnLevelLoadFailed(path); }

bool VexilorbBoardServices::HasDialog(int id) const { return mApp.GetDialog(id) != nullptr; }

void VexilorbBoardServices::KillDialog(int id) { mApp.KillDialog(id); }

bool VexilorbBoardServices::IsScreenSaver() const { return mApp.IsScreenSaver(); }

// A failed read leaves the caller's bytes untouched; a good one replaces them whole, so nothing of
// the old contents remains.
bool VexilorbBoardServices::ReadFile(const std::string& path, std::vector<uint8_t>& bytes)
{
    Buffer buffer;
    if (!mApp.ReadBufferFromFile(path, &buffer))
        return false;
    bytes.assign(buffer.GetDataPtr(), buffer.GetDataPtr() + buffer.GetDataLen());
    return true;
}

// The result of the write goes back to the caller, which is the one place a failed save can be
// noticed.
bool VexilorbBoardServices::WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    Buffer buffer;
    buffer.WriteBytes(bytes.data(), bytes.size());
    // The Board writes the player's saved games: one that is not written is a game the player would lose.
    return GameFiles::Write(path, buffer);
}

int VexilorbBoardServices::GetUpdateCount() const { return mApp.mUpdateCount; }

double VexilorbBoardServices::GetMusicVolume() const { return mApp.GetMusicVolume(); }

double VexilorbBoardServices::GetSfxVolume() const { return mApp.GetSfxVolume(); }

SoundInstance* VexilorbBoardServices::GetSoundInstance(int soundId)
{
    // The sign is tested before the cast, which would turn -1 into a huge unsigned id.
    if (mApp.mSoundManager == nullptr || soundId < 0)
        return nullptr;
    return mApp.mSoundManager->GetSoundInstance(static_cast<unsigned>(soundId));
}

void VexilorbBoardServices::PauseAllMusic(bool paused)
{
    if (mApp.mMusicInterface == nullptr)
        return;
    if (paused)
        mApp.mMusicInterface->PauseAllMusic();
    else
        mApp.mMusicInterface->ResumeAllMusic();
}

int VexilorbBoardServices::GetCurrentChallengeId() const { return mApp.mChallengeId; }

LevelInfo* VexilorbBoardServices::GetCurrentLevelInfo() { return mApp.GetCurrentLevelInfo(); }

int VexilorbBoardServices::GetCurrentAdventureStage() const { return mApp.mStageIndex; }

int VexilorbBoardServices::GetAdventureProgress() const { return mApp.GetAdventureProgress(); }

bool VexilorbBoardServices::IsAtAdventureFrontier() const { return mApp.IsAtAdventureFrontier(); }

LevelInfo* VexilorbBoardServices::PickDemoLevel()
{
    // Without a profile there is nothing to base a random pick on, so the demo falls back to the
    // first level of the first stage, or to null when that stage does not exist.
    PlayerInfo* profile = mApp.mProfile;
    if (profile == nullptr)
        return mApp.mStageMgr->GetStage(0) != nullptr ? mApp.mStageMgr->GetStage(0)->GetLevel(0) : nullptr;
    return mApp.mStageMgr->PickRandomLevelInfo(false, *profile);
}

LevelInfo* VexilorbBoardServices::PickRandomLevelInfo(bool rand2)
{
    // Unlike the demo pick this has no fallback level, so a caller must be ready for null.
    if (mApp.mProfile == nullptr)
        return nullptr;
    return mApp.mStageMgr->PickRandomLevelInfo(rand2, *mApp.mProfile);
}

void VexilorbBoardServices::ResetLevelOrder() { mApp.mStageMgr->ResetLevelOrder(); }

void VexilorbBoardServices::AdvanceAdventureLevel() { mApp.AdvanceAdventureLevel(); }

bool VexilorbBoardServices::ReleaseSlide(Widget* board)
{
    // The board is marked ready before the mover is asked about it. The answer tells the caller
    // whether the mover has hold of the board.
    mApp.mWidgetMover->SetReady(board, true);
    return mApp.mWidgetMover->HasWidget(board);
}

void VexilorbBoardServices::ClearUpdateBacklog() { mApp.ClearUpdateBacklog(); }

bool VexilorbBoardServices::IsDialogShown() const { return mApp.mDialogMap.size() > 0; }

// A name other than the two known ones gives 0, which a caller cannot tell from a kept value of 0.
// The match is exact, case included.
int VexilorbBoardServices::GetKeptValue(const std::string& name) const
{
    if (name == "MaxStage")
        return mApp.mKeptProgress.stage;
    if (name == "MaxLevel")
        return mApp.mKeptProgress.level;
    return 0;
}

void VexilorbBoardServices::SetMusicLevel(int level) { mApp.SelectSongVariant(level); }

bool VexilorbBoardServices::ChooseLevelFile(std::string& path)
{
    LumoFileDialog dialog(false);
    dialog.SetTitle("Load Level");
    dialog.AddFilter("*.dat", "Level Files");
    // A dialog closed without a choice and an empty file name are treated alike, and path keeps
    // its old value in both cases.
    if (!dialog.DoDialog(nullptr) || dialog.GetFileName().empty())
        return false;
    path = dialog.GetFileName();
    return true;
}

void VexilorbBoardServices::OpenOptionsDialog() { mApp.DoOptionsDialog(); }

// With no board, or with one in another state than level over, the call does nothing.
void VexilorbBoardServices::ContinueAfterLevel()
{
    // The player clicked past the level's banner: the end-of-level page, which waits for the display's
    // scores to catch up, comes with the next step.
    if(mApp.mBoard && mApp.mBoard->Rules().mState == LogicMgr::STATE_LEVEL_OVER)
        mApp.mBoard->Hud().ShowScoresNow();
}

bool VexilorbBoardServices::SubmitHighScore(const std::string& levelKey, const std::string& name, int score,
                                            bool first, int target)
{
    // Until one score of this level end went in, the file may hold another run's scores; after, ours is the newest.
    return mApp.mHighScoreMgr->SubmitScore(levelKey, name, score, first, target);
}

int VexilorbBoardServices::GetMouseX() const { return mApp.mWidgetManager->mLastMouseX; }

int VexilorbBoardServices::GetMouseY() const { return mApp.mWidgetManager->mLastMouseY; }

bool VexilorbBoardServices::GetTopScore(const std::string& levelName, int& score, std::string& name)
{
    // The first entry is taken as the top score, so this relies on the manager keeping its list
    // best first. The two outputs are written just when the result is true.
    HighScoreMgr::ScoreList* list = mApp.mHighScoreMgr->GetScoreList(levelName, false, -1);
    if (list == nullptr || list->empty())
        return false;
    score = list->front().mScore;
    name = list->front().mName;
    return true;
}

int VexilorbBoardServices::GetAdventureTotal() { return mApp.mProfile != nullptr ? mApp.mProfile->mAdventureScore : 0; }

void VexilorbBoardServices::GetCurrentStageLevel(int& stage, int& level)
{
    stage = mApp.mStageIndex;
    level = mApp.mLevelIndex;
}

int VexilorbBoardServices::GetAceScore()
{
    const LevelInfo* level = mApp.GetCurrentLevelInfo();
    // Having no current level gives -1, which stays distinct from an ace score of 0.
    return level != nullptr ? level->mAceScore : -1;
}

std::string VexilorbBoardServices::GetCharacterName(int character)
{
    return mApp.mCharacterMgr != nullptr ? mApp.mCharacterMgr->GetCharacterName(character) : std::string();
}

} // namespace Lumo

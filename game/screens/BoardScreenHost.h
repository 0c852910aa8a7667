#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Lumo {

struct HighScoreEntry;
class TrophyInfo;

// The board's and its rules' account of the level just finished, read by the result panel.
struct LevelResults
{
    bool mTwoPlayers = false;
    bool mWon = false;
    bool mAllPegsCleared = false;
    bool mFeverStarted = false;
    int mScore = 0;           // player one's score now
    int mScoreAtLevelStart = 0;
    int mTry = 1;             // 1 for the first try
    int mTryBonus = 0;
    int mFeverPoints = 0;
    int mStylePoints = 0;
    int mShots = 0;
    int mFreeBalls = 0;
    int mPegsCleared = 0;
    int mPegCount = 0;
    int mLivesLeft = 0;       // a challenge's lives still to use
    int mChallengeLevel = 0;  // index of the challenge level just played
    int mPlayerScores[2] = {0, 0};
    std::string mPlayerNames[2];
    int mCharacter = 0;       // player one's character number
};

// What the result panel, the replay controls and the file browsers ask of the board, its rules and its
// sound manager. The board implements it; every answer defaults to "no board".
class BoardScreenHost
{
public:
    virtual ~BoardScreenHost() = default;

    // The level's end.
    virtual LevelResults GetResults() { return {}; }
    virtual TrophyInfo* GetChallenge() { return nullptr; }
    // The level's top ten for the page: quick play only; null when none.
    virtual std::vector<HighScoreEntry>* GetLevelScores() { return nullptr; }
    virtual void StartLevel() {}
    virtual void SetChallengeLevel(int /*level*/) {}
    virtual void RestartChallenge() {}
    virtual void OpenNameEntryDialog(std::string* /*name*/) {}
    virtual void SetHudScore(int /*score*/) {}
    virtual void MarkBoardDirty() {}
    // A request to the board's sound manager: the sound, its pitch in semitones and the least gap in
    // updates since the same request.
    virtual void RequestSound(int /*id*/, float /*pitch*/, int /*minGap*/) {}
    virtual std::string GetCharacterQuote(int /*character*/, int /*counter*/) { return {}; }

    // Replays.
    virtual bool IsBoardVisible() { return true; }
    virtual bool IsReplayMode() { return false; }
    virtual bool IsDemoMode() { return false; }
    virtual bool IsPaused() { return false; }
    virtual void Pause(bool /*on*/) {}
    virtual void FocusBoard() {}
    virtual size_t SnapshotCount() { return 0; }
    // The bytes of a stored snapshot; null outside the list.
    virtual const uint8_t* SnapshotData(size_t /*index*/, size_t& size)
    {
        size = 0;
        return nullptr;
    }
    virtual int GetLastShotScore() { return 0; }
    // The rules store their replay part into the newest snapshot when a ball is in play and no replay runs.
    virtual void StoreReplayPart() {}
    // The shot of this snapshot (-1 the latest) was played by a computer player.
    virtual bool IsComputerShot(int /*index*/) { return false; }
    virtual bool IsLoadedFromOutside() { return false; }
    virtual void ClearLoadedFromOutside() {}
    virtual bool LoadReplayFile(const std::string& /*path*/) { return false; }
    // A replay file just loaded: the controls are set up again and its first shot plays.
    virtual void StartLoadedReplay() {}
    virtual void PlayShotReplay(int /*index*/) {}
    virtual void StopReplay() {}
    virtual void PlaceReplayDialog() {}
    virtual void SetSlowMotion(bool /*on*/, int /*scale*/) {}
    virtual bool IsMouseOverField() { return false; }
    virtual bool IsLeftButtonDown() { return false; }
    virtual bool IsRightButtonDown() { return false; }
    // Save mode carries the shot (-1 the latest) and whether the controls stepped through shots.
    virtual void OpenReplayFileDialog(bool /*save*/, int /*shot*/, bool /*browsing*/) {}
    // The browsed level becomes the board's game: loaded without brick images, kept for later levels.
    virtual void LoadCustomLevel(const std::string& /*path*/) {}
};

} // namespace Lumo

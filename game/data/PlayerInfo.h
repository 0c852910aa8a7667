#pragma once
#include "game/data/NoCaseLess.h"
#include "game/data/GameStats.h"

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace Lumo {

class DataSync;
class Image;
class StageMgr;
class TrophyMgr;

// One player profile: identity, adventure progress, cleared and aced levels, passed challenges, options,
// one-time notices, tip counters and game totals. Stored in "userdata/user<number>.dat".
class PlayerInfo
{
public:
    static constexpr int FILE_VERSION = 28;
    static constexpr int QUOTE_COUNTER_COUNT = 10;
    static constexpr int MILESTONE_COUNT = 4;
    static constexpr int TOP_SCORE_COUNT = 10;
    // Milestone kinds.
    static constexpr int MILESTONE_ADVENTURE = 0;
    static constexpr int MILESTONE_ALL_CLEAR = 1;
    static constexpr int MILESTONE_ALL_CHALLENGES = 2;
    static constexpr int MILESTONE_ALL_ACE = 3;
    // Game kinds of the saved games.
    static constexpr int GAME_ADVENTURE = 1;
    static constexpr int GAME_QUICK_PLAY = 2;
    static constexpr int GAME_DUEL = 3;
    static constexpr int GAME_CHALLENGE = 4;
    static constexpr int RANDOM_CHARACTER = 11;

    using NameSet = std::set<std::string, NoCaseLess>;

    PlayerInfo();
    virtual ~PlayerInfo();

    void Reset();
    void SyncState(DataSync& sync);
    void SyncRosterEntry(DataSync& sync);
    // False when the file could not be read (the record is then unchanged).
    bool Load();
    void Save();
    void SaveIfDirty();

    std::string GetFilePath() const;
    static std::string GetFilePath(int number);
    std::string GetSaveGamePath(int gameKind) const;
    void DeleteSaveGame(int gameKind);
    void DeleteAllSaveGames();
    void DeleteFiles();

    void SetColorblind(bool on);
    void SetDuelCharacters(int first, int second);
    void SetDuelOption(bool on);
    void SetDuelDifficulty(int difficulty);
    void SetQuickPlayChoice(int page);
    int SetCharacter(int character);

    // From this highest stage on every level counts as unlocked: the adventure is finished.
    static constexpr int ALL_STAGES_UNLOCKED = 12;
    bool IsLevelUnlocked(int stage, int level) const;
    // In wide arithmetic: a damaged profile may hold any stage number.
    int GetAdventureProgress() const
    {
        const int64_t progress = int64_t(mHighestStage) * 5 + mHighestLevel;
        return progress > INT32_MAX ? INT32_MAX : progress < INT32_MIN ? INT32_MIN : int(progress);
    }
    int GetEfficiencyBonus() const;
    bool ShouldResetAdventure() const;
    void ResetAdventure();
    void AddAdventureRetry();
    void AddGameTotals(const GameStats& stats, int gameMode);
    void CountTipSeen(int quoteIndex);
    void RecordBestValue(int challengeId, int value, bool lowerIsBetter);
    int GetBestValue(int challengeId) const;
    void AddPassedChallenge(int challengeId, bool fromLevelPack);
    void AddTopScore(int score);
    bool FlagHintShown(int hintType);
    bool IsHintTwoShown() const { return (mHintsShown & 4) != 0; }
    int CheckMilestones(const TrophyMgr& trophies, const StageMgr& stages);

    // Fields, read and written directly by their owners (who mark the record dirty).
    std::string mName;
    int mUseStamp = 0;
    int mAdventureStage;
    int mNumber = 0;
    int mHighestStage;
    int mAdventureLevel;
    int mTrophyPage;
    int mLevelPage;
    int mCharacter;
    int mDuelCharacter;
    int mAdventureCompletions;
    bool mDuelOption;
    int mDuelDifficulty; // -1 to 2
    int mFirstShotPrompts;
    int mLeaveWarnings;
    bool mColorblind;
    int mHighestLevel;
    bool mStoryPending;
    int mHintsShown;
    int mLoadingPops;
    bool mChallengeNoticeGiven; // the main menu told the player that challenges are open
    int mTipsSeen;
    int mGeneralTipCounter;
    int mQuoteCounters[QUOTE_COUNTER_COUNT];
    std::vector<std::string> mLoungeFinds;
    std::string mLastReplayName;
    bool mDirty;
    bool mReservedFlag;
    std::string mReservedText;
    bool mDuelRulesPending;
    // The names the duel players gave themselves last, first and second; an empty first means the
    // profile's own. Kept for the session only: the profile file has no place for them.
    std::array<std::string, 2> mDuelNames;
    bool mReplaysByDate;
    bool mReplaysByScore;
    std::set<int> mTopScores;
    std::set<int> mPassedChallenges;
    std::map<int, int> mChallengeBests;
    int mMilestoneStage;
    int mMilestones[MILESTONE_COUNT];
    int mMilestonesAtLoad[MILESTONE_COUNT];
    NameSet mClearedLevels;
    NameSet mAcedLevels;
    NameSet mClearedBuiltInLevels;
    NameSet mAcedBuiltInLevels;
    std::set<int> mPassedBuiltInChallenges;
    int mReservedByte1;
    int mReservedByte2;
    GameStats mAdventureTotals;
    GameStats mAllTimeTotals;
    int mAdventureScore;
    int mLevelRetries;
    int mAdventureRetries;
};

// The trophy picture of a milestone kind: every kind but the challenge and ace ones shows the all-clear cup.
Image* GetTrophyKindImage(int kind);

} // namespace Lumo

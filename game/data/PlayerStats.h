#pragma once
#include "game/data/NoCaseLess.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>

namespace Lumo {

class DataSync;

// One level's play record.
struct LevelStats
{
    static constexpr int ORANGE_MARK_COUNT = 4;

    LevelStats() { Clear(); }
    void Clear();
    void Sync(DataSync& sync);
    // Sums another record in; its best score and bucket win when higher.
    void Add(const LevelStats& other);

    int mWins;
    int mLosses;
    int mWinScoreSum;                    // final scores / 1000
    int mLossScoreSum;                   // final scores / 1000
    int mOrangeMarks[ORANGE_MARK_COUNT]; // indexed by the orange pegs that remained
    int mRemainingTotal;                 // orange pegs left over all losses
    int mBestScore;
    int mBestBucket;
};

// How often one challenge was passed and failed.
struct ChallengeTally
{
    void Sync(DataSync& sync);

    int mPassed = 0;
    int mFailed = 0;
};

// Play statistics of one player: per level, per challenge, per character and result histograms.
class PlayerStats
{
public:
    static constexpr int FILE_VERSION = 3;
    static constexpr int CHARACTER_COUNT = 12;
    static constexpr int BUCKET_COUNT = 16;
    // Offsets into the counters.
    static constexpr int CHARACTER_PLAYS = 0;
    static constexpr int CHALLENGE_CHARACTER_PLAYS = 12;
    static constexpr int WON_BUCKETS = 24;
    static constexpr int ADVENTURE_WON_BUCKETS = 40;
    static constexpr int LOST_BUCKETS = 56;
    static constexpr int ADVENTURE_LOST_BUCKETS = 72;
    static constexpr int LEVELS_RECORDED = 88;
    static constexpr int COUNTER_COUNT = 89;
    // Levels altered for testing keep their statistics here, relative to the working folder.
    static constexpr const char* EDITOR_FOLDER = "LevelEditor";
    static constexpr const char* EDITOR_FILE = "LevelEditor/stats_cheat.dat";

    using LevelMap = std::map<std::string, LevelStats, NoCaseLess>;

    PlayerStats();

    void Clear();
    void Sync(DataSync& sync);
    // An empty name loads the first "userdata/stat_*.dat" of the data folder; a damaged file found that way
    // is deleted so it cannot block every later start.
    bool Load(const std::string& fileName = std::string());
    // An empty name saves under the data folder, named after the player's name and creation time.
    bool Save(const std::string& fileName = std::string());
    // The data folder's file that Save without a name writes.
    std::string GetDefaultFilePath() const;

    LevelStats& GetLevelStats(const std::string& levelName) { return mLevels[levelName]; }
    LevelStats& GetAdventureLevelStats(const std::string& levelName) { return mAdventureLevels[levelName]; }
    ChallengeTally& GetChallengeTally(int challengeId) { return mChallenges[challengeId]; }

    void AddCharacterUse(int character) { AddCounter(CHARACTER_PLAYS, CHARACTER_COUNT, character); }
    void AddChallengeCharacterUse(int character)
    {
        AddCounter(CHALLENGE_CHARACTER_PLAYS, CHARACTER_COUNT, character);
    }
    void AddWonLevelBucket(int bucket) { AddCounter(WON_BUCKETS, BUCKET_COUNT, bucket); }
    void AddLostLevelBucket(int bucket) { AddCounter(LOST_BUCKETS, BUCKET_COUNT, bucket); }
    void AddAdventureWonLevelBucket(int bucket) { AddCounter(ADVENTURE_WON_BUCKETS, BUCKET_COUNT, bucket); }
    void AddAdventureLostLevelBucket(int bucket) { AddCounter(ADVENTURE_LOST_BUCKETS, BUCKET_COUNT, bucket); }
    void AddLevelRecorded() { mCounters[LEVELS_RECORDED]++; }
    // One level's end: the rules' record into the level's entry (the first adventure run keeps entries and
    // histograms of its own), the result bucket into the won or lost histogram, and one more level recorded.
    void AddLevelResult(const std::string& levelName, bool firstAdventureRun, bool won, int bucket,
                        const LevelStats& record);

    int GetCounter(int index) const { return index >= 0 && index < COUNTER_COUNT ? mCounters[index] : 0; }
    const LevelMap& GetLevels() const { return mLevels; }
    const LevelMap& GetAdventureLevels() const { return mAdventureLevels; }
    const std::map<int, ChallengeTally>& GetChallengeTallies() const { return mChallenges; }

    const std::string& GetName() const { return mName; }
    void SetName(const std::string& name) { mName = name; }
    uint32_t GetCreated() const { return static_cast<uint32_t>(mCreated); }
    void SetCreated(uint32_t created) { mCreated = static_cast<int>(created); }

private:
    void AddCounter(int offset, int count, int index)
    {
        if (static_cast<unsigned>(index) < static_cast<unsigned>(count))
            mCounters[offset + index]++;
    }
    void SyncBucketPairs(DataSync& sync, int wonOffset, int lostOffset);

    LevelMap mLevels;          // outside a profile's first adventure run
    LevelMap mAdventureLevels; // during a profile's first adventure run
    std::string mName;
    int mCreated = 0; // seconds since 1970, low 32 bits
    std::array<int, COUNTER_COUNT> mCounters{};
    std::map<int, ChallengeTally> mChallenges;
};

} // namespace Lumo

/*
 * Gathers one player's results in per-level and per-challenge tallies and in a flat counter array
 * cut into histograms by fixed offsets, and keeps them in a versioned file. AddLevelResult sends a
 * level's end either to the first adventure run's own entries or to the general ones. Load and
 * Save run the same Sync, so changing its order changes the file format. When Load returns false,
 * the statistics are left cleared.
 */
#include "game/data/PlayerStats.h"
#include "game/data/GameFiles.h"

#include "foundation/DataReader.h"
#include "foundation/DataReaderException.h"
#include "foundation/DataSync.h"
#include "foundation/DataWriter.h"
#include "foundation/FolderHelpers.h"
#include "foundation/FormatString.h"
#include "foundation/SystemHelpers.h"
#include "platform/FileSystem.h"

#include <ctime>

namespace Lumo {

void LevelStats::Clear()
{
    mWins = 0;
    mLosses = 0;
    mWinScoreSum = 0;
    mLossScoreSum = 0;
    for (int& mark : mOrangeMarks)
        mark = 0;
    mRemainingTotal = 0;
    mBestScore = 0;
    mBestBucket = 0;
}

// The file's order differs from the declaration's: the orange marks come last.
void LevelStats::Sync(DataSync& sync)
{
    sync.SyncLong(mWins);
    sync.SyncLong(mLosses);
    sync.SyncLong(mWinScoreSum);
    sync.SyncLong(mLossScoreSum);
    sync.SyncLong(mRemainingTotal);
    sync.SyncLong(mBestScore);
    sync.SyncLong(mBestBucket);
    sync.SyncLongs(mOrangeMarks);
}

void LevelStats::Add(const LevelStats& other)
{
    mWins += other.mWins;
    mLosses += other.mLosses;
    mWinScoreSum += other.mWinScoreSum;
    mLossScoreSum += other.mLossScoreSum;
    for (int i = 0; i < ORANGE_MARK_COUNT; i++)
        mOrangeMarks[i] += other.mOrangeMarks[i];
    mRemainingTotal += other.mRemainingTotal;
    // Score and bucket move together, and a tie keeps the present pair: 500 in bucket 3 stays when
    // 500 in bucket 7 is added.
    if (other.mBestScore > mBestScore) {
        mBestScore = other.mBestScore;
        mBestBucket = other.mBestBucket;
    }
}

void ChallengeTally::Sync(DataSync& sync)
{
    sync.SyncLong(mPassed);
    sync.SyncLong(mFailed);
}

// AddCounter drops a bucket outside 0 to 15, yet the record is still summed and the level still
// counted.
void PlayerStats::AddLevelResult(const std::string& levelName, bool firstAdventureRun, bool won, int bucket,
                                 const LevelStats& record)
{
    if (firstAdventureRun) {
        AddCounter(won ? ADVENTURE_WON_BUCKETS : ADVENTURE_LOST_BUCKETS, BUCKET_COUNT, bucket);
        GetAdventureLevelStats(levelName).Add(record);
    } else {
        AddCounter(won ? WON_BUCKETS : LOST_BUCKETS, BUCKET_COUNT, bucket);
        GetLevelStats(levelName).Add(record);
    }
    AddLevelRecorded();
}

PlayerStats::PlayerStats()
{
    Clear();
}

void PlayerStats::Clear()
{
    mLevels.clear();
    mAdventureLevels.clear();
    mChallenges.clear();
    // The time is also part of the default file name, so clearing changes where a Save without a
    // name writes.
    mCreated = static_cast<int>(static_cast<uint32_t>(std::time(nullptr)));
    mName.clear();
    mCounters.fill(0);
}

void PlayerStats::SyncBucketPairs(DataSync& sync, int wonOffset, int lostOffset)
{
    // Won and lost alternate in the file: offsets 24 and 56 give counters 24, 56, 25, 57 and so on
    // up to 39, 71.
    for (int k = 0; k < BUCKET_COUNT; k++) {
        sync.SyncLong(mCounters[wonOffset + k]);
        sync.SyncLong(mCounters[lostOffset + k]);
    }
}

void PlayerStats::Sync(DataSync& sync)
{
    // Writing stores the current version and so every block below; reading replaces it with the
    // file's own, which decides the blocks to expect.
    int version = FILE_VERSION;
    sync.SyncLong(version);
    sync.SetVersion(version);
    sync.SyncLong(mCreated);
    sync.SyncString(mName);
    sync.SyncLong(mCounters[LEVELS_RECORDED]);
    for (int i = 0; i < CHARACTER_COUNT; i++)
        sync.SyncLong(mCounters[CHARACTER_PLAYS + i]);
    SyncBucketPairs(sync, WON_BUCKETS, LOST_BUCKETS);
    sync.SyncMap(mLevels);
    if (version >= 2)
        sync.SyncMap(mChallenges);
    if (version >= 3) {
        for (int i = 0; i < CHARACTER_COUNT; i++)
            sync.SyncLong(mCounters[CHALLENGE_CHARACTER_PLAYS + i]);
        SyncBucketPairs(sync, ADVENTURE_WON_BUCKETS, ADVENTURE_LOST_BUCKETS);
        sync.SyncMap(mAdventureLevels);
    }
    sync.ResolveFixups();
}

bool PlayerStats::Load(const std::string& fileName)
{
    Clear();
    std::string path = fileName;
    bool searched = path.empty();
    if (searched) {
        std::string folder = GetAppDataFolder() + "userdata/";
        Platform::FileFind find;
        Platform::FindData data;
        bool found = find.First(folder + "stat_*.dat", data);
        while (found && (data.mAttributes & Platform::FILE_ATTRIBUTE_DIRECTORY) != 0)
            found = find.Next(data);
        if (!found)
            return false;
        path = folder + data.mName;
    }

    DataReader reader;
    if (!reader.OpenFile(path))
        return false;
    try {
        DataSync sync(reader);
        Sync(sync);
    } catch (const DataReaderException&) {
        reader.Close();
        if (searched)
            Platform::DeleteFile(path);
        // The exception may come halfway through, so whatever was already read is dropped.
        Clear();
        return false;
    }
    return true;
}

std::string PlayerStats::GetDefaultFilePath() const
{
    // Only ASCII letters and digits are kept: the name "Al 7" created at second 95 gives
    // stat_Al7_5f.dat. The creation time tells apart names that shrink to the same letters.
    std::string letters;
    for (char c : mName) {
        bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (alnum)
            letters += c;
    }
    return GetAppDataFolder() + FormatString("userdata/stat_%s_%x.dat", letters.c_str(), GetCreated());
}

bool PlayerStats::Save(const std::string& fileName)
{
    CreateDirectoryPath(GetAppDataFolder() + "userdata");
    std::string path = fileName.empty() ? GetDefaultFilePath() : fileName;
    DataWriter writer;
    bool saved = writer.OpenFile(path);
    if (saved) {
        DataSync sync(writer);
        Sync(sync);
        // The file only replaces the old one when the commit succeeds.
        saved = writer.Close();
    }
    if (!saved)
        GameFiles::NoteFailedWrite(path);
    return saved;
}

} // namespace Lumo

/*
 * Checks the statistics record: its file layout, the search for its file, its handling of bad
 * input and the merging of level totals. Expected files are built by hand in the order the record
 * writes them, so a moved field fails the comparison. Save derives the file name from player name
 * and creation time, while Load without a path searches the user folder. Tests that depend on that
 * search therefore control which files are there.
 */
#include "game/data/PlayerStats.h"

#include "foundation/DataSync.h"
#include "game/data/PlayerFileFixture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace Lumo;
using namespace PlayerFileTest;
namespace fs = std::filesystem;

// Repeats one value, where runs of equal counters are needed.
void PutLongs(Bytes& b, int count, int32_t v)
{
    for (int i = 0; i < count; i++)
        PutLong(b, v);
}

Bytes SaveToMemory(PlayerStats& stats)
{
    DataSync sync;
    DataWriter* writer = sync.WriteToMemory(256);
    stats.Sync(sync);
    return Bytes(writer->GetDataPtr(), writer->GetDataPtr() + writer->GetDataLen());
}

using PlayerStatsTest = DataFolderTest;

// The level record as the file stores it: [0..3], [8], [9], [10], then the orange marks.
void PutLevel(Bytes& b, const std::string& name)
{
    PutString(b, name);
    // Members 4 to 7 are the orange marks and go last, so the values 5 to 8 follow 9, 10 and 11.
    for (int v : {1, 2, 3, 4, 9, 10, 11, 5, 6, 7, 8})
        PutLong(b, v);
}

// Gives the fields the distinct values 1 to 11, so two swapped fields cannot go unnoticed.
// PutLevel writes the same numbers, and the two must change together.
LevelStats SampleLevel()
{
    LevelStats l;
    l.mWins = 1;
    l.mLosses = 2;
    l.mWinScoreSum = 3;
    l.mLossScoreSum = 4;
    for (int i = 0; i < 4; i++)
        l.mOrangeMarks[i] = 5 + i;
    l.mRemainingTotal = 9;
    l.mBestScore = 10;
    l.mBestBucket = 11;
    return l;
}

TEST_F(PlayerStatsTest, WritesTheVersionThreeLayout)
{
    PlayerStats stats;
    stats.SetCreated(0x01020304);
    stats.SetName("Al");
    stats.AddLevelRecorded();
    // The indexes differ from group to group and include the last valid ones, 11 for characters
    // and 15 for buckets, so a shifted array shows.
    stats.AddCharacterUse(2);
    stats.AddChallengeCharacterUse(11);
    stats.AddWonLevelBucket(0);
    stats.AddLostLevelBucket(15);
    stats.AddAdventureWonLevelBucket(1);
    stats.AddAdventureLostLevelBucket(2);
    stats.GetLevelStats("lvl") = SampleLevel();
    stats.GetChallengeTally(7).mPassed = 3;
    stats.GetChallengeTally(7).mFailed = 4;
    stats.GetAdventureLevelStats("adv") = SampleLevel();

    Bytes expected;
    PutLong(expected, 3);
    PutLong(expected, 0x01020304);
    PutString(expected, "Al");
    PutLong(expected, 1);
    for (int i = 0; i < 12; i++)
        PutLong(expected, i == 2 ? 1 : 0);
    // Won and lost buckets alternate, 16 pairs, instead of forming two separate runs.
    for (int k = 0; k < 16; k++) {
        PutLong(expected, k == 0 ? 1 : 0);
        PutLong(expected, k == 15 ? 1 : 0);
    }
    PutLong(expected, 1);
    PutLevel(expected, "lvl");
    PutLong(expected, 1);
    PutLong(expected, 7);
    PutLong(expected, 3);
    PutLong(expected, 4);
    // From here on the parts mirror the ones above for challenges and adventure: character counts,
    // bucket pairs, then levels.
    for (int i = 0; i < 12; i++)
        PutLong(expected, i == 11 ? 1 : 0);
    for (int k = 0; k < 16; k++) {
        PutLong(expected, k == 1 ? 1 : 0);
        PutLong(expected, k == 2 ? 1 : 0);
    }
    PutLong(expected, 1);
    PutLevel(expected, "adv");

    Bytes written = SaveToMemory(stats);
    EXPECT_EQ(written, expected);

    PlayerStats back;
    DataSync sync;
    sync.ReadFromMemory(expected.data(), expected.size(), false);
    back.Sync(sync);
    // Writing the loaded record again must give the same bytes, which shows that reading takes in
    // what writing puts out.
    EXPECT_EQ(SaveToMemory(back), expected);
}

// A version 1 file ends after the level list. The challenge and adventure parts must read as
// empty, and running out of data there is not a failure.
TEST_F(PlayerStatsTest, VersionOneFileLeavesTheLaterPartsEmpty)
{
    Bytes file;
    PutLong(file, 1);
    PutLong(file, 1000);
    PutString(file, "Old");
    PutLong(file, 5);
    PutLongs(file, 12, 2);
    // 32 longs are the 16 pairs of won and lost buckets.
    PutLongs(file, 32, 3);
    PutLong(file, 1);
    PutLevel(file, "first");
    fs::create_directories(mFolder + "userdata");
    // The name ends in the creation time in hexadecimal: 1000 is 3e8.
    WriteBytes(UserFile("stat_Old_3e8.dat"), file);

    PlayerStats stats;
    ASSERT_TRUE(stats.Load());
    EXPECT_EQ(stats.GetName(), "Old");
    EXPECT_EQ(stats.GetCreated(), 1000u);
    EXPECT_EQ(stats.GetCounter(PlayerStats::LEVELS_RECORDED), 5);
    EXPECT_EQ(stats.GetCounter(PlayerStats::CHARACTER_PLAYS + 11), 2);
    EXPECT_EQ(stats.GetCounter(PlayerStats::LOST_BUCKETS + 15), 3);
    ASSERT_EQ(stats.GetLevels().size(), 1u);
    EXPECT_EQ(stats.GetLevelStats("FIRST").mBestBucket, 11);
    EXPECT_EQ(stats.GetLevelStats("first").mOrangeMarks[3], 8);
    EXPECT_TRUE(stats.GetChallengeTallies().empty());
    EXPECT_TRUE(stats.GetAdventureLevels().empty());
    for (int i = PlayerStats::CHALLENGE_CHARACTER_PLAYS; i < PlayerStats::WON_BUCKETS; i++)
        EXPECT_EQ(stats.GetCounter(i), 0);
    for (int k = 0; k < 16; k++) {
        EXPECT_EQ(stats.GetCounter(PlayerStats::ADVENTURE_WON_BUCKETS + k), 0);
        EXPECT_EQ(stats.GetCounter(PlayerStats::ADVENTURE_LOST_BUCKETS + k), 0);
    }
}

// The hyphen and the space are left out of the file name but stay in the stored name. 1200000000
// is 47868c00 in hexadecimal. The new record finds the file by searching, without knowing either
// value.
TEST_F(PlayerStatsTest, SaveNamesTheFileAfterLettersDigitsAndCreatedTime)
{
    PlayerStats stats;
    stats.SetName("Top-Player 2");
    stats.SetCreated(1200000000);
    stats.GetLevelStats("a").mWins = 4;
    ASSERT_TRUE(stats.Save());
    EXPECT_TRUE(fs::exists(UserFile("stat_TopPlayer2_47868c00.dat")));

    PlayerStats back;
    ASSERT_TRUE(back.Load());
    EXPECT_EQ(back.GetName(), "Top-Player 2");
    EXPECT_EQ(back.GetLevelStats("A").mWins, 4);
}

TEST_F(PlayerStatsTest, SearchTakesTheFirstFileAndLeavesTheOther)
{
    PlayerStats one;
    one.SetName("Amy");
    one.SetCreated(0x10);
    one.AddCharacterUse(1);
    ASSERT_TRUE(one.Save());
    PlayerStats two;
    two.SetName("Bob");
    two.SetCreated(0x20);
    ASSERT_TRUE(two.Save());
    // Kept to prove that saving Amy's record leaves this file byte for byte alone.
    Bytes bobBefore = FileBytes(UserFile("stat_Bob_20.dat"));

    PlayerStats loaded;
    ASSERT_TRUE(loaded.Load());
    EXPECT_EQ(loaded.GetName(), "Amy");
    // One use was saved before and one is added after loading, so the file must hold 2. That also
    // shows the save went back to the file that was loaded.
    loaded.AddCharacterUse(1);
    ASSERT_TRUE(loaded.Save());

    PlayerStats check;
    ASSERT_TRUE(check.Load(UserFile("stat_Amy_10.dat")));
    EXPECT_EQ(check.GetCounter(PlayerStats::CHARACTER_PLAYS + 1), 2);
    EXPECT_EQ(FileBytes(UserFile("stat_Bob_20.dat")), bobBefore);
}

// Characters run from 0 to 11 and buckets from 0 to 15, so 12 and 16 are the first values past the
// end. Comparing the whole record also catches a write that spills into a neighbouring counter.
TEST_F(PlayerStatsTest, OutOfRangeCountersChangeNothing)
{
    PlayerStats stats;
    Bytes before = SaveToMemory(stats);
    for (int index : {-1, 12, 1000}) {
        stats.AddCharacterUse(index);
        stats.AddChallengeCharacterUse(index);
    }
    for (int bucket : {-1, 16, 99}) {
        stats.AddWonLevelBucket(bucket);
        stats.AddLostLevelBucket(bucket);
        stats.AddAdventureWonLevelBucket(bucket);
        stats.AddAdventureLostLevelBucket(bucket);
    }
    EXPECT_EQ(SaveToMemory(stats), before);
}

TEST_F(PlayerStatsTest, DamagedFiles)
{
    Bytes good;
    {
        PlayerStats stats;
        stats.SetName("X");
        stats.GetLevelStats("lvl").mWins = 1;
        good = SaveToMemory(stats);
    }
    Bytes hugeCount;
    PutLong(hugeCount, 3);
    PutLong(hugeCount, 0);
    PutString(hugeCount, "X");
    // One recorded-levels count, 12 character counts and 32 buckets, so that the next long is read
    // as the number of levels.
    PutLongs(hugeCount, 1 + 12 + 32, 0);
    PutLong(hugeCount, 0x7fffffff);
    Bytes longName;
    PutLong(longName, 3);
    PutLong(longName, 0);
    // The length bytes FF FF announce 65535 characters, but one follows.
    longName.push_back(0xff);
    longName.push_back(0xff);
    longName.push_back('X');
    struct Case
    {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"cut short", Bytes(good.begin(), good.end() - 3)},
        {"level count beyond the data", hugeCount},
        {"name longer than the file", longName},
    };
    fs::create_directories(mFolder + "userdata");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Found by the search: deleted, and the record starts afresh.
        std::string found = UserFile("stat_X_0.dat");
        WriteBytes(found, c.bytes);
        PlayerStats stats;
        // A leftover name, to show that a failed load clears the object as well.
        stats.SetName("stale");
        EXPECT_FALSE(stats.Load());
        EXPECT_FALSE(fs::exists(found));
        EXPECT_TRUE(stats.GetName().empty());
        EXPECT_TRUE(stats.GetLevels().empty());

        // Named by the caller: kept.
        std::string named = mFolder + "named.dat";
        WriteBytes(named, c.bytes);
        EXPECT_FALSE(stats.Load(named));
        EXPECT_TRUE(fs::exists(named));
        EXPECT_TRUE(stats.GetLevels().empty());
    }
}

// With nothing to read the record still gets a creation time, which its file name needs. A missing
// file fails in the same way whether searched for or named.
TEST_F(PlayerStatsTest, NoFileLeavesAFreshRecord)
{
    PlayerStats stats;
    EXPECT_FALSE(stats.Load());
    EXPECT_FALSE(stats.Load(mFolder + "missing.dat"));
    EXPECT_NE(stats.GetCreated(), 0u);
    EXPECT_TRUE(stats.GetName().empty());
}

// Save does not create the folders of a path given by the caller.
TEST_F(PlayerStatsTest, SaveToAnUnwritablePlaceFails)
{
    PlayerStats stats;
    EXPECT_FALSE(stats.Save(mFolder + "no/such/folder/stats.dat"));
}

TEST(LevelStatsTest, AddSumsAndKeepsTheHigherBest)
{
    LevelStats total = SampleLevel();
    LevelStats lower = SampleLevel();
    lower.mBestScore = 5;
    lower.mBestBucket = 1;
    // Counts and sums add up: wins 1 + 1, loss scores 4 + 4, remaining 9 + 9. The best score does
    // not add; 10 stays ahead of 5 and keeps its bucket.
    total.Add(lower);
    EXPECT_EQ(total.mWins, 2);
    EXPECT_EQ(total.mLossScoreSum, 8);
    EXPECT_EQ(total.mOrangeMarks[3], 16);
    EXPECT_EQ(total.mRemainingTotal, 18);
    EXPECT_EQ(total.mBestScore, 10);
    EXPECT_EQ(total.mBestBucket, 11);

    LevelStats higher;
    higher.mBestScore = 50;
    // The bucket is lower than the 11 already held but must still win, because it belongs to the
    // better score of 50 and moves with it.
    higher.mBestBucket = 3;
    total.Add(higher);
    EXPECT_EQ(total.mBestScore, 50);
    EXPECT_EQ(total.mBestBucket, 3);
    // The second record had no wins, so the sum stays at 2.
    EXPECT_EQ(total.mWins, 2);
}

} // namespace

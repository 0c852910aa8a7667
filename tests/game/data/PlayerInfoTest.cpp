/*
 * Checks the player profile: its exact bytes, how it recovers from old or damaged files, and the
 * rules its setters and progress queries keep. FreshProfileBytes spells out the layout
 * independently of the profile code, and other tests take it as the reference, patching single
 * bytes where needed. SyncState handles both directions, with the DataSync deciding between
 * reading and writing. Many checks clear mDirty first, because a change sets it and a save clears
 * it. The last test stands apart and covers the choice of trophy image.
 */
#include "game/data/PlayerInfo.h"

#include "app/LumoAppBase.h"
#include "foundation/DataSync.h"
#include "game/data/PlayerFileFixture.h"
#include "game/data/ResourceBindings.h"
#include "graphics/MemoryImage.h"
#include "game/data/StageMgr.h"
#include "game/data/TrophyMgr.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace Lumo;
using namespace PlayerFileTest;
namespace fs = std::filesystem;

void PutLongs(Bytes& b, std::initializer_list<int32_t> values)
{
    for (int32_t v : values)
        PutLong(b, v);
}

// One block is 129 bytes: a flag byte, seven longs, the count 24 and 24 longs. A profile holds two
// of these.
void PutGameStats(Bytes& b)
{
    b.push_back(1);
    PutLongs(b, {0, 0, 0, 0, 0, 0, 0});
    PutLong(b, 24);
    for (int i = 0; i < 24; i++)
        PutLong(b, 0);
}

// A fresh profile as the file stores it, built field by field from the layout.
Bytes FreshProfileBytes(uint8_t flags = 0x17)
{
    Bytes b;
    PutLong(b, 28);
    PutLongs(b, {0, 0, 0, -1, 0, 0, 1}); // highest stage/level, page, adventure stage/level, characters
    PutString(b, "");                    // reserved text
    PutLong(b, 0);                       // trophy page
    PutLongs(b, {0, 0, 0});              // passed challenges, top scores, challenge bests
    PutString(b, "");                    // last replay name
    b.push_back(flags);
    PutLong(b, -1);               // duel difficulty
    b.insert(b.end(), {0, 0, 0}); // first-shot prompts, reserved bytes
    PutLong(b, 0);                // cleared levels
    PutLong(b, 0);                // completions
    b.push_back(0);               // leave warnings
    PutLongs(b, {0, 0, 0, 0, 0}); // hints .. adventure retries
    PutGameStats(b);
    PutGameStats(b);
    b.insert(b.end(), 2 + 10 + 2 + 2, 0); // tips, quote counters, general counter, reserved
    PutLong(b, 0);                        // aced levels
    PutLong(b, 0);                        // milestone stage
    PutLongs(b, {4, 0, 0, 0, 0, 4, 0, 0, 0, 0});
    PutLongs(b, {0, 0, 0, 0}); // built-in cleared, aced, challenges, lounge finds
    return b;
}

// Sum of the fields before the flags: version 4, seven longs 28, empty text 2, trophy page 4,
// three empty counts 12, empty replay name 2. It holds just while those texts and sets are empty,
// since their contents would push the flags further back.
constexpr size_t FLAG_OFFSET = 52;

// The writer is fetched before syncing, which puts the DataSync in write mode. Its bytes are
// copied out while the DataSync is still alive.
Bytes SaveToMemory(PlayerInfo& profile)
{
    DataSync sync;
    DataWriter* writer = sync.WriteToMemory(32);
    profile.SyncState(sync);
    return Bytes(writer->GetDataPtr(), writer->GetDataPtr() + writer->GetDataLen());
}

void LoadFromMemory(PlayerInfo& profile, const Bytes& bytes)
{
    DataSync sync;
    sync.ReadFromMemory(bytes.data(), bytes.size(), false);
    profile.SyncState(sync);
}

class PlayerInfoTest : public DataFolderTest
{
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        // Tests write profile files straight into this folder, and WriteBytes does not create it.
        fs::create_directories(mFolder + "userdata");
    }
    // The files go through the application's helpers.
    LumoAppBase mApp;
};

TEST_F(PlayerInfoTest, FreshProfileIsTheFixtureByteForByte)
{
    Bytes fresh = FreshProfileBytes();
    // Checks the reference itself before it is compared with anything, so a slip in the hand-built
    // layout shows up here first.
    ASSERT_EQ(fresh.size(), 427u);
    EXPECT_EQ(fresh[FLAG_OFFSET], 0x17);

    PlayerInfo profile;
    // The number picks the file name and is not part of the bytes, so the in-memory form of
    // profile 4 equals the fixture as well.
    profile.mNumber = 4;
    EXPECT_EQ(SaveToMemory(profile), fresh);
    profile.Save();
    EXPECT_FALSE(profile.mDirty);
    EXPECT_EQ(FileBytes(UserFile("user4.dat")), fresh);

    PlayerInfo loaded;
    loaded.mNumber = 4;
    ASSERT_TRUE(loaded.Load());
    EXPECT_EQ(SaveToMemory(loaded), fresh);
}

// Switching off the four default flags leaves bit 3 alone, giving 0x08. Loading into a new
// profile, where mStoryPending starts true, shows that reading also clears flags.
TEST_F(PlayerInfoTest, ColourBlindAloneIsBitThree)
{
    PlayerInfo profile;
    profile.mReservedFlag = false;
    profile.mDuelOption = false;
    profile.mDuelRulesPending = false;
    profile.mStoryPending = false;
    profile.SetColorblind(true);
    Bytes bytes = SaveToMemory(profile);
    EXPECT_EQ(bytes, FreshProfileBytes(0x08));

    PlayerInfo loaded;
    LoadFromMemory(loaded, bytes);
    EXPECT_TRUE(loaded.mColorblind);
    EXPECT_FALSE(loaded.mStoryPending);
}

// Uses the last slots, such as quote counter 9 and style shot 23, so an array cut short by one
// would show.
TEST_F(PlayerInfoTest, EveryFieldSurvivesTheRoundTrip)
{
    PlayerInfo profile;
    profile.mHighestStage = 1;
    profile.mHighestLevel = 3;
    profile.mAdventureStage = 1;
    profile.mCharacter = 3;
    profile.mReservedText = "kept";
    profile.mPassedChallenges = {2, 9};
    profile.mTopScores = {5, 100};
    profile.mChallengeBests = {{2, 70}, {9, 3}};
    profile.mLastReplayName = "Replay2";
    profile.mReplaysByScore = true;
    profile.mChallengeNoticeGiven = true;
    profile.mClearedLevels = {"Alpha", "beta"};
    profile.mAcedLevels = {"Gamma"};
    profile.mClearedBuiltInLevels = {"Alpha"};
    profile.mPassedBuiltInChallenges = {2};
    profile.mLoungeFinds = {"lamp", "cat"};
    profile.mQuoteCounters[9] = 7;
    profile.mAllTimeTotals.StyleShot(23) = 6;
    profile.mMilestones[1] = 1;
    profile.mMilestoneStage = 0; // replaced by the highest stage on reading
    profile.mMilestonesAtLoad[3] = 1;

    Bytes bytes = SaveToMemory(profile);
    PlayerInfo loaded;
    LoadFromMemory(loaded, bytes);
    // Sizes are compared and not bytes, because reading changes some fields on purpose: the
    // milestone stage was saved as 0 and becomes 1.
    EXPECT_EQ(SaveToMemory(loaded).size(), bytes.size());
    EXPECT_EQ(loaded.mReservedText, "kept");
    EXPECT_EQ(loaded.mChallengeBests, profile.mChallengeBests);
    // Level names are matched without regard to case, so "ALPHA" finds "Alpha".
    EXPECT_EQ(loaded.mClearedLevels.count("ALPHA"), 1u);
    EXPECT_EQ(loaded.mLoungeFinds, profile.mLoungeFinds);
    EXPECT_EQ(loaded.mQuoteCounters[9], 7);
    EXPECT_EQ(loaded.mAllTimeTotals.StyleShot(23), 6);
    EXPECT_TRUE(loaded.mReplaysByScore);
    EXPECT_TRUE(loaded.mChallengeNoticeGiven);
    // Taken at reading, whatever the file held.
    EXPECT_EQ(loaded.mMilestoneStage, 1);
    EXPECT_EQ(loaded.mMilestonesAtLoad[1], 1);
    EXPECT_EQ(loaded.mMilestonesAtLoad[3], 0);
}

// The file gives tips two bytes and the other two fields one byte each. So 70000 - 65536 = 4464,
// 300 - 256 = 44 and 258 - 256 = 2 come back.
TEST_F(PlayerInfoTest, NarrowFieldsKeepTheirLowBits)
{
    PlayerInfo profile;
    profile.mTipsSeen = 70000;
    profile.mQuoteCounters[0] = 300;
    profile.mLeaveWarnings = 256 + 2;
    PlayerInfo loaded;
    LoadFromMemory(loaded, SaveToMemory(profile));
    EXPECT_EQ(loaded.mTipsSeen, 4464);
    EXPECT_EQ(loaded.mQuoteCounters[0], 44);
    EXPECT_EQ(loaded.mLeaveWarnings, 2);
}

// Load returns true for another version but takes no field from it. Name, number and use stamp are
// kept from the object, because they are not in the file; the progress held before is reset as
// well.
TEST_F(PlayerInfoTest, AnotherVersionGivesAFreshProfileWithItsIdentity)
{
    PlayerInfo profile;
    profile.mName = "Ada";
    profile.mNumber = 6;
    profile.mUseStamp = 11;
    profile.mHighestStage = 1;
    Bytes older = FreshProfileBytes();
    // Low bytes of two longs: offset 0 is the version, offset 4 the highest stage.
    older[0] = 27;
    older[4] = 5; // a highest stage the older layout would hold
    WriteBytes(UserFile("user6.dat"), older);
    ASSERT_TRUE(profile.Load());
    EXPECT_EQ(profile.mName, "Ada");
    EXPECT_EQ(profile.mNumber, 6);
    EXPECT_EQ(profile.mUseStamp, 11);
    EXPECT_EQ(profile.mHighestStage, 0);
    EXPECT_EQ(SaveToMemory(profile), FreshProfileBytes());
}

// An existing but unreadable file still counts as loaded: the result is a fresh profile marked
// dirty, so it is due to be saved again.
TEST_F(PlayerInfoTest, DamagedFilesGiveAFreshProfile)
{
    PlayerInfo full;
    full.mClearedLevels = {"One", "Two"};
    full.mLoungeFinds = {"x"};
    full.mHighestStage = 1;
    const Bytes good = SaveToMemory(full);

    Bytes hugeCount = good;
    // The cleared-levels count, right after the reserved bytes.
    size_t countAt = FLAG_OFFSET + 1 + 4 + 3;
    // Low byte first, FF FF FF 7F is 0x7FFFFFFF, far more names than the file could hold.
    for (int i = 0; i < 4; i++)
        hugeCount[countAt + i] = i == 3 ? 0x7F : 0xFF;
    Bytes negativeCount = good;
    for (int i = 0; i < 4; i++)
        negativeCount[countAt + i] = 0xFF;

    std::vector<Bytes> damaged = {hugeCount, negativeCount};
    // The cuts give an empty file, a partial version, a stop inside the passed-challenges count
    // (bytes 38 to 41), a stop right before the flags, one halfway, and one with just the final
    // byte gone.
    for (size_t cut : {size_t{0}, size_t{3}, size_t{40}, FLAG_OFFSET, good.size() / 2, good.size() - 1})
        damaged.emplace_back(good.begin(), good.begin() + static_cast<long>(cut));

    for (size_t i = 0; i < damaged.size(); i++) {
        SCOPED_TRACE(i);
        WriteBytes(UserFile("user1.dat"), damaged[i]);
        PlayerInfo profile;
        profile.mNumber = 1;
        // A value that differs from a fresh profile, so that a load which resets nothing would
        // fail the comparison.
        profile.mHighestStage = 1;
        profile.mDirty = false;
        EXPECT_TRUE(profile.Load());
        EXPECT_EQ(SaveToMemory(profile), FreshProfileBytes());
        EXPECT_TRUE(profile.mDirty);
    }
}

// Unlike a damaged file, a missing one returns false and leaves the object as it was, including
// its dirty mark.
TEST_F(PlayerInfoTest, AMissingFileChangesNothing)
{
    PlayerInfo profile;
    profile.mNumber = 3;
    profile.mHighestStage = 1;
    profile.mDirty = false;
    EXPECT_FALSE(profile.Load());
    EXPECT_EQ(profile.mHighestStage, 1);
    EXPECT_FALSE(profile.mDirty);
}

TEST_F(PlayerInfoTest, TopScoresKeepTheTenLargest)
{
    // Fills the set with 100 to 1000. The cases below run on the same profile, so 150 pushes out
    // 100 and the third case starts with 150 as the smallest.
    PlayerInfo profile;
    for (int i = 1; i <= 10; i++)
        profile.AddTopScore(i * 100);
    ASSERT_EQ(profile.mTopScores.size(), 10u);

    struct Case
    {
        int score;
        bool dirty;
        int smallest;
    };
    // Below all ten: nothing changes. Above the smallest: it goes. Equal to one held: the set is unchanged.
    for (Case c : {Case{50, false, 100}, Case{150, true, 150}, Case{500, true, 150}}) {
        SCOPED_TRACE(c.score);
        profile.mDirty = false;
        profile.AddTopScore(c.score);
        EXPECT_EQ(profile.mDirty, c.dirty);
        EXPECT_EQ(profile.mTopScores.size(), 10u);
        EXPECT_EQ(*profile.mTopScores.begin(), c.smallest);
    }
}

TEST_F(PlayerInfoTest, BestValuesFollowTheirDirection)
{
    struct Step
    {
        int value;
        bool lowerIsBetter;
        int best;
        bool dirty;
    };
    // The steps build on each other. Zero and below never count as a result; 40 is the first best,
    // 30 and a second 40 do not beat it, and 55 does. With lower as better, 60 loses to 55 and 20
    // wins.
    const Step steps[] = {
        {0, false, 0, false},   {-5, false, 0, false}, {40, false, 40, true}, {30, false, 40, false},
        {40, false, 40, false}, {55, false, 55, true}, {60, true, 55, false}, {20, true, 20, true},
    };
    PlayerInfo profile;
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << s.value << (s.lowerIsBetter ? " lower" : " higher"));
        profile.mDirty = false;
        profile.RecordBestValue(7, s.value, s.lowerIsBetter);
        EXPECT_EQ(profile.GetBestValue(7), s.best);
        EXPECT_EQ(profile.mDirty, s.dirty);
    }
    // A challenge without a record reads as 0, which is why 0 cannot be a result.
    EXPECT_EQ(profile.GetBestValue(8), 0);
}

TEST_F(PlayerInfoTest, SettersMarkOnlyChanges)
{
    PlayerInfo profile;
    profile.mDirty = false;
    // These four calls pass the values a new profile already has, so none of them may mark it
    // dirty.
    profile.SetColorblind(false);
    profile.SetDuelCharacters(0, 1);
    profile.SetDuelDifficulty(-1);
    profile.SetDuelOption(true);
    EXPECT_FALSE(profile.mDirty);
    profile.SetDuelCharacters(0, 3);
    EXPECT_TRUE(profile.mDirty);

    profile.mDirty = false;
    // SetCharacter returns the character held before: 0 at first, then 11.
    EXPECT_EQ(profile.SetCharacter(11), 0);
    profile.mDirty = false;
    EXPECT_EQ(profile.SetCharacter(11), 11); // from the random slot always counts
    EXPECT_TRUE(profile.mDirty);

    profile.mDirty = false;
    // With true the built-in set stays empty. Repeating the call changes nothing, but the same
    // number passed with false is a change of its own.
    profile.AddPassedChallenge(4, true);
    EXPECT_TRUE(profile.mDirty);
    EXPECT_EQ(profile.mPassedBuiltInChallenges.size(), 0u);
    profile.mDirty = false;
    profile.AddPassedChallenge(4, true);
    EXPECT_FALSE(profile.mDirty);
    profile.AddPassedChallenge(4, false);
    EXPECT_TRUE(profile.mDirty);

    // The number wraps at 32, so 34 - 32 = 2 shares its bit with hint 2. The call returns true
    // when the bit was still clear, which is why the second one returns false.
    EXPECT_TRUE(profile.FlagHintShown(34)); // bit 2
    EXPECT_FALSE(profile.FlagHintShown(2));
    EXPECT_TRUE(profile.IsHintTwoShown());
}

TEST_F(PlayerInfoTest, ProgressRules)
{
    PlayerInfo profile;
    profile.mHighestStage = 1;
    profile.mHighestLevel = 2;
    // Levels of a stage below the highest are open. In the highest stage the level must be below
    // mHighestLevel: with 2, level 1 is open and level 2 is not.
    EXPECT_TRUE(profile.IsLevelUnlocked(0, 4));
    EXPECT_TRUE(profile.IsLevelUnlocked(1, 1));
    EXPECT_FALSE(profile.IsLevelUnlocked(1, 2));
    EXPECT_EQ(profile.GetAdventureProgress(), 7);

    // Twelve retries still earn the larger bonus; the thirteenth halves it.
    profile.mAdventureRetries = 12;
    EXPECT_EQ(profile.GetEfficiencyBonus(), 200000);
    profile.mAdventureRetries = 13;
    EXPECT_EQ(profile.GetEfficiencyBonus(), 100000);

    // -1 counts towards the general tips, and 3 towards quote counter 3. Both raise the total.
    profile.CountTipSeen(-1);
    profile.CountTipSeen(3);
    EXPECT_EQ(profile.mTipsSeen, 2);
    EXPECT_EQ(profile.mGeneralTipCounter, 1);
    EXPECT_EQ(profile.mQuoteCounters[3], 1);

    // The reset is due here with 13 retries already counted. One more retry calls it off and takes
    // the count to 14.
    profile.mAdventureCompletions = 1;
    profile.mAdventureStage = 2;
    profile.mAdventureLevel = 0;
    EXPECT_TRUE(profile.ShouldResetAdventure());
    profile.AddAdventureRetry();
    EXPECT_FALSE(profile.ShouldResetAdventure());
    EXPECT_EQ(profile.mAdventureRetries, 14);
}

TEST_F(PlayerInfoTest, FilesAreNamedByNumberAndDeletedTogether)
{
    PlayerInfo profile;
    // The name tries to climb out of the folder; the paths must not contain it. An unknown kind
    // such as 7 gives an empty path.
    profile.mName = "../../etc";
    profile.mNumber = 5;
    EXPECT_EQ(profile.GetSaveGamePath(4), mFolder + "userdata/trophy5.sav");
    EXPECT_EQ(profile.GetSaveGamePath(7), "");
    profile.Save();
    for (int kind = 1; kind <= 4; kind++)
        WriteBytes(profile.GetSaveGamePath(kind), {1});
    // Belongs to another player number and has to outlive the deletion.
    WriteBytes(UserFile("user6.dat"), {1});
    ASSERT_TRUE(fs::exists(UserFile("user5.dat")));

    profile.DeleteFiles();
    for (const char* name : {"user5.dat", "stage5.sav", "arcade5.sav", "duel5.sav", "trophy5.sav"})
        EXPECT_FALSE(fs::exists(UserFile(name))) << name;
    EXPECT_TRUE(fs::exists(UserFile("user6.dat")));
}

// Empty managers have nothing to clear or ace, and that must not count as having done everything.
// A completed adventure earns milestone 0 and saves the file; asking again returns 0 because it is
// already held.
TEST_F(PlayerInfoTest, MilestonesNeedSomethingToEarn)
{
    StageMgr noStages;
    TrophyMgr noTrophies;
    PlayerInfo profile;
    profile.mNumber = 2;
    EXPECT_EQ(profile.CheckMilestones(noTrophies, noStages), 0);
    EXPECT_FALSE(fs::exists(UserFile("user2.dat")));

    profile.mAdventureCompletions = 1;
    EXPECT_EQ(profile.CheckMilestones(noTrophies, noStages), 1);
    EXPECT_EQ(profile.mMilestones[0], 1);
    EXPECT_TRUE(fs::exists(UserFile("user2.dat")));
    EXPECT_EQ(profile.CheckMilestones(noTrophies, noStages), 0);
}

TEST(TrophyKindImage, EachMilestoneKindShowsItsCup)
{
    // Distinct stand-ins so a swapped case shows; the real handles are bound at load time.
    MemoryImage clear, ace, challenge;
    // These handles are globals shared with the rest of the program. They must be put back before
    // the test ends, since they point at local images. The checks between use EXPECT, which
    // carries on after a failure, so the restoring lines still run.
    Image* saved[3] = {IMAGE_MM_TROPHY_ALL_CLEAR, IMAGE_MM_TROPHY_ALL_ACE, IMAGE_MM_TROPHY_ALL_CHALLENGE};
    IMAGE_MM_TROPHY_ALL_CLEAR = &clear;
    IMAGE_MM_TROPHY_ALL_ACE = &ace;
    IMAGE_MM_TROPHY_ALL_CHALLENGE = &challenge;
    const struct {
        int kind;
        Image* want;
    } cases[] = {{0, &clear}, {1, &clear}, {2, &challenge}, {3, &ace}, {-1, &clear}, {7, &clear}};
    for (const auto& c : cases)
        EXPECT_EQ(GetTrophyKindImage(c.kind), c.want) << "kind " << c.kind;
    IMAGE_MM_TROPHY_ALL_CLEAR = saved[0];
    IMAGE_MM_TROPHY_ALL_ACE = saved[1];
    IMAGE_MM_TROPHY_ALL_CHALLENGE = saved[2];
}

} // namespace

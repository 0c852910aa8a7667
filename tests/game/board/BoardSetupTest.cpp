/*
 * Checks how a level becomes a playable board: which objects are loaded, which pegs turn orange,
 * and what a challenge or a duel starts with. Levels are written into the harness's files first,
 * then loaded directly with LoadLevel or started as a game, which also deals the peg roles. Those
 * roles come from the shared random generator, so tests that depend on them seed it just before
 * the start.
 */
#include "foundation/Random.h"
#include "game/board/harness/PlayHarness.h"
#include "game/physics/PegInfo.h"
#include <gtest/gtest.h>
#include <set>

using namespace Lumo;
using namespace LumoTest;

namespace {

// Thirty pegs leave a choice to be made: 25 become orange and 5 do not. They run from x 60 to 582,
// with y cycling through five heights from 150 to 182.
std::vector<FixtureObject> ThirtyVariablePegs()
{
    std::vector<FixtureObject> pegs;
    for (int i = 0; i < 30; ++i)
        pegs.push_back(VariablePeg(60.0f + 18.0f * static_cast<float>(i), 150.0f + 8.0f * static_cast<float>(i % 5)));
    return pegs;
}

// Order keys rather than pointers, so that the orange pegs of two separate boards can be compared.
std::set<int> OrangeKeys(LogicMgr& rules)
{
    std::set<int> keys;
    for (auto& peg : rules.mOrangeLeft)
        keys.insert(peg->mOrderKey);
    return keys;
}

} // namespace

TEST(BoardSetupTest, MissingBaseLevelIsFine)
{
    PlayHarness h;
    h.WriteLevel("t1", {FixedPeg(330, 200, 2), FixedPeg(200, 300, 1)});
    ASSERT_TRUE(h.GetBoard().LoadLevel("levels/t1.dat"));
    EXPECT_EQ(h.GetBoard().Objects().size(), 2u);
    EXPECT_EQ(h.GetBoard().mLevelPath, "levels/t1.dat");
    EXPECT_FALSE(h.GetBoard().mBaseLevel);
}

// The underscore level yields only its own peg and sets mBaseLevel to true. The ordinary level
// loaded after it on the same board clears the flag and gets two walls plus one peg, three
// objects.
TEST(BoardSetupTest, UnderscoreLevelSkipsTheBaseLevel)
{
    PlayHarness h;
    h.WriteBase({Wall(0), Wall(640)});
    h.WriteLevel("_solo", {FixedPeg(330, 200, 2)});
    h.WriteLevel("t1", {FixedPeg(330, 200, 2)});
    ASSERT_TRUE(h.GetBoard().LoadLevel("levels/_solo.dat"));
    EXPECT_TRUE(h.GetBoard().mBaseLevel);
    EXPECT_EQ(h.GetBoard().Objects().size(), 1u);
    ASSERT_TRUE(h.GetBoard().LoadLevel("levels/t1.dat"));
    EXPECT_FALSE(h.GetBoard().mBaseLevel);
    ASSERT_EQ(h.GetBoard().Objects().size(), 3u);
    // The base level's objects come first and are marked as such.
    EXPECT_TRUE(h.GetBoard().Objects().front()->mBaseObj);
    EXPECT_FALSE(h.GetBoard().Objects().back()->mBaseObj);
}

TEST(BoardSetupTest, FixedSeedGivesTheSameRolesInEveryRunAndAfterALoad)
{
    std::set<int> first;
    std::vector<uint8_t> saved;
    for (int run = 0; run < 2; ++run) {
        PlayHarness h;
        h.WriteLevel("roles", ThirtyVariablePegs());
        SeedRandom(5);
        h.StartQuickPlay("roles");
        EXPECT_EQ(h.Rules().OrangeLeftCount(), 25);
        EXPECT_EQ(h.Rules().mOthersLeft.size(), 5u);
        const std::set<int> keys = OrangeKeys(h.Rules());
        if (run == 0) {
            first = keys;
            saved = h.SaveState();
        } else {
            EXPECT_EQ(keys, first);
        }
    }
    // This harness has neither the level file nor a seed of its own, so the roles can only come
    // from the saved record.
    PlayHarness loaded;
    ASSERT_TRUE(loaded.GetBoard().LoadStateFromBuffer(saved));
    EXPECT_EQ(OrangeKeys(loaded.Rules()), first);
    for (auto& peg : loaded.Rules().mOrangeLeft)
        EXPECT_EQ(peg->GetPeg()->mType, 2);
    // Another seed deals other roles.
    PlayHarness other;
    other.WriteLevel("roles", ThirtyVariablePegs());
    SeedRandom(6);
    other.StartQuickPlay("roles");
    EXPECT_NE(OrangeKeys(other.Rules()), first);
}

// The 25 fixed orange pegs already fill the quota, so none of the thirty variable pegs may be
// turned orange.
TEST(BoardSetupTest, FixedOrangePegsAlreadyEnoughTakeNoVariablePeg)
{
    PlayHarness h;
    std::vector<FixtureObject> level = ThirtyVariablePegs();
    for (int i = 0; i < 25; ++i)
        level.push_back(FixedPeg(40.0f + 20.0f * static_cast<float>(i), 400.0f, 2));
    h.WriteLevel("fixed", level);
    SeedRandom(1);
    h.StartQuickPlay("fixed");
    EXPECT_EQ(h.Rules().OrangeLeftCount(), 25);
    for (auto& peg : h.Rules().mOrangeLeft)
        EXPECT_FALSE(peg->GetPeg()->mVariable);
}

TEST(BoardSetupTest, ChallengeDefaultsAndTheDuelStarterAlternates)
{
    PlayHarness h;
    h.WriteLevel("c1", {FixedPeg(330, 200, 2)});
    TrophyInfo trophy;
    trophy.mId = 5;
    trophy.mLevels = {"c1", "c1"};
    h.Services().trophies[5] = &trophy;
    h.Services().challengeId = 5;
    h.Services().mode = 4;
    h.GetBoard().StartLevel(false);
    EXPECT_EQ(h.GetBoard().mLevelPath, "levels/c1.dat");
    // The level has a single orange peg and the trophy states no requirement, so 25 is a default
    // and not a count of pegs.
    EXPECT_EQ(h.Rules().mOrangeRequired, 25);
    EXPECT_EQ(h.GetBoard().mChallengeTries, 1);
    EXPECT_EQ(h.Rules().mBalls[0], 10);

    // Two duels in a row with a random first player: the second starts with the other player.
    PlayHarness duel;
    duel.WriteLevel("d1", {FixedPeg(330, 200, 2)});
    duel.Services().mode = 3;
    duel.Services().level = new LevelInfo();
    duel.Services().level->mFileName = "d1";
    SeedRandom(8);
    duel.GetBoard().StartLevel(false);
    EXPECT_TRUE(duel.Rules().mTwoPlayers);
    EXPECT_EQ(duel.Rules().mBalls[0], 6);
    const int firstStarter = duel.Rules().mCurrentPlayer;
    // Started again on the same board without reseeding. Players are numbered 0 and 1, so 1 -
    // firstStarter is the other one, whoever was drawn first.
    duel.GetBoard().StartLevel(false);
    EXPECT_EQ(duel.Rules().mCurrentPlayer, 1 - firstStarter);
}

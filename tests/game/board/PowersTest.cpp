/*
 * Checks the power helpers by calling them directly with fixed inputs, so no board or running game
 * is needed. The cases cover turn captions, lookup by name and id, random prizes and the status
 * label. Random picks take their number as an argument, which keeps each result repeatable.
 */
#include "game/board/Powers.h"

#include <gtest/gtest.h>

namespace {

using namespace Lumo;

TEST(PowersTest, TurnsText)
{
    // Counts of zero or less give no text, and 1 and 1000 both read "Next Turn" whatever the flag;
    // for 4 the flag decides whether "Next" appears.
    struct Case
    {
        int count;
        bool next;
        const char* text;
    } cases[] = {{0, true, ""},
                 {-3, false, ""},
                 {1, false, "Zap\nNext Turn"},
                 {1000, true, "Zap\nNext Turn"},
                 {4, true, "Zap\nNext 4 Turns"},
                 {4, false, "Zap\n4 Turns"}};
    for (const Case& c : cases)
        EXPECT_EQ(TurnsText(c.count, "Zap", c.next), c.text) << c.count;
    // A name is never taken as a format.
    EXPECT_EQ(TurnsText(2, "100%s", false), "100%s\n2 Turns");
}

TEST(PowersTest, TableByNameAndTurns)
{
    EXPECT_EQ(FindPowerByName("chainlightning"), POWER_CHAINLIGHTNING);
    EXPECT_EQ(FindPowerByName("None"), POWER_NONE);
    // An unknown name gives -1, which stays distinct from the valid result POWER_NONE.
    EXPECT_EQ(FindPowerByName("Teleport"), -1);
    EXPECT_STREQ(GetPowerInfo(POWER_CHAINLIGHTNING)->mShout, "Electrobolt!");
    EXPECT_EQ(GetPowerInfo(15), nullptr);
    // The guide gives four turns when none were left, else three.
    EXPECT_EQ(PowerTurnsAdded(POWER_GUIDE, true), 4);
    EXPECT_EQ(PowerTurnsAdded(POWER_GUIDE, false), 3);
    EXPECT_EQ(PowerTurnsAdded(POWER_NUDGE, true), 1);
    EXPECT_EQ(PowerTurnsAdded(POWER_SPACEBLAST, true), 0);
    // The -1 of a failed name lookup can be passed on here and adds no turns.
    EXPECT_EQ(PowerTurnsAdded(-1, true), 0);
}

} // namespace

namespace {

using namespace Lumo;

TEST(PowersTest, RandomPowerFollowsTheUnlockedCast)
{
    const std::vector<int> cast = {POWER_SPACEBLAST, POWER_LUCKYSPIN, POWER_MULTIBALL, POWER_ZENBALL};
    // Stage 0 offers only the first character's power.
    for (int r : {0, 1, 7})
        EXPECT_EQ(RandomPower(cast, 0, r), POWER_SPACEBLAST);
    // The lucky spin is never a prize; stage 3 offers the other three in record order.
    EXPECT_EQ(RandomPower(cast, 3, 1), POWER_MULTIBALL);
    // With three candidates left, 5 % 3 = 2 picks the last one.
    EXPECT_EQ(RandomPower(cast, 3, 5), POWER_ZENBALL);
    // When leaving out the lucky spin empties the list, the guide is the fallback, even though the
    // cast lacks it.
    EXPECT_EQ(RandomPower({POWER_LUCKYSPIN}, 5, 3), POWER_GUIDE);
    EXPECT_EQ(RandomPower({}, 5, 3), POWER_GUIDE);
    EXPECT_EQ(SlotPrizeName(3), "Magic Hat!");
    EXPECT_EQ(SlotPrizeName(0), "Random Powerup");
}

TEST(PowersTest, LabelPrecedence)
{
    // One input gathers flags that are never cleared, so each new label must outrank those set
    // before it; reordering the steps would break the expectations.
    PowerLabelInput in;
    EXPECT_EQ(PowerLabel(in), "");
    in.mQuickPlayClearMode = true;
    EXPECT_EQ(PowerLabel(in), "Clear Mode");
    in.mMagicHatTurn = true;
    EXPECT_EQ(PowerLabel(in), "Magic Hat");
    in.mFireballTurns = 1;
    in.mZenBallTurns = 2;
    EXPECT_EQ(PowerLabel(in), "ZenBall");
    in.mElectroboltTurns = 1;
    EXPECT_EQ(PowerLabel(in), "Electrobolt");
    in.mSuperShotTurn = in.mUltraShotTurn = true;
    EXPECT_EQ(PowerLabel(in), "Ultra shot");
    in.mTripleScoreTurn = true;
    EXPECT_EQ(PowerLabel(in), "Triple Score");
    in.mFastForward = true;
    EXPECT_EQ(PowerLabel(in), "Fast Forward");
}

} // namespace

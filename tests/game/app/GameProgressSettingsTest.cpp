/*
 * Checks how stored progress merges into the kept progress, and how the fever volume converts to a
 * whole percent and back.
 */
#include "game/app/GameProgressSettings.h"
#include <gtest/gtest.h>

using namespace Lumo;

TEST(KeptProgress, MergesStoredStageAndLevel)
{
    struct Case { int stage, level, keptStage, keptLevel; };
    // The stage is compared first and the level decides only within the same stage; a fresh
    // KeptProgress starts at stage 1, level 5.
    const Case cases[] = {
        {0, 0, 1, 5}, // first run: nothing stored
        {3, 2, 3, 2}, // a higher stage brings its lower level along
        {1, 7, 1, 7}, // same stage, higher level
        {1, 2, 1, 5}, // same stage, lower level
    };
    for(const Case& c : cases)
    {
        KeptProgress kept;
        kept.Merge(c.stage, c.level);
        EXPECT_EQ(kept.stage, c.keptStage) << c.stage << "," << c.level;
        EXPECT_EQ(kept.level, c.keptLevel) << c.stage << "," << c.level;
    }
}

TEST(FeverVolumeSetting, StoredAsTruncatedPercent)
{
    EXPECT_DOUBLE_EQ(FeverVolumeFromStored(55), 0.55);
    EXPECT_DOUBLE_EQ(FeverVolumeFromStored(85), 0.85);
    EXPECT_EQ(FeverVolumeToStored(0.554), 55);
    EXPECT_EQ(FeverVolumeToStored(FeverVolumeFromStored(55)), 55);
}

// Guards the truncation: in doubles 0.29 * 100 falls just below 29, so cutting it off directly
// would store 28.
TEST(FeverVolumeSetting, EveryStoredPercentSurvivesARoundTrip)
{
    for(int percent = 0; percent <= 100; ++percent)
        EXPECT_EQ(FeverVolumeToStored(FeverVolumeFromStored(percent)), percent);
}

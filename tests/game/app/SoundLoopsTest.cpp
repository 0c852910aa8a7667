/*
 * Checks the handles that SoundLoops gives out, against a fake manager that records the instances
 * it makes. Start gives a positive handle, or 0 when nothing plays, and SetVolume and Stop act
 * through that handle. The manager is declared before the loops so that it outlives them, because
 * the loops release what still plays when they are destroyed.
 */
#include "FakeSoundManager.h"
#include "game/app/SoundLoops.h"
#include <gtest/gtest.h>

using namespace Lumo;
using SoundTest::FakeSoundManager;

TEST(SoundLoopsTest, ALoopPlaysLoopingFollowsItsVolumeAndStopsOnlyByItsOwnHandle)
{
    FakeSoundManager sounds;
    SoundLoops loops;
    const int first = loops.Start(&sounds, 12);
    const int second = loops.Start(&sounds, 12);
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    EXPECT_NE(first, second);
    ASSERT_EQ(sounds.Made(12).size(), 2u);
    SoundTest::FakeSoundInstance& one = *sounds.Made(12)[0];
    EXPECT_TRUE(one.mLooping);
    EXPECT_FALSE(one.mAutoRelease) << "a stop-all must not let the manager collect it under the handle";

    loops.SetVolume(first, 0.25);
    loops.SetVolume(first, 0.5);
    EXPECT_EQ(one.mVolumes, (std::vector<double>{0.25, 0.5}));
    EXPECT_TRUE(sounds.Made(12)[1]->mVolumes.empty());

    sounds.StopAllSounds();
    EXPECT_FALSE(one.mReleased);
    loops.SetVolume(first, 0.75);
    EXPECT_EQ(one.mVolumes.back(), 0.75) << "the silenced loop is still ours";

    loops.Stop(first);
    EXPECT_TRUE(one.mReleased);
    EXPECT_FALSE(sounds.Made(12)[1]->mReleased);
    // A stale handle, and the handle that says nothing plays, reach nothing.
    loops.Stop(first);
    loops.SetVolume(first, 0.1);
    loops.SetVolume(0, 0.1);
    loops.Stop(0);
    EXPECT_EQ(one.mVolumes.back(), 0.75);
    // Stop freed the first handle, yet the next number is second + 1: with handles 1 and 2 given
    // out, the new one is 3. A reused 1 would let a stale handle reach a newer loop.
    EXPECT_EQ(loops.Start(&sounds, 12), second + 1) << "handles are not reused";
}

TEST(SoundLoopsTest, NothingToPlayOnGivesNoHandleAndWhatStillPlaysIsReleasedAtTheEnd)
{
    FakeSoundManager sounds;
    {
        SoundLoops loops;
        EXPECT_EQ(loops.Start(nullptr, 3), 0);
        EXPECT_EQ(loops.Start(&sounds, -1), 0);
        sounds.mPlayable = false;
        EXPECT_EQ(loops.Start(&sounds, 3), 0);
        ASSERT_EQ(sounds.Made(3).size(), 1u);
        EXPECT_TRUE(sounds.Made(3)[0]->mReleased) << "an instance that would not play goes back at once";
        sounds.mPlayable = true;
        sounds.mChannels = 2;
        const int kept = loops.Start(&sounds, 4);
        EXPECT_GT(kept, 0);
        EXPECT_EQ(loops.Start(&sounds, 4), 0) << "no free channel";
        EXPECT_FALSE(sounds.Made(4)[0]->mReleased);
    }
    // Nothing called Stop for this loop: leaving the block destroyed the SoundLoops, and that
    // released it.
    EXPECT_TRUE(sounds.Made(4)[0]->mReleased);
}

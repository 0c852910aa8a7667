/*
 * Loads small generated WAV files into the sound manager, takes instances from its channels and
 * renders a chosen number of frames to look at the samples themselves. Rendering moves playback
 * on, so a test that needs a finished sound pulls more frames than the sound holds. Output is
 * interleaved stereo: the left sample of frame n is at index 2n. The volume and pitch conversions
 * are checked without a manager.
 */
#include "SoundTestSupport.h"
#include "common/TestEnv.h"

#include "platform/Clock.h"
#include "sound/DSoundInstance.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace SoundTest;
using Lumo::DSoundInstance;
using Lumo::SoundInstance;

class DSoundManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        mManager = MakeManager();
        mPath = LumoTest::ScratchDir() + "/tone";
        // A constant level makes the output show the applied gain directly, and 400 frames put the
        // end of the sound at a known place.
        WriteFile(mPath + ".wav", Riff({FmtChunk(1, 1, 44100, 16), DataChunk(Constant(10000, 400))}));
        ASSERT_TRUE(mManager->LoadSound(3, mPath));
    }

    // Declared before the manager, so it is built first and destroyed last.
    Platform::TestClock mClock{5000};
    std::unique_ptr<Lumo::DSoundManager> mManager;
    std::string mPath;
};

TEST(DSoundVolume, VolumeAndPitchMappings)
{
    // There is a cutoff near the bottom: 0.0431 still gives -2000, while 0.0430 falls to -10000,
    // the same as volume zero.
    struct { double volume; int32_t units; } volumes[] = {
        {1.0, 0}, {0.0, -10000}, {0.5, -605}, {0.05, -1956}, {0.0431, -2000}, {0.0430, -10000},
    };
    for (const auto& c : volumes)
        EXPECT_EQ(DSoundInstance::VolumeToUnits(c.volume), c.units) << c.volume;
    // Twelve semitones double the rate; 24 would give 176400 and is held at 100000, and -200 would
    // give under 1 Hz and is raised to 100.
    struct { double semitones; uint32_t hz; } pitches[] = {
        {0, 44100}, {12, 88200}, {24, 100000}, {-12, 22049} /* the power falls a hair short and truncates */, {-200, 100},
    };
    for (const auto& c : pitches)
        EXPECT_EQ(DSoundInstance::PitchToFrequency(44100, c.semitones), c.hz) << c.semitones;
}

TEST_F(DSoundManagerTest, RendersGainPanAndPitch)
{
    SoundInstance* inst = mManager->GetSoundInstance(3);
    ASSERT_NE(inst, nullptr);
    inst->SetVolume(0.5); // -605 hundredths of a decibel
    inst->SetPan(2000);   // the left side 20 dB down
    ASSERT_TRUE(inst->Play(false, false));
    auto out = Render(*mManager, 1);
    // -605 is a factor of 10^(-605/2000) = 0.4983 and the pan a further 0.1, so the left side is
    // near 498 and the right near 4983.
    EXPECT_NEAR(out[0], 10000 * 0.4983 * 0.1, 3);
    EXPECT_NEAR(out[1], 10000 * 0.4983, 3);

    inst->SetVolume(1.0);
    inst->SetPan(0);
    inst->AdjustPitch(12); // twice as fast: 400 frames end after 200
    ASSERT_TRUE(inst->Play(false, false));
    out = Render(*mManager, 300);
    EXPECT_EQ(out[199 * 2], 10000);
    EXPECT_EQ(out[200 * 2], 0);
    EXPECT_FALSE(inst->IsPlaying());

    // The overall volume reaches instances already playing.
    inst->AdjustPitch(0);
    inst->Play(true, false);
    mManager->SetVolume(0.0);
    EXPECT_EQ(Render(*mManager, 1)[0], 0);
}

TEST_F(DSoundManagerTest, ThirtyThirdInstanceRefusedAndReleasedChannelReusedAtOnce)
{
    std::vector<SoundInstance*> held;
    for (int i = 0; i < Lumo::MAX_CHANNELS; ++i) {
        // An instance holds its channel from the moment it is handed out, played or not.
        held.push_back(mManager->GetSoundInstance(3));
        ASSERT_NE(held.back(), nullptr) << i;
    }
    EXPECT_EQ(mManager->GetSoundInstance(3), nullptr);
    held[7]->Release();
    EXPECT_NE(mManager->GetSoundInstance(3), nullptr); // no need to wait for the sweep
    EXPECT_EQ(mManager->GetSoundInstance(3), nullptr);
    EXPECT_EQ(mManager->GetSoundInstance(256), nullptr);
}

TEST_F(DSoundManagerTest, StopAllSoundsFreesOnlyAutoReleaseChannels)
{
    std::vector<SoundInstance*> kept;
    for (int i = 0; i < Lumo::MAX_CHANNELS; ++i) {
        SoundInstance* inst = mManager->GetSoundInstance(3);
        ASSERT_NE(inst, nullptr);
        // All of them loop, so none ends by itself; the even half also asks for automatic release.
        inst->Play(true, i % 2 == 0);
    }
    EXPECT_EQ(mManager->GetSoundInstance(3), nullptr);
    mManager->StopAllSounds();
    int freed = 0;
    // Each instance taken here keeps its channel, so the loop ends when the channels run out and
    // the count is the number freed.
    while (mManager->GetSoundInstance(3) != nullptr)
        ++freed;
    EXPECT_EQ(freed, Lumo::MAX_CHANNELS / 2);
}

TEST_F(DSoundManagerTest, FinishedAutoReleaseInstanceIsCollectedByChannelSearch)
{
    for (int i = 0; i < Lumo::MAX_CHANNELS; ++i)
        mManager->GetSoundInstance(3)->Play(false, true);
    Render(*mManager, 500); // every instance has finished
    // The channel search itself collects finished auto-release instances.
    EXPECT_NE(mManager->GetSoundInstance(3), nullptr);
}

TEST_F(DSoundManagerTest, SlotsFillFromBothEnds)
{
    EXPECT_EQ(mManager->GetFreeSoundId(), 0);
    int id = mManager->FindOrLoadSound(mPath);
    EXPECT_EQ(id, 3); // already loaded under that name
    EXPECT_EQ(mManager->FindOrLoadSound(mPath + "2"), -1); // no such file
    // The failed name is not taken for a loaded sound: once the file exists it loads.
    EXPECT_EQ(mManager->FindOrLoadSound(mPath + "2"), -1);
    WriteFile(mPath + "2.wav", Riff({DataChunk(Constant(1, 10))}));
    // New names get slots from the top, 255 first, while GetFreeSoundId searches from 0.
    EXPECT_EQ(mManager->FindOrLoadSound(mPath + "2"), 255);
    EXPECT_EQ(mManager->FindOrLoadSound(mPath + "2"), 255);
    EXPECT_EQ(mManager->GetNumSounds(), 2);
    mManager->ReleaseSound(3);
    EXPECT_EQ(mManager->GetNumSounds(), 1);
    EXPECT_EQ(mManager->GetSoundInstance(3), nullptr); // not loaded any more
    EXPECT_FALSE(mManager->LoadSound(256, mPath));
}

TEST(DSoundNoDevice, SilentInstances)
{
    Lumo::DSoundManager manager(nullptr, false);
    EXPECT_FALSE(manager.Initialized());
    // Without a window, loading succeeds even for a name with no file, and the instances exist but
    // refuse to play.
    EXPECT_TRUE(manager.LoadSound(0, "anything"));
    SoundInstance* inst = manager.GetSoundInstance(0);
    ASSERT_NE(inst, nullptr);
    EXPECT_FALSE(inst->Play(false, true));
    EXPECT_FALSE(inst->IsPlaying());
}

} // namespace

namespace {

// Counts upward zero crossings of the left channel: a tone's frequency over the rendered frames.
int UpwardCrossings(const std::vector<int16_t>& stereo)
{
    int count = 0;
    // Stepping by 2 stays on the left channel, so i - 2 is the sample before. Zero counts as
    // above, so -5, 0, 5 is one crossing.
    for (size_t i = 2; i < stereo.size(); i += 2)
        count += stereo[i - 2] < 0 && stereo[i] >= 0 ? 1 : 0;
    return count;
}

TEST(DSoundTone, PitchShiftResamplesAGeneratedTone)
{
    auto manager = MakeManager();
    std::vector<int16_t> tone(44100);
    // 441 Hz is exactly 100 frames a cycle at 44100, so the one-second loop joins without a jump.
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 441.0 * static_cast<double>(i) / 44100.0));
    std::string path = LumoTest::ScratchDir() + "/sine";
    WriteFile(path + ".wav", Riff({FmtChunk(1, 1, 44100, 16), DataChunk(tone)}));
    ASSERT_TRUE(manager->LoadSound(0, path));

    struct { double semitones; int crossings; } cases[] = {{0, 441}, {12, 882}, {-12, 220}};
    for (const auto& c : cases) {
        Lumo::SoundInstance* inst = manager->GetSoundInstance(0);
        ASSERT_NE(inst, nullptr);
        inst->AdjustPitch(c.semitones);
        inst->Play(true, false);
        auto out = Render(*manager, 44100); // one second
        // -12 semitones gives 220.5 cycles, and a crossing at the very first frame has no sample
        // before it, hence the tolerance.
        EXPECT_NEAR(UpwardCrossings(out), c.crossings, 2) << c.semitones;
        inst->Release();
    }
}

} // namespace

/*
 * Checks the software mixer by rendering into memory and reading samples back, so nothing depends
 * on hearing a device. The earlier tests drive one SoundDevice directly: fill a buffer, set
 * volume, pan or rate, play, render. The later ones render the program's shared output, where
 * devices and joined sources are summed, reported as separate shares and limited. Output mode and
 * wave-out volume are program-wide, so a test that changes them puts them back before the next one
 * runs.
 */
#include "platform/SoundDevice.h"
#include "platform/Modules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using Platform::PcmFormat;
using Platform::SoundDevice;

// A constant 16-bit mono signal makes gains readable straight off the output.
std::unique_ptr<Platform::SoundBuffer> MakeConstant(SoundDevice& device, int16_t value, uint32_t frames,
                                                    uint32_t rate = 44100)
{
    // One channel of 16 bits makes a frame two bytes, hence frames * 2 for the buffer size.
    PcmFormat format{1, rate, 16};
    auto buffer = device.CreateBuffer(format, frames * 2);
    uint8_t* p = buffer->Lock();
    for (uint32_t i = 0; i < frames; ++i) {
        // Low byte first: 1000 is 0x03E8 and is stored as E8, 03.
        p[i * 2] = static_cast<uint8_t>(value & 0xFF);
        p[i * 2 + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
    }
    buffer->Unlock();
    return buffer;
}

std::vector<int16_t> Render(SoundDevice& device, uint32_t frames)
{
    // Output is interleaved stereo: frame n has its left sample at n * 2 and its right at n * 2 +
    // 1.
    std::vector<int16_t> out(frames * 2);
    device.Render(out.data(), frames);
    return out;
}

TEST(SoundDevice, RefusesInvalidFormatsAndSizes)
{
    auto device = SoundDevice::Create(false);
    struct Case { const char* name; PcmFormat format; uint32_t bytes; bool ok; } cases[] = {
        {"mono16", {1, 22050, 16}, 100, true},
        {"stereo8", {2, 44100, 8}, 100, true},
        {"three channels", {3, 22050, 16}, 100, false},
        {"24 bits", {1, 22050, 24}, 100, false},
        {"rate too low", {1, 50, 16}, 100, false},
        {"rate too high", {1, 200000, 16}, 100, false},
        {"empty", {1, 22050, 16}, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(device->CreateBuffer(c.format, c.bytes) != nullptr, c.ok) << c.name;
}

TEST(SoundDevice, VolumePanAndFrequencyOutsideRangeKeepPreviousValue)
{
    auto device = SoundDevice::Create(false);
    auto b = MakeConstant(*device, 1000, 10);
    EXPECT_TRUE(b->SetVolume(-600));
    EXPECT_FALSE(b->SetVolume(1));
    EXPECT_FALSE(b->SetVolume(-10001));
    EXPECT_EQ(b->GetVolume(), -600);
    EXPECT_TRUE(b->SetPan(-300));
    EXPECT_FALSE(b->SetPan(10001));
    EXPECT_EQ(b->GetPan(), -300);
    EXPECT_TRUE(b->SetFrequency(88200));
    EXPECT_FALSE(b->SetFrequency(99));
    EXPECT_FALSE(b->SetFrequency(100001));
    EXPECT_EQ(b->GetFrequency(), 88200u);
    // Zero is not a rate but a request to return to the format's own, here 44100.
    EXPECT_TRUE(b->SetFrequency(0));
    EXPECT_EQ(b->GetFrequency(), 44100u);
}

TEST(SoundDevice, GainAndPanFollowDecibels)
{
    auto device = SoundDevice::Create(false);
    auto b = MakeConstant(*device, 10000, 100);
    // Volume and pan count hundredths of a decibel: -600 is a factor of 10^(-600/2000), about
    // 0.501, so 10000 becomes 5011. Pan turns one side down: 2000 leaves the right alone and takes
    // the left to a tenth.
    struct Case { int32_t volume, pan; int left, right; } cases[] = {
        {0, 0, 10000, 10000},
        {-600, 0, 5011, 5011},       // -6 dB
        {0, 2000, 1000, 10000},      // pan right attenuates the left by 20 dB
        {0, -2000, 10000, 1000},
        {-10000, 0, 0, 0},           // the minimum is silence
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(b->SetVolume(c.volume));
        ASSERT_TRUE(b->SetPan(c.pan));
        b->SetCurrentPosition(0);
        b->Play(false);
        auto out = Render(*device, 4);
        EXPECT_NEAR(out[2], c.left, 2) << c.volume << "/" << c.pan;
        EXPECT_NEAR(out[3], c.right, 2) << c.volume << "/" << c.pan;
        b->Stop();
    }
}

TEST(SoundDevice, FrequencyResamplesAndOneShotEnds)
{
    auto device = SoundDevice::Create(false);
    auto b = MakeConstant(*device, 1000, 100);
    b->SetFrequency(88200); // twice as fast: 100 frames last 50 output frames
    b->Play(false);
    auto out = Render(*device, 80);
    // Two source frames pass per output frame, so output frame 49 reads source frame 98 and frame
    // 50 would need frame 100, one past the end.
    EXPECT_EQ(out[49 * 2], 1000);
    EXPECT_EQ(out[50 * 2], 0);
    EXPECT_FALSE(b->IsPlaying());
    // A sound that ran out rewinds itself, ready to be played again from the start.
    EXPECT_EQ(b->GetCurrentPosition(), 0u);
}

TEST(SoundDevice, LoopingWrapsAndDuplicatesKeepOwnPosition)
{
    auto device = SoundDevice::Create(false);
    auto b = MakeConstant(*device, 500, 10);
    auto dup = device->Duplicate(*b);
    EXPECT_EQ(dup->Lock(), b->Lock()); // shared data
    b->Play(true);
    auto out = Render(*device, 25);
    // Frame 24 lies in the third pass over the ten frames, so silence here would mean the loop
    // failed to wrap.
    EXPECT_EQ(out[24 * 2], 500);
    EXPECT_TRUE(b->IsLooping());
    EXPECT_FALSE(dup->IsPlaying());
    dup->Play(false);
    out = Render(*device, 1);
    EXPECT_EQ(out[0], 1000); // both mix
    dup.reset();             // a destroyed buffer leaves the mix
    out = Render(*device, 1);
    EXPECT_EQ(out[0], 500);
}

TEST(SoundDevice, LoopShorterThanOneStepStaysInsideTheBuffer)
{
    // One frame played at the top rate steps more than two frames per output frame; every output frame
    // must still read that one frame (ASan sees any read past it).
    auto device = SoundDevice::Create(false);
    // The step per output frame is hz / 44100: 100000 gives about 2.27, longer than a loop of one
    // or two frames, and 46722 about 1.06, just over a one-frame loop. With three frames at 99999
    // a single step is shorter than the loop but still soon crosses its end.
    struct Case { uint32_t frames, hz; } cases[] = {{1, 100000}, {2, 100000}, {1, 46722}, {3, 99999}};
    for (const Case& c : cases) {
        auto b = MakeConstant(*device, 700, c.frames);
        ASSERT_TRUE(b->SetFrequency(c.hz));
        b->Play(true);
        auto out = Render(*device, 2000);
        EXPECT_EQ(out[1999 * 2], 700) << c.frames << "@" << c.hz;
        // The position counts bytes, two per frame here, and must stay below the end, since the
        // end of a loop is its start.
        EXPECT_LT(b->GetCurrentPosition(), c.frames * 2u);
        b->Stop();
    }
}

TEST(SoundDevice, OutputGainScalesAndMixClips)
{
    auto device = SoundDevice::Create(false);
    auto a = MakeConstant(*device, 30000, 10);
    auto b = MakeConstant(*device, 30000, 10);
    a->Play(false);
    b->Play(false);
    EXPECT_EQ(Render(*device, 1)[0], 32767);
    Platform::SetWaveOutVolume(0.5);
    // The gain works on the sum before clipping: 60000 * 0.5 is 30000, while clipping first would
    // give about 16383.
    EXPECT_EQ(Render(*device, 1)[0], 30000);
    // Clamped to 1.0, which also leaves full volume for the tests that follow.
    Platform::SetWaveOutVolume(7);
    EXPECT_EQ(Platform::GetWaveOutVolume(), 1.0);
}

TEST(SoundDevice, EightBitIsUnsignedAroundMidpoint)
{
    auto device = SoundDevice::Create(false);
    auto b = device->CreateBuffer(PcmFormat{1, 44100, 8}, 2);
    b->Lock()[0] = 0x80 + 10;
    b->Lock()[1] = 0x80 - 10;
    b->Play(false);
    auto out = Render(*device, 2);
    // 138 lies 10 above the midpoint 128, and 10 * 256 scales it to 2560 in 16 bits.
    EXPECT_EQ(out[0], 2560);
    EXPECT_EQ(out[2], -2560);
}

TEST(SoundDevice, DefaultDeviceFollowsOutputMode)
{
    auto device = Platform::CreateDefaultSoundDevice(); // the dummy driver in tests
    ASSERT_NE(device, nullptr);
    EXPECT_TRUE(device->HasOutput());
    device.reset();
    // A device still comes back in this mode, only without a real output; Refuse yields none at
    // all.
    Platform::SetSoundOutputMode(Platform::SoundOutputMode::RenderOnly);
    device = Platform::CreateDefaultSoundDevice();
    ASSERT_NE(device, nullptr);
    EXPECT_FALSE(device->HasOutput());
    Platform::SetSoundOutputMode(Platform::SoundOutputMode::Refuse);
    EXPECT_EQ(Platform::CreateDefaultSoundDevice(), nullptr);
    Platform::SetSoundOutputMode(Platform::SoundOutputMode::Output);
}

} // namespace

namespace {

TEST(SoundDevice, DirectSoundPseudoModuleCreatesDevices)
{
    Platform::Module* module = Platform::LoadModule("DSOUND.DLL");
    ASSERT_NE(module, nullptr);
    auto create = Platform::GetModuleEntry<Platform::DirectSoundCreateProc>(module, "DirectSoundCreate");
    ASSERT_NE(create, nullptr);
    Platform::SetSoundOutputMode(Platform::SoundOutputMode::RenderOnly);
    Platform::SoundDevice* device = nullptr;
    EXPECT_EQ(create(nullptr, &device, nullptr), 0);
    // The caller owns what create hands out. This copy of the pointer keeps the first device
    // through the second call, which is given the same variable.
    std::unique_ptr<Platform::SoundDevice> owned(device);
    EXPECT_NE(owned, nullptr);
    Platform::SetSoundOutputMode(Platform::SoundOutputMode::Refuse);
    EXPECT_EQ(create(nullptr, &device, nullptr), Platform::SOUND_ERR_NODRIVER);
    Platform::SetSoundOutputMode(Platform::SoundOutputMode::Output);
}

} // namespace

namespace {

// The program's one output, rendered by hand.
class SoundOutputTest : public testing::Test
{
protected:
    void SetUp() override { Platform::SetSoundOutputMode(Platform::SoundOutputMode::RenderOnly); }
    // Runs even when an ASSERT leaves a test early, so the mode cannot leak into other tests.
    void TearDown() override { Platform::SetSoundOutputMode(Platform::SoundOutputMode::Output); }

    std::vector<int16_t> RenderOutput(uint32_t frames, std::vector<Platform::SoundShare>* shares = nullptr)
    {
        std::vector<int16_t> out(frames * 2);
        std::vector<Platform::SoundShare> taken;
        Platform::RenderSoundOutput(out.data(), frames, shares ? *shares : taken);
        return out;
    }
};

// A stand-in for a music module: a constant level on both channels while joined.
void ConstantSource(void* user, float* acc, uint32_t frames)
{
    // Adds rather than assigns, because acc may already hold sources mixed before this one. user
    // points at the caller's float, which must live until the source leaves.
    for (uint32_t i = 0; i < frames * 2; ++i)
        acc[i] += *static_cast<float*>(user);
}

TEST_F(SoundOutputTest, EverySourceIsSummedIntoOneStreamAndEachShareKeepsItsName)
{
    auto effects = Platform::CreateDefaultSoundDevice();
    ASSERT_NE(effects, nullptr);
    auto shot = MakeConstant(*effects, 10000, 1000);
    shot->SetPan(2000); // the left 20 dB down
    shot->Play(false);
    float music = 3000.0f;
    ASSERT_TRUE(Platform::JoinSoundOutput("music", ConstantSource, &music));
    EXPECT_FALSE(Platform::JoinSoundOutput("music", ConstantSource, &music)) << "a source joins once";

    std::vector<Platform::SoundShare> shares;
    auto out = RenderOutput(4, &shares);
    EXPECT_NEAR(out[2], 1000 + 3000, 2);
    EXPECT_NEAR(out[3], 10000 + 3000, 2);
    ASSERT_EQ(shares.size(), 2u);
    EXPECT_EQ(shares[0].mName, "sound");
    EXPECT_NEAR(shares[0].mFrames[3], 10000.0f, 2.0f);
    EXPECT_EQ(shares[1].mName, "music");
    EXPECT_EQ(shares[1].mFrames[3], 3000.0f);

    shot.reset();
    effects.reset(); // a device leaves the output with its end
    out = RenderOutput(2, &shares);
    EXPECT_EQ(out[1], 3000);
    ASSERT_EQ(shares.size(), 1u);
    // The user pointer given when joining also identifies the source when it leaves.
    Platform::LeaveSoundOutput(&music);
    EXPECT_EQ(RenderOutput(2)[1], 0);

    Platform::SetSoundOutputMode(Platform::SoundOutputMode::Refuse);
    EXPECT_FALSE(Platform::JoinSoundOutput("music", ConstantSource, &music)) << "a machine without sound";
}

// Every loaded sound at full volume, all at once, with pans across the field: what plays stays under
// the ceiling, follows the sum's sign (nothing wraps), turns both channels down by one gain (pans stay)
// and comes back to the plain sum once the pile has passed. A sum under the ceiling passes untouched.
TEST_F(SoundOutputTest, APileOfLoudSoundsIsLimitedWithoutClippingOrWrapping)
{
    auto device = Platform::CreateDefaultSoundDevice();
    ASSERT_NE(device, nullptr);
    constexpr uint32_t FRAMES = 4410;
    std::vector<std::unique_ptr<Platform::SoundBuffer>> pile;
    for (int n = 0; n < 32; ++n) {
        auto b = device->CreateBuffer(PcmFormat{1, 44100, 16}, FRAMES * 2);
        auto* p = reinterpret_cast<int16_t*>(b->Lock());
        // All waves start at zero together and differ slightly in pitch, so their first crests
        // nearly coincide and the sum climbs far above one sound.
        for (uint32_t i = 0; i < FRAMES; ++i)
            p[i] = static_cast<int16_t>(30000.0 * std::sin(i * (0.02 + n * 0.001)));
        b->SetPan(-3000 + n * 200);
        b->Play(false);
        pile.push_back(std::move(b));
    }
    std::vector<Platform::SoundShare> shares;
    auto out = RenderOutput(FRAMES, &shares);
    ASSERT_EQ(shares.size(), 1u);
    // With one device as the only source, its share is the whole sum before limiting.
    const std::vector<float>& sum = shares[0].mFrames;
    float sumPeak = 0.0f;
    for (uint32_t i = 0; i < FRAMES * 2; ++i) {
        sumPeak = std::max(sumPeak, std::fabs(sum[i]));
        ASSERT_LE(std::abs(out[i]), int(Platform::SOUND_OUTPUT_CEILING)) << i;
        // A wrapped sample would flip its sign and make this product negative.
        ASSERT_GE(out[i] * sum[i], 0.0f) << "the output follows the sum's sign at " << i;
    }
    ASSERT_GT(sumPeak, 10 * 32767.0f) << "the pile sums far past full scale";
    for (uint32_t n = 0; n < FRAMES; ++n) {
        if (std::fabs(sum[n * 2]) < 1000 || std::fabs(sum[n * 2 + 1]) < 1000)
            continue; // too quiet to read a gain off
        EXPECT_NEAR(out[n * 2] / sum[n * 2], out[n * 2 + 1] / sum[n * 2 + 1], 0.002) << "one gain at " << n;
    }

    // A second after the pile, a quiet sound plays at its own level again.
    RenderOutput(44100);
    auto quiet = MakeConstant(*device, 12000, 8000);
    quiet->Play(false);
    out = RenderOutput(100);
    // Index 198 is the left sample of frame 99, the last one rendered.
    EXPECT_NEAR(out[198], 12000, 2);
}

TEST_F(SoundOutputTest, ASumUnderTheCeilingPlaysExactlyAsSummed)
{
    auto device = Platform::CreateDefaultSoundDevice();
    auto a = MakeConstant(*device, 16000, 100);
    auto b = MakeConstant(*device, 16000, 100);
    a->Play(false);
    b->Play(false);
    auto out = RenderOutput(10);
    // 16000 + 16000 stays below the ceiling, so the result must be exact, with no tolerance.
    EXPECT_EQ(out[0], 32000);
    EXPECT_EQ(out[19], 32000);
}

} // namespace

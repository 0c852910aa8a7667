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
    PcmFormat format{1, rate, 16};
    auto buffer = device.CreateBuffer(format, frames * 2);
    uint8_t* p = buffer->Lock();
    for (uint32_t i = 0; i < frames; ++i) {
        p[i * 2] = static_cast<uint8_t>(value & 0xFF);
        p[i * 2 + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
    }
    buffer->Unlock();
    return buffer;
}

std::vector<int16_t> Render(SoundDevice& device, uint32_t frames)
{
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
    EXPECT_TRUE(b->SetFrequency(0));
    EXPECT_EQ(b->GetFrequency(), 44100u);
}

TEST(SoundDevice, GainAndPanFollowDecibels)
{
    auto device = SoundDevice::Create(false);
    auto b = MakeConstant(*device, 10000, 100);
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
    EXPECT_EQ(out[49 * 2], 1000);
    EXPECT_EQ(out[50 * 2], 0);
    EXPECT_FALSE(b->IsPlaying());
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
    struct Case { uint32_t frames, hz; } cases[] = {{1, 100000}, {2, 100000}, {1, 46722}, {3, 99999}};
    for (const Case& c : cases) {
        auto b = MakeConstant(*device, 700, c.frames);
        ASSERT_TRUE(b->SetFrequency(c.hz));
        b->Play(true);
        auto out = Render(*device, 2000);
        EXPECT_EQ(out[1999 * 2], 700) << c.frames << "@" << c.hz;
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
    EXPECT_EQ(Render(*device, 1)[0], 30000);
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
    EXPECT_EQ(out[0], 2560);
    EXPECT_EQ(out[2], -2560);
}

TEST(SoundDevice, DefaultDeviceFollowsOutputMode)
{
    auto device = Platform::CreateDefaultSoundDevice(); // the dummy driver in tests
    ASSERT_NE(device, nullptr);
    EXPECT_TRUE(device->HasOutput());
    device.reset();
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
    std::unique_ptr<Platform::SoundDevice> owned(device);
    EXPECT_NE(owned, nullptr);
    Platform::SetSoundOutputMode(Platform::SoundOutputMode::Refuse);
    EXPECT_EQ(create(nullptr, &device, nullptr), Platform::SOUND_ERR_NODRIVER);
    Platform::SetSoundOutputMode(Platform::SoundOutputMode::Output);
}

} // namespace

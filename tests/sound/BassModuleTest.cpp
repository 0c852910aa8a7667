// The BASS module through its own entry points, rendered offline.
#include "MusicTestSupport.h"
#include "common/TestEnv.h"
#include "platform/SoundDevice.h"
#include "sound/BassInstance.h"

#include <gtest/gtest.h>

namespace {

using Lumo::BassInstance;
using MusicTest::OfflineModule;

// These tests drive the module through the entry points that BassInstance exposes and measure what
// comes out: the fixture initialises device 1, builds a three-order song in memory, and
// OfflineModule renders frames on request. Time therefore passes by rendered frames at 44100 a
// second, not by the clock, so positions, lengths and peaks can be predicted. Loading needs a
// successful BASS_Init first, and BASS_Free ends each fixture test. The last test works without
// the fixture, because it switches the program's own sound output on and through its modes, and
// must put them back.
constexpr uint32_t LOOP = 4;
constexpr int ERROR_HANDLE = 5;
constexpr int ERROR_POSITION = 7;
constexpr int ERROR_ILLPARAM = 20;

// Builds a position that means an order and row rather than a byte offset. The top bit of the
// 32-bit value marks it, the row sits above bit 16 and the order below. Going through int32_t
// extends the sign, so OrderPosition(2) is 0x80000002 and becomes 0xFFFFFFFF80000002.
uint64_t OrderPosition(uint32_t order, uint32_t row = 0)
{
    int32_t pos = static_cast<int32_t>(0x80000000u | (row << 16) | order);
    return static_cast<uint64_t>(static_cast<int64_t>(pos));
}

// The gain lives outside the test because the host takes a plain function pointer, which cannot
// carry captured state.
double gTestGain = 1.0;
double TestGain()
{
    return gTestGain;
}

class BassModuleTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A failed assertion here skips the test body, but TearDown still runs.
        ASSERT_TRUE(mOffline.IsReady()) << "bass module not built";
        mBass = std::make_unique<BassInstance>("bass.dll");
        ASSERT_TRUE(mBass->mVersion2);
        ASSERT_TRUE(mBass->BASS_Init(1, 44100, 0, nullptr, nullptr));
        mMod = MusicTest::MakeMod(3);
    }
    void TearDown() override
    {
        // mBass is still null when SetUp gave up before creating it.
        if (mBass) {
            mBass->BASS_Free();
        }
    }

    // Loads from memory, so the byte count has to be passed along with the pointer. The result is
    // 0 when loading fails.
    uint32_t LoadMod(uint32_t flags = 0)
    {
        return mBass->BASS_MusicLoad(1, mMod.data(), 0, static_cast<uint32_t>(mMod.size()), flags, 0);
    }

    // Frames rendered until the channel stops by itself.
    uint32_t FramesUntilStopped(uint32_t handle, uint32_t limit = 44100 * 10)
    {
        uint32_t frames = 0;
        // The limit keeps a looping song from rendering forever. The count grows by whole blocks,
        // so the result is a multiple of 512 and can exceed the limit by less than one block.
        while (mBass->BASS_ChannelIsActive(handle) == 1 && frames < limit) {
            mOffline.Render(512);
            frames += 512;
        }
        return frames;
    }

    // Returns an empty string when no file could be encoded, which callers take as the sign to
    // skip.
    std::string WriteOgg(const char* name, int rate, int frames)
    {
        std::string path = LumoTest::ScratchDir() + "/music/" + name;
        return MusicTest::MakeOgg(path, rate, 2, frames) ? path : std::string();
    }

    // Declared before mBass so that it is constructed first and destroyed last, and outlives the
    // instance that uses the module.
    OfflineModule mOffline{"bass.dll"};
    std::unique_ptr<BassInstance> mBass;
    std::vector<uint8_t> mMod;
};

TEST_F(BassModuleTest, ExportsEveryEntryPointIncludingTheVersionTwoExtras)
{
    EXPECT_NE(mBass->BASS_SetGlobalVolumes, nullptr);
    EXPECT_NE(mBass->BASS_SetVolume, nullptr);
    EXPECT_NE(mBass->BASS_PluginLoad, nullptr);
    EXPECT_NE(mBass->BASS_ChannelGetLength, nullptr);
    EXPECT_NE(mBass->BASS_ChannelPreBuf, nullptr);
    EXPECT_EQ(mBass->BASS_GetVersion() >> 16, 0x0203u);
}

TEST_F(BassModuleTest, TrackerModuleLoadsFromMemoryOnlyWithItsLength)
{
    uint32_t handle = LoadMod();
    EXPECT_NE(handle, 0u);
    EXPECT_EQ(mBass->BASS_MusicGetOrders(handle), 3u);

    // The same good bytes with a length of 0 are refused: the module does not work out the size of
    // a memory image itself.
    EXPECT_EQ(mBass->BASS_MusicLoad(1, mMod.data(), 0, 0, 0, 0), 0u);
    EXPECT_EQ(mBass->BASS_ErrorGetCode(), ERROR_ILLPARAM);

    std::vector<uint8_t> garbage(600, 0x5A);
    EXPECT_EQ(mBass->BASS_MusicLoad(1, garbage.data(), 0, 600, 0, 0), 0u);
    EXPECT_NE(mBass->BASS_ErrorGetCode(), 0);
}

TEST_F(BassModuleTest, OrderPositionAdvancesAndCanBeSet)
{
    uint32_t handle = LoadMod();
    ASSERT_TRUE(mBass->BASS_ChannelPlay(handle, 0));
    EXPECT_EQ(mBass->BASS_ChannelIsActive(handle), 1u);
    // Peak renders the frames it measures, so these 4410 count towards the song's position below.
    EXPECT_GT(mOffline.Peak(4410), 1000);
    // 16 rows of 20 ms per order: 0.4 s in, the song is in its second order.
    mOffline.Render(44100 * 4 / 10 - 4410);
    uint32_t pos = mBass->BASS_MusicGetOrderPosition(handle);
    // The low 16 bits hold the order and the high bits the row. An order lasts 0.32 s, so 0.4 s is
    // 0.08 s into order 1, around row 4.
    EXPECT_EQ(pos & 0xFFFF, 1u);
    EXPECT_LT(pos >> 16, 16u);

    ASSERT_TRUE(mBass->BASS_ChannelSetPosition(handle, OrderPosition(2)));
    // Read back before anything is rendered: the new position must show at once, not after the
    // next block.
    EXPECT_EQ(mBass->BASS_MusicGetOrderPosition(handle) & 0xFFFF, 2u);
    mOffline.Render(2048);
    EXPECT_EQ(mBass->BASS_MusicGetOrderPosition(handle) & 0xFFFF, 2u);

    // The song has orders 0 to 2, so order 9 lies outside it.
    EXPECT_FALSE(mBass->BASS_ChannelSetPosition(handle, OrderPosition(9)));
    EXPECT_EQ(mBass->BASS_ErrorGetCode(), ERROR_POSITION);
}

TEST_F(BassModuleTest, ActiveStatesPlayingPausedStopped)
{
    uint32_t handle = LoadMod(LOOP);
    EXPECT_EQ(mBass->BASS_ChannelIsActive(handle), 0u);
    mBass->BASS_ChannelPlay(handle, 0);
    EXPECT_EQ(mBass->BASS_ChannelIsActive(handle), 1u);
    mBass->BASS_ChannelPause(handle);
    EXPECT_EQ(mBass->BASS_ChannelIsActive(handle), 3u);
    EXPECT_EQ(mOffline.Peak(1024), 0);
    mBass->BASS_ChannelPlay(handle, 0);
    EXPECT_EQ(mBass->BASS_ChannelIsActive(handle), 1u);
    mBass->BASS_ChannelStop(handle);
    EXPECT_EQ(mBass->BASS_ChannelIsActive(handle), 0u);
    // An unknown handle gives 0, just as a stopped channel does. The error code is what tells them
    // apart.
    EXPECT_EQ(mBass->BASS_ChannelIsActive(handle + 100), 0u);
    EXPECT_EQ(mBass->BASS_ErrorGetCode(), ERROR_HANDLE);
}

TEST_F(BassModuleTest, LoopingModuleKeepsPlayingPastItsEnd)
{
    uint32_t handle = LoadMod(LOOP);
    mBass->BASS_ChannelPlay(handle, 0);
    // The song lasts 0.96 s, so two seconds take it past its end twice. The expected count is the
    // first multiple of 512 above 88200: 172 * 512 + 512 = 88576.
    EXPECT_EQ(FramesUntilStopped(handle, 44100 * 2), 44100u * 2 / 512 * 512 + 512);
    EXPECT_EQ(mBass->BASS_ChannelIsActive(handle), 1u);
}

TEST_F(BassModuleTest, FrequencyChangeAltersRenderedLength)
{
    std::string ogg = WriteOgg("pitch.ogg", 22050, 22050);
    struct Case
    {
        const char* name;
        bool stream;
    };
    for (Case c : {Case{"module", false}, Case{"ogg stream", true}}) {
        SCOPED_TRACE(c.name);
        // A skip leaves the whole test, so the module case stands first in the list and has
        // already been checked by then.
        if (c.stream && ogg.empty()) {
            GTEST_SKIP() << "oggencode not built";
        }
        uint32_t lengths[2];
        for (int i = 0; i < 2; ++i) {
            uint32_t handle = c.stream ? mBass->BASS_StreamCreateFile(0, ogg.c_str(), 0, 0, 0) : LoadMod();
            ASSERT_NE(handle, 0u);
            uint32_t freq = 0;
            mBass->BASS_ChannelGetAttributes(handle, &freq, nullptr, nullptr);
            EXPECT_EQ(freq, c.stream ? 22050u : 44100u);
            if (i == 1) {
                // A volume of -1 and a pan of -101 leave those two as they are, so the frequency
                // alone changes.
                mBass->BASS_ChannelSetAttributes(handle, static_cast<int>(freq * 2), -1, -101);
                mBass->BASS_ChannelGetAttributes(handle, &freq, nullptr, nullptr);
                EXPECT_EQ(freq, c.stream ? 44100u : 88200u);
            }
            mBass->BASS_ChannelPlay(handle, 0);
            lengths[i] = FramesUntilStopped(handle);
        }
        // Twice the frequency plays in half the time (to within a render block).
        EXPECT_NEAR(lengths[1] * 2.0, lengths[0], 2048.0);
        // Two lengths of zero would pass the comparison above, so this makes sure that something
        // was played.
        EXPECT_GT(lengths[1], 10000u);
    }
}

TEST_F(BassModuleTest, OggStreamPlaysInAProgramThatLinksTremor)
{
    std::string ogg = WriteOgg("tone.ogg", 44100, 8820);
    if (ogg.empty()) {
        GTEST_SKIP() << "oggencode not built";
    }
    uint32_t handle = mBass->BASS_StreamCreateFile(0, ogg.c_str(), 0, 0, 0);
    ASSERT_NE(handle, 0u);
    // Lengths and positions count bytes: a stereo frame of 16-bit samples takes 4.
    EXPECT_EQ(mBass->BASS_ChannelGetLength(handle), 8820u * 4);
    mBass->BASS_ChannelPlay(handle, 0);
    EXPECT_GT(mOffline.Peak(4096), 3000);
    EXPECT_NEAR(static_cast<double>(mBass->BASS_ChannelGetPosition(handle)), 4096.0 * 4, 8.0);
    // It ends within the render block that passes its last frame.
    uint32_t played = 4096 + FramesUntilStopped(handle);
    // After the first 4096 frames 4724 remain, which take ten blocks of 512, so the total is 9216.
    EXPECT_GE(played, 8820u);
    EXPECT_LT(played, 8820u + 512);

    EXPECT_EQ(mBass->BASS_StreamCreateFile(0, (ogg + ".missing").c_str(), 0, 0, 0), 0u);
}

TEST_F(BassModuleTest, DamagedStreamFilesFail)
{
    std::string folder = LumoTest::ScratchDir() + "/music/";
    std::vector<uint8_t> noise(4000);
    for (size_t i = 0; i < noise.size(); ++i) {
        // A fixed formula gives the same noise on every run. The cast keeps the low byte: index 1
        // gives 7932, stored as 252.
        noise[i] = static_cast<uint8_t>(i * 7919 + 13);
    }
    // A RIFF header whose size of 4 covers just the WAVE tag, with no format or data chunk after
    // it.
    std::vector<uint8_t> riffOnly = {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'};
    std::vector<uint8_t> oggHead = {'O', 'g', 'g', 'S', 0, 2, 0, 0};
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    for (const Case& c : {Case{"noise.wav", noise}, Case{"riff.wav", riffOnly}, Case{"head.ogg", oggHead},
                          Case{"empty.mp3", {}}}) {
        SCOPED_TRACE(c.name);
        MusicTest::WriteFile(folder + c.name, c.bytes);
        EXPECT_EQ(mBass->BASS_StreamCreateFile(0, (folder + c.name).c_str(), 0, 0, 0), 0u);
    }
}

TEST_F(BassModuleTest, SlideToSilenceStopsTheChannel)
{
    uint32_t handle = LoadMod(LOOP);
    mBass->BASS_ChannelPlay(handle, 0);
    // The volume of -2 asks for a slide to silence followed by a stop, here over 100 ms or 4410
    // frames. The song loops, so it cannot have stopped by reaching its end.
    ASSERT_TRUE(mBass->BASS_ChannelSlideAttributes(handle, -1, -2, -101, 100));
    EXPECT_EQ(mBass->BASS_ChannelIsSliding(handle), 2u);
    mOffline.Render(4410 * 2);
    EXPECT_EQ(mBass->BASS_ChannelIsSliding(handle), 0u);
    EXPECT_EQ(mBass->BASS_ChannelIsActive(handle), 0u);
}

TEST_F(BassModuleTest, VolumesGlobalVolumesAmplifyAndOutputGainSilence)
{
    uint32_t handle = LoadMod(LOOP);
    mBass->BASS_ChannelPlay(handle, 0);
    int full = mOffline.Peak(4410);
    ASSERT_GT(full, 1000);

    const LumoMusicHost host{TestGain, nullptr, nullptr, nullptr};
    auto setHost = mOffline.Entry<LumoMusicSetHostFn>(LUMO_MUSIC_SET_HOST);
    setHost(&host);
    // The host is not set again after this change, so the module has to call the gain function
    // while rendering.
    gTestGain = 0.0;
    EXPECT_EQ(mOffline.Peak(4410), 0);
    gTestGain = 1.0;
    EXPECT_NEAR(mOffline.Peak(4410), full, full / 10);
    // Detaches the host, so the later peaks depend on the module's own volumes alone.
    setHost(nullptr);

    mBass->BASS_SetConfig(6, 0);
    EXPECT_EQ(mOffline.Peak(4410), 0);
    mBass->BASS_SetConfig(6, 100);
    mBass->BASS_ChannelSetAttributes(handle, -1, 50, -101);
    EXPECT_NEAR(mOffline.Peak(4410), full / 2, full / 10);
    mBass->BASS_ChannelSetAttributes(handle, -1, 100, -101);
    mBass->BASS_MusicSetAttribute(handle, 0, 0);
    EXPECT_EQ(mOffline.Peak(4410), 0);
    EXPECT_EQ(mBass->BASS_MusicGetAttribute(handle, 0), 0u);
}

} // namespace

namespace {

// With its audio output the module's mix joins the program's one output, beside the effects, and leaves
// it when freed; where the program has no output to join, there is no sound to initialise.
TEST(BassModuleOutputTest, InitJoinsTheProgramsOutputAndFreeLeavesIt)
{
    MusicTest::OfflineModule offline("bass.dll");
    ASSERT_TRUE(offline.IsReady()) << "bass module not built";
    auto enable = offline.Entry<LumoMusicSetOutputEnabledFn>(LUMO_MUSIC_SET_OUTPUT_ENABLED);
    // Joining the program's output has to be enabled before BASS_Init, which is where the module
    // joins.
    enable(1);
    Platform::SetSoundOutputMode(Platform::SoundOutputMode::RenderOnly);
    std::vector<int16_t> out(4410 * 2);
    std::vector<Platform::SoundShare> shares;
    {
        BassInstance bass("bass.dll");
        EXPECT_TRUE(bass.BASS_Init(1, 44100, 0, nullptr, nullptr));
        EXPECT_FALSE(bass.BASS_Init(1, 44100, 0, nullptr, nullptr));
        EXPECT_EQ(bass.BASS_ErrorGetCode(), 14);
        std::vector<uint8_t> mod = MusicTest::MakeMod(1);
        uint32_t handle = bass.BASS_MusicLoad(1, mod.data(), 0, static_cast<uint32_t>(mod.size()), 4, 0);
        EXPECT_TRUE(bass.BASS_ChannelPlay(handle, 0));

        Platform::RenderSoundOutput(out.data(), 4410, shares);
        // Must be fatal, since the next line reads the first element.
        ASSERT_EQ(shares.size(), 1u);
        EXPECT_EQ(shares[0].mName, "bass");
        EXPECT_GT(*std::max_element(out.begin(), out.end()), 1000)
            << "the song plays in the program's output";

        EXPECT_TRUE(bass.BASS_Free());
        Platform::RenderSoundOutput(out.data(), 4410, shares);
        EXPECT_TRUE(shares.empty());
        // Freeing also ends the initialised state, so the same valid song no longer loads.
        EXPECT_EQ(bass.BASS_MusicLoad(1, mod.data(), 0, static_cast<uint32_t>(mod.size()), 4, 0), 0u);

        Platform::SetSoundOutputMode(Platform::SoundOutputMode::Refuse);
        EXPECT_FALSE(bass.BASS_Init(1, 44100, 0, nullptr, nullptr));
        EXPECT_EQ(bass.BASS_ErrorGetCode(), 3);
        EXPECT_TRUE(bass.BASS_Init(0, 44100, 0, nullptr, nullptr)) << "device 0, no sound, needs no output";
        bass.BASS_Free();
    }
    // The output mode and the switch outlast this test, so both are put back for the tests that
    // follow.
    Platform::SetSoundOutputMode(Platform::SoundOutputMode::Output);
    enable(0);
}

} // namespace

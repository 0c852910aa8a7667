// The FMOD module through its own entry points, rendered offline.
#include "MusicTestSupport.h"
#include "common/TestEnv.h"
#include "sound/FModInstance.h"

#include <gtest/gtest.h>

namespace {

using Lumo::FModInstance;

class FModModuleTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mOffline.IsReady()) << "fmod module not built";
        mFMod = std::make_unique<FModInstance>("fmod.dll");
        ASSERT_TRUE(mFMod->FSOUND_Init(44100, 64, 2));
        mFolder = LumoTest::ScratchDir() + "/fmodmodule/";
        MusicTest::WriteFile(mFolder + "song.xm.mod", MusicTest::MakeMod(3));
        mGetOrder = mOffline.Entry<int (*)(FMUSIC_MODULE*)>("FMUSIC_GetOrder");
    }
    void TearDown() override
    {
        // TearDown runs even when an ASSERT ended SetUp early, so mFMod may still be null.
        if (mFMod) {
            mFMod->FSOUND_Close();
        }
    }

    // Renders in blocks of 512 frames, so the result is rounded up to a whole block and can be as
    // much as 511 too long. The limit, ten seconds by default, ends the loop for a sound that does
    // not stop.
    template <class IsPlaying> uint32_t FramesUntilStopped(IsPlaying isPlaying, uint32_t limit = 44100 * 10)
    {
        uint32_t frames = 0;
        while (isPlaying() && frames < limit) {
            mOffline.Render(512);
            frames += 512;
        }
        return frames;
    }

    // Declared first, so this hold on the module is given up only after mFMod is destroyed.
    MusicTest::OfflineModule mOffline{"fmod.dll"};
    std::unique_ptr<FModInstance> mFMod;
    std::string mFolder;
    int (*mGetOrder)(FMUSIC_MODULE*) = nullptr;
};

TEST_F(FModModuleTest, SongPlaysAdvancesAndSetsItsOrder)
{
    FMUSIC_MODULE* song = mFMod->FMUSIC_LoadSong((mFolder + "song.xm.mod").c_str());
    ASSERT_NE(song, nullptr);
    EXPECT_EQ(mFMod->FMUSIC_LoadSong((mFolder + "missing.mod").c_str()), nullptr);
    ASSERT_NE(mGetOrder, nullptr);
    mFMod->FMUSIC_PlaySong(song);
    EXPECT_TRUE(mFMod->FMUSIC_IsPlaying(song));
    // At the default 125 beats a minute a tick lasts 20 ms, so a 16-row order at one tick per row
    // takes 0.32 s, and 0.4 s lands in order 1.
    EXPECT_GT(mOffline.Peak(44100 * 4 / 10), 1000);
    EXPECT_EQ(mGetOrder(song), 1);
    EXPECT_TRUE(mFMod->FMUSIC_SetOrder(song, 2));
    EXPECT_EQ(mGetOrder(song), 2);
    // The song has orders 0 to 2, so 3 is refused.
    EXPECT_FALSE(mFMod->FMUSIC_SetOrder(song, 3));
    mFMod->FMUSIC_SetPaused(song, 1);
    EXPECT_FALSE(mFMod->FMUSIC_IsPlaying(song));
    EXPECT_EQ(mOffline.Peak(1024), 0);
    mFMod->FMUSIC_SetPaused(song, 0);
    EXPECT_TRUE(mFMod->FMUSIC_IsPlaying(song));
    mFMod->FMUSIC_SetMasterVolume(song, 0);
    EXPECT_EQ(mOffline.Peak(1024), 0);
}

TEST_F(FModModuleTest, LoopingFlagOneMeansPlayOnce)
{
    FMUSIC_MODULE* once = mFMod->FMUSIC_LoadSong((mFolder + "song.xm.mod").c_str());
    FMUSIC_MODULE* looping = mFMod->FMUSIC_LoadSong((mFolder + "song.xm.mod").c_str());
    mFMod->FMUSIC_SetLooping(once, 1);
    mFMod->FMUSIC_SetLooping(looping, 2);
    mFMod->FMUSIC_PlaySong(once);
    mFMod->FMUSIC_PlaySong(looping);
    // Three orders last 0.96 s, so two seconds run well past the end.
    mOffline.Render(44100 * 2);
    EXPECT_FALSE(mFMod->FMUSIC_IsPlaying(once));
    EXPECT_TRUE(mFMod->FMUSIC_IsPlaying(looping));
}

TEST_F(FModModuleTest, SpeedAndFrequencyChangeRenderedLength)
{
    auto setSpeed = mOffline.Entry<signed char (*)(FMUSIC_MODULE*, float)>("FMUSIC_SetMasterSpeed");
    auto setFrequency = mOffline.Entry<signed char (*)(int, int)>("FSOUND_SetFrequency");
    ASSERT_TRUE(setSpeed && setFrequency);
    std::string ogg = mFolder + "pitch.ogg";
    bool haveOgg = MusicTest::MakeOgg(ogg, 22050, 1, 22050);

    uint32_t songLengths[2];
    for (int i = 0; i < 2; ++i) {
        FMUSIC_MODULE* song = mFMod->FMUSIC_LoadSong((mFolder + "song.xm.mod").c_str());
        mFMod->FMUSIC_SetLooping(song, 1);
        // The song's speed is set before it starts. The sample's frequency below belongs to the
        // channel, so it is set after FSOUND_PlaySound.
        if (i == 1) {
            ASSERT_TRUE(setSpeed(song, 2.0f));
        }
        mFMod->FMUSIC_PlaySong(song);
        songLengths[i] = FramesUntilStopped([&] { return mFMod->FMUSIC_IsPlaying(song) != 0; });
    }
    // The fast song's rounding up to a block is doubled here, so rounding alone can put the two
    // about 1024 frames apart; 2048 leaves room.
    EXPECT_NEAR(songLengths[1] * 2.0, songLengths[0], 2048.0);

    // The skip comes this late so that the song half is checked even without the encoder.
    if (!haveOgg) {
        GTEST_SKIP() << "oggencode not built";
    }
    FSOUND_SAMPLE* sample = mFMod->FSOUND_Sample_Load(-1, ogg.c_str(), 0, 0);
    ASSERT_NE(sample, nullptr);
    uint32_t sampleLengths[2];
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(mFMod->FSOUND_PlaySound(3, sample), 3);
        if (i == 1) {
            ASSERT_TRUE(setFrequency(3, 44100));
        }
        sampleLengths[i] = FramesUntilStopped([&] { return mFMod->FSOUND_IsPlaying(3) != 0; });
    }
    // 22050 frames at 22050 Hz last one second, which is 44100 output frames.
    EXPECT_NEAR(sampleLengths[0], 44100.0, 1024.0);
    EXPECT_NEAR(sampleLengths[1] * 2.0, sampleLengths[0], 2048.0);
}

TEST_F(FModModuleTest, OggSampleDecodesWholeAndPlaysOnItsChannel)
{
    std::string ogg = mFolder + "tone.ogg";
    if (!MusicTest::MakeOgg(ogg, 22050, 1, 4410)) {
        GTEST_SKIP() << "oggencode not built";
    }
    FSOUND_SAMPLE* sample = mFMod->FSOUND_Sample_Load(-1, ogg.c_str(), 0, 0);
    ASSERT_NE(sample, nullptr);
    int freq = 0;
    mFMod->FSOUND_Sample_GetDefaults(sample, &freq, nullptr, nullptr, nullptr);
    EXPECT_EQ(freq, 22050);
    unsigned mode = mFMod->FSOUND_Sample_GetMode(sample);
    EXPECT_TRUE(mode & 0x20);  // mono
    EXPECT_FALSE(mode & 0x08); // 16-bit
    EXPECT_EQ(mFMod->FSOUND_Sample_GetLength(sample), 4410u);

    void* p1 = nullptr;
    void* p2 = nullptr;
    unsigned l1 = 0, l2 = 0;
    // 4410 mono frames of 16 bits are 8820 bytes. They come back in one piece, so the second
    // pointer stays null.
    ASSERT_TRUE(mFMod->FSOUND_Sample_Lock(sample, 0, 4410 * 2, &p1, &p2, &l1, &l2));
    EXPECT_EQ(l1, 4410u * 2);
    EXPECT_EQ(p2, nullptr);
    mFMod->FSOUND_Sample_Unlock(sample, p1, p2, l1, l2);
    // An offset of 8821 lies past the last byte, so the lock is refused.
    EXPECT_FALSE(mFMod->FSOUND_Sample_Lock(sample, 4410 * 2 + 1, 2, &p1, &p2, &l1, &l2));

    EXPECT_EQ(mFMod->FSOUND_PlaySound(9, sample), 9);
    mFMod->FSOUND_SetLoopMode(9, 2);
    EXPECT_GT(mOffline.Peak(2048), 3000);
    mFMod->FSOUND_SetVolume(9, 0);
    EXPECT_EQ(mOffline.Peak(2048), 0);
    mFMod->FSOUND_SetVolume(9, 100);
    // The sample lasts 0.2 s, so still playing after a second shows that mode 2 loops.
    mOffline.Render(44100);
    EXPECT_TRUE(mFMod->FSOUND_IsPlaying(9));
    // Changing to mode 1 during playback lets the sound run to its end and stop there.
    mFMod->FSOUND_SetLoopMode(9, 1);
    mOffline.Render(44100);
    EXPECT_FALSE(mFMod->FSOUND_IsPlaying(9));
    mFMod->FSOUND_Sample_Free(sample);
    // A freed handle must give length 0.
    EXPECT_EQ(mFMod->FSOUND_Sample_GetLength(sample), 0u);
}

TEST_F(FModModuleTest, Mp3SampleDecodesThroughMpg123)
{
    std::string mp3 = mFolder + "quiet.mp3";
    MusicTest::WriteFile(mp3, MusicTest::MakeSilentMp3(20));
    FSOUND_SAMPLE* sample = mFMod->FSOUND_Sample_Load(-1, mp3.c_str(), 0, 0);
    ASSERT_NE(sample, nullptr);
    int freq = 0;
    mFMod->FSOUND_Sample_GetDefaults(sample, &freq, nullptr, nullptr, nullptr);
    EXPECT_EQ(freq, 44100);
    EXPECT_TRUE(mFMod->FSOUND_Sample_GetMode(sample) & 0x20);
    // The decoder may hold back its first frame's delay.
    EXPECT_NEAR(mFMod->FSOUND_Sample_GetLength(sample), 20.0 * 1152, 1152.0 * 2);
    mFMod->FSOUND_Sample_Free(sample);
}

TEST_F(FModModuleTest, StreamPlaysOnAChannelUntilClosed)
{
    std::string ogg = mFolder + "stream.ogg";
    if (!MusicTest::MakeOgg(ogg, 44100, 2, 4410)) {
        GTEST_SKIP() << "oggencode not built";
    }
    EXPECT_EQ(mFMod->FSOUND_Stream_OpenFile((mFolder + "none.ogg").c_str(), 0, 0), nullptr);
    FSOUND_STREAM* stream = mFMod->FSOUND_Stream_OpenFile(ogg.c_str(), 0, 0);
    ASSERT_NE(stream, nullptr);
    // -1 leaves the choice of channel to the module, which returns it.
    int channel = mFMod->FSOUND_Stream_Play(-1, stream);
    ASSERT_GE(channel, 0);
    EXPECT_TRUE(mFMod->FSOUND_IsPlaying(channel));
    EXPECT_GT(mOffline.Peak(2048), 3000);
    EXPECT_TRUE(mFMod->FSOUND_Stream_Close(stream));
    // Closing the stream also ends its channel; no separate stop is needed.
    EXPECT_FALSE(mFMod->FSOUND_IsPlaying(channel));
    EXPECT_EQ(mOffline.Peak(2048), 0);
}

TEST(FModInstanceDeathTest, MissingLibraryEndsTheProgram)
{
    // The call ends the process, so gtest runs it in a child and matches the text against the
    // child's error output.
    EXPECT_EXIT(Lumo::CreateFModInstance("nosuchfmod.dll"), testing::ExitedWithCode(1),
                "Can't find fmod.dll\\.");
}

void NoEntry() {}

TEST(FModInstanceDeathTest, MissingEntryPointNamesItDecoratedAndQuoted)
{
    // The module offers a single entry, so creating the instance fails when it looks for
    // FSOUND_SetHWND.
    Platform::RegisterBuiltinModule("fmodnohwnd.dll", {{"FSOUND_SetBufferSize", NoEntry}});
    // The @4 is the Windows stdcall suffix for four bytes of arguments. The message says fmod.dll
    // although the module was registered under another name.
    EXPECT_EXIT(Lumo::CreateFModInstance("fmodnohwnd.dll"), testing::ExitedWithCode(1),
                "\"_FSOUND_SetHWND@4\" function not found in fmod.dll");
}

} // namespace

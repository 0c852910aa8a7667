// The FMOD player over our FMOD module, rendered offline.
#include "sound/FModMusicInterface.h"
#include "MusicTestSupport.h"
#include "common/TestEnv.h"
#include "foundation/SystemHelpers.h"

#include <gtest/gtest.h>

namespace {

using Lumo::FModMusicInterface;
using Lumo::gFMod;

constexpr int SONG = 4;

class FModMusicInterfaceTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mOffline.IsReady()) << "fmod module not built";
        mOldAppData = Lumo::GetAppDataFolder();
        // Decoded samples are cached under the application data folder, so it is moved into the
        // scratch folder for the test.
        Lumo::SetAppDataFolder(LumoTest::ScratchDir() + "/fmodappdata/");
        // Building the player also creates gFMod, which the FSOUND_Init call needs.
        mMusic = std::make_unique<FModMusicInterface>();
        // The sound manager initialises the library in the program; here the test does.
        gFMod->FSOUND_Init(44100, 64, 2);
        mFolder = LumoTest::ScratchDir() + "/fmodmusic/";
        MusicTest::WriteFile(mFolder + "song.mod", MusicTest::MakeMod(3));
        mGetOrder = mOffline.Entry<int (*)(FMUSIC_MODULE*)>("FMUSIC_GetOrder");
    }
    void TearDown() override
    {
        // The player is null when SetUp stopped early. Otherwise the library is closed through
        // gFMod first, while the player still exists.
        if (mMusic) {
            gFMod->FSOUND_Close();
            mMusic.reset();
        }
        Lumo::SetAppDataFolder(mOldAppData);
    }

    // at() throws for an unknown id, where operator[] would add an entry and upset the tests that
    // count them.
    FModMusicInterface::SongInfo& Song(int id) { return mMusic->mMusicMap.at(id); }
    int Order(int id) { return mGetOrder(Song(id).mHMusic); }

    // The tone has two channels, so a decoded 16-bit frame is 4 bytes in the size checks.
    bool Ogg(const std::string& name, int rate, int frames)
    {
        return MusicTest::MakeOgg(mFolder + name + ".ogg", rate, 2, frames);
    }

    MusicTest::OfflineModule mOffline{"fmod.dll"};
    std::unique_ptr<FModMusicInterface> mMusic;
    std::string mFolder;
    std::string mOldAppData;
    int (*mGetOrder)(FMUSIC_MODULE*) = nullptr;
};

TEST_F(FModMusicInterfaceTest, ModulePlaysFromItsOrderAndNoLoopEnds)
{
    ASSERT_TRUE(mMusic->LoadMusic(SONG, mFolder + "song.mod"));
    ASSERT_TRUE(mMusic->LoadMusic(SONG + 1, mFolder + "song.mod"));
    EXPECT_FALSE(mMusic->LoadMusic(SONG + 2, mFolder + "missing.mod"));
    EXPECT_EQ(mMusic->mMusicMap.count(SONG + 2), 0u);

    // Order 2 is the last, so 0.32 s remain; the other song lasts 0.96 s in all. Both reach their
    // end within the second rendered, and just the looping one goes on.
    mMusic->PlayMusic(SONG, 2, true);
    EXPECT_TRUE(mMusic->IsPlaying(SONG));
    EXPECT_EQ(Order(SONG), 2);
    EXPECT_DOUBLE_EQ(Song(SONG).mVolume, 1.0);
    mMusic->PlayMusic(SONG + 1, 0, false);
    mOffline.Render(44100);
    EXPECT_FALSE(mMusic->IsPlaying(SONG));
    EXPECT_TRUE(mMusic->IsPlaying(SONG + 1));
}

TEST_F(FModMusicInterfaceTest, FadeInOfAPlayingModuleKeepsItPlaying)
{
    ASSERT_TRUE(mMusic->LoadMusic(SONG, mFolder + "song.mod"));
    mMusic->PlayMusic(SONG, 0, false);
    // 0.4 s is past the first order's 0.32 s, so the song is in order 1.
    mOffline.Render(44100 * 4 / 10);
    ASSERT_EQ(Order(SONG), 1);
    // An offset of -1 leaves a playing song in its current order and just sets up the fade.
    mMusic->FadeIn(SONG, -1, 0.01, false);
    EXPECT_TRUE(mMusic->IsPlaying(SONG));
    EXPECT_EQ(Order(SONG), 1);
    EXPECT_EQ(Song(SONG).mVolumeAdd, 0.01);
}

TEST_F(FModMusicInterfaceTest, FadeInAndOutCountUpdatesAndStopWhenSilent)
{
    ASSERT_TRUE(mMusic->LoadMusic(SONG, mFolder + "song.mod"));
    mMusic->FadeIn(SONG, 0, 0.01, false);
    int reached = 0;
    // The step goes back to 0 when the fade is done. The bound of 150 keeps a fade that does not
    // finish from hanging the test.
    for (int update = 1; update <= 150 && !reached; ++update) {
        mMusic->Update();
        if (Song(SONG).mVolumeAdd == 0.0) {
            reached = update;
        }
    }
    EXPECT_EQ(reached, 100);
    EXPECT_EQ(Song(SONG).mVolume, 1.0);

    // 0.01f is slightly below 0.01 once widened to double, so 100 steps leave about 0.00000002 of
    // the volume and it takes the 101st to stop the song.
    mMusic->FadeOut(SONG, true, 0.01f);
    int stopped = 0;
    for (int update = 1; update <= 150 && !stopped; ++update) {
        mMusic->Update();
        if (!mMusic->IsPlaying(SONG)) {
            stopped = update;
        }
    }
    EXPECT_EQ(stopped, 101);
}

TEST_F(FModMusicInterfaceTest, FadeOutStartsEvenAtVolumeZero)
{
    ASSERT_TRUE(mMusic->LoadMusic(SONG, mFolder + "song.mod"));
    // The song has not been played, yet the fade must be recorded, as a negative step for each
    // update.
    mMusic->FadeOut(SONG, true, 0.01);
    EXPECT_EQ(Song(SONG).mVolumeAdd, -0.01);
    EXPECT_TRUE(Song(SONG).mStopOnFade);
}

TEST_F(FModMusicInterfaceTest, SampleSongsLoopByTheirFlagAndAreNeverReportedPlaying)
{
    if (!Ogg("tone", 22050, 2205)) {
        GTEST_SKIP() << "oggencode not built";
    }
    ASSERT_TRUE(mMusic->LoadSample(1, mFolder + "tone", true));
    ASSERT_TRUE(mMusic->LoadSample(2, mFolder + "tone", false));
    EXPECT_FALSE(mMusic->LoadSample(3, mFolder + "missing", false));
    // A sample song plays on the FMOD channel that has its own id, which is how the checks below
    // find it.
    mMusic->PlayMusic(1, 0, false);
    mMusic->PlayMusic(2, 0, false);
    EXPECT_TRUE(gFMod->FSOUND_IsPlaying(1));
    EXPECT_TRUE(gFMod->FSOUND_IsPlaying(2));
    // The tone lasts 0.1 s, so after a second just the looping one is left.
    mOffline.Render(44100);
    EXPECT_TRUE(gFMod->FSOUND_IsPlaying(1));
    EXPECT_FALSE(gFMod->FSOUND_IsPlaying(2));
    // The player says false for sample songs even while channel 1 sounds, so the real state has to
    // come from gFMod.
    EXPECT_FALSE(mMusic->IsPlaying(1));
    EXPECT_FALSE(mMusic->IsPlaying(2));

    mMusic->SetVolume(0.0);
    EXPECT_EQ(mOffline.Peak(2048), 0);
    mMusic->SetVolume(1.0);
    EXPECT_GT(mOffline.Peak(2048), 1000);
    // At 0.5 a step, full volume is gone after two updates; the third is to spare.
    mMusic->FadeOut(1, true, 0.5);
    mMusic->Update();
    mMusic->Update();
    mMusic->Update();
    EXPECT_FALSE(gFMod->FSOUND_IsPlaying(1));
}

TEST_F(FModMusicInterfaceTest, DecodedSampleIsCachedAsPlainWavAndReusedWithoutDecoding)
{
    if (!Ogg("cachedtone", 22050, 1000)) {
        GTEST_SKIP() << "oggencode not built";
    }
    ASSERT_TRUE(mMusic->LoadSample(1, mFolder + "cachedtone", false));
    std::string cache = LumoTest::ScratchDir() + "/fmodappdata/cached/_fmod/cachedtone.wav";
    ASSERT_TRUE(std::filesystem::exists(cache));
    // A 44-byte header, then 1000 stereo 16-bit frames of 4 bytes.
    EXPECT_EQ(std::filesystem::file_size(cache), 44u + 1000 * 4);
    std::ifstream in(cache, std::ios::binary);
    char header[44];
    in.read(header, 44);
    EXPECT_EQ(std::string(header, 4), "RIFF");
    EXPECT_EQ(std::string(header + 36, 4), "data");
    EXPECT_EQ(header[20], 1); // PCM

    // With the source gone, the second load has to come from the cache file.
    std::filesystem::remove(mFolder + "cachedtone.ogg");
    ASSERT_TRUE(mMusic->LoadSample(2, mFolder + "cachedtone", false));
    EXPECT_EQ(gFMod->FSOUND_Sample_GetLength(Song(2).mHSample), 1000u);
}

TEST_F(FModMusicInterfaceTest, IntroAndLoopJoinOnlyWithTheSameFormat)
{
    if (!Ogg("intro", 44100, 4410) || !Ogg("body", 44100, 8820) || !Ogg("slowbody", 22050, 2205)) {
        GTEST_SKIP() << "oggencode not built";
    }
    // The rates differ, 44100 against 22050, and the failed load must leave no entry behind.
    EXPECT_FALSE(mMusic->LoadSampleWithIntro(1, mFolder + "intro", mFolder + "slowbody", true));
    EXPECT_EQ(mMusic->mMusicMap.count(1), 0u);

    ASSERT_TRUE(mMusic->LoadSampleWithIntro(2, mFolder + "intro", mFolder + "body", true));
    FSOUND_SAMPLE* joined = Song(2).mHSample;
    EXPECT_EQ(gFMod->FSOUND_Sample_GetLength(joined), 4410u + 8820u);
    EXPECT_TRUE(gFMod->FSOUND_Sample_GetMode(joined) & 2);
    // The joined sample is the intro's frames, then the loop part's.
    FSOUND_SAMPLE* intro =
        gFMod->FSOUND_Sample_Load(-1, FModMusicInterface::GetSampleCachePath("intro").c_str(), 0, 0);
    FSOUND_SAMPLE* body =
        gFMod->FSOUND_Sample_Load(-1, FModMusicInterface::GetSampleCachePath("body").c_str(), 0, 0);
    ASSERT_TRUE(intro && body);
    // Copies a byte range out of a sample; offset and length are in bytes, and the result is empty
    // when the lock fails.
    auto pcm = [](FSOUND_SAMPLE* sample, int offset, int bytes) {
        void* p1 = nullptr;
        void* p2 = nullptr;
        unsigned l1 = 0, l2 = 0;
        std::vector<uint8_t> out;
        if (gFMod->FSOUND_Sample_Lock(sample, offset, bytes, &p1, &p2, &l1, &l2)) {
            out.assign(static_cast<uint8_t*>(p1), static_cast<uint8_t*>(p1) + l1);
            gFMod->FSOUND_Sample_Unlock(sample, p1, p2, l1, l2);
        }
        return out;
    };
    EXPECT_EQ(pcm(joined, 0, 4410 * 4), pcm(intro, 0, 4410 * 4));
    // The loop part starts after the intro's 4410 frames of 4 bytes, at byte 17640.
    EXPECT_EQ(pcm(joined, 4410 * 4, 8820 * 4), pcm(body, 0, 8820 * 4));
    gFMod->FSOUND_Sample_Free(intro);
    gFMod->FSOUND_Sample_Free(body);

    mMusic->PlayMusic(2, 0, false);
    // Both parts together last 0.3 s, so playing on after a second needs the loop.
    mOffline.Render(44100);
    EXPECT_TRUE(gFMod->FSOUND_IsPlaying(2));
    EXPECT_GT(mOffline.Peak(2048), 1000);
}

} // namespace

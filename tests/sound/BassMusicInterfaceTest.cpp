// The BASS player over our BASS module, rendered offline.
#include "sound/BassMusicInterface.h"
#include "MusicTestSupport.h"
#include "common/TestEnv.h"
#include "foundation/PakFile.h"
#include "foundation/PakInterface.h"
#include "foundation/PakWriter.h"
#include "platform/Modules.h"
#include "platform/SoundDevice.h"
#include "sound/BassInstance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace {

using Lumo::BassMusicInterface;
using Lumo::gBass;

// These tests run BassMusicInterface against the offline module and check both its song records
// and what the library reports for the same handles. A song is loaded under an id, played or faded
// by that id, and its volume then moves by one step per Update, while its position moves only as
// frames are rendered. The player creates the shared gBass and clears it when destroyed, so gBass
// is usable only while a player lives. Later tests start the library loader with incomplete entry
// tables, or with a small version 1 library, in child processes, because those runs end the
// process.
constexpr int SONG = 7;

// Gives each test a fresh player, and so a fresh gBass, plus a three-order song on disk.
class BassMusicInterfaceTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mOffline.IsReady()) << "bass module not built";
        mMusic = std::make_unique<BassMusicInterface>(nullptr);
        mFolder = LumoTest::ScratchDir() + "/bassmusic/";
        MusicTest::WriteFile(mFolder + "song.mod", MusicTest::MakeMod(3));
    }

    // The id must be loaded already: at() throws for an unknown one.
    Lumo::SongInfo& Song(int id) { return mMusic->mMusicMap.at(id); }

    // Updates run until the song is no longer playing; the count of the update that stopped it.
    int UpdatesUntilStopped(int id, int limit)
    {
        // Counting starts at 1, so the result is the number of updates made. A song that still
        // plays after the limit gives -1.
        for (int update = 1; update <= limit; ++update) {
            mMusic->Update();
            if (!mMusic->IsPlaying(id)) {
                return update;
            }
        }
        return -1;
    }

    // Destroyed after mMusic because it is declared first, so the module is still there while the
    // player shuts down.
    MusicTest::OfflineModule mOffline{"bass.dll"};
    std::unique_ptr<BassMusicInterface> mMusic;
    std::string mFolder;
};

TEST_F(BassMusicInterfaceTest, HoldsTheSharedLibraryWhileItLives)
{
    ASSERT_NE(gBass, nullptr);
    EXPECT_TRUE(gBass->mVersion2);
    // A version 2 library gets 0x204 as load flags. The version 1 test further down expects 4.
    EXPECT_EQ(mMusic->mMusicLoadFlags, 0x204u);
    mMusic.reset();
    EXPECT_EQ(gBass, nullptr);
}

TEST_F(BassMusicInterfaceTest, InitialisingKeepsTheWaveOutVolume)
{
    // The player from SetUp has to go first, so that the new one initialises the library again
    // with the volume already at 0.3.
    mMusic.reset();
    Platform::SetWaveOutVolume(0.3);
    mMusic = std::make_unique<BassMusicInterface>(nullptr);
    EXPECT_DOUBLE_EQ(Platform::GetWaveOutVolume(), 0.3);
    Platform::SetWaveOutVolume(1.0);
}

TEST_F(BassMusicInterfaceTest, ExtensionChoosesStreamOrModule)
{
    // The capital letters check that the extension is matched without regard to case.
    std::string ogg = mFolder + "tone.OGG";
    bool haveOgg = MusicTest::MakeOgg(ogg, 22050, 2, 2205);
    MusicTest::WriteFile(mFolder + "noext", MusicTest::MakeMod(1));
    // The file holds MOD data under another extension: the name picks the kind of loader, and the
    // module reads the format from the bytes.
    MusicTest::WriteFile(mFolder + "song.it", MusicTest::MakeMod(1));
    struct Case
    {
        const char* file;
        bool stream;
    };
    const Case cases[] = {{"tone.OGG", true}, {"noext", false}, {"song.it", false}, {"song.mod", false}};
    int id = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Moves on instead of skipping, so that the module cases still run without an encoder.
        if (c.stream && !haveOgg) {
            continue;
        }
        ASSERT_TRUE(mMusic->LoadMusic(id, mFolder + c.file));
        EXPECT_EQ(Song(id).mHStream != 0, c.stream);
        EXPECT_EQ(Song(id).mHMusic != 0, !c.stream);
        ++id;
    }
    EXPECT_FALSE(mMusic->LoadMusic(50, mFolder + "missing.mod"));
    EXPECT_FALSE(mMusic->LoadMusic(51, mFolder + "missing.wav"));
    MusicTest::WriteFile(mFolder + "bad.xm", std::vector<uint8_t>(100, 7));
    EXPECT_FALSE(mMusic->LoadMusic(52, mFolder + "bad.xm"));
    // A failed load must not leave an empty song record under its id.
    EXPECT_EQ(mMusic->mMusicMap.count(50) + mMusic->mMusicMap.count(51) + mMusic->mMusicMap.count(52), 0u);
}

TEST_F(BassMusicInterfaceTest, TrackerModuleLoadsFromAMountedArchive)
{
    Lumo::PakWriter writer;
    ASSERT_TRUE(writer.AddEntry("music\\packed.xm", MusicTest::MakeMod(2), 0));
    ASSERT_TRUE(writer.WriteFile(mFolder + "music.pak"));
    PakInterface pak;
    ASSERT_TRUE(pak.AddPakFile(mFolder + "music.pak")) << pak.GetLastError();
    // The slot is shared by the whole program and pak is a local, so the old pointer goes back
    // before the result is asserted. A fatal assertion in between would leave the slot pointing at
    // a destroyed object.
    PakInterfaceBase* previous = *LumoPakInterfaceSlot();
    *LumoPakInterfaceSlot() = &pak;
    bool loaded = mMusic->LoadMusic(SONG, "MUSIC\\packed.xm");
    *LumoPakInterfaceSlot() = previous;
    ASSERT_TRUE(loaded);
    // Two orders identify the packed song, since song.mod on disk has three.
    EXPECT_EQ(gBass->BASS_MusicGetOrders(Song(SONG).mHMusic), 2u);
}

TEST_F(BassMusicInterfaceTest, SongsLoadOnAnotherThreadWhileFadesRun)
{
    ASSERT_TRUE(mMusic->LoadMusic(0, mFolder + "song.mod"));
    // Starts a slow fade, so that Update has a volume to move while the other thread adds songs.
    mMusic->FadeIn(0, 0, 0.001, false);
    std::thread loader([&] {
        for (int id = 1; id <= 40; ++id) {
            mMusic->LoadMusic(id, mFolder + "song.mod");
        }
    });
    // The polled ids run from 0 to 40 and include songs that the loader may not have added yet, so
    // lookups meet a map that is changing.
    for (int update = 0; update < 400; ++update) {
        mMusic->Update();
        mMusic->FadeOutAll(false, 0.0);
        mMusic->IsPlaying(update % 41);
    }
    // The map is read directly below, so the loader has to be finished first. The count is song 0
    // plus the 40 it loaded.
    loader.join();
    EXPECT_EQ(mMusic->mMusicMap.size(), 41u);
}

TEST_F(BassMusicInterfaceTest, LoadingAnIdTwiceKeepsTheFirstAndFreesTheSecond)
{
    ASSERT_TRUE(mMusic->LoadMusic(SONG, mFolder + "song.mod"));
    uint32_t first = Song(SONG).mHMusic;
    // Loading an id again reports success, although the new song is discarded.
    EXPECT_TRUE(mMusic->LoadMusic(SONG, mFolder + "song.mod"));
    EXPECT_EQ(Song(SONG).mHMusic, first);
    // Our module numbers handles in order: the second load's handle is gone.
    EXPECT_EQ(gBass->BASS_MusicGetOrders(first + 1), 0xFFFFFFFFu);
    EXPECT_EQ(gBass->BASS_MusicGetOrders(first), 3u);
}

TEST_F(BassMusicInterfaceTest, PlayFromOrderAndFromMinusOne)
{
    ASSERT_TRUE(mMusic->LoadMusic(SONG, mFolder + "song.mod"));
    EXPECT_EQ(mMusic->GetMusicOrderPosition(99), -1);
    struct Case
    {
        int offset;
        int order;
    };
    // The orders go backwards on purpose: -1 follows order 1, so landing on order 0 shows that it
    // restarts the song and does not resume it.
    for (Case c : {Case{2, 2}, Case{1, 1}, Case{-1, 0}, Case{0, 0}}) {
        SCOPED_TRACE(c.offset);
        mMusic->PlayMusic(SONG, c.offset, false);
        EXPECT_TRUE(mMusic->IsPlaying(SONG));
        // Nothing is rendered between the call and this check, so the order is the exact starting
        // point. The mask removes the row held in the high bits.
        EXPECT_EQ(mMusic->GetMusicOrderPosition(SONG) & 0xFFFF, c.order);
        EXPECT_DOUBLE_EQ(Song(SONG).mVolume, 1.0);
    }
    // The last case started at order 0, and an order lasts 0.32 s, so 0.4 s reaches order 1.
    mOffline.Render(44100 * 4 / 10);
    EXPECT_EQ(mMusic->GetMusicOrderPosition(SONG) & 0xFFFF, 1);
}

TEST_F(BassMusicInterfaceTest, NoLoopSongEndsAndLoopingSongGoesOn)
{
    ASSERT_TRUE(mMusic->LoadMusic(1, mFolder + "song.mod"));
    ASSERT_TRUE(mMusic->LoadMusic(2, mFolder + "song.mod"));
    mMusic->PlayMusic(1, 0, true);
    mMusic->PlayMusic(2, 0, false);
    // Two seconds is more than twice the song's 0.96 s, so the song without looping has ended by
    // then.
    mOffline.Render(44100 * 2);
    EXPECT_FALSE(mMusic->IsPlaying(1));
    EXPECT_TRUE(mMusic->IsPlaying(2));
}

TEST_F(BassMusicInterfaceTest, FadeInFromZeroReachesTheMaximumAtUpdate100)
{
    ASSERT_TRUE(mMusic->LoadMusic(SONG, mFolder + "song.mod"));
    mMusic->FadeIn(SONG, 0, 0.01, false);
    EXPECT_TRUE(mMusic->IsPlaying(SONG));
    // With a step of 0.01 the volume is about 0.99 after 99 updates, so the fade must still be
    // running.
    for (int update = 1; update <= 99; ++update) {
        mMusic->Update();
    }
    EXPECT_LT(Song(SONG).mVolume, 1.0);
    EXPECT_NE(Song(SONG).mVolumeAdd, 0.0);
    mMusic->Update();
    // Exact equality matters: a hundred rounded steps of 0.01 need not add up to 1.0, so the
    // player has to settle on the maximum itself.
    EXPECT_EQ(Song(SONG).mVolume, 1.0);
    EXPECT_EQ(Song(SONG).mVolumeAdd, 0.0);
    mMusic->Update();
    EXPECT_EQ(Song(SONG).mVolume, 1.0);
    uint32_t volume = 0;
    gBass->BASS_ChannelGetAttributes(Song(SONG).mHMusic, nullptr, &volume, nullptr);
    // The library counts volume from 0 to 100, so the player's 1.0 arrives as 100.
    EXPECT_EQ(volume, 100u);
}

TEST_F(BassMusicInterfaceTest, FadeOutStopsOnTheUpdateThatGoesBelowZero)
{
    ASSERT_TRUE(mMusic->LoadMusic(SONG, mFolder + "song.mod"));
    mMusic->PlayMusic(SONG, 0, false);
    // The game passes its speeds as floats.
    mMusic->FadeOut(SONG, true, 0.01f);
    // As a float, 0.01 is slightly below 0.01, so a hundred steps leave a tiny volume above zero.
    // Update 101 takes it below, and that is when the song stops.
    EXPECT_EQ(UpdatesUntilStopped(SONG, 200), 101);
    EXPECT_EQ(Song(SONG).mVolume, 0.0);
    EXPECT_EQ(Song(SONG).mVolumeAdd, 0.0);
}

TEST_F(BassMusicInterfaceTest, FadeOutWithoutStopRunsOnSilently)
{
    ASSERT_TRUE(mMusic->LoadMusic(SONG, mFolder + "song.mod"));
    mMusic->PlayMusic(SONG, 0, false);
    mMusic->FadeOut(SONG, false, 0.25);
    // The volume runs out after about four steps of 0.25, and the remaining updates show that the
    // song keeps playing.
    EXPECT_EQ(UpdatesUntilStopped(SONG, 10), -1);
    EXPECT_EQ(Song(SONG).mVolume, 0.0);
    EXPECT_EQ(mOffline.Peak(2048), 0);
}

TEST_F(BassMusicInterfaceTest, FadeOutAtVolumeZeroOnlyRecordsTheStop)
{
    ASSERT_TRUE(mMusic->LoadMusic(SONG, mFolder + "song.mod"));
    // A song that was loaded but not played has volume 0, which is the state this test needs.
    Lumo::SongInfo& song = Song(SONG);
    song.mStopOnFade = false;
    mMusic->FadeOut(SONG, true, 0.01);
    // There is nothing to fade at volume 0, so no step is set, yet the request to stop is still
    // stored.
    EXPECT_EQ(song.mVolumeAdd, 0.0);
    EXPECT_TRUE(song.mStopOnFade);

    mMusic->FadeOutAll(false, 0.01);
    // FadeOutAll sets its step even at volume 0, unlike FadeOut above.
    EXPECT_EQ(song.mVolumeAdd, -0.01);
    EXPECT_FALSE(song.mStopOnFade);
}

TEST_F(BassMusicInterfaceTest, MaxVolumeLowersTheVolumeOnlyWhenBelowIt)
{
    ASSERT_TRUE(mMusic->LoadMusic(SONG, mFolder + "song.mod"));
    mMusic->SetSongVolume(SONG, 0.6);
    mMusic->SetSongMaxVolume(SONG, 0.8);
    EXPECT_DOUBLE_EQ(Song(SONG).mVolume, 0.6);
    // A maximum below the current volume pulls it down at once, and the channel follows: 0.4
    // becomes 40.
    mMusic->SetSongMaxVolume(SONG, 0.4);
    EXPECT_DOUBLE_EQ(Song(SONG).mVolume, 0.4);
    uint32_t volume = 0;
    gBass->BASS_ChannelGetAttributes(Song(SONG).mHMusic, nullptr, &volume, nullptr);
    EXPECT_EQ(volume, 40u);
    mMusic->PlayMusic(SONG, 0, false);
    // Playing starts at the song's maximum, which is still 0.4, and not at full volume.
    EXPECT_DOUBLE_EQ(Song(SONG).mVolume, 0.4);
}

TEST_F(BassMusicInterfaceTest, PauseResumeAllAndUnload)
{
    ASSERT_TRUE(mMusic->LoadMusic(1, mFolder + "song.mod"));
    ASSERT_TRUE(mMusic->LoadMusic(2, mFolder + "song.mod"));
    mMusic->PlayMusic(1, 0, false);
    mMusic->PauseAllMusic();
    EXPECT_EQ(gBass->BASS_ChannelIsActive(Song(1).mHMusic), 3u);
    // Song 2 was not playing, so pausing leaves it stopped. If it were marked as paused, resuming
    // everything would start it.
    EXPECT_EQ(gBass->BASS_ChannelIsActive(Song(2).mHMusic), 0u);
    mMusic->ResumeAllMusic();
    EXPECT_TRUE(mMusic->IsPlaying(1));
    EXPECT_FALSE(mMusic->IsPlaying(2));

    mMusic->UnloadMusic(1);
    EXPECT_EQ(mMusic->mMusicMap.count(1), 0u);
    EXPECT_FALSE(mMusic->IsPlaying(1));
    mMusic->UnloadAllMusic();
    EXPECT_TRUE(mMusic->mMusicMap.empty());
}

TEST_F(BassMusicInterfaceTest, OverallVolumeAndAmplifyReachTheLibrary)
{
    mMusic->SetVolume(0.5);
    // One overall volume is written to two library settings, so that modules and streams stay
    // equally loud: 0.5 * 100 = 50 in both.
    EXPECT_EQ(gBass->BASS_GetConfig(6), 50u);
    EXPECT_EQ(gBass->BASS_GetConfig(5), 50u);
    ASSERT_TRUE(mMusic->LoadMusic(SONG, mFolder + "song.mod"));
    mMusic->SetSongAmplify(SONG, 0.3);
    EXPECT_EQ(gBass->BASS_MusicGetAttribute(Song(SONG).mHMusic, 0), 30u);
}

// The failure paths end the program; each runs in a child process.
void NoEntry() {}

TEST(BassInstanceDeathTest, MissingLibraryEndsTheProgram)
{
    // The exit code and the error output are both checked. The message names bass.dll whatever
    // file name was asked for.
    EXPECT_EXIT(Lumo::CreateBassInstance("nosuchbass.dll"), testing::ExitedWithCode(1),
                "Can't find bass.dll\\.");
}

TEST(BassInstanceDeathTest, MissingEntryPointEndsTheProgram)
{
    // The table holds one valid entry, so the library itself is found and loading gets as far as
    // looking up BASS_Init.
    Platform::RegisterBuiltinModule("bassnoinit.dll", {{"BASS_GetVersion", NoEntry}});
    EXPECT_EXIT(Lumo::CreateBassInstance("bassnoinit.dll"), testing::ExitedWithCode(1),
                "BASS_Init function not found in bass.dll");
}

// The entry points a library must have, as stand-ins that are never called; overrides replace some or add
// more.
std::vector<Platform::BuiltinEntry>
RequiredBassEntries(std::initializer_list<Platform::BuiltinEntry> overrides = {})
{
    static const char* const required[] = {
        "BASS_GetVersion",
        "BASS_Init",
        "BASS_Free",
        "BASS_Stop",
        "BASS_Start",
        "BASS_GetVolume",
        "BASS_GetInfo",
        "BASS_ChannelStop",
        "BASS_ChannelPlay",
        "BASS_ChannelPause",
        "BASS_ChannelSetAttributes",
        "BASS_ChannelGetAttributes",
        "BASS_ChannelSetPosition",
        "BASS_ChannelGetPosition",
        "BASS_ChannelSetFlags",
        "BASS_ChannelIsActive",
        "BASS_ChannelSlideAttributes",
        "BASS_ChannelIsSliding",
        "BASS_ChannelGetLevel",
        "BASS_ChannelSetFX",
        "BASS_ChannelRemoveFX",
        "BASS_ChannelGetData",
        "BASS_ChannelSetSync",
        "BASS_ChannelRemoveSync",
        "BASS_MusicLoad",
        "BASS_MusicFree",
        "BASS_StreamCreateFile",
        "BASS_StreamFree",
        "BASS_FXSetParameters",
        "BASS_FXGetParameters",
        "BASS_MusicGetAttribute",
        "BASS_MusicSetAttribute",
        "BASS_MusicGetOrders",
        "BASS_MusicGetOrderPosition",
        "BASS_SampleLoad",
        "BASS_SampleFree",
        "BASS_SampleSetInfo",
        "BASS_SampleGetInfo",
        "BASS_SampleGetChannel",
        "BASS_SampleStop",
        "BASS_ErrorGetCode",
    };
    std::vector<Platform::BuiltinEntry> entries;
    for (const char* name : required) {
        entries.push_back({name, NoEntry});
    }
    // An override first removes the entry of the same name, so that a name occurs once in the
    // table. A name that is not in the list, such as BASS_SetGlobalVolumes, is simply added.
    for (const Platform::BuiltinEntry& entry : overrides) {
        auto same = [&](const Platform::BuiltinEntry& e) { return std::string(e.mName) == entry.mName; };
        entries.erase(std::remove_if(entries.begin(), entries.end(), same), entries.end());
        entries.push_back(entry);
    }
    return entries;
}

TEST(BassInstanceDeathTest, MissingBothVolumeEntriesEndsTheProgram)
{
    // The required list holds neither of the two volume functions. Either one alone would be
    // enough to avoid this exit.
    Platform::RegisterBuiltinModule("bassnovolume.dll", RequiredBassEntries());
    EXPECT_EXIT(Lumo::CreateBassInstance("bassnovolume.dll"), testing::ExitedWithCode(1),
                "Neither BASS_SetGlobalVolumes or BASS_SetVolume found in bass.dll");
}

} // namespace

namespace {

// A version-1 library (no BASS_SetConfig) that records the calls the player makes. It is registered under
// the library's own name, so it runs only in a child process.
namespace V1 {
// Records the arguments in a global, because library entry points are plain functions with no
// object to write to. The volumes start at -1, so a call that was not made cannot pass for a
// volume of 0.
struct Calls
{
    int mInitDevice = 0;
    uint32_t mInitFreq = 0;
    void* mInitWindow = nullptr;
    uint32_t mLoadLength = 0;
    uint32_t mLoadFlags = 0;
    int mVolumes[3] = {-1, -1, -1};
} gCalls;

// Takes four arguments where the version 2 call takes five. The signature has to match the way the
// player calls a version 1 library.
int32_t Init(int device, uint32_t freq, uint32_t, void* window)
{
    gCalls.mInitDevice = device;
    gCalls.mInitFreq = freq;
    gCalls.mInitWindow = window;
    return 1;
}
int32_t NoArgs()
{
    return 1;
}
// Returns a fixed handle of 77, which the test then looks for in the song record.
uint32_t MusicLoad(int32_t, const void*, uint32_t, uint32_t length, uint32_t flags)
{
    gCalls.mLoadLength = length;
    gCalls.mLoadFlags = flags;
    return 77;
}
int32_t SetGlobalVolumes(int music, int sample, int stream)
{
    gCalls.mVolumes[0] = music;
    gCalls.mVolumes[1] = sample;
    gCalls.mVolumes[2] = stream;
    return 1;
}
// Brings functions of different types into one table type. The pointer must be turned back into
// its real type before it is called.
template <class F> Platform::ModuleProc Proc(F f)
{
    return reinterpret_cast<Platform::ModuleProc>(f);
}

// Reports by return value, because it runs in a child process whose failed expectations would not
// count in the parent test.
bool RunPlayer(const std::string& modPath)
{
    Platform::RegisterBuiltinModule("bass.dll",
                                    RequiredBassEntries({{"BASS_Init", Proc(Init)},
                                                         {"BASS_Free", Proc(NoArgs)},
                                                         {"BASS_Start", Proc(NoArgs)},
                                                         {"BASS_Stop", Proc(NoArgs)},
                                                         {"BASS_MusicLoad", Proc(MusicLoad)},
                                                         {"BASS_SetGlobalVolumes", Proc(SetGlobalVolumes)}}));

    int window = 0;
    bool ok = true;
    {
        BassMusicInterface music(&window);
        // Using &= evaluates each line even after an earlier one was false, so the later calls are
        // still made. Volumes on this library go up to 40, not 100.
        ok &= !gBass->mVersion2 && music.mMusicLoadFlags == 4 && music.mMaxMusicVolume == 40;
        ok &= gCalls.mInitDevice == -1 && gCalls.mInitFreq == 44100 && gCalls.mInitWindow == &window;
        ok &= music.LoadMusic(1, modPath) && music.mMusicMap.at(1).mHMusic == 77;
        // The whole file size is passed as the length, so the player hands over an image of the
        // complete file.
        ok &= gCalls.mLoadLength == std::filesystem::file_size(modPath) && gCalls.mLoadFlags == 4;
        music.SetVolume(0.5);
        // Half of the 40 scale is 20, sent for music, samples and streams in a single call.
        ok &= gCalls.mVolumes[0] == 20 && gCalls.mVolumes[1] == 20 && gCalls.mVolumes[2] == 20;
        // Empties the map directly, so the made-up handle 77 is no longer held when the player is
        // destroyed at the end of the block.
        music.mMusicMap.clear();
    }
    return ok;
}
} // namespace V1

TEST(BassVersionOneTest, ShorterArgumentListsAndTheFortyScale)
{
    std::string mod = LumoTest::ScratchDir() + "/bassv1/song.mod";
    MusicTest::WriteFile(mod, MusicTest::MakeMod(1));
    // The child's exit code carries the result: 0 if all checks held, 1 otherwise.
    EXPECT_EXIT(std::exit(V1::RunPlayer(mod) ? 0 : 1), testing::ExitedWithCode(0), "");
}

} // namespace

namespace {

// Level songs arrive as bytes; their pitch follows the channel's rate.
TEST_F(BassMusicInterfaceTest, ModulesLoadFromMemoryAndTheirRateCanBeSet)
{
    const std::vector<uint8_t> image = MusicTest::MakeMod(2);
    EXPECT_FALSE(mMusic->LoadMusicFromMemory(SONG, {})) << "nothing to load";
    ASSERT_TRUE(mMusic->LoadMusicFromMemory(SONG, image));
    const uint32_t first = Song(SONG).mHMusic;
    // A repeated id behaves as it does for files: the call succeeds and the first handle stays.
    EXPECT_TRUE(mMusic->LoadMusicFromMemory(SONG, image));
    EXPECT_EQ(Song(SONG).mHMusic, first) << "the first song of an id stays";
    float hz = 0.0f;
    ASSERT_TRUE(mMusic->GetSongFrequency(SONG, hz));
    EXPECT_GT(hz, 0.0f);
    mMusic->SetSongFrequency(SONG, 30000);
    ASSERT_TRUE(mMusic->GetSongFrequency(SONG, hz));
    // The rate set as an integer is read back from the channel as a float, and 30000 converts
    // exactly.
    EXPECT_EQ(hz, 30000.0f);
    // No song was loaded under this id, so there is no channel to ask.
    EXPECT_FALSE(mMusic->GetSongFrequency(SONG + 1, hz));
    const std::vector<uint8_t> junk(64, 0xEE);
    EXPECT_FALSE(mMusic->LoadMusicFromMemory(SONG + 1, junk));
}

} // namespace

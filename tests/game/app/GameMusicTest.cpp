/*
 * Runs a GameMusic against a fake music interface and a fake host and compares the exact calls it
 * makes. Both fakes append to one list of text lines, so the order between music calls and host
 * calls is checked as well. A test acts on the game, then takes the list, which also empties it,
 * so an expectation covers just the calls since the last take. Setup calls are dropped the same
 * way, by a take whose result is ignored.
 */
#include "game/app/GameMusic.h"
#include "sound/MusicInterface.h"
#include <gtest/gtest.h>
#include <set>
#include <string>

using namespace Lumo;

namespace {

// Writes every call as one line, so a test compares the whole sequence.
struct RecordingMusic : MusicInterface
{
    std::vector<std::string> calls;
    void Add(const std::string& s) { calls.push_back(s); }
    // Three fixed decimals make volumes and speeds compare as plain text, without floating point
    // noise.
    static std::string D(double v) { char b[32]; std::snprintf(b, sizeof b, "%.3f", v); return b; }

    bool LoadMusic(int id, const std::string& file) override { Add("Load " + std::to_string(id) + " " + file); return true; }
    void PlayMusic(int id, int offset, bool noLoop) override
    { Add("Play " + std::to_string(id) + " " + std::to_string(offset) + (noLoop ? " once" : " loop")); }
    void StopAllMusic() override { Add("StopAll"); }
    void FadeIn(int id, int offset, double speed, bool noLoop) override
    { Add("FadeIn " + std::to_string(id) + " " + std::to_string(offset) + " " + D(speed) + (noLoop ? " once" : " loop")); }
    void FadeOut(int id, bool stop, double speed) override
    { Add("FadeOut " + std::to_string(id) + (stop ? " stop " : " keep ") + D(speed)); }
    void SetSongVolume(int id, double v) override { Add("Vol " + std::to_string(id) + " " + D(v)); }
    void SetSongMaxVolume(int id, double v) override { Add("MaxVol " + std::to_string(id) + " " + D(v)); }
    void SetVolume(double v) override { Add("Master " + D(v)); }
};

struct FakeHost : GameMusicHost
{
    // A reference to the fixture's recorder, not a second one: host lines have to land between the
    // music lines in the order they happen.
    RecordingMusic& music;
    std::set<int> tracks;
    std::map<int, float> hz;
    int orderPosition = -1;
    bool muted = false;
    explicit FakeHost(RecordingMusic& m) : music(m) {}

    bool HasModuleLibrary() override { return true; }
    bool HasTrack(int t) override { return tracks.count(t) != 0; }
    // The set yields ascending track numbers, the order in which the expected Silence lines stand.
    std::vector<int> Tracks() override { return {tracks.begin(), tracks.end()}; }
    void SilenceTrack(int t) override { music.Add("Silence " + std::to_string(t)); }
    // Erasing the track makes HasTrack false again, so a later use of it has to go through
    // CreateTrackFromMemory.
    void FreeTrack(int t) override { music.Add("Free " + std::to_string(t)); tracks.erase(t); }
    bool CreateTrackFromMemory(const std::vector<uint8_t>&, int t) override
    { music.Add("FromMemory " + std::to_string(t)); tracks.insert(t); hz[t] = 44100; return true; }
    // A track with no entry still succeeds and reports 44100, the same rate a created track gets.
    bool GetTrackFrequency(int t, float& f) override { f = hz.count(t) ? hz[t] : 44100; return true; }
    void SetTrackFrequency(int t, int f) override { music.Add("Freq " + std::to_string(t) + " " + std::to_string(f)); }
    int GetOrderPosition(int) override { return orderPosition; }
    void ApplyBaseMusicVolume() override { music.Add("BaseVolume"); }
    void SetBaseMusicVolume(double v) override { music.Add("SetBaseVolume " + RecordingMusic::D(v)); }
    bool IsMuted() override { return muted; }
};

struct GameMusicTest : ::testing::Test
{
    // Declaration order matters: host binds to music, and game is built from both, so the recorder
    // has to be constructed first and destroyed last.
    RecordingMusic music;
    FakeHost host{music};
    GameMusic game{music, host};

    std::vector<std::string> Take() { auto c = music.calls; music.calls.clear(); return c; }
    void AddImages(int n) { for(int i = 0; i < n; ++i) game.AddLevelSongImage({1, 2, 3}); }
};

// Puts the three fade-outs that open each PlaySong in these tests before the lines a case expects.
// They lower tracks 0 to 2 without stopping them, and come even when nothing is played afterwards.
std::vector<std::string> WithFades(std::vector<std::string> rest)
{
    std::vector<std::string> all{"FadeOut 0 keep 0.010", "FadeOut 1 keep 0.010", "FadeOut 2 keep 0.010"};
    all.insert(all.end(), rest.begin(), rest.end());
    return all;
}

} // namespace

TEST_F(GameMusicTest, SongNumbersSelectTracksVolumesAndFades)
{
    // With all six tracks present, each case shows a Silence for every track but its own. Song 0
    // differs: it stops everything with one StopAll and ends on the master volume instead of
    // BaseVolume.
    host.tracks = {0, 1, 2, 3, 4, 5};
    struct Case { int song; std::vector<std::string> expect; };
    const Case cases[] = {
        {1000, {"Silence 0", "Silence 1", "Silence 2", "Silence 4", "Silence 5", "FadeIn 3 0 0.010 loop",
                "MaxVol 3 0.750", "BaseVolume"}},
        {2000, {"Silence 0", "Silence 1", "Silence 2", "Silence 3", "Silence 4", "Play 5 0 loop", "Vol 5 1.000",
                "BaseVolume"}},
        {3000, {"Silence 0", "Silence 2", "Silence 3", "Silence 4", "Silence 5", "Play 1 0 loop", "Vol 1 0.500",
                "BaseVolume"}},
        {4000, {"Silence 0", "Silence 1", "Silence 3", "Silence 4", "Silence 5", "Play 2 0 loop", "Vol 2 0.200",
                "BaseVolume"}},
        {5000, {"Silence 0", "Silence 1", "Silence 2", "Silence 3", "Silence 5", "MaxVol 4 0.300",
                "FadeIn 4 0 0.001 loop", "BaseVolume"}},
        {0, {"StopAll", "Vol 0 1.000", "Play 0 0 loop", "Master 0.850"}},
    };
    // The cases share one game, and each song differs from the one before it; a repeated song
    // would leave out BaseVolume, as the next test shows.
    for(const Case& c : cases)
    {
        game.PlaySong(c.song, true);
        EXPECT_EQ(Take(), WithFades(c.expect)) << "song " << c.song;
        EXPECT_EQ(game.GetCurrentSong(), c.song);
    }
}

TEST_F(GameMusicTest, SameSongAgainRepeatsFadesWithoutReapplyingVolume)
{
    game.PlaySong(1000, false);
    Take();
    game.PlaySong(1000, false);
    // Compared with song 1000 in the table above, BaseVolume is gone. The Silence lines are
    // missing for another reason: this host holds no tracks. The false argument turns "loop" into
    // "once".
    EXPECT_EQ(Take(), WithFades({"FadeIn 3 0 0.010 once", "MaxVol 3 0.750"}));
}

TEST_F(GameMusicTest, LevelSongBeyondTheLoadedImagesSetsTheSongAndPlaysNothing)
{
    AddImages(2);
    // Level songs count from 1 with six variants to a group: (13 - 1) / 6 = 2, remainder 0. Two
    // images cover groups 0 and 1, songs 1 to 12, so 13 is the first one past them.
    game.PlaySong(13, true); // group 2, variant 0
    EXPECT_EQ(game.GetCurrentSong(), 13);
    EXPECT_EQ(Take(), WithFades({})); // not even the volume step
}

TEST_F(GameMusicTest, LevelSongIsMadeFromMemoryOnFirstUseAndAlwaysLoops)
{
    AddImages(3);
    game.PlaySong(8, false); // group 1, variant 1
    // Group 1 plays on track 6 + 1 = 7, and the variant is the start offset. The call passed
    // false, yet the line says "loop".
    EXPECT_EQ(Take(), WithFades({"FromMemory 7", "Play 7 1 loop", "BaseVolume"}));
    game.PlaySong(9, false); // same group: no reload, only the other tracks stop
    EXPECT_EQ(Take(), WithFades({"Play 7 2 loop", "BaseVolume"}));
    game.PlaySong(1, false); // another group: the first group's track is freed
    // The old group's track is silenced and freed before the new one is created.
    EXPECT_EQ(Take(), WithFades({"Silence 7", "Free 7", "FromMemory 6", "Play 6 0 loop", "BaseVolume"}));
}

TEST_F(GameMusicTest, VariantSwitchWaitsForTheNextSixteenRowBoundary)
{
    AddImages(3);
    game.PlaySong(7, true);
    game.SelectSongVariant(7); // beyond the variants: nothing
    EXPECT_EQ(game.GetCurrentSong(), 7);
    EXPECT_FALSE(game.IsSwitchPending());

    // The row sits in the high 16 bits and the order in the low 16. Row 20 lies in the block
    // 16..31, so the switch is due once the row reaches another block of sixteen.
    host.orderPosition = (20 << 16) | 3; // row 20 of order 3
    // The argument counts variants from 1: in group 1, 3 leads to song 6 + 3 = 9, played at offset
    // 2. While the switch is pending the current song reads 8.
    game.SelectSongVariant(3);
    EXPECT_EQ(game.GetCurrentSong(), 8);
    ASSERT_TRUE(game.IsSwitchPending());
    Take();

    // The order drops from 3 to 0 here as well, and still nothing happens: the row's block
    // decides, 31 / 16 being 1 like 20 / 16.
    host.orderPosition = 31 << 16; // still rows 16..31
    game.UpdateSongVariant();
    EXPECT_TRUE(Take().empty());
    host.orderPosition = 32 << 16;
    game.UpdateSongVariant();
    EXPECT_EQ(Take(), WithFades({"Play 7 2 loop", "BaseVolume"}));
    EXPECT_EQ(game.GetCurrentSong(), 9);
    EXPECT_FALSE(game.IsSwitchPending());
}

TEST_F(GameMusicTest, FeverAndMusicVolumesDoNotCross)
{
    game.PlaySong(1000, true);
    game.SetFeverVolume(0.4); // not the fever song: stored only
    game.SetMusicVolume(0.6);
    Take();
    game.PlaySong(0, true);
    EXPECT_EQ(Take().back(), "Master 0.400");
    game.SetMusicVolume(0.9); // the music slider is ignored while the fever song plays
    EXPECT_TRUE(Take().empty());
    game.SetFeverVolume(0.7);
    EXPECT_EQ(Take(), std::vector<std::string>{"Master 0.700"});
    // Stays set to the end of the test: muting turns the fever volume into 0, while SetMusicVolume
    // below still passes on its 0.600.
    host.muted = true;
    game.ApplyFeverVolume();
    EXPECT_EQ(Take(), std::vector<std::string>{"Master 0.000"});
    game.PlaySong(1000, true);
    game.SetMusicVolume(0.6);
    EXPECT_EQ(Take().back(), "SetBaseVolume 0.600");
}

TEST_F(GameMusicTest, PitchScalesTheBaseFrequencyWithinTheClamps)
{
    AddImages(1);
    game.PlaySong(1, true);
    Take();
    struct Case { float semitones; float baseHz; int expect; };
    // The factor is 2^(semitones / 12), held to 100..100000 Hz: 12 doubles 44100 to 88200, 24
    // would give 176400 and stops at 100000, -48 gives 1000 / 16 = 62.5 and is raised to 100.
    const Case cases[] = {{0, 44100, 44100}, {12, 44100, 88200}, {24, 44100, 100000}, {-48, 1000, 100}};
    for(const Case& c : cases)
    {
        // Set after PlaySong, since creating the track writes 44100 here. The new rate has to be
        // remembered before the pitch is applied to it.
        host.hz[6] = c.baseHz;
        game.RememberMusicFrequency(6);
        game.SetMusicPitch(c.semitones);
        EXPECT_EQ(Take(), std::vector<std::string>{"Freq 6 " + std::to_string(c.expect)}) << c.semitones;
    }
}

// The board's ducking turns down the track that is heard: a level song's group track, or the fever track.
TEST_F(GameMusicTest, TheCurrentSongsVolumeGoesToTheTrackItPlaysOn)
{
    AddImages(2);
    struct Case { int song; const char* expect; };
    const Case cases[] = {{7, "Vol 7 0.400"}, {3, "Vol 6 0.400"}, {0, "Vol 0 0.400"}};
    for(const Case& c : cases)
    {
        game.PlaySong(c.song, true);
        Take();
        game.SetCurrentSongVolume(0.4);
        EXPECT_EQ(Take(), std::vector<std::string>{c.expect}) << c.song;
    }
}

TEST_F(GameMusicTest, LevelMusicHandOverAndImageCapacity)
{
    game.SetLevelMusicPending(true);
    game.OnLevelMusicLoaded();
    EXPECT_FALSE(game.IsLevelMusicPending());
    EXPECT_EQ(game.GetLevelSongsLoaded(), 1);
    EXPECT_EQ(game.GetLevelSongGroups(), 3);
    // Fills the store exactly to its limit; one more image is refused and the count stays.
    AddImages(GameMusic::MAX_LEVEL_SONG_IMAGES);
    EXPECT_FALSE(game.AddLevelSongImage({9}));
    EXPECT_EQ(game.GetLevelSongImageCount(), GameMusic::MAX_LEVEL_SONG_IMAGES);
}

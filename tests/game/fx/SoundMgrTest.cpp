#include "game/fx/SoundMgr.h"
#include "game/StandIns.h"
#include "foundation/DataSync.h"
#include "game/board/GameServices.h"
#include "game/fx/RecordTestUtil.h"
#include "sound/SoundInstance.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

using namespace Lumo;

namespace {

// The counts live behind pointers, so they add up over several instances and can still be read
// once an instance is gone. GetVolume gives back the last volume set, which lets a fade see its
// own progress.
struct FakeInstance : SoundInstance
{
    int* plays;
    int* releases;
    double volume = 1.0;
    bool playing = true;
    FakeInstance(int* p, int* r) : plays(p), releases(r) {}
    void Release() override { ++*releases; }
    void SetBaseVolume(double) override {}
    void SetBasePan(int) override {}
    void AdjustPitch(double) override {}
    void SetVolume(double v) override { volume = v; }
    void SetPan(int) override {}
    bool Play(bool, bool) override { return ++*plays > 0; }
    void Stop() override {}
    bool IsPlaying() override { return playing; }
    bool IsReleased() override { return false; }
    double GetVolume() override { return volume; }
};

struct FakeSounds : LumoTest::StandInServices
{
    int now = 5;
    int plays = 0;
    int releases = 0;
    int pauses = 0;
    double music = 1.0;
    // Owns the instances that GetSoundInstance hands out as raw pointers. Release only counts and
    // frees nothing, so those pointers stay valid until the services are destroyed.
    std::vector<std::unique_ptr<FakeInstance>> made;
    int GetUpdateCount() const override { return now; }
    double GetMusicVolume() const override { return music; }
    double GetSfxVolume() const override { return 1.0; }
    SoundInstance* GetSoundInstance(int) override
    {
        made.push_back(std::make_unique<FakeInstance>(&plays, &releases));
        return made.back().get();
    }
    void PauseAllMusic(bool) override { ++pauses; }
    void SetSongVolume(double factor) override { songVolumes.push_back(factor); }
    std::vector<double> songVolumes;
};

} // namespace

TEST(SoundMgrTest, GapDropsRepeatsOfTheSameSoundOnly)
{
    FakeSounds app;
    SoundMgr mgr(app);
    mgr.PlaySound(3, 1);
    mgr.PlaySound(3, 1);                // same update: dropped
    mgr.AddSound(0, 1, 3, 2.0f, -1.0f); // another pitch is another sound
    mgr.PlaySound(4, 0);
    mgr.PlaySound(4, 0);
    mgr.AddSound(0, 0, 9, 0.0f, 0.0f); // silent: nothing, not even the gap history
    // One play of sound 3, one at the other pitch and two of sound 4 make 4. The update count
    // stays at 5 throughout, so the distance between repeats is 0: below a gap of 1, but not below
    // a gap of 0.
    EXPECT_EQ(app.plays, 4);
    EXPECT_EQ(mgr.mLastPlayed.count({9, 0.0f, 0}), 0u);
}

TEST(SoundMgrTest, QueuedSoundWaitsForWholeUpdates)
{
    FakeSounds app;
    SoundMgr mgr(app);
    // The services' update count never moves in this test, so the wait can only be counted by
    // Update: the third call plays the sound, and the UpdateFades in between adds nothing.
    mgr.PlaySoundDelayed(3, 3);
    mgr.Update();
    mgr.UpdateFades(); // a slow-motion update without a step does not count
    mgr.Update();
    EXPECT_EQ(app.plays, 0);
    mgr.Update();
    EXPECT_EQ(app.plays, 1);
}

TEST(SoundMgrTest, DuckPauseAndFades)
{
    FakeSounds app;
    SoundMgr mgr(app);
    // With the music volume at 0 a duck is not even started, so its tick count stays at 0.
    app.music = 0.0;
    mgr.DuckMusic(50);
    EXPECT_EQ(mgr.mDuckTicks, 0);
    app.music = 1.0;
    mgr.DuckMusic(50);
    // Thirty steps of 0.03 would reach 0.1, but the factor stops at 0.4. The duck lasts 50
    // updates, so the way back up has not begun.
    for (int i = 0; i < 30; ++i)
        mgr.UpdateFades();
    EXPECT_FLOAT_EQ(mgr.mMusicFactor, 0.4f);
    mgr.SetMusicPaused(true);
    mgr.SetMusicPaused(true);
    EXPECT_EQ(app.pauses, 1);
    auto fading = std::make_unique<FakeInstance>(&app.plays, &app.releases);
    // The fade runs on while the music is paused, and the instance is released on the twentieth
    // update, not before.
    mgr.FadeOutSound(fading.get());
    for (int i = 0; i < 19; ++i)
        mgr.UpdateFades();
    EXPECT_EQ(app.releases, 0);
    mgr.UpdateFades();
    EXPECT_EQ(app.releases, 1);
}

TEST(SoundMgrTest, RecordRoundTripsAndRefusesImpossibleCount)
{
    FakeSounds app;
    SoundMgr mgr(app);
    mgr.PlaySoundDelayed(3, 7);
    mgr.AddSound(7, 2, 4, 1.5f, 0.5f);
    mgr.Update();
    auto save = [](SoundMgr& m) { return RecordTest::Save(m, 82); };
    auto load = [](SoundMgr& m, const std::vector<uint8_t>& b) { return RecordTest::Load(m, b, 82); };
    std::vector<uint8_t> bytes = save(mgr);
    SoundMgr back(app);
    ASSERT_TRUE(load(back, bytes));
    EXPECT_EQ(save(back), bytes);
    std::vector<uint8_t> bad = bytes;
    // The count is stored low byte first, so 2 becomes 255. At 24 bytes a request that asks for
    // 6120 bytes, while the whole record has 56.
    bad[0] = 0xFF; // the queue's count far beyond the bytes left
    EXPECT_FALSE(load(back, bad));
    EXPECT_EQ(back.mQueue.size(), 2u); // the queue as it was
}

// (update of the first play, update of the second, gap) -> whether the second plays.
TEST(SoundMgrTest, GapTableIncludingUpdateZeroAndTheCounterWrap)
{
    // The second play needs second - first >= gap: 109 - 10 = 99 is too soon for 100, and 110 is
    // enough. A first play at update 0 counts like any other, so 0 cannot mean "never played".
    // From INT32_MAX to INT32_MIN is one update, so the distance has to be taken across the wrap.
    const struct
    {
        int first, second, gap;
        bool plays;
    } rows[] = {
        {5, 5, 1, false},  {5, 6, 1, true},   {5, 5, 0, true},    {10, 109, 100, false}, {10, 110, 100, true},
        {0, 0, 1, false},  {0, 1, 2, false},  {INT32_MAX, INT32_MIN, 2, false},        {-3, 2, 5, true},
    };
    for (const auto& row : rows) {
        FakeSounds app;
        SoundMgr mgr(app);
        app.now = row.first;
        mgr.PlaySound(3, row.gap);
        app.now = row.second;
        mgr.PlaySound(3, row.gap);
        EXPECT_EQ(app.plays, row.plays ? 2 : 1) << row.first << " " << row.second << " " << row.gap;
    }
}

// The song's volume calls of one duck: down 0.03 an update to 0.4, held until the duck's updates are
// over, then up 0.01 an update to 1.0, and nothing more once it is there.
TEST(SoundMgrTest, DuckTimelineThroughTheSongVolume)
{
    FakeSounds app;
    SoundMgr mgr(app);
    mgr.DuckMusic(30);
    for (int i = 0; i < 120; ++i)
        mgr.UpdateFades();
    // Built with the same float steps as the manager, because rounding may cost a step more or
    // less than the exact 20 and 60. Neither the hold of about 10 updates nor the 30 or so after
    // the recovery adds an entry, so a repeated call with an unchanged volume would make the sizes
    // differ.
    std::vector<double> expected;
    float f = 1.0f;
    while (f > 0.4f)
        expected.push_back(f = std::max(0.4f, f - 0.03f));
    const size_t down = expected.size();
    while (f < 1.0f)
        expected.push_back(f = std::min(1.0f, f + 0.01f));
    EXPECT_NEAR(static_cast<double>(down), 20.0, 1.0) << "float steps of 0.03";
    EXPECT_NEAR(static_cast<double>(expected.size() - down), 60.0, 2.0) << "float steps of 0.01";
    ASSERT_EQ(app.songVolumes.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(app.songVolumes[i], expected[i], 1e-6) << i;
    EXPECT_NEAR(app.songVolumes[19], 0.4, 1e-6);
    EXPECT_FLOAT_EQ(mgr.mMusicFactor, 1.0f);
    EXPECT_FLOAT_EQ(mgr.mDuckStep, 0.01f);
    // A reset puts the factor back without touching the song.
    mgr.DuckMusic(5);
    mgr.UpdateFades();
    mgr.ResetMusicDuck();
    EXPECT_FLOAT_EQ(mgr.mMusicFactor, 1.0f);
    EXPECT_EQ(app.songVolumes.size(), expected.size() + 1);
}

// One queued request as each stream version stores it: the tick from 48, the volume from 49. An older
// request leaves the instance's volume as it is (-1), rather than playing silently.
TEST(SoundMgrTest, RecordsAtTheirVersionGates)
{
    // Writes 32-bit values low byte first. One request takes 24 bytes with its count at version
    // 47, 28 once the tick follows at 48, and 32 with the volume from 49.
    auto fixture = [](int version) {
        std::vector<uint8_t> b;
        auto le32 = [&](uint32_t v) {
            for (int i = 0; i < 4; ++i)
                b.push_back(static_cast<uint8_t>(v >> (8 * i)));
        };
        le32(1);          // count
        le32(12);         // due tick
        le32(1);          // gap
        le32(33);         // sound
        le32(0);          // pan
        le32(0x40000000); // pitch 2.0
        if (version >= 49)
            le32(0x3F000000); // volume 0.5
        if (version >= 48)
            le32(9); // tick
        return b;
    };
    const struct
    {
        int version;
        float volume;
        int tick;
    } rows[] = {{47, -1.0f, 0}, {48, -1.0f, 9}, {49, 0.5f, 9}, {82, 0.5f, 9}};
    for (const auto& row : rows) {
        FakeSounds app;
        SoundMgr mgr(app);
        // An entry from before the load, so that the check for an empty history below has
        // something to find if loading fails to clear it.
        mgr.mLastPlayed[{1, 0.0f, 0}] = 4;
        std::vector<uint8_t> bytes = fixture(row.version);
        ASSERT_TRUE(RecordTest::Load(mgr, bytes, row.version)) << row.version;
        ASSERT_EQ(mgr.mQueue.size(), 1u);
        const auto& [due, request] = *mgr.mQueue.begin();
        EXPECT_EQ(due, 12);
        EXPECT_EQ(request.soundId, 33);
        EXPECT_FLOAT_EQ(request.pitch, 2.0f);
        EXPECT_FLOAT_EQ(request.volume, row.volume) << row.version;
        EXPECT_EQ(mgr.mTick, row.tick);
        EXPECT_TRUE(mgr.mLastPlayed.empty()) << "after a load every sound may play at once";
        // From 49 on the record holds both the volume and the tick, so writing it back must give
        // the same bytes.
        if (row.version >= 49) {
            EXPECT_EQ(RecordTest::Save(mgr, row.version), bytes);
        }
    }
    SoundMgr empty(*std::make_unique<FakeSounds>());
    EXPECT_EQ(RecordTest::Save(empty, 82).size(), 8u);
}

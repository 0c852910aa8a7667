#include "game/fx/SoundMgr.h"
#include "foundation/DataSync.h"
#include "game/board/GameServices.h"
#include "game/fx/RecordTestUtil.h"
#include "sound/SoundInstance.h"
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace Lumo;

namespace {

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

struct FakeSounds : GameServices
{
    int now = 5;
    int plays = 0;
    int releases = 0;
    int pauses = 0;
    double music = 1.0;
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
    EXPECT_EQ(app.plays, 4);
    EXPECT_EQ(mgr.mLastPlayed.count({9, 0.0f, 0}), 0u);
}

TEST(SoundMgrTest, QueuedSoundWaitsForWholeUpdates)
{
    FakeSounds app;
    SoundMgr mgr(app);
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
    app.music = 0.0;
    mgr.DuckMusic(50);
    EXPECT_EQ(mgr.mDuckTicks, 0);
    app.music = 1.0;
    mgr.DuckMusic(50);
    for (int i = 0; i < 30; ++i)
        mgr.UpdateFades();
    EXPECT_FLOAT_EQ(mgr.mMusicFactor, 0.4f);
    mgr.SetMusicPaused(true);
    mgr.SetMusicPaused(true);
    EXPECT_EQ(app.pauses, 1);
    auto fading = std::make_unique<FakeInstance>(&app.plays, &app.releases);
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
    bad[0] = 0xFF; // the queue's count far beyond the bytes left
    EXPECT_FALSE(load(back, bad));
    EXPECT_EQ(back.mQueue.size(), 2u); // the queue as it was
}

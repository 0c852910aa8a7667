#include "game/fx/EffectMgr.h"
#include "foundation/DataSync.h"
#include "game/fx/RecordTestUtil.h"
#include <gtest/gtest.h>
#include <vector>

using namespace Lumo;

using RecordTest::Load;
using RecordTest::Save;

TEST(EffectMgrTest, PlainEffectLivesAgesZeroToHundred)
{
    EffectMgr mgr;
    mgr.AddEffect(4, 1, 2, 0, false);
    int updatesAlive = 0;
    while (mgr.Count() != 0 && updatesAlive < 1000) {
        mgr.Update(false);
        ++updatesAlive;
    }
    EXPECT_EQ(updatesAlive, 101); // the 101st update takes it to age 101 and deletes it
}

TEST(EffectMgrTest, LayersClampAndMoveToTopDropsCache)
{
    EffectMgr mgr;
    Effect& e = mgr.AddEffect(9, 0, 0, 7, false);
    EXPECT_EQ(e.mLayer, 3);
    EXPECT_EQ(mgr.Layer(3).size(), 1u);
    Effect& low = mgr.AddEffect(9, 0, 0, -5, false);
    EXPECT_EQ(low.mLayer, -1);
    Effect& moved = mgr.MoveToLayer(low);
    EXPECT_EQ(moved.mLayer, 2);
    EXPECT_TRUE(mgr.Layer(-1).empty());
    EXPECT_EQ(&mgr.MoveToLayer(moved), &moved);
    EXPECT_EQ(mgr.RemoveEffects(9), 2);
}

TEST(EffectMgrTest, GravityCapsFallOnlyWithGravityAndDelayHolds)
{
    EffectMgr mgr;
    Effect& fall = mgr.AddEffect(6, 0, 0, 0, false);
    fall.mVy = 9.9f;
    fall.mGravity = 0.5f;
    Effect& fast = mgr.AddEffect(6, 0, 0, 0, false);
    fast.mVy = 30.0f;
    Effect& wait = mgr.AddEffect(6, 0, 0, 0, false);
    wait.mAge = -3;
    wait.mVx = 1.0f;
    mgr.Update(false);
    EXPECT_FLOAT_EQ(fall.mVy, 10.0f);
    EXPECT_FLOAT_EQ(fast.mVy, 30.0f);
    EXPECT_FLOAT_EQ(wait.mX, 0.0f);
    EXPECT_EQ(wait.mAge, -2);
}

TEST(EffectMgrTest, SlowMotionAgesOnlyFullSpeedEffectsEveryCall)
{
    EffectMgr mgr;
    Effect& normal = mgr.AddEffect(6, 0, 0, 0, false);
    normal.mVx = 1.0f;
    Effect& full = mgr.AddEffect(48, 0, 0, 0, false);
    full.mVx = 1.0f;
    full.mFullSpeed = true;
    mgr.UpdateScaled(0.25f); // an update with no whole step
    EXPECT_EQ(normal.mAge, 0);
    EXPECT_FLOAT_EQ(normal.mX, 0.25f);
    EXPECT_EQ(full.mAge, 1);
    EXPECT_FLOAT_EQ(full.mX, 1.0f);
    mgr.Update(true); // a whole step in slow motion: ages the normal one, does not move it
    EXPECT_EQ(normal.mAge, 1);
    EXPECT_FLOAT_EQ(normal.mX, 0.25f);
    EXPECT_EQ(full.mAge, 1);
}

TEST(EffectMgrTest, RecordRoundTripsAndKeepsLowByteOfSmallParams)
{
    EffectMgr mgr;
    Effect& e = mgr.AddEffect(48, 3, 4, 1, false);
    e.mVx = 1.5f;
    e.mGravity = 0.1f;
    e.mIParam2 = 0x123456;
    e.mIParam3 = 650;
    e.mFullSpeed = true;
    mgr.AddEffect(7, 0, 0, -1, false).mAge = -4;
    std::vector<uint8_t> bytes = Save(mgr, 82);
    EffectMgr back;
    ASSERT_TRUE(Load(back, bytes, 82));
    ASSERT_EQ(back.Layer(1).size(), 1u);
    const Effect& r = back.Layer(1).front();
    EXPECT_EQ(r.mIParam3, 650 & 0xFF);
    EXPECT_TRUE(r.mFullSpeed);
    EXPECT_EQ(r.mIParam2, 0x123456);
    EXPECT_EQ(back.Layer(-1).front().mAge, -4);
    EXPECT_EQ(Save(back, 82), bytes);
}

TEST(EffectMgrTest, DamagedOrOldRecordsLeaveOrDropEffects)
{
    EffectMgr mgr;
    mgr.AddEffect(6, 0, 0, 0, false);
    std::vector<uint8_t> bytes = Save(mgr, 82);
    EffectMgr target;
    target.AddEffect(9, 0, 0, 3, false);
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        std::vector<uint8_t> part(bytes.begin(), bytes.begin() + static_cast<long>(cut));
        EXPECT_FALSE(Load(target, part, 82)) << cut;
        EXPECT_EQ(target.Count(), 1u) << cut;
    }
    std::vector<uint8_t> huge = {0xFF, 0xFF, 0xFF, 0x7F};
    EXPECT_FALSE(Load(target, huge, 82));
    EXPECT_EQ(target.Count(), 1u);

    // Before the layered record one list was stored, and it is dropped with the rest.
    std::vector<uint8_t> old = Save(mgr, 82);
    old.erase(old.begin(), old.begin() + 4); // layer -1's count (0)
    ASSERT_TRUE(Load(target, old, 52));
    EXPECT_EQ(target.Count(), 0u);
}

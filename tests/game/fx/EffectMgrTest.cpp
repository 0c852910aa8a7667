#include "game/fx/EffectMgr.h"
#include "game/StandIns.h"
#include "EffectFixture.h"
#include "foundation/DataSync.h"
#include "game/board/Board.h"
#include "game/fx/EffectDraw.h"
#include "game/fx/RecordTestUtil.h"
#include <gtest/gtest.h>
#include <cstring>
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

// The Board's slow motion at a time scale of 250: a whole step every fourth update, the fractional step on
// every update.
TEST(EffectMgrTest, SlowMotionTableAtQuarterSpeed)
{
    EffectMgr mgr;
    Effect& normal = mgr.AddEffect(EFFECT_STREAK, 0, 0, 0, false);
    normal.mVx = 2.0f;
    Effect& full = mgr.AddEffect(EFFECT_STYLE_STAR, 0, 0, 1, false);
    full.mVx = 2.0f;
    full.mFullSpeed = true;
    Effect& waiting = mgr.AddEffect(EFFECT_STREAK, 0, 0, 2, false);
    waiting.mAge = -2;
    waiting.mVx = 2.0f;
    const struct
    {
        int normalAge;
        float normalX;
        int fullAge;
        int waitingAge;
    } rows[] = {{0, 0.5f, 1, -2}, {0, 1.0f, 2, -2}, {0, 1.5f, 3, -2}, {1, 2.0f, 4, -1},
                {1, 2.5f, 5, -1}, {1, 3.0f, 6, -1}, {1, 3.5f, 7, -1}, {2, 4.0f, 8, 0}};
    for (int update = 0; update < 8; ++update) {
        bool skipStep = update % 4 != 3;
        if (!skipStep)
            mgr.Update(true);
        mgr.UpdateScaled(0.25f);
        EXPECT_EQ(normal.mAge, rows[update].normalAge) << update;
        EXPECT_FLOAT_EQ(normal.mX, rows[update].normalX) << update;
        EXPECT_EQ(full.mAge, rows[update].fullAge) << update;
        EXPECT_FLOAT_EQ(full.mX, 2.0f * (update + 1)) << update;
        EXPECT_EQ(waiting.mAge, rows[update].waitingAge) << update;
        // A delayed effect does not move; at age 0 it moves with the same update's fraction.
        EXPECT_FLOAT_EQ(waiting.mX, waiting.mAge < 0 ? 0.0f : 0.5f) << update;
    }
}

TEST(EffectMgrTest, TypesWithoutALookDrawNothing)
{
    EXPECT_EQ(GetEffectTypes().Get(0).draw, nullptr);
    EXPECT_EQ(GetEffectTypes().Get(53).draw, nullptr);
    EXPECT_EQ(GetEffectTypes().Get(EFFECT_LETTER_MARKER).draw, nullptr);
    EXPECT_EQ(GetEffectTypes().Get(EFFECT_PEG_SPARKLE).draw, nullptr);
    EXPECT_NE(GetEffectTypes().Get(EFFECT_BLAST_RING).draw, nullptr);
}

// Hand-made records of old streams: before 17 no presence bits, before 44 no objects, iParam4 or full
// speed, before 35 no layer.
TEST(EffectMgrTest, OldEffectRecordsReadAtTheirGates)
{
    auto le32 = [](std::vector<uint8_t>& b, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto f32 = [&](std::vector<uint8_t>& b, float f) {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        le32(b, v);
    };
    auto head = [&](std::vector<uint8_t>& b) {
        le32(b, 6);  // type
        le32(b, 3);  // age
        le32(b, 50); // end tick
        f32(b, 1.5f);
        f32(b, 2.5f);
    };
    std::vector<uint8_t> v16;
    head(v16);
    f32(v16, 0.5f);
    f32(v16, -1.0f);
    v16.push_back(0x34);
    v16.push_back(0x12);
    Effect e16;
    ASSERT_TRUE(Load(e16, v16, 16));
    EXPECT_EQ(e16.mEndTick, 50);
    EXPECT_FLOAT_EQ(e16.mVy, -1.0f);
    EXPECT_EQ(e16.mIParam1, 0x1234);

    std::vector<uint8_t> v43;
    head(v43);
    v43.push_back(0x80 | 0x01); // vx and iParam3
    f32(v43, 0.75f);
    v43.push_back(0xFE);
    v43.push_back(static_cast<uint8_t>(-3)); // layer
    Effect e43;
    e43.mFullSpeed = true;
    ASSERT_TRUE(Load(e43, v43, 43));
    EXPECT_FLOAT_EQ(e43.mVx, 0.75f);
    EXPECT_EQ(e43.mIParam3, 0xFE);
    EXPECT_FALSE(e43.mFullSpeed);
    EXPECT_EQ(e43.mLayer, -3) << "stored as it was; the manager clamps when it adds";
    EXPECT_EQ(Save(e43, 43), v43);

    // A reserved type loads and only ages out.
    std::vector<uint8_t> reserved;
    le32(reserved, 45);
    le32(reserved, 0);
    le32(reserved, 2);
    f32(reserved, 0);
    f32(reserved, 0);
    reserved.push_back(0);
    reserved.push_back(0);
    reserved.push_back(1);
    Effect r;
    ASSERT_TRUE(Load(r, reserved, 82));
    EXPECT_TRUE(r.Update(false));
    EXPECT_TRUE(r.Update(false));
    EXPECT_FALSE(r.Update(false));
}

namespace {

class EffectWalkTest : public LumoTest::EffectFixture
{
protected:
    Board mBoard{LumoTest::NoServices(), LumoTest::NoDialogs()};
};

} // namespace

// A fever letter puts its markers at the front of its own layer while the walk is in it. Across updates
// they outgrow the room kept at the front, so every entry moves mid-walk, while effects before and after
// the letter end in place: each other effect must still be stepped exactly once an update, in its order,
// and no marker in the update that made it.
TEST_F(EffectWalkTest, FrontInsertsMidWalkAreNotSteppedAndMoveNothingTheWalkStillOwes)
{
    auto glyphs = Solid(40, 4, 0xFFFFFFFF);
    glyphs->mNumCols = 10;
    Bind(IMAGE_XFEVER, std::move(glyphs));
    mHost.mAccelerated = true;
    EffectMgr& fx = mBoard.Effects();
    std::vector<int> ages;
    for (int i = 0; i < 40; ++i) {
        if (i == 20) {
            Effect& letter = fx.AddEffect(EFFECT_FEVER_LETTER, 300, 200, 3, false);
            letter.mIParam3 = 3;
            letter.mEndTick = 200;
        }
        Effect& e = fx.AddEffect(EFFECT_STREAK, static_cast<float>(i), 0, 3, false);
        // Every third ends on one of the first updates.
        e.mAge = i % 3 == 0 ? 97 + i % 4 : 0;
        ages.push_back(e.mAge);
    }
    for (int update = 1; update <= 8; ++update) {
        fx.Update(false);
        std::vector<const Effect*> markers, streaks;
        for (const Effect& e : fx.Layer(3))
            (e.mType == EFFECT_LETTER_MARKER ? markers : streaks).push_back(&e);
        ASSERT_EQ(markers.size(), static_cast<size_t>(8 * update)) << update;
        for (size_t m = 0; m < markers.size(); ++m)
            EXPECT_EQ(markers[m]->mAge, static_cast<int>(m / 8)) << update << " marker " << m;
        // The markers stand before everything else.
        EXPECT_EQ(fx.Layer(3).front().mType, EFFECT_LETTER_MARKER);
        size_t at = 0;
        for (int i = 0; i < 40; ++i) {
            if (ages[static_cast<size_t>(i)] + update > 100)
                continue;
            ASSERT_LT(at, streaks.size());
            if (streaks[at]->mType == EFFECT_FEVER_LETTER)
                ++at;
            ASSERT_LT(at, streaks.size());
            EXPECT_EQ(streaks[at]->mX, static_cast<float>(i)) << update;
            EXPECT_EQ(streaks[at]->mAge, ages[static_cast<size_t>(i)] + update) << update << " effect " << i;
            ++at;
        }
        EXPECT_EQ(at, streaks.size()) << "nothing besides, nothing twice";
    }
}

TEST(RepeatedModTest, MatchesTheRemainderForEveryDivisorChange)
{
    const uint32_t divisors[] = {1, 2, 3, 5, 1, 7, 40, 1000, 65537, 2147483647u, 4294967295u, 5};
    const uint32_t values[] = {0, 1, 2, 4, 5, 39, 40, 41, 32767, 65536, 2147483647u, 2147483648u, 4294967295u};
    for (uint32_t n : divisors)
        for (uint32_t v : values)
            EXPECT_EQ(RepeatedMod(v, n), v % n) << v << " mod " << n;
}

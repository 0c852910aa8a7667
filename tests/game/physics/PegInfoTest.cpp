/*
 * Steps a peg's state by hand and checks the exact update on which something changes. The crumble
 * test calls Update on an owning object, because the outcome shows in that object's visible and
 * collidable flags. The pulse and spark tests call Update(nullptr) on a bare peg. The record test
 * compares bytes, reads them into a second peg and writes that one again.
 */
#include "game/physics/PegInfo.h"

#include <gtest/gtest.h>

#include "game/look/DrawRandom.h"
#include "PhysTestUtil.h"
#include "game/physics/Ball.h"

namespace {

using Lumo::PegInfo;
using Lumo::PhysObj;
using Lumo::RefPtr;

TEST(PegInfoTest, HitsCountToThree)
{
    PegInfo peg;
    EXPECT_EQ(peg.AddHit(), 1);
    EXPECT_EQ(peg.AddHit(), 2);
    EXPECT_EQ(peg.AddHit(), 3);
    EXPECT_EQ(peg.AddHit(), 3);
}

TEST(PegInfoTest, CrumblingPegVanishesOnThe97thStepAfterItsThirdHit)
{
    for (bool crumble : {true, false}) {
        RefPtr<PhysObj> o(new PhysObj());
        o->SetPeg(true);
        PegInfo& peg = *o->GetPeg();
        peg.mCrumble = crumble;
        peg.SetHit(true);
        for (int i = 0; i < 3; i++)
            peg.AddHit();
        for (int step = 1; step <= 97; step++) {
            EXPECT_TRUE(o->mVisible) << step;
            o->Update();
        }
        EXPECT_EQ(o->mVisible, !crumble);
        EXPECT_EQ(o->mCollidable, !crumble);
        // The age advances whether or not the peg crumbles. 98 after 97 updates fits an age of 1
        // at the hit plus one per update.
        EXPECT_EQ(peg.mHitAge, 98);
    }
}

TEST(PegInfoTest, Pulses)
{
    PegInfo countdown;
    // This glow counts down: 98 updates leave 1, so it began at 99, and the 99th update also
    // clears the kind.
    countdown.StartCountdownGlow(2);
    for (int i = 0; i < 98; i++)
        countdown.Update(nullptr);
    EXPECT_EQ(countdown.mPulseCounter, 1);
    countdown.Update(nullptr);
    EXPECT_EQ(countdown.mPulseCounter, 0);
    EXPECT_EQ(countdown.mPulseKind, 0);

    PegInfo glow;
    // This one counts up from 1 to 100 in 99 updates, then falls back to 0.
    glow.StartGlow(0);
    for (int i = 0; i < 99; i++)
        glow.Update(nullptr);
    EXPECT_EQ(glow.mPulseCounter, 100);
    glow.Update(nullptr);
    EXPECT_EQ(glow.mPulseCounter, 0);

    PegInfo lit;
    // The highlight moves towards its target but stops at 1, even when the target is 2. It must
    // land exactly on 0.5 on the way down.
    lit.mHighlightTarget = 2.0f;
    for (int i = 0; i < 30; i++)
        lit.Update(nullptr);
    EXPECT_EQ(lit.mHighlight, 1.0f);
    lit.mHighlightTarget = 0.5f;
    for (int i = 0; i < 30; i++)
        lit.Update(nullptr);
    EXPECT_EQ(lit.mHighlight, 0.5f);
}

TEST(PegInfoTest, RecordAndKeys)
{
    RefPtr<PegInfo> peg(new PegInfo());
    auto write = [&](PegInfo* p) {
        return PhysTest::WriteWith(82, [&](Lumo::DataSync& s) { p->SyncState(s); });
    };
    // A default peg takes two bytes, type and flags. The optional values follow only when their
    // flag bits are set.
    EXPECT_EQ(PhysTest::Hex(write(peg.Get())), "0102");
    peg->mType = 4;
    peg->SetHit(true);
    peg->mCrumble = peg->mFlower = true;
    peg->StartGlow(3);
    peg->mHitCount = 2;
    const PhysTest::Bytes bytes = write(peg.Get());
    EXPECT_EQ(PhysTest::Hex(bytes), "04"
                                    "FF"
                                    "01000000"
                                    "01000000"
                                    "03"
                                    "02");
    RefPtr<PegInfo> back(new PegInfo());
    PhysTest::ReadWith(bytes, 82, [&](Lumo::DataSync& s) { back->SyncState(s); });
    EXPECT_EQ(write(back.Get()), bytes);

    // The key takes a fraction and cuts it off: 3.9 becomes type 3, not 4.
    Lumo::EditVal v(3.9);
    ASSERT_TRUE(Lumo::EditValObj::SetEditVal(peg.Get(), "peg_type", v, false));
    EXPECT_EQ(peg->mType, 3);
}

// The spark overlay follows the bolt target (highlight 2) on a peg and the spark state on a ball; once
// switched off it only ages, and goes (a peg below two sparks, a ball at none).
TEST(PegInfoTest, SparkOverlaysFollowTheirSwitchAndDieOut)
{
    Lumo::SeedDrawRandom(5);
    PegInfo peg;
    peg.Update(nullptr);
    EXPECT_EQ(peg.mSparks, nullptr);
    peg.mHighlightTarget = 2.0f;
    size_t most = 0;
    for (int i = 0; i < 300; i++) {
        peg.Update(nullptr);
        ASSERT_NE(peg.mSparks, nullptr);
        most = std::max(most, peg.mSparks->mSparks.size());
    }
    EXPECT_EQ(peg.mSparks->mScale, 0.5f);
    EXPECT_EQ(most, size_t(Lumo::BallSparks::MAX_SPARKS));
    // Known sparks replace the random ones, so the updates on which they die can be counted.
    peg.mSparks->mSparks = {{1.0f, 3}, {-1.0f, 5}};
    peg.mHighlightTarget = 1.0f;
    peg.Update(nullptr); // ages 2 and 4: still two, kept without a new one
    ASSERT_NE(peg.mSparks, nullptr);
    EXPECT_EQ(peg.mSparks->mSparks.size(), 2u);
    peg.Update(nullptr); // ages 1 and 3
    peg.Update(nullptr); // the first dies: one left
    ASSERT_NE(peg.mSparks, nullptr);
    EXPECT_EQ(peg.mSparks->mSparks.size(), 1u);
    // The previous update left one spark and kept the overlay; this one finds fewer than two and
    // removes it.
    peg.Update(nullptr);
    EXPECT_EQ(peg.mSparks, nullptr);

    RefPtr<Lumo::Ball> ball(new Lumo::Ball(false));
    ball->SetSparkState(true);
    ball->Update();
    ASSERT_NE(ball->mSparks, nullptr);
    ball->mSparks->mSparks = {{1.0f, 2}};
    ball->SetSparkState(false);
    ball->Update(); // age 1: kept
    ASSERT_NE(ball->mSparks, nullptr);
    ball->Update(); // dies
    ball->Update();
    EXPECT_EQ(ball->mSparks, nullptr);
}

} // namespace

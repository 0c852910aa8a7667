#include "game/physics/Line.h"

#include <gtest/gtest.h>

#include <cmath>

#include "PhysTestUtil.h"
#include "game/physics/Ball.h"

namespace {

using Lumo::ContactInfo;
using Lumo::Line;
using Lumo::RefPtr;
using Lumo::Vector2;

RefPtr<Line> MakeLine(float x1, float y1, float x2, float y2)
{
    RefPtr<Line> line(new Line());
    line->Init(x1, y1, x2, y2);
    return line;
}

TEST(LineTest, GeometryAndEditorTests)
{
    RefPtr<Line> wall = MakeLine(0.0f, 0.0f, 0.0f, 480.0f);
    EXPECT_EQ(wall->mNormal, (Vector2{-1.0f, 0.0f}));
    EXPECT_TRUE(wall->mMostlyVertical);
    EXPECT_EQ(wall->mBottom, 480.0f);
    RefPtr<Line> dot = MakeLine(5.0f, 5.0f, 5.0f, 5.0f);
    EXPECT_EQ(dot->mNormal, (Vector2{0.0f, 0.0f}));

    RefPtr<Line> floor = MakeLine(0.0f, 100.0f, 200.0f, 100.0f);
    EXPECT_EQ(floor->DistanceTo(50.0f, 81.0f), 19.0f);
    EXPECT_EQ(floor->DistanceTo(203.0f, 104.0f), 5.0f);
    EXPECT_TRUE(floor->ContainsPoint(50.0f, 81.0f, true));
    EXPECT_FALSE(floor->ContainsPoint(50.0f, 81.0f, false));
    EXPECT_TRUE(floor->IntersectsRect(10, 90, 5, 20));
    EXPECT_FALSE(floor->IntersectsRect(10, 110, 5, 20));
    EXPECT_FALSE(MakeLine(0, 0, 100, 100)->IntersectsRect(80, 0, 10, 10));
    EXPECT_TRUE(MakeLine(0, 20, 20, 0)->IntersectsRect(5, 5, 20, 20));

    floor->PickHandle(190.0f, 90.0f);
    EXPECT_EQ(floor->mEditorHandle, 2);
    floor->DragHandle(200.0f, 150.0f);
    EXPECT_EQ(floor->P2(), (Vector2{200.0f, 150.0f}));
    // Moving keeps the shape, its normal and its direction.
    floor->SetPosition(10.0f, 10.0f);
    EXPECT_EQ(floor->P2(), (Vector2{210.0f, 60.0f}));
    floor->Flip(0.0f, 0.0f, true, true);
    EXPECT_EQ(floor->P1(), (Vector2{-10.0f, 10.0f}));
    EXPECT_EQ(floor->P2(), (Vector2{-210.0f, 60.0f}));
}

TEST(LineTest, WallRecordBytesAndTheOpponentCopy)
{
    RefPtr<Line> wall = MakeLine(0.0f, 0.0f, 0.0f, 480.0f);
    wall->mId = "wall";
    const PhysTest::Bytes bytes = PhysTest::WriteObject(wall.Get());
    EXPECT_EQ(PhysTest::Hex(bytes), "01000000"
                                    "02000000"
                                    "E0000240"
                                    "0400"
                                    "77616C6C"
                                    "00"
                                    "00000000"
                                    "00000000"
                                    "00000000"
                                    "0000F043");
    RefPtr<Lumo::PhysObj> back = PhysTest::ReadObject(bytes);
    ASSERT_EQ(back->GetType(), 2);
    EXPECT_EQ(static_cast<Line*>(back.Get())->mNormal, wall->mNormal);

    // The opponent's copy carries the derived values, so a moved line keeps its normal bit for bit.
    RefPtr<Line> ramp = MakeLine(10.0f, 20.0f, 110.0f, 27.0f);
    ramp->mOneSided = true;
    ramp->SetVelocity(0.5f, 0.0f);
    ramp->SetPosition(13.3f, 21.7f);
    PhysTest::PurposeScope copy(3);
    const PhysTest::Bytes copyBytes = PhysTest::WriteObject(ramp.Get());
    RefPtr<Lumo::PhysObj> copied = PhysTest::ReadObject(copyBytes);
    const Line* c = static_cast<Line*>(copied.Get());
    EXPECT_EQ(c->mNormal, ramp->mNormal);
    EXPECT_EQ(c->mDelta, ramp->mDelta);
    EXPECT_EQ(c->mOffset, ramp->mOffset);
    EXPECT_EQ(c->mVel, ramp->mVel);
    EXPECT_TRUE(c->mOneSided);
    EXPECT_EQ(PhysTest::WriteObject(copied.Get()), copyBytes);
}

struct Probe
{
    bool hit;
    float t;
    ContactInfo contact;
};

Probe Sweep(Line* line, Vector2 p, Vector2 v, float r = 6.0f)
{
    Lumo::gParallelTouchArmed = true;
    Probe probe{};
    probe.t = 1.0f;
    probe.hit = Line::TestBall(line, p, v, r, probe.t, probe.contact, true);
    return probe;
}

TEST(LineTest, BallTests)
{
    RefPtr<Line> floor = MakeLine(0.0f, 100.0f, 200.0f, 100.0f);
    // Falling onto the inside: the sweep stops it 0.01 inside its radius, then 0.01 back out.
    Probe fall = Sweep(floor.Get(), {50.0f, 90.0f}, {0.0f, 8.0f});
    ASSERT_TRUE(fall.hit);
    EXPECT_FLOAT_EQ(fall.t, (10.0f - 5.99f) / 8.0f);
    EXPECT_EQ(fall.contact.normal, (Vector2{0.0f, -1.0f}));
    EXPECT_FLOAT_EQ(fall.contact.pos.y, 94.0f);

    // Already within r - 0.01: pushed out to exactly r, at time 0.
    Probe inside = Sweep(floor.Get(), {50.0f, 97.0f}, {0.0f, 1.0f});
    ASSERT_TRUE(inside.hit);
    EXPECT_EQ(inside.t, 0.0f);
    EXPECT_EQ(inside.contact.pos, (Vector2{50.0f, 94.0f}));

    // End-on: the end-point sweep answers with a normal from the end towards the ball.
    Probe endOn = Sweep(floor.Get(), {-10.0f, 100.0f}, {5.0f, 0.0f});
    ASSERT_TRUE(endOn.hit);
    EXPECT_NEAR(endOn.contact.normal.x, -1.0f, 1e-6);
    EXPECT_NEAR(endOn.contact.pos.x, -5.99f - 0.01f, 1e-4);

    // One-sided: from behind, moving along the normal faster than 0.2, nothing; overlapping from behind is
    // pushed out to the normal's side.
    RefPtr<Line> oneSided = MakeLine(0.0f, 100.0f, 200.0f, 100.0f);
    oneSided->mOneSided = true;
    ASSERT_EQ(oneSided->mNormal, (Vector2{0.0f, 1.0f}));
    EXPECT_FALSE(Sweep(oneSided.Get(), {50.0f, 90.0f}, {0.0f, 8.0f}).hit);
    Probe behind = Sweep(oneSided.Get(), {50.0f, 97.0f}, {0.0f, 1.0f});
    ASSERT_TRUE(behind.hit);
    EXPECT_EQ(behind.contact.pos, (Vector2{50.0f, 106.0f}));

    // Sliding exactly along a vertical wall: one contact per call.
    RefPtr<Line> wall = MakeLine(0.0f, 0.0f, 0.0f, 480.0f);
    Lumo::gParallelTouchArmed = true;
    float t = 1.0f;
    ContactInfo c;
    EXPECT_TRUE(Line::TestBall(wall.Get(), {6.0f, 200.0f}, {0.0f, 3.0f}, 6.0f, t, c, true));
    t = 1.0f;
    EXPECT_FALSE(Line::TestBall(wall.Get(), {6.0f, 200.0f}, {0.0f, 3.0f}, 6.0f, t, c, true));

    // Far away: not even looked at.
    EXPECT_FALSE(Sweep(floor.Get(), {50.0f, 40.0f}, {0.0f, 15.0f}).hit);
}

// Without motion the end-point quadratic has no leading term: no hit, and nothing turns NaN.
TEST(LineTest, RestingBallNearAnEndMeetsNothing)
{
    RefPtr<Line> floor = MakeLine(0.0f, 0.0f, 100.0f, 0.0f);
    for (Vector2 v : {Vector2{0.0f, 0.0f}, Vector2{1e-20f, 0.0f}, Vector2{0.0f, -1e-20f}}) {
        Probe probe = Sweep(floor.Get(), {-7.0f, 0.0f}, v);
        EXPECT_FALSE(probe.hit);
        EXPECT_EQ(probe.t, 1.0f);
        EXPECT_TRUE(std::isfinite(probe.contact.pos.x) && std::isfinite(probe.contact.pos.y));
    }
}

} // namespace

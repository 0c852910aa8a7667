#include "game/physics/Brick.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "PhysTestUtil.h"

namespace {

using Lumo::Brick;
using Lumo::RefPtr;
using Lumo::Vector2;

void ExpectNear(const Vector2& a, const Vector2& b, float tol = 1e-3f)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
}

bool Set(Brick* b, const char* key, double value)
{
    Lumo::EditVal v(value);
    return Lumo::EditValObj::SetEditVal(b, key, v, true);
}

TEST(BrickTest, DefaultBrickOutlineAndCorners)
{
    RefPtr<Brick> brick(new Brick());
    brick->BuildShape();
    ASSERT_EQ(brick->mVertices.size(), 9u);
    EXPECT_EQ(brick->mEndInner, 0);
    EXPECT_EQ(brick->mStartInner, 3);
    EXPECT_EQ(brick->mStartOuter, 4);
    EXPECT_EQ(brick->mEndOuter, 7);
    EXPECT_EQ(brick->mVertices[8], brick->mVertices[0]);
    EXPECT_TRUE(brick->mClosed);
    // The bottom piece of a ring: the arc's centre lies straight above the outline, at the distance of the
    // band's middle (the reference point is the mean of the two side middles).
    const Vector2 c{0.0f, -45.0f * std::cos(5.0f * 3.14159265f / 180.0f)};
    Vector2 si, so, ei, eo;
    ASSERT_TRUE(brick->GetCornerPoints(si, so, ei, eo));
    const float a0 = (-90.0f - 15.0f) * 3.14159265f / 180.0f;
    const float a1 = (-90.0f + 15.0f) * 3.14159265f / 180.0f;
    const float inner = 35.0f;
    ExpectNear(si - c, {inner * std::cos(a0), -inner * std::sin(a0)}, 0.05f);
    ExpectNear(ei - c, {inner * std::cos(a1), -inner * std::sin(a1)}, 0.05f);
    EXPECT_NEAR(std::sqrt((so - si).LengthSquared()), 20.0f, 1e-3f);
    EXPECT_NEAR(std::sqrt((eo - ei).LengthSquared()), 20.0f, 1e-3f);
    // Start end on the left (A0 = -105 degrees), far end on the right.
    EXPECT_LT(si.x, ei.x);

    RefPtr<Brick> type3(new Brick());
    type3->mBrickType = 3;
    type3->BuildShape();
    EXPECT_EQ(type3->mVertices.size(), 4u + 2u + 1u);
    RefPtr<Brick> slab(new Brick());
    slab->mBrickType = 5;
    slab->mBrickRotation = 0.0f;
    slab->BuildShape();
    ASSERT_EQ(slab->mVertices.size(), 5u);
    // An axis-aligned slab comes out exactly straight.
    EXPECT_EQ(slab->mVertices[0].x, slab->mVertices[1].x);
    EXPECT_TRUE(slab->mConvex);
}

TEST(BrickTest, RecordBytesAndRoundTrip)
{
    PhysTest::PurposeScope purpose(1);
    RefPtr<Brick> brick(new Brick());
    brick->BuildShape();
    const PhysTest::Bytes bytes = PhysTest::WriteObject(brick.Get());
    EXPECT_EQ(PhysTest::Hex(bytes), "01000000"
                                    "06000000"
                                    "E0000040"
                                    "1008"
                                    "0000000000000000"
                                    "1000"
                                    "0000F041"
                                    "00000C42"
                                    "0000B4C2"
                                    "03040007");
    RefPtr<Lumo::PhysObj> back = PhysTest::ReadObject(bytes);
    ASSERT_EQ(back->GetType(), 6);
    EXPECT_EQ(static_cast<Brick*>(back.Get())->mVertices, brick->mVertices);

    // Fully set: the right angle is carried twice and the second copy counts.
    RefPtr<Brick> full(new Brick());
    full->mBrickType = 5;
    full->mLeftAngle = 10.0f;
    full->mRightAngle = -20.0f;
    full->mThickness = 12.0f;
    full->mOffsetX = 2.0f;
    full->mOffsetY = -3.0f;
    full->mTexFlip = true;
    full->mStartAnchored = true;
    full->BuildShape();
    const PhysTest::Bytes fullBytes = PhysTest::WriteObject(full.Get());
    EXPECT_EQ(PhysTest::WriteObject(PhysTest::ReadObject(fullBytes).Get()), fullBytes);
    PhysTest::Bytes doubled = fullBytes;
    // Layout after the Poly part (22 bytes): 2 bit bytes, offsets (8), type (1), left (4), right twice.
    const size_t right2 = 22 + 2 + 8 + 1 + 4 + 4;
    const float changed = -30.0f;
    std::memcpy(&doubled[right2], &changed, 4);
    RefPtr<Lumo::PhysObj> second = PhysTest::ReadObject(doubled);
    EXPECT_EQ(static_cast<Brick*>(second.Get())->mRightAngle, -30.0f);

    // A hostile radius is brought into the key range.
    PhysTest::Bytes huge = bytes;
    const float big = 1e30f;
    std::memcpy(&huge[huge.size() - 12], &big, 4);
    EXPECT_EQ(static_cast<Brick*>(PhysTest::ReadObject(huge).Get())->mRadius, 10000.0f);
}

TEST(BrickTest, AnchoredRebuilds)
{
    RefPtr<Brick> brick(new Brick());
    brick->BuildShape();
    const auto before = brick->mVertices;
    Set(brick.Get(), "brick_anchor", 3);
    for (const char* key : {"brick_radius", "brick_angle", "brick_subdiv", "brick_type"})
        Set(brick.Get(), key, 3);
    EXPECT_EQ(brick->mVertices, before);
    Lumo::EditVal v;
    Lumo::EditValObj::GetEditVal(brick.Get(), "brick_anchor", v);
    EXPECT_EQ(v.GetNumber(), 3.0);

    // With the start anchored a new radius keeps the start end where it was.
    RefPtr<Brick> chain(new Brick());
    chain->BuildShape();
    Vector2 si, so, ei, eo;
    chain->GetCornerPoints(si, so, ei, eo);
    Set(chain.Get(), "brick_anchor", 1);
    Set(chain.Get(), "brick_radius", 80);
    EXPECT_EQ(chain->mRadius, 80.0f);
    Vector2 si2, so2, ei2, eo2;
    chain->GetCornerPoints(si2, so2, ei2, eo2);
    ExpectNear(si2, si, 0.01f);
    ExpectNear(so2, so, 0.01f);
    EXPECT_GT(std::fabs(ei2.x - ei.x) + std::fabs(ei2.y - ei.y), 1.0f);

    Set(chain.Get(), "brick_radius", 1);
    EXPECT_EQ(chain->mRadius, 10.0f);
    Set(chain.Get(), "brick_subdiv", 1000);
    EXPECT_EQ(chain->mSubdiv, Brick::MAX_SUBDIV);
}

} // namespace

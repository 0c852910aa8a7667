/*
 * Checks polygons from outline to byte record: the shape built from a rectangle or a vertex list,
 * the contact a moving ball gets from it, its editor keys, its motion under a Mover and the record
 * it is saved as. Vertices are held relative to mPos while the edges carry placed coordinates
 * derived from them, so a changed outline needs its edges rebuilt before a ball is tested against
 * it. Each test builds its own polygons, and small helpers wrap outline building and numeric keys.
 */
#include "game/physics/Poly.h"

#include <gtest/gtest.h>

#include <cmath>

#include "PhysTestUtil.h"
#include "game/physics/Mover.h"

namespace {

using Lumo::ContactInfo;
using Lumo::Poly;
using Lumo::RefPtr;
using Lumo::Vector2;

// The points are relative to pos. The edges are built once, after the last vertex, because the
// tests read the flags and edges straight away. Repeat the first point at the end for a closed
// outline; leave it off for an open one.
RefPtr<Poly> MakeOutline(std::initializer_list<Vector2> points, Vector2 pos = {})
{
    RefPtr<Poly> poly(new Poly());
    poly->mPos = pos;
    for (const Vector2& p : points)
        poly->AddVertex(p.x, p.y);
    poly->RebuildEdges();
    return poly;
}

Lumo::EditVal Num(double n)
{
    Lumo::EditVal v;
    v.SetNumber(n);
    return v;
}

// A missing key is reported by name and the test goes on with the number of an untouched EditVal.
// A fatal ASSERT can't stand here, as it needs a function returning void.
double GetNum(Poly* poly, const char* key)
{
    Lumo::EditVal v;
    EXPECT_TRUE(Lumo::EditValObj::GetEditVal(poly, key, v)) << key;
    return v.GetNumber();
}

TEST(PolyTest, RectangleOutlineConvexityAndInsideRule)
{
    // Width 11 spans 0 to 10, so the point is (5, 5) and the corners lie 5 away on each axis. The
    // first corner is repeated to close the outline: five vertices, four edges. The key reports 11
    // while GetRectBounds reports the span of 10.
    RefPtr<Poly> square(new Poly(0.0f, 0.0f, 11.0f, 11.0f));
    EXPECT_EQ(square->mPos, (Vector2{5.0f, 5.0f}));
    ASSERT_EQ(square->mVertices.size(), 5u);
    EXPECT_EQ(square->mVertices[0], (Vector2{-5.0f, -5.0f}));
    EXPECT_EQ(square->mVertices[2], (Vector2{5.0f, 5.0f}));
    EXPECT_EQ(square->mEdges.size(), 4u);
    EXPECT_TRUE(square->mConvex);
    EXPECT_TRUE(square->mClosed);
    EXPECT_EQ(GetNum(square.Get(), "poly_width"), 11.0);
    int x, y, w, h;
    ASSERT_TRUE(square->GetRectBounds(x, y, w, h));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(w, 10);
    EXPECT_TRUE(square->IsPointInside(5.0f, 5.0f));
    EXPECT_FALSE(square->IsPointInside(12.0f, 5.0f));

    // The corner at (20, 40) turns the other way from the rest, which makes this closed outline
    // concave.
    RefPtr<Poly> ell = MakeOutline({{0, 0}, {0, 60}, {60, 60}, {60, 40}, {20, 40}, {20, 0}, {0, 0}});
    EXPECT_FALSE(ell->mConvex);
    RefPtr<Poly> open = MakeOutline({{0, 50}, {0, 0}, {50, 0}});
    EXPECT_FALSE(open->mClosed);
    EXPECT_FALSE(open->mConvex);

    // Moving defers the edges; the box follows at once.
    square->SetPosition(105.0f, 5.0f);
    EXPECT_EQ(square->mLeft, 100.0f);
    EXPECT_EQ(square->mEdges[0]->mX1, 0.0f);
    square->ApplyTransform();
    EXPECT_EQ(square->mEdges[0]->mX1, 100.0f);
}

// One step of a ball of radius 6 that starts at p and moves by v; t is the fraction of v it may
// travel. NaN in t or pos.x, or a zero normal, leaves that value unchecked for the case.
struct HitCase
{
    const char* name;
    int fixture; // 0 the 11 x 11 square at (0, 0), 1 a 41 x 41 square, 2 an L outline, 3 an open outline
    Vector2 p, v;
    bool hit;
    float t;        // expected limit after the test (when hit)
    Vector2 normal; // expected contact normal (when hit)
    Vector2 pos;    // expected contact position (checked when x is finite)
};

TEST(PolyTest, BallHitsTable)
{
    const float nan = std::nanf("");
    // In the first row the side at x = 0 is 20 away and the radius takes 6, leaving 14; the
    // expected limit adds 0.01, giving 14.01 / 20 = 0.7005. From (10, 20) inside the 0 to 40
    // square the left side is nearest at 10, so the position is 0 - 6 = -6 with t at 0. The open
    // outline's tip at (50, 0) meets the ball near x = 56.
    const HitCase cases[] = {
        {"from the left", 0, {-20, 5}, {20, 0}, true, 14.01f / 20.0f, {-1, 0}, {nan, 0}},
        {"from above", 0, {5, -20}, {0, 20}, true, 14.01f / 20.0f, {0, -1}, {nan, 0}},
        {"moving away", 0, {-20, 5}, {-5, 0}, false, 0, {}, {}},
        {"far away", 0, {200, 200}, {1, 1}, false, 0, {}, {}},
        {"inside convex: out through the nearest edge", 1, {10, 20}, {0, 0.1f}, true, 0, {-1, 0}, {-6, 20}},
        {"inside concave: only edges in front compete", 2, {8, 30}, {0, 0.1f}, true, 0, {-1, 0}, {-6, 30}},
        {"open outline: its tip is tested", 3, {70, 0}, {-30, 0}, true, nan, {1, 0}, {nan, 0}},
    };
    for (const HitCase& c : cases) {
        SCOPED_TRACE(c.name);
        RefPtr<Poly> poly;
        switch (c.fixture) {
        case 0:
            poly = new Poly(0.0f, 0.0f, 11.0f, 11.0f);
            break;
        case 1:
            poly = new Poly(0.0f, 0.0f, 41.0f, 41.0f);
            break;
        case 2:
            poly = MakeOutline({{0, 0}, {0, 60}, {60, 60}, {60, 40}, {20, 40}, {20, 0}, {0, 0}});
            break;
        default:
            poly = MakeOutline({{0, 50}, {0, 0}, {50, 0}});
        }
        // Goes in as the whole step and comes back shortened on a hit; a miss has to leave it at
        // 1.
        float t = 1.0f;
        ContactInfo contact;
        EXPECT_EQ(poly->TestBallShape(c.p, c.v, 6.0f, t, contact), c.hit);
        if (!c.hit) {
            EXPECT_EQ(t, 1.0f);
            continue;
        }
        if (!std::isnan(c.t)) {
            EXPECT_NEAR(t, c.t, 1e-5f);
        }
        EXPECT_LT(t, 1.0f);
        if (c.normal.x != 0.0f || c.normal.y != 0.0f) {
            EXPECT_NEAR(contact.normal.x, c.normal.x, 1e-4f);
            EXPECT_NEAR(contact.normal.y, c.normal.y, 1e-4f);
        }
        if (!std::isnan(c.pos.x)) {
            EXPECT_NEAR(contact.pos.x, c.pos.x, 1e-4f);
            EXPECT_NEAR(contact.pos.y, c.pos.y, 1e-4f);
        }
        // None of the fixtures turns, so the surface passes on no motion of its own.
        EXPECT_EQ(contact.push, (Vector2{}));
    }
    // An open outline has no inside: a ball within its corner meets only the edges themselves.
    RefPtr<Poly> open = MakeOutline({{0, 50}, {0, 0}, {50, 0}});
    // From (25, 25) both edges are 25 away, far beyond the radius of 6 and the step of 0.1.
    float t = 1.0f;
    ContactInfo contact;
    EXPECT_FALSE(open->TestBallShape({25, 25}, {0, 0.1f}, 6.0f, t, contact));
}

TEST(PolyTest, TurningPolygonPushesTheBall)
{
    RefPtr<Poly> square(new Poly(0.0f, 0.0f, 11.0f, 11.0f));
    square->mAngularStep = 0.1f;
    float t = 1.0f;
    ContactInfo contact;
    ASSERT_TRUE(square->TestBallShape({-20, 5}, {20, 0}, 6.0f, t, contact));
    // The push is at right angles to the arm from the centre (5, 5) to the contact and grows with
    // its length. A contact at (-6, 5) has the arm (-11, 0) and gets the push (0, 1.1).
    EXPECT_NEAR(contact.push.x, 0.1f * (contact.pos.y - 5.0f), 1e-6f);
    EXPECT_NEAR(contact.push.y, -0.1f * (contact.pos.x - 5.0f), 1e-6f);
}

TEST(PolyTest, KeysRotationAndNormalDirection)
{
    RefPtr<Poly> rect(new Poly(0.0f, 0.0f, 11.0f, 21.0f));
    Lumo::EditVal v = Num(31);
    ASSERT_TRUE(Lumo::EditValObj::SetEditVal(rect.Get(), "poly_width", v, true));
    // Resizing by key leaves the point where it was.
    EXPECT_EQ(rect->mPos, (Vector2{5.0f, 10.0f}));
    EXPECT_EQ(GetNum(rect.Get(), "poly_width"), 31.0);
    EXPECT_EQ(GetNum(rect.Get(), "poly_height"), 21.0);
    v = Num(0);
    // A height of 0 is raised to 1, the span of a single unit.
    Lumo::EditValObj::SetEditVal(rect.Get(), "poly_height", v, true);
    EXPECT_EQ(GetNum(rect.Get(), "poly_height"), 1.0);

    v = Num(90);
    Lumo::EditValObj::SetEditVal(rect.Get(), "poly_rotation", v, true);
    EXPECT_EQ(rect->mRotation, 1.5707964f);
    EXPECT_NEAR(GetNum(rect.Get(), "poly_rotation"), 90.0, 1e-4);
    int x, y, w, h;
    // Once turned, the rectangle has no upright bounds to report, so the four outputs must not be
    // read.
    EXPECT_FALSE(rect->GetRectBounds(x, y, w, h));

    RefPtr<Poly> tri = MakeOutline({{0, 0}, {0, 10}, {10, 10}, {0, 0}});
    // Reversing four vertices whose ends coincide swaps indices 1 and 2, so this one is looked for
    // at index 2 afterwards.
    const Vector2 first = tri->mVertices[1];
    v = Num(-1);
    Lumo::EditValObj::SetEditVal(tri.Get(), "poly_normaldir", v, true);
    EXPECT_EQ(tri->mNormalDir, -1);
    EXPECT_EQ(tri->mVertices[2], first);
    // Going from -1 to 0 keeps the reversed order and only makes the edges two-sided.
    v = Num(0);
    Lumo::EditValObj::SetEditVal(tri.Get(), "poly_normaldir", v, true);
    EXPECT_EQ(tri->mVertices[2], first);
    for (const auto& e : tri->mEdges)
        EXPECT_FALSE(e->mOneSided);

    EXPECT_FALSE(Lumo::EditValObj::GetEditVal(tri.Get(), "poly_width", v));
}

TEST(PolyTest, MoverTurnTakesTheShortWayAndFadeKeepsItDrawn)
{
    RefPtr<Poly> poly(new Poly(0.0f, 0.0f, 11.0f, 11.0f));
    poly->SetRotation(3.1f);
    poly->EnsureMover();
    poly->GetMover()->mType = 1;
    poly->GetMover()->mRotation = -3.1f;
    poly->Update();
    // From 3.1 to -3.1 the plain difference is -6.2; going across the half turn it is 2π - 6.2,
    // about 0.083. The rotation then takes the Mover's value as it is, not 3.183.
    EXPECT_NEAR(poly->mAngularStep, 6.2831855f - 6.2f, 1e-5f);
    EXPECT_EQ(poly->mRotation, -3.1f);

    RefPtr<Poly> fading(new Poly(0.0f, 0.0f, 11.0f, 11.0f));
    fading->SetActive(false);
    EXPECT_FALSE(fading->mCollidable);
    // Collision ends at once, but drawing lasts through 19 updates and stops on the 20th.
    for (int i = 0; i < 19; i++) {
        fading->Update();
        EXPECT_TRUE(fading->mVisible) << i;
    }
    fading->Update();
    EXPECT_FALSE(fading->mVisible);
}

TEST(PolyTest, RecordBytesAndRoundTrips)
{
    PhysTest::PurposeScope purpose(1);
    RefPtr<Poly> square(new Poly(0.0f, 0.0f, 11.0f, 11.0f));
    const PhysTest::Bytes bytes = PhysTest::WriteObject(square.Get());
    // The literal pins the layout itself; a round trip alone would still pass if writer and reader
    // changed together.
    EXPECT_EQ(PhysTest::Hex(bytes), "01000000"
                                    "03000000"
                                    "E0000040"
                                    "1108"
                                    "0000A040"
                                    "0000A040"
                                    "05000000"
                                    "0000A0C00000A0C0"
                                    "0000A0C00000A040"
                                    "0000A0400000A040"
                                    "0000A0400000A0C0"
                                    "0000A0C00000A0C0");

    // A static turned polygon keeps its rotation.
    square->SetRotation(0.5f);
    square->mFadeSteps = 7;
    square->mGrowType = 0x1003;
    square->mFlashSteps = 300;
    square->mNormalDir = -1;
    square->SetScale(2.0f);
    const PhysTest::Bytes turned = PhysTest::WriteObject(square.Get());
    RefPtr<Lumo::PhysObj> back = PhysTest::ReadObject(turned);
    auto* poly = dynamic_cast<Poly*>(back.Get());
    ASSERT_NE(poly, nullptr);
    EXPECT_EQ(poly->mRotation, 0.5f);
    EXPECT_EQ(poly->mScale, 2.0f);
    EXPECT_EQ(poly->mFlashSteps, 300);
    EXPECT_EQ(poly->mNormalDir, -1);
    // Equal edge ends show that reading rebuilt the placed edges with the rotation and scale
    // applied.
    EXPECT_EQ(poly->mEdges[0]->P1(), square->mEdges[0]->P1());
    // Writing the copy again also compares the recorded fields that have no check of their own
    // above.
    EXPECT_EQ(PhysTest::WriteObject(poly), turned);

    // With a Mover: point and rotation come from the Mover's current state.
    RefPtr<Poly> moving(new Poly(0.0f, 0.0f, 11.0f, 11.0f));
    Lumo::EditVal v = Num(3);
    Lumo::EditValObj::SetEditVal(moving.Get(), "mover_type", v, true);
    v = Num(50);
    Lumo::EditValObj::SetEditVal(moving.Get(), "mover_radius", v, true);
    moving->SetMoverStep(50);
    moving->Update();
    const PhysTest::Bytes withMover = PhysTest::WriteObject(moving.Get());
    RefPtr<Lumo::PhysObj> movedBack = PhysTest::ReadObject(withMover);
    auto* mpoly = dynamic_cast<Poly*>(movedBack.Get());
    ASSERT_NE(mpoly, nullptr);
    // Compared without a tolerance: the position has to come through the record exactly.
    EXPECT_EQ(mpoly->mPos, moving->GetMover()->mCurrent);
    EXPECT_EQ(PhysTest::WriteObject(mpoly), withMover);
}

TEST(PolyTest, HostileOutlinesAreRefused)
{
    PhysTest::PurposeScope purpose(1);
    // A vertex count far beyond the bytes that follow, and one above the vector limit.
    for (const char* count : {"10000000", "A0860100"}) {
        // These opening bytes match the record in RecordBytesAndRoundTrips, so the count is what
        // gets refused.
        const PhysTest::Bytes bytes =
            PhysTest::FromHex(std::string("01000000 03000000 E0000040 1108 0000A040 0000A040") + count);
        EXPECT_THROW(PhysTest::ReadObject(bytes), Lumo::DataReaderException) << count;
    }
    // A NaN vertex.
    const PhysTest::Bytes nanVertex = PhysTest::FromHex(
        "01000000 03000000 E0000040 1108 0000A040 0000A040 01000000 0000C07F 00000000");
    // The vertex is there in full, so the refusal is for its value and not for running out of
    // bytes.
    EXPECT_THROW(PhysTest::ReadObject(nanVertex), Lumo::DataReaderException);
}

} // namespace

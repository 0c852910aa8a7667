/*
 * Checks the editing operations on curved bricks: attaching one to another, finding shared ends,
 * picking a handle and dragging it. The tests compare the four end corners before and after an
 * operation, with a small tolerance because they are computed in floating point. The two anchor
 * flags link the operations: attaching and joining set them, and they decide which handle
 * PickHandle chooses and so what DragHandle may change.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "game/physics/Brick.h"

namespace {

using Lumo::Brick;
using Lumo::RefPtr;
using Lumo::Vector2;

// The two ends of a brick, each as its inner and outer corner: first the start end, then the far
// end.
struct Corners
{
    Vector2 si, so, ei, eo;
};

// EXPECT is used because a gtest ASSERT cannot return from a function that gives back a value.
Corners CornersOf(Brick* b)
{
    Corners c;
    EXPECT_TRUE(b->GetCornerPoints(c.si, c.so, c.ei, c.eo));
    return c;
}

void ExpectNear(const Vector2& a, const Vector2& b, float tol = 0.01f)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
}

// The shape is built first, so that SetPosition has an outline to move along.
RefPtr<Brick> BrickAt(float x, float y)
{
    RefPtr<Brick> brick(new Brick());
    brick->BuildShape();
    brick->SetPosition(x, y);
    return brick;
}

TEST(BrickEditTest, ChainsStartWhereTheLastBrickEnds)
{
    RefPtr<Brick> first = BrickAt(200.0f, 200.0f);
    const Corners a = CornersOf(first.Get());
    RefPtr<Brick> next = BrickAt(0.0f, 0.0f);
    // The point lies one unit beside the outer corner of the far end, so that end is chosen and
    // the new brick is moved to start there.
    first->NearestCorner(next.Get(), a.eo.x + 1.0f, a.eo.y, false);
    EXPECT_TRUE(first->mEndAnchored);
    EXPECT_FALSE(first->mStartAnchored);
    EXPECT_TRUE(next->mStartAnchored);
    const Corners b = CornersOf(next.Get());
    ExpectNear(b.si, a.ei);
    ExpectNear(b.so, a.eo);
    // The far end continues the ring instead of folding back.
    EXPECT_GT((b.ei - a.si).LengthSquared(), (a.ei - a.si).LengthSquared());

    // Reversed: the new brick turns round, so its start meets the chosen end outside in, its texture
    // turned over.
    RefPtr<Brick> back = BrickAt(0.0f, 0.0f);
    // Both ends are freed again, so the second attachment starts without the anchor set by the
    // first.
    first->mStartAnchored = first->mEndAnchored = false;
    first->NearestCorner(back.Get(), a.si.x, a.si.y, true);
    EXPECT_TRUE(first->mStartAnchored);
    EXPECT_TRUE(back->mStartAnchored);
    EXPECT_TRUE(back->mTexFlip);
    const Corners r = CornersOf(back.Get());
    ExpectNear(r.so, a.si);
    ExpectNear(r.si, a.so);
}

TEST(BrickEditTest, JoinAndSharedEdgeFindTheMeetingCorners)
{
    RefPtr<Brick> first = BrickAt(200.0f, 200.0f);
    RefPtr<Brick> next = BrickAt(0.0f, 0.0f);
    // A point far to the right selects the far end. The anchors are then cleared, so JoinWith has
    // to find the meeting ends from their positions.
    first->NearestCorner(next.Get(), 1000.0f, 200.0f, false);
    first->mStartAnchored = first->mEndAnchored = false;
    next->mStartAnchored = next->mEndAnchored = false;
    first->JoinWith(next.Get());
    EXPECT_TRUE(first->mEndAnchored);
    EXPECT_TRUE(next->mStartAnchored);
    EXPECT_FALSE(first->mStartAnchored);
    // Bricks that do not touch are left alone.
    RefPtr<Brick> apart = BrickAt(500.0f, 500.0f);
    apart->JoinWith(first.Get());
    EXPECT_FALSE(apart->mStartAnchored || apart->mEndAnchored);

    // Shifted away, the next brick finds the shift that puts its start back on the first's far end.
    next->MoveBy(5.0f, 3.0f);
    Vector2 offset;
    float best = 1e9f;
    ASSERT_TRUE(next->FindSharedEdge(first.Get(), offset, best));
    ExpectNear(offset, {-5.0f, -3.0f});
    // The distance is squared: 5 * 5 + 3 * 3 = 34. The argument goes in as the limit to beat and
    // comes out as the new best, so a limit of 1 makes the next call fail.
    EXPECT_NEAR(best, 34.0f, 0.01f);
    float none = 1.0f; // nothing nearer than this
    EXPECT_FALSE(next->FindSharedEdge(first.Get(), offset, none));
}

// With both ends free, a point about 7 units from the origin picks handle -1 and one 20 units away
// picks 0. With the start anchored the result is -2 even for a distant point, and with both ends
// anchored the old handle, here 7, is kept.
TEST(BrickEditTest, HandlesFollowTheAnchors)
{
    RefPtr<Brick> brick = BrickAt(100.0f, 100.0f);
    brick->PickHandle(105.0f, 105.0f);
    EXPECT_EQ(brick->mEditorHandle, -1);
    brick->PickHandle(120.0f, 100.0f);
    EXPECT_EQ(brick->mEditorHandle, 0);
    brick->mStartAnchored = true;
    brick->PickHandle(500.0f, 500.0f);
    EXPECT_EQ(brick->mEditorHandle, -2);
    brick->mEndAnchored = true;
    brick->mEditorHandle = 7;
    brick->PickHandle(100.0f, 100.0f);
    EXPECT_EQ(brick->mEditorHandle, 7);
}

// The anchored start must stay put, so the drag can change just one measure: type 0 changes its
// angle and keeps its radius, and type 5 does the reverse.
TEST(BrickEditTest, DraggingTheFreeEndKeepsTheAnchoredOne)
{
    struct Case
    {
        int type;
        bool angleChanges;
    } cases[] = {{0, true}, {5, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        RefPtr<Brick> brick(new Brick());
        brick->mBrickType = c.type;
        brick->BuildShape();
        brick->SetPosition(300.0f, 300.0f);
        const Corners before = CornersOf(brick.Get());
        brick->mStartAnchored = true;
        brick->PickHandle(0.0f, 0.0f);
        const float angle = brick->mAngle;
        const float radius = brick->mRadius;
        brick->DragHandle(before.eo.x + 30.0f, before.eo.y - 40.0f);
        EXPECT_EQ(brick->mAngle != angle, c.angleChanges);
        EXPECT_EQ(brick->mRadius != radius, !c.angleChanges);
        const Corners after = CornersOf(brick.Get());
        ExpectNear(after.si, before.si);
        ExpectNear(after.so, before.so);
    }
}

TEST(BrickEditTest, MovingTheOriginKeepsTheOutlineThroughRebuilds)
{
    RefPtr<Brick> brick = BrickAt(100.0f, 100.0f);
    const Corners before = CornersOf(brick.Get());
    brick->mEditorHandle = -1;
    brick->DragHandle(110.0f, 95.0f);
    EXPECT_FLOAT_EQ(brick->GetX(), 110.0f);
    ExpectNear(CornersOf(brick.Get()).si, before.si);
    // A rebuild makes the outline anew from the brick's own values, so the shift of the origin by
    // (10, -5) must have been stored in them, or the corners would jump.
    brick->BuildShape();
    const Corners rebuilt = CornersOf(brick.Get());
    ExpectNear(rebuilt.si, before.si);
    ExpectNear(rebuilt.eo, before.eo);
}

} // namespace

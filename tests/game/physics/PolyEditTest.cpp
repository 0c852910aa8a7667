#include <gtest/gtest.h>

#include "DrawTestUtil.h"
#include "game/physics/GameHost.h"
#include "game/physics/Poly.h"

namespace {

using Lumo::Poly;
using Lumo::RefPtr;
using Lumo::Vector2;

struct ToolScope
{
    explicit ToolScope(int tool) { Lumo::gEditorVertexTool = tool; }
    ~ToolScope() { Lumo::gEditorVertexTool = Lumo::VERTEX_TOOL_NONE; }
};

RefPtr<Poly> Rect100()
{
    // R = (100, 100, 50, 20); the point at (125, 110).
    RefPtr<Poly> poly(new Poly());
    poly->MakeRectangle(100.0f, 100.0f, 51.0f, 21.0f);
    return poly;
}

// An open three-vertex outline: (0, 0), (40, 0), (40, 30) around the point (200, 200).
RefPtr<Poly> OpenOutline()
{
    RefPtr<Poly> poly(new Poly());
    poly->mPos = {200.0f, 200.0f};
    poly->AddVertex(0.0f, 0.0f);
    poly->AddVertex(40.0f, 0.0f);
    poly->AddVertex(40.0f, 30.0f);
    poly->RebuildEdges();
    return poly;
}

TEST(PolyEditTest, RectanglePicksHandlesByDistance)
{
    struct Case
    {
        float x, y;
        int handle;
    } cases[] = {
        {125.0f, 140.0f, 7},  // bottom middle, though 20 units away
        {100.0f, 135.0f, 4},  // 15 below the bottom-left corner: the left middle
        {101.0f, 101.0f, 1},  // at the top-left corner
        {149.0f, 119.0f, 8},  // bottom-right
        {126.0f, 111.0f, -1}, // the object's point
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        RefPtr<Poly> poly = Rect100();
        poly->PickHandle(c.x, c.y);
        EXPECT_EQ(poly->mEditorHandle, c.handle);
    }
    // Normals turned inward: the point picks the whole object.
    RefPtr<Poly> inward = Rect100();
    inward->mNormalDir = -1;
    inward->PickHandle(126.0f, 111.0f);
    EXPECT_EQ(inward->mEditorHandle, 0);
}

TEST(PolyEditTest, DraggingACornerPastTheOppositeSideSwapsAndKeepsAWidth)
{
    RefPtr<Poly> poly = Rect100();
    poly->mEditorHandle = 1;
    poly->DragHandle(170.0f, 105.0f);
    int x, y, w, h;
    ASSERT_TRUE(poly->GetRectBounds(x, y, w, h));
    EXPECT_EQ(x, 150);
    EXPECT_EQ(y, 105);
    EXPECT_EQ(w, 20);
    EXPECT_EQ(h, 15);
    poly->mEditorHandle = 5; // the right side onto the left one
    poly->DragHandle(150.0f, 110.0f);
    ASSERT_TRUE(poly->GetRectBounds(x, y, w, h));
    EXPECT_EQ(x, 150);
    EXPECT_GE(w, 0);
    EXPECT_FALSE(poly->mEdges.empty());
    // The point handle moves the origin only: the outline stays.
    poly->mEditorHandle = -1;
    const float left = poly->mLeft;
    poly->DragHandle(10.0f, 10.0f);
    EXPECT_EQ(poly->mPos, (Vector2{10.0f, 10.0f}));
    EXPECT_FLOAT_EQ(poly->mLeft, left);
}

TEST(PolyEditTest, FreeOutlineHandlesAndTheVertexTool)
{
    RefPtr<Poly> poly = OpenOutline();
    poly->PickHandle(241.0f, 229.0f); // the open tip is a handle of its own
    EXPECT_EQ(poly->mEditorHandle, 3);
    poly->PickHandle(300.0f, 300.0f);
    EXPECT_EQ(poly->mEditorHandle, 0);

    // Dragging vertex 2 of a turned outline stores it turned back.
    poly->SetRotation(1.5707964f);
    poly->mEditorHandle = 2;
    poly->DragHandle(200.0f, 160.0f);
    EXPECT_NEAR(poly->mVertices[1].x, 40.0f, 1e-3f);
    EXPECT_NEAR(poly->mVertices[1].y, 0.0f, 1e-3f);

    RefPtr<Poly> tool = OpenOutline();
    {
        ToolScope insert(Lumo::VERTEX_TOOL_INSERT);
        tool->PickHandle(240.0f, 200.0f); // vertex 2: a midpoint after it
    }
    ASSERT_EQ(tool->mVertices.size(), 4u);
    EXPECT_EQ(tool->mVertices[2], (Vector2{40.0f, 15.0f}));
    EXPECT_EQ(tool->mEditorHandle, 0);
    {
        ToolScope remove(Lumo::VERTEX_TOOL_DELETE);
        tool->PickHandle(200.0f, 200.0f);
        EXPECT_EQ(tool->mEditorHandle, -1); // the point handle is no vertex
        tool->PickHandle(241.0f, 201.0f);
    }
    ASSERT_EQ(tool->mVertices.size(), 3u);
    EXPECT_EQ(tool->mEdges.size(), 2u);

    // Deleting the first vertex of a closed outline keeps it closed.
    RefPtr<Poly> closed = Rect100();
    closed->mIsRectangle = false; // a free outline of the same corners
    {
        ToolScope remove(Lumo::VERTEX_TOOL_DELETE);
        closed->PickHandle(100.0f, 100.0f);
    }
    ASSERT_EQ(closed->mVertices.size(), 4u);
    EXPECT_TRUE(closed->mClosed);
    EXPECT_EQ(closed->mVertices.back(), closed->mVertices.front());
}

TEST(PolyEditTest, ClosePathWindingAndCentre)
{
    for (float gap : {9.0f, 10.0f}) {
        SCOPED_TRACE(gap);
        RefPtr<Poly> poly = OpenOutline();
        poly->AddVertex(0.0f, gap);
        poly->RebuildEdges();
        poly->ClosePath();
        EXPECT_TRUE(poly->mClosed);
        EXPECT_EQ(poly->mVertices.size(), gap < 10.0f ? 4u : 5u);
        if (gap < 10.0f) {
            EXPECT_EQ(poly->mVertices.front(), (Vector2{0.0f, gap}));
        }
    }
    // Clockwise on screen (positive area in y-down coordinates) is turned round.
    const auto closedSquare = [](Vector2 second, Vector2 fourth) {
        RefPtr<Poly> poly(new Poly());
        for (Vector2 v : {Vector2{0, 0}, second, Vector2{10, 10}, fourth, Vector2{0, 0}})
            poly->AddVertex(v.x, v.y);
        poly->RebuildEdges();
        poly->EnsureWinding();
        return poly;
    };
    RefPtr<Poly> square = closedSquare({0, 10}, {10, 0});
    EXPECT_EQ(square->mVertices[1], (Vector2{0.0f, 10.0f}));
    EXPECT_EQ(closedSquare({10, 0}, {0, 10})->mVertices[1], (Vector2{0.0f, 10.0f}));

    // The repeated closing vertex is counted once.
    square->mPos = {50.0f, 50.0f};
    square->RebuildEdges();
    square->CentreOrigin();
    EXPECT_EQ(square->mPos, (Vector2{55.0f, 55.0f}));
    EXPECT_FLOAT_EQ(square->mLeft, 50.0f);
}

TEST(PolyEditTest, ContainsPointAndRectangleHits)
{
    RefPtr<Poly> poly = OpenOutline();
    EXPECT_TRUE(poly->ContainsPoint(203.0f, 196.0f, false));  // the point's handle square
    EXPECT_TRUE(poly->ContainsPoint(220.0f, 204.0f, false));  // within 5 of an edge
    EXPECT_FALSE(poly->ContainsPoint(225.0f, 215.0f, false)); // inside the corner, but open
    EXPECT_TRUE(poly->ContainsPoint(220.0f, 215.0f, true));   // loose: within 20
    RefPtr<Poly> rect = Rect100();
    EXPECT_TRUE(rect->ContainsPoint(110.0f, 115.0f, false)); // inside a closed outline
    EXPECT_FALSE(rect->ContainsPoint(160.0f, 115.0f, false));
    EXPECT_TRUE(rect->IntersectsRect(145, 95, 10, 10));
    EXPECT_FALSE(rect->IntersectsRect(110, 105, 5, 5)); // inside, touching no edge
    rect->mNormalDir = -1;
    EXPECT_TRUE(rect->ContainsPoint(96.0f, 104.0f, false)); // picked by its corner only
    EXPECT_FALSE(rect->ContainsPoint(110.0f, 115.0f, false));
    EXPECT_TRUE(rect->IntersectsRect(90, 90, 6, 6));
    EXPECT_FALSE(rect->IntersectsRect(140, 110, 20, 20));
}

TEST(PolyEditTest, FlipMirrorsVerticesAndKeepsTheOutlineDirection)
{
    RefPtr<Poly> poly = OpenOutline();
    poly->Flip(250.0f, 0.0f, true, true);
    EXPECT_EQ(poly->mPos, (Vector2{300.0f, 200.0f}));
    ASSERT_EQ(poly->mVertices.size(), 3u);
    EXPECT_EQ(poly->mVertices[0], (Vector2{-40.0f, 30.0f}));
    EXPECT_EQ(poly->mVertices[2], (Vector2{0.0f, 0.0f}));
    EXPECT_FLOAT_EQ(poly->mLeft, 260.0f);
    RefPtr<Poly> kept = OpenOutline();
    kept->Flip(0.0f, 250.0f, false, false);
    EXPECT_EQ(kept->mVertices[2], (Vector2{40.0f, 30.0f}));
    EXPECT_EQ(kept->mPos, (Vector2{200.0f, 300.0f}));
}

} // namespace

/*
 * Drives the level editor through an EditorHarness, by typed keys and clicks or by direct calls,
 * and reads the results back from the editor's public fields and the objects' marks. Each test
 * builds its own harness, so no state passes from one test to the next. Within a test the order
 * matters: settings, selection and display mode carry over from step to step, and the table loops
 * build on the row before. Objects come from AddRound, and the pointers it returns are then
 * compared with what the editor picks or selects.
 */
#include <gtest/gtest.h>

#include "EditorHarness.h"
#include "app/AppTestSupport.h"
#include "game/physics/Mover.h"

using namespace Lumo;
using LumoTest::EditorHarness;

namespace {

TEST(LevelEditorWidgetTest, EveryBoardMadeWithTheFactoryCarriesAnEditorThatStartsAsBuilt)
{
    EditorHarness h;
    LevelEditor& e = h.Editor();
    EXPECT_TRUE(e.IsShown());
    EXPECT_TRUE(h.GetBoard().IsEditorShown());
    EXPECT_EQ(e.mGridWidth, 5);
    EXPECT_EQ(e.mGridHeight, 5);
    EXPECT_FLOAT_EQ(e.mZoom, 1.0f);
    EXPECT_FLOAT_EQ(e.mBrickRadius, 35.0f);
    EXPECT_FLOAT_EQ(e.mBrickAngle, 30.0f);
    EXPECT_FLOAT_EQ(e.mBrickThickness, 20.0f);
    EXPECT_FLOAT_EQ(e.mBrickRotation, -90.0f);
    EXPECT_EQ(e.mBrickSubdiv, 2);
    EXPECT_EQ(e.mPanelCount, 1);
    EXPECT_EQ(e.mDisplayFlags, 0);
    EXPECT_EQ(e.mSelectFlags, 0);
    // The global properties reach the editor's own settings.
    EditVal value;
    // An ASSERT, since value means nothing when the lookup fails.
    ASSERT_TRUE(EditValObj::GetEditVal(e.mGlobalEditVal.Get(), "grid_size", value));
    EXPECT_EQ(value.GetNumber(), 1.0);
}

TEST(LevelEditorWidgetTest, TheBoardTakesItsEditorAlongWhenItLeavesTheManager)
{
    EditorHarness h;
    // The board has to be in the manager before it can leave it, so this call sets up the removal
    // that is being tested.
    h.Manager().AddWidget(&h.GetBoard());
    h.Manager().RemoveWidget(&h.GetBoard());
    EXPECT_FALSE(h.Editor().IsShown());
}

TEST(LevelEditorWidgetTest, MousePositionsBecomeLevelPointsThroughPanAndZoom)
{
    EditorHarness h;
    AppTest::FakeDisplay display(&h.App());
    h.App().mDisplay = &display;
    LevelEditor& e = h.Editor();
    struct Case
    {
        // The four rows cover both switches on and off. Only the last one, accelerated and at zoom
        // 2, may give a different point.
        bool accelerated;
        float zoom;
        float expectX, expectY;
    };
    // Mouse at (100, 50), pan (10, 20); the zoom counts only with 3D drawing and away from 1.
    const Case cases[] = {
        {false, 1.0f, 110.0f, 70.0f},
        {false, 2.0f, 110.0f, 70.0f},
        {true, 1.0f, 110.0f, 70.0f},
        {true, 2.0f, (100.0f - 400.0f) / 2.0f + 400.0f + 10.0f, (50.0f - 300.0f) / 2.0f + 300.0f + 20.0f},
    };
    // In the last row the zoom is undone around the window's centre (400, 300) and the pan added
    // afterwards: x is (100 - 400) / 2 + 400 + 10 = 260 and y is (50 - 300) / 2 + 300 + 20 = 195.
    h.MoveTo(100, 50);
    e.mPanX = 10.0f;
    e.mPanY = 20.0f;
    for (const Case& c : cases) {
        display.Set3D(c.accelerated);
        e.mZoom = c.zoom;
        EXPECT_FLOAT_EQ(e.GetMouseLevelX(), c.expectX) << c.accelerated << " " << c.zoom;
        EXPECT_FLOAT_EQ(e.GetMouseLevelY(), c.expectY) << c.accelerated << " " << c.zoom;
    }
    // display dies before h, so the application must let go of it first.
    h.App().mDisplay = nullptr;
}

TEST(LevelEditorWidgetTest, SnappingTakesTheNearestGridLineAndHalfStepsGoUp)
{
    EditorHarness h;
    LevelEditor& e = h.Editor();
    float x = 14.0f, y = 14.0f;
    e.SnapToGrid(x, y);
    EXPECT_EQ(x, 14.0f) << "snapping is off";
    h.Type('g');
    ASSERT_TRUE(e.mSnapToGrid);
    e.mGridWidth = 10;
    e.mGridHeight = 4;
    // Moves the rows off zero, to 1, 5, 9, 13 and so on, so that an ignored offset would show in
    // y.
    e.mGridY = 1;
    struct Case
    {
        float in, outX, outY;
    };
    // Columns lie at multiples of 10, rows at 1 + 4n. For 15, x is 1.5 columns and goes up to 20,
    // while y is (15 - 1) / 4 = 3.5 rows and goes up to 1 + 4 * 4 = 17. The -3 row checks that
    // rounding also holds below zero.
    const Case cases[] = {{14.0f, 10.0f, 13.0f}, {15.0f, 20.0f, 17.0f}, {-3.0f, 0.0f, -3.0f}, {5.0f, 10.0f, 5.0f}};
    for (const Case& c : cases) {
        x = c.in;
        y = c.in;
        e.SnapToGrid(x, y);
        EXPECT_EQ(x, c.outX) << c.in;
        EXPECT_EQ(y, c.outY) << c.in;
    }
}

TEST(LevelEditorWidgetTest, SelectionMarksFollowTheCurrentObject)
{
    EditorHarness h;
    LevelEditor& e = h.Editor();
    PhysObj* a = h.AddRound(100, 100);
    PhysObj* b = h.AddRound(200, 100);
    e.SelectObject(a, true);
    // Selecting the current object again without making it current must not demote it. The mark is
    // 2 for the current object, 1 for others in the selection and 0 for the rest.
    e.SelectObject(a, false);
    EXPECT_EQ(a->mEditorSelection, 2);
    e.SelectObject(b, true);
    EXPECT_EQ(a->mEditorSelection, 1);
    EXPECT_EQ(b->mEditorSelection, 2);
    EXPECT_EQ(e.mSelection.size(), 2u);
    e.DeselectObject(b);
    // Taking out the current object leaves no current one: a stays selected but is not promoted in
    // its place.
    EXPECT_EQ(b->mEditorSelection, 0);
    EXPECT_EQ(e.GetCurrentObj(), nullptr);
    e.ClearSelection();
    EXPECT_EQ(a->mEditorSelection, 0);
    EXPECT_TRUE(e.mSelection.empty());
}

TEST(LevelEditorWidgetTest, SelectFlagsDropWhatTheMaskRefusesAndForceTheHiddenBit)
{
    EditorHarness h;
    LevelEditor& e = h.Editor();
    PhysObj* peg = h.AddRound(100, 100, 1);
    PhysObj* rock = h.AddRound(200, 100, 0);
    e.SetDisplayFlags(0x2);
    e.SelectObject(peg, false);
    e.SelectObject(rock, true);
    // The rock is the current object when the mask refuses it, so this one call must shrink the
    // selection and also clear the current object. The peg passes and keeps mark 1.
    e.SetSelectFlags(1);
    EXPECT_EQ(e.mSelectFlags, 0x1 | 0x2 | 0x20000 | 0x10000);
    EXPECT_EQ(e.mSelection.size(), 1u);
    EXPECT_EQ(rock->mEditorSelection, 0);
    EXPECT_EQ(e.GetCurrentObj(), nullptr);
    EXPECT_EQ(peg->mEditorSelection, 1);
}

TEST(LevelEditorWidgetTest, DisplayModesWrapAndDecideWhatBaseObjectsShow)
{
    EditorHarness h;
    LevelEditor& e = h.Editor();
    PhysObj* bucket = h.AddRound(300, 500, 0, 20.0f);
    bucket->mBaseObj = true;
    bucket->mId = "freeball";
    PhysObj* base = h.AddRound(100, 500, 0, 20.0f);
    base->mBaseObj = true;
    struct Case
    {
        // Each row types its key on top of the mode the row before left, so rows can't be
        // reordered or dropped on their own.
        char key;
        int mode;
        bool bucketPicked, basePicked;
    };
    // From mode 0: U goes back to 3, u forward again to 0, 1, 2.
    const Case cases[] = {{'U', 3, false, true}, {'u', 0, false, false}, {'u', 1, false, false},
                          {'u', 2, true, true}};
    for (const Case& c : cases) {
        h.Type(c.key);
        EXPECT_EQ(e.mDisplayMode, c.mode);
        // Compares the pick with the object itself, so finding nothing and finding something else
        // both count as not picked.
        EXPECT_EQ(e.PickObjectAt(300, 500) == bucket, c.bucketPicked) << c.mode;
        EXPECT_EQ(e.PickObjectAt(100, 500) == base, c.basePicked) << c.mode;
    }
    // One past the last mode, 3, wraps to 0 for a direct call just as it does for the key.
    e.SetDisplayMode(4);
    EXPECT_EQ(e.mDisplayMode, 0);
    // In a base level of its own the bucket is never hidden.
    h.GetBoard().mLevelPath = "levels/_base.dat";
    e.SetDisplayMode(3);
    EXPECT_FALSE(bucket->mEditorMark);
}

TEST(LevelEditorWidgetTest, FeverObjectsStandAtTheMiddleOfTheirCycleInModeThree)
{
    EditorHarness h;
    LevelEditor& e = h.Editor();
    PhysObj* fever = h.AddRound(300, 300, 0);
    fever->mId = "fever";
    RefPtr<Mover> mover(new Mover());
    mover->mType = 1;
    mover->mRadius = 40;
    // A cycle of 400 puts the middle at step 200, the value expected below.
    mover->mTime = 400;
    mover->MoveOriginTo(300, 300);
    fever->SetMover(mover.Get());
    e.SetDisplayMode(3);
    EXPECT_EQ(fever->mMoverStep, 200);
    e.SetDisplayMode(3);
    EXPECT_EQ(fever->mMoverStep, 200) << "already there, it stays";
    e.SetDisplayMode(0);
    // Taken modulo 400, because any whole number of cycles is the same place on the path.
    EXPECT_EQ(fever->mMoverStep % 400, 0);
}

TEST(LevelEditorWidgetTest, PickingPrefersTheObjectDrawnLast)
{
    EditorHarness h;
    LevelEditor& e = h.Editor();
    h.AddRound(100, 100);
    PhysObj* top = h.AddRound(105, 100);
    int pos = -1;
    // The point (103, 100) is 3 from the first centre and 2 from the second, so both objects lie
    // under it. The position counts from 0 in the order they were added, which makes the later one
    // 1.
    EXPECT_EQ(e.PickObjectAt(103, 100, &pos), top);
    EXPECT_EQ(pos, 1);
    EXPECT_EQ(e.PickObjectAt(400, 400), nullptr);
    h.Click(103, 100);
    EXPECT_EQ(e.GetCurrentObj(), top);
}

} // namespace

/*
 * Sends mouse, wheel and key events to the level editor through a harness and checks the
 * selection, modes, view and object positions that result. Each test builds its own harness,
 * places a few round objects at known coordinates and then acts as a user would, so the expected
 * values follow from those coordinates. Changes of selection and mode show at once, whereas
 * dragged objects move only on the next update, which is why the drag test calls UpdateOnce before
 * looking. Most checks read the editor's fields directly, so a change in what such a field means
 * has to be carried over here.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "EditorHarness.h"
#include "game/physics/Brick.h"
#include "game/physics/GameHost.h"

using namespace Lumo;
using LumoTest::EditorHarness;

namespace {

TEST(LevelEditorInputTest, APressOnEmptySpaceStartsABandThatAddsWhatItCrosses)
{
    EditorHarness h;
    LevelEditor& e = h.Editor();
    PhysObj* a = h.AddRound(100, 100);
    PhysObj* b = h.AddRound(200, 100);
    PhysObj* far = h.AddRound(400, 400);
    // Something has to be selected first, or the press below could not show that it clears the
    // selection.
    h.Click(400, 400);
    EXPECT_EQ(e.GetCurrentObj(), far);

    h.Press(50, 50);
    EXPECT_TRUE(e.mSelection.empty()) << "a press on empty space clears the selection";
    EXPECT_TRUE(e.mRubberBand);
    // The band from (50, 50) to (250, 150) covers the objects at x 100 and 200 but not the one at
    // (400, 400).
    h.DragTo(250, 150);
    h.Release(250, 150);
    EXPECT_FALSE(e.mRubberBand);
    EXPECT_EQ(e.mSelection.size(), 2u);
    EXPECT_EQ(e.GetCurrentObj(), a) << "the first object the band adds becomes current";
    EXPECT_EQ(b->mEditorSelection, 1);

    h.Click(300, 300);
    EXPECT_TRUE(e.mSelection.empty()) << "a band that never moved selects nothing";

    // With Shift the band adds to what was selected.
    h.Click(400, 400);
    h.Hold(KEYCODE_SHIFT);
    // This band begins at x 150, so it crosses b at 200 and misses a at 100. Together with the
    // object selected before, that makes two.
    h.Press(150, 50);
    h.DragTo(250, 150);
    h.Release(250, 150);
    h.Let(KEYCODE_SHIFT);
    EXPECT_EQ(e.mSelection.size(), 2u);
    EXPECT_TRUE(e.IsSelected(far));
    EXPECT_TRUE(e.IsSelected(b));
    EXPECT_FALSE(e.IsSelected(a));
}

TEST(LevelEditorInputTest, CtrlClicksTakeObjectsOutOfTheSelection)
{
    EditorHarness h;
    LevelEditor& e = h.Editor();
    PhysObj* a = h.AddRound(100, 100);
    PhysObj* b = h.AddRound(200, 100);
    h.Click(100, 100);
    h.Hold(KEYCODE_SHIFT);
    // A click with Shift adds to the selection and makes the clicked object current, so b is
    // current from here on.
    h.Click(200, 100);
    h.Let(KEYCODE_SHIFT);
    ASSERT_EQ(e.mSelection.size(), 2u);
    ASSERT_EQ(e.GetCurrentObj(), b);

    h.Hold(KEYCODE_CONTROL);
    h.Click(100, 100);
    EXPECT_FALSE(e.IsSelected(a));
    EXPECT_EQ(e.GetCurrentObj(), b) << "another object's Ctrl-click keeps the current one";
    // Taking out the current object when it is the last one selected leaves no current object, and
    // the press must not start a band.
    h.Click(200, 100);
    h.Let(KEYCODE_CONTROL);
    EXPECT_TRUE(e.mSelection.empty());
    EXPECT_EQ(e.GetCurrentObj(), nullptr);
    EXPECT_FALSE(e.mRubberBand);
}

TEST(LevelEditorInputTest, DraggingMovesTheSelectionKeepingItsShape)
{
    EditorHarness h;
    PhysObj* a = h.AddRound(100, 100);
    PhysObj* b = h.AddRound(160, 130);
    h.Click(160, 130);
    h.Hold(KEYCODE_SHIFT);
    // The press is 2 right of and 1 below the centre of a, and that offset is kept. Dragging to
    // (150, 121) therefore puts a at (148, 120), and b moves by the same 48 and 20.
    h.Press(102, 101);
    h.Let(KEYCODE_SHIFT);
    h.DragTo(150, 121);
    h.UpdateOnce();
    EXPECT_FLOAT_EQ(a->GetX(), 148.0f);
    EXPECT_FLOAT_EQ(a->GetY(), 120.0f);
    EXPECT_FLOAT_EQ(b->GetX(), 208.0f);
    EXPECT_FLOAT_EQ(b->GetY(), 150.0f);
    // With snapping the current object's anchor lands on grid points.
    h.Type('g');
    // Without the grid a would go to (161, 128), the mouse less the offset of 2 and 1. Snapping
    // moves it to (160, 130), while b keeps its distance of 60 and is not snapped by itself.
    h.DragTo(163, 129);
    h.UpdateOnce();
    EXPECT_FLOAT_EQ(a->GetX(), 160.0f);
    EXPECT_FLOAT_EQ(a->GetY(), 130.0f);
    EXPECT_FLOAT_EQ(b->GetX() - a->GetX(), 60.0f);
    h.Release(163, 129);
    h.DragTo(300, 300);
    h.UpdateOnce();
    EXPECT_FLOAT_EQ(a->GetX(), 160.0f) << "nothing follows once the button is up";
}

TEST(LevelEditorInputTest, CharacterKeysToggleTheirModes)
{
    EditorHarness h;
    LevelEditor& e = h.Editor();
    struct Case
    {
        char c;
        std::function<int()> state;
        int before, after;
    };
    // The rows share one editor and run in order, so a row's starting value is often what an
    // earlier row left behind: o steps the view through 0, 1, 2 and back to 0. In the last row 1
    // means no launcher frame with display mode 1, and 10 means the frame is on and the display
    // mode is back at 0.
    const Case cases[] = {
        {' ', [&] { return int(e.mPaused); }, 0, 1},
        {',', [&] { return int(e.mShowSelection); }, 1, 0},
        {'.', [&] { return e.mShowHandles; }, 1, 0},
        {';', [&] { return int(e.mMultiPlace); }, 0, 1},
        {'g', [&] { return int(e.mSnapToGrid); }, 0, 1},
        {'G', [&] { return int(e.mSnapToGrid); }, 1, 0},
        {7, [&] { return int(e.mSnapToGrid); }, 0, 1},
        {'o', [] { return gEditorViewMode; }, 0, 1},
        {'O', [] { return gEditorViewMode; }, 1, 2},
        {'o', [] { return gEditorViewMode; }, 2, 0},
        {'d', [&] { return e.mHandleMode; }, 0, 1},
        {'d', [&] { return e.mHandleMode; }, 1, 0},
        {'D', [&] { return e.mHandleMode; }, 0, 3},
        {'i', [&] { return e.mHandleMode; }, 3, 4},
        {'u', [&] { return e.mDisplayMode; }, 0, 1},
        {4, [&] { return int(e.mShowLauncherFrame) * 10 + e.mDisplayMode; }, 1, 10},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.state(), c.before) << "before " << int(c.c);
        // Codes below 32 are control characters, Ctrl+G being 7 and Ctrl+D 4, and go to the
        // manager as bare characters instead of through Type.
        if (c.c < 32)
            h.Manager().KeyChar(c.c);
        else
            h.Type(c.c);
        EXPECT_EQ(c.state(), c.after) << "after " << int(c.c);
    }
    h.Key(KEYCODE_ESCAPE);
    EXPECT_EQ(e.mHandleMode, 0);
}

TEST(LevelEditorInputTest, ZoomStepsByQuartersBelowOneAndWholeNumbersAbove)
{
    EditorHarness h;
    LevelEditor& e = h.Editor();
    struct Case
    {
        float from;
        char key;
        float to;
    };
    // The step depends on the direction at 1: up goes to 2, down to 0.75. The lower limit is 0.25,
    // where a further minus changes nothing.
    const Case cases[] = {{1.0f, '+', 2.0f},  {1.0f, '-', 0.75f}, {0.25f, '-', 0.25f}, {0.75f, '+', 1.0f},
                          {2.0f, '-', 1.0f},  {0.5f, '+', 0.75f}, {3.0f, '+', 4.0f}};
    for (const Case& c : cases) {
        e.mZoom = c.from;
        h.Type(c.key);
        EXPECT_FLOAT_EQ(e.mZoom, c.to) << c.from << " " << c.key;
    }
}

TEST(LevelEditorInputTest, ArrowsPanAndPageKeysStepTheSingleSelection)
{
    EditorHarness h;
    LevelEditor& e = h.Editor();
    h.Key(KEYCODE_RIGHT);
    h.Key(KEYCODE_DOWN);
    EXPECT_FLOAT_EQ(e.mPanX, 50.0f);
    EXPECT_FLOAT_EQ(e.mPanY, 50.0f);
    h.Hold(KEYCODE_SHIFT);
    // With Shift an arrow pans by 0.1 and not by 50, so 50 becomes 49.9.
    h.Key(KEYCODE_LEFT);
    h.Let(KEYCODE_SHIFT);
    EXPECT_FLOAT_EQ(e.mPanX, 49.9f);
    // The pan is reset because the click further down relies on objects lying at their own
    // coordinates on the screen.
    e.mPanX = e.mPanY = 0.0f;

    PhysObj* first = h.AddRound(100, 100);
    PhysObj* second = h.AddRound(200, 100);
    PhysObj* third = h.AddRound(300, 100);
    h.Type('s');
    EXPECT_EQ(e.GetCurrentObj(), third) << "single selection starts at the last object";
    h.Key(KEYCODE_PRIOR);
    EXPECT_EQ(e.GetCurrentObj(), second);
    EXPECT_EQ(e.mSelection.size(), 1u);
    // Two steps back from the second object go to the first and then wrap round to the third.
    h.Key(KEYCODE_PRIOR);
    h.Key(KEYCODE_PRIOR);
    EXPECT_EQ(e.GetCurrentObj(), third) << "before the first comes the last";
    h.Wheel(-1);
    EXPECT_EQ(e.GetCurrentObj(), first);

    // With several selected the current mark moves among them only.
    h.Hold(KEYCODE_SHIFT);
    h.Click(300, 100);
    h.Let(KEYCODE_SHIFT);
    // The third object became current with the Shift-click, so the next step wraps to the first
    // and leaves out the unselected second.
    h.Key(KEYCODE_NEXT);
    EXPECT_EQ(e.GetCurrentObj(), first);
    EXPECT_EQ(e.mSelection.size(), 2u);
    EXPECT_FALSE(e.IsSelected(second));
}

TEST(LevelEditorInputTest, OrderModePressesSendPegsToTheEndAndHideThem)
{
    EditorHarness h;
    LevelEditor& e = h.Editor();
    PhysObj* a = h.AddRound(100, 100);
    PhysObj* rock = h.AddRound(200, 100, 0);
    PhysObj* b = h.AddRound(300, 100);
    h.Type('k');
    ASSERT_TRUE(e.mOrderMode);
    h.Click(100, 100);
    h.Click(200, 100);
    // Only a moves to the end of the list. The click on the rock leaves the order alone, so it now
    // comes first.
    EXPECT_EQ(h.List(), (std::vector<PhysObj*>{rock, b, a}));
    EXPECT_TRUE(a->mEditorMark);
    EXPECT_FALSE(rock->mEditorMark) << "a press on anything but a peg does nothing";
    EXPECT_EQ(e.PickObjectAt(100, 100), nullptr) << "an ordered peg can no longer be picked";
    // Escape also clears the marks, so pegs hidden while ordering do not stay hidden afterwards.
    h.Key(KEYCODE_ESCAPE);
    EXPECT_FALSE(e.mOrderMode);
    EXPECT_FALSE(a->mEditorMark);
}

TEST(LevelEditorInputTest, EnterPlacesLikeAPressAndARightPressSelects)
{
    EditorHarness h;
    LevelEditor& e = h.Editor();
    PhysObj* peg = h.AddRound(100, 100);
    // Button -1 is the right one. It selects the peg, but no rubber band may be left running.
    h.Click(100, 100, -1);
    EXPECT_EQ(e.GetCurrentObj(), peg);
    EXPECT_FALSE(e.mRubberBand);
    h.MoveTo(300, 300);
    // Outside single selection this key starts a placement at the mouse, even though a peg is
    // selected.
    h.Key(KEYCODE_NEXT);
    ASSERT_EQ(e.mPlacing, 1);
    h.Key(KEYCODE_RETURN);
    EXPECT_EQ(e.mPlacing, 0);
    EXPECT_EQ(h.List().size(), 2u);
}

TEST(LevelEditorInputTest, TheWheelInCentreDragResizesTheCurrentBrick)
{
    EditorHarness h;
    LevelEditor& e = h.Editor();
    h.MoveTo(300, 300);
    h.Type('b');
    // The new brick becomes the current object while it is being placed. The cast gives null for
    // any other type or for no object, and the assertion then stops the test before the radius is
    // read.
    Brick* brick = dynamic_cast<Brick*>(e.GetCurrentObj());
    ASSERT_NE(brick, nullptr);
    h.Type('D');
    h.Wheel(2);
    EXPECT_FLOAT_EQ(brick->mRadius, 55.0f);
    h.Wheel(-10);
    EXPECT_FLOAT_EQ(brick->mRadius, 10.0f) << "clamped at 10";
}

} // namespace

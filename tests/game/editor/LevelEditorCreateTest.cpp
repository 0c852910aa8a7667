/*
 * Plays mouse and key input into a level editor and checks the objects that its create commands
 * make. A test places the mouse with MoveTo, makes an object with Key or Type, lets it follow the
 * mouse through UpdateOnce, and puts it down with Click. While something is pending mPlacing is
 * not 0: these tests see 1 for single objects, 2 for an image and -1 for a numbered buffer. The
 * new object is read from List or GetCurrentObj. The image tests also set a dialog program and a
 * game host for the whole process, and small local structs reset them at the end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>

#include "EditorHarness.h"
#include "common/FakeDialogProgram.h"
#include "game/look/ImageMgr.h"
#include "platform/FileDialogProgram.h"
#include "game/physics/Brick.h"
#include "game/physics/Emitter.h"
#include "game/physics/Hole.h"
#include "game/physics/Line.h"
#include "game/physics/Mover.h"
#include "game/physics/Poly.h"
#include "graphics/MemoryImage.h"
#include "game/physics/GameHost.h"

using namespace Lumo;
using LumoTest::EditorHarness;

namespace {

TEST(LevelEditorCreateTest, TheCreateCycleMakesEachOfTheFiveKindsAtTheMouse)
{
    EditorHarness h;
    LevelEditor& e = h.Editor();
    h.MoveTo(200, 150);
    h.Key(KEYCODE_NEXT);
    ASSERT_EQ(h.List().size(), 1u);
    EXPECT_EQ(e.mPlacing, 1);
    // Page Down at kind 0 keeps a circular peg; each Page Up replaces the pending object by the next kind.
    h.Key(KEYCODE_NEXT);
    struct Expect
    {
        int type;
        int shape;
    };
    // Indexed by mCreateType. Kinds 0 and 3 have the same type and shape, so here only mCreateType
    // tells them apart; the next test does it by peg and radius.
    const Expect kinds[] = {{5, SHAPE_ROUND}, {6, SHAPE_POLY}, {3, SHAPE_POLY}, {5, SHAPE_ROUND}, {8, SHAPE_HOLE}};
    for (int kind = 0; kind < 5; ++kind) {
        ASSERT_EQ(h.List().size(), 1u) << kind;
        PhysObj* object = h.List().front();
        EXPECT_EQ(object->GetType(), kinds[kind].type) << kind;
        EXPECT_EQ(object->GetShapeKind(), kinds[kind].shape) << kind;
        EXPECT_EQ(e.GetCurrentObj(), object);
        EXPECT_EQ(e.mCreateType, kind);
        // The fifth press comes at kind 4, the last one, and must leave a hole pending, which the
        // checks after the loop look for.
        h.Key(KEYCODE_PRIOR);
    }
    ASSERT_EQ(h.List().size(), 1u);
    Hole* hole = dynamic_cast<Hole*>(h.List().front());
    ASSERT_NE(hole, nullptr) << "Page Up at the last kind keeps a hole";
    EXPECT_EQ(hole->mSolidColor, 0xFF00u);
}

TEST(LevelEditorCreateTest, EachKindCarriesItsShapeAndFollowsTheMouseUntilAClick)
{
    EditorHarness h;
    LevelEditor& e = h.Editor();
    struct Case
    {
        int kind;
        bool peg;
        float radius;
    };
    // The radius is compared only for objects that are a Ball, so the 0 of other kinds is a filler
    // and not an expected size.
    const Case cases[] = {{0, true, 10.0f}, {1, true, 0.0f}, {2, false, 0.0f}, {3, false, 20.0f}, {4, false, 0.0f}};
    float x = 100.0f;
    for (const Case& c : cases) {
        h.MoveTo(static_cast<int>(x), 100);
        // Sets the kind directly. Page Down with nothing pending then makes an object of that kind
        // without stepping through the others.
        e.mCreateType = c.kind;
        h.Key(KEYCODE_NEXT);
        PhysObj* object = e.GetCurrentObj();
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->GetPeg() != nullptr, c.peg) << c.kind;
        if (Ball* ball = dynamic_cast<Ball*>(object)) {
            EXPECT_FLOAT_EQ(ball->mRadius, c.radius);
        }
        if (c.kind == 2) {
            Poly* square = dynamic_cast<Poly*>(object);
            ASSERT_NE(square, nullptr);
            EXPECT_TRUE(square->mIsRectangle);
            // A rectangle 40 wide covers 40 pixels, its edges 39 apart.
            EXPECT_FLOAT_EQ(square->mRight - square->mLeft, 39.0f);
            EXPECT_FLOAT_EQ(square->mBottom - square->mTop, 39.0f);
        }
        if (c.kind == 1) {
            Brick* brick = dynamic_cast<Brick*>(object);
            ASSERT_NE(brick, nullptr);
            EXPECT_FLOAT_EQ(brick->mRadius, 35.0f);
            EXPECT_FLOAT_EQ(brick->mBrickRotation, -90.0f);
            EXPECT_FALSE(brick->mVertices.empty()) << "its shape is built";
        }
        // Moves away from where the object was made, so that only an object following the mouse
        // can pass.
        h.MoveTo(static_cast<int>(x) + 13, 140);
        h.UpdateOnce();
        EXPECT_FLOAT_EQ(object->GetAnchorX(), x + 13.0f) << c.kind;
        EXPECT_FLOAT_EQ(object->GetAnchorY(), 140.0f) << c.kind;
        h.Click(static_cast<int>(x) + 13, 140);
        EXPECT_EQ(e.mPlacing, 0);
        h.MoveTo(static_cast<int>(x) + 40, 200);
        h.UpdateOnce();
        EXPECT_FLOAT_EQ(object->GetAnchorX(), x + 13.0f) << "placed objects stay";
        // Spaces the kinds out, so the five objects end up at x 113, 213, 313, 413 and 513.
        x += 100.0f;
    }
    EXPECT_EQ(h.List().size(), 5u);
}

TEST(LevelEditorCreateTest, RightPressWhilePlacingDeletesAndMultiPlaceStartsTheNext)
{
    EditorHarness h;
    LevelEditor& e = h.Editor();
    h.MoveTo(100, 100);
    h.Key(KEYCODE_NEXT);
    // The -1 makes this a press of the right button, which removes the pending object instead of
    // placing it.
    h.Click(100, 100, -1);
    EXPECT_TRUE(h.List().empty());
    EXPECT_EQ(e.mPlacing, 0);

    // Turns multi place on. From then on a click puts the pending peg down and makes another at
    // once, so two clicks give two placed and one pending.
    h.Type(';');
    h.Key(KEYCODE_NEXT);
    h.Click(100, 100);
    h.Click(150, 100);
    EXPECT_EQ(h.List().size(), 3u) << "two placed and a third pending";
    EXPECT_EQ(e.mPlacing, 1);
    for (PhysObj* object : h.List())
        EXPECT_EQ(object->GetShapeKind(), SHAPE_ROUND);
    // Escape drops the pending peg only; the two placed ones remain.
    h.Key(KEYCODE_ESCAPE);
    EXPECT_EQ(h.List().size(), 2u);
}

TEST(LevelEditorCreateTest, LinesChainFromTheNearerEnd)
{
    EditorHarness h;
    LevelEditor& e = h.Editor();
    h.MoveTo(100, 100);
    h.Type('l');
    Line* first = dynamic_cast<Line*>(e.GetCurrentObj());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(e.mHandleMode, LevelEditor::HANDLE_DRAG);
    // Handle 2 is the line's second end. The first stays at (100, 100) while the second follows
    // the mouse.
    EXPECT_EQ(first->mEditorHandle, 2);
    EXPECT_FLOAT_EQ(first->mX1, 100.0f);
    h.MoveTo(200, 120);
    h.UpdateOnce();
    EXPECT_FLOAT_EQ(first->mX2, 200.0f);
    EXPECT_FLOAT_EQ(first->mY2, 120.0f);
    h.Click(200, 120);
    EXPECT_EQ(e.mHandleMode, 0);
    EXPECT_EQ(e.mPlacing, 0);

    // About 10 from the end at (200, 120) and 92 from the start at (100, 100), so the next line
    // must begin at (200, 120).
    h.MoveTo(190, 118);
    h.Type('L');
    Line* second = dynamic_cast<Line*>(e.GetCurrentObj());
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second, first);
    EXPECT_FLOAT_EQ(second->mX1, 200.0f);
    EXPECT_FLOAT_EQ(second->mY1, 120.0f);
    EXPECT_EQ(h.List().size(), 2u);
}

TEST(LevelEditorCreateTest, PolygonsGrowAVertexAtATimeAndEmittersJoinTheBoardList)
{
    EditorHarness h;
    LevelEditor& e = h.Editor();
    h.MoveTo(100, 100);
    h.Type('p');
    Poly* poly = dynamic_cast<Poly*>(e.GetCurrentObj());
    ASSERT_NE(poly, nullptr);
    EXPECT_EQ(e.mHandleMode, LevelEditor::HANDLE_MAKE_POLY);
    // The polygon's position is 20 to the left of the mouse, which is at x 100.
    EXPECT_FLOAT_EQ(poly->mPos.x, 80.0f);
    ASSERT_EQ(poly->mVertices.size(), 2u);
    h.MoveTo(180, 100);
    h.UpdateOnce();
    // Vertices are stored relative to mPos, so the two are added to get a place on the board.
    EXPECT_FLOAT_EQ(poly->mVertices[1].x + poly->mPos.x, 180.0f) << "the second vertex follows";
    // While a polygon is being made, the same key fixes the vertex on the mouse and adds another.
    // Handles count from 1, so with three vertices handle 3 is the new one.
    h.Type('p');
    EXPECT_EQ(poly->mVertices.size(), 3u);
    EXPECT_EQ(poly->mEditorHandle, 3);
    h.MoveTo(140, 180);
    h.UpdateOnce();
    // The click fixes the last vertex, leaves the mode and closes the outline.
    h.Click(140, 180);
    EXPECT_EQ(e.mHandleMode, 0);
    EXPECT_TRUE(poly->mClosed);

    h.MoveTo(300, 300);
    h.Type('w');
    Emitter* emitter = dynamic_cast<Emitter*>(e.GetCurrentObj());
    ASSERT_NE(emitter, nullptr);
    EXPECT_EQ(e.mPlacing, 1);
    // Emitters are kept in the board's mEmitters too, and the new one has to be there while it is
    // still being placed.
    ASSERT_EQ(h.GetBoard().mEmitters.size(), 1u);
    EXPECT_EQ(h.GetBoard().mEmitters.front().Get(), emitter);
}

TEST(LevelEditorCreateTest, BricksStandAloneContinueTheCurrentOneAndJoin)
{
    EditorHarness h;
    LevelEditor& e = h.Editor();
    h.MoveTo(300, 300);
    h.Type('b');
    Brick* first = dynamic_cast<Brick*>(e.GetCurrentObj());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(e.mPlacing, 0) << "a single brick stays where it was made";
    EXPECT_NE(first->GetPeg(), nullptr);
    EXPECT_FLOAT_EQ(first->mPos.x, 300.0f);

    // Continued from the end nearest the mouse, both marked joined there.
    h.MoveTo(340, 300);
    h.Type('b');
    Brick* second = dynamic_cast<Brick*>(e.GetCurrentObj());
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second, first);
    // Which end is joined depends on where the mouse lies, so either flag will do.
    EXPECT_TRUE(first->mStartAnchored || first->mEndAnchored);
    EXPECT_TRUE(second->mStartAnchored || second->mEndAnchored);
    EXPECT_EQ(e.mSelection.size(), 1u);

    // B keeps the new brick's free end on the mouse until a click.
    h.Type('B');
    EXPECT_EQ(e.mPlacing, 1);
    EXPECT_EQ(e.mHandleMode, LevelEditor::HANDLE_DRAG);
    h.Click(400, 320);
    EXPECT_EQ(e.mPlacing, 0);
    EXPECT_EQ(h.List().size(), 3u);

    // Two loose bricks whose ends nearly meet are pulled together and joined.
    EditorHarness j;
    LevelEditor& je = j.Editor();
    j.MoveTo(300, 300);
    j.Type('b');
    Brick* a = dynamic_cast<Brick*>(je.GetCurrentObj());
    RefPtr<Brick> b(je.NewTemplateBrick());
    // Turned on by the angle that the first brick spans, this brick begins where that one ends.
    // The shift of (3, 2) leaves a gap of about 3.6 to be closed.
    b->mBrickRotation = a->mBrickRotation + a->mAngle;
    b->SetPosition(300.0f + 3.0f, 300.0f + 2.0f);
    b->BuildShape();
    je.AddToBoard(b.Get());
    // Added without becoming current, so brick a stays the one that the other is pulled to.
    je.SelectObject(b.Get(), false);
    ASSERT_TRUE(je.IsSelected(a));
    const float beforeX = b->mPos.x;
    // Joining stops at once while anything else is selected with the bricks.
    PhysObj* peg = j.AddRound(100, 100);
    je.SelectObject(peg, false);
    j.Type('e');
    EXPECT_FLOAT_EQ(b->mPos.x, beforeX);
    // Leaves just the two bricks selected, the condition under which the same key does join them.
    je.DeselectObject(peg);
    j.Type('e');
    EXPECT_NE(b->mPos.x, beforeX) << "the other brick moves onto the current one";
    EXPECT_TRUE(a->mStartAnchored || a->mEndAnchored);
}

TEST(LevelEditorCreateTest, RingsOfBricksTurnAroundTheMouseAndBadAnglesMakeNothing)
{
    EditorHarness h;
    LevelEditor& e = h.Editor();
    h.MoveTo(320, 280);
    h.Type('q');
    // The template brick spans 30 degrees, and 360 / 30 = 12.
    ASSERT_EQ(h.List().size(), 12u);
    EXPECT_FLOAT_EQ(e.mBrickRotation, -90.0f) << "the template's rotation comes back";
    EXPECT_EQ(e.mSelection.size(), 12u);
    EXPECT_EQ(e.GetCurrentObj(), h.List().front());
    for (PhysObj* object : h.List()) {
        Mover* mover = object->GetMover();
        ASSERT_NE(mover, nullptr);
        EXPECT_EQ(mover->mType, 13);
        EXPECT_EQ(mover->mTime, 600);
        EXPECT_EQ(mover->mRadius, 45);
        EXPECT_FLOAT_EQ(mover->mOrigin.x, 320.0f);
        EXPECT_FLOAT_EQ(mover->mOrigin.y, 280.0f);
    }
    Brick* third = dynamic_cast<Brick*>(h.List()[2]);
    ASSERT_NE(third, nullptr);
    // Rotations go up by the brick's angle from the template's: -90 + 2 * 30 = -30.
    EXPECT_FLOAT_EQ(third->mBrickRotation, -30.0f);
    // The phase is the rotation's share of a full turn with its sign reversed: -30 degrees gives
    // 30 / 360, about 0.083.
    EXPECT_NEAR(third->GetMover()->mPhase, 30.0f / 360.0f, 1e-5);

    EditorHarness still;
    still.MoveTo(320, 280);
    still.Type('Q');
    ASSERT_EQ(still.List().size(), 12u);
    // The capital letter makes the same ring without movers.
    EXPECT_EQ(still.List().front()->GetMover(), nullptr);

    struct Case
    {
        float angle;
        size_t bricks;
    };
    // The count is 360 / angle: 1.8 gives 200 and 360 gives 1. An angle of 1.5 would need 240
    // bricks and makes none, so the limit lies from 200 up to below 240. Zero, negative angles and
    // more than a full turn make none either, and 1e-30 would give a count far beyond an int.
    const Case cases[] = {{0.0f, 0}, {-30.0f, 0}, {1e-30f, 0}, {1.5f, 0}, {1.8f, 200}, {360.0f, 1}, {500.0f, 0}};
    for (const Case& c : cases) {
        // A new editor for each case, since a ring stays on the board and would be counted again.
        EditorHarness r;
        r.Editor().mBrickAngle = c.angle;
        r.MoveTo(320, 280);
        r.Type('Q');
        EXPECT_EQ(r.List().size(), c.bricks) << c.angle;
    }
}

TEST(LevelEditorCreateTest, PickingUpATemplateKeepsItsOwnSideAngles)
{
    EditorHarness h;
    LevelEditor& e = h.Editor();
    RefPtr<Brick> model(new Brick());
    // The radius and rotation differ from the template's starting values, 35 and -90, so finding
    // them in the new brick proves that they were picked up.
    model->mRadius = 80.0f;
    model->mAngle = 45.0f;
    model->mLeftAngle = 7.0f;
    model->mThickness = 12.0f;
    model->mBrickRotation = 10.0f;
    model->mSubdiv = 4;
    model->mBrickType = 1;
    model->SetPosition(300, 300);
    model->BuildShape();
    e.AddToBoard(model.Get());
    e.SelectObject(model.Get(), true);
    // Takes the current brick's values into the template used for new bricks.
    h.Type('n');
    // Needed before the next brick: with a brick still current, b would continue that one instead
    // of making a free-standing one.
    e.ClearSelection();
    h.MoveTo(100, 100);
    h.Type('b');
    Brick* made = dynamic_cast<Brick*>(e.GetCurrentObj());
    ASSERT_NE(made, nullptr);
    EXPECT_FLOAT_EQ(made->mRadius, 80.0f);
    EXPECT_FLOAT_EQ(made->mAngle, 45.0f);
    EXPECT_FLOAT_EQ(made->mThickness, 12.0f);
    EXPECT_FLOAT_EQ(made->mBrickRotation, 10.0f);
    EXPECT_EQ(made->mSubdiv, 4);
    EXPECT_EQ(made->mBrickType, 1);
    // The model's 7 is not taken over; the side angle comes from the template.
    EXPECT_FLOAT_EQ(made->mLeftAngle, 0.0f);
    EXPECT_NE(made->GetPeg(), nullptr);
}

TEST(LevelEditorCreateTest, BuffersPasteAroundTheMouseAndNumberedOnesFollowIt)
{
    EditorHarness h;
    LevelEditor& e = h.Editor();
    PhysObj* a = h.AddRound(100, 100);
    PhysObj* b = h.AddRound(130, 100);
    PhysObj* c = h.AddRound(400, 100);
    // Selects the three pegs, with a as the current one.
    for (PhysObj* object : {a, b, c})
        e.SelectObject(object, object == a);
    // Character 3 is Ctrl+C, and 22 further on is Ctrl+V.
    h.Manager().KeyChar(3);
    h.MoveTo(300, 300);
    h.Manager().KeyChar(22);
    ASSERT_EQ(h.List().size(), 6u);
    EXPECT_EQ(e.mSelection.size(), 3u);
    EXPECT_EQ(e.mPlacing, 0);
    // The group's middle is x 250; b (x 130) is nearest it and lands on the mouse.
    PhysObj* anchor = e.GetCurrentObj();
    ASSERT_NE(anchor, nullptr);
    // The middle is (100 + 400) / 2 = 250. From there b is 120 away and the other two 150, so b's
    // copy and not that of the current peg a becomes the anchor.
    EXPECT_FLOAT_EQ(anchor->GetX(), 300.0f);
    EXPECT_FLOAT_EQ(anchor->GetY(), 300.0f);
    EXPECT_FALSE(e.IsSelected(a));

    // Ctrl with a digit stores the selection, here the three pasted pegs, in that buffer; the
    // digit alone pastes it.
    h.Hold(KEYCODE_CONTROL);
    h.Key('1');
    h.Let(KEYCODE_CONTROL);
    h.MoveTo(500, 400);
    h.Key('1');
    EXPECT_EQ(e.mPlacing, -1);
    // Six pegs before and three more from the buffer, pending as a group.
    ASSERT_EQ(h.List().size(), 9u);
    h.MoveTo(520, 410);
    h.UpdateOnce();
    EXPECT_FLOAT_EQ(e.GetCurrentObj()->GetX(), 520.0f);
    h.Click(520, 410);
    EXPECT_EQ(e.mPlacing, 0);
    h.Key('0');
    EXPECT_EQ(h.List().size(), 9u) << "an empty buffer places nothing";
}

TEST(LevelEditorCreateTest, AnImageThatWillNotLoadStillGivesABackgroundRectangleToPlace)
{
    struct ProgramReset
    {
        // A failed ASSERT returns from the test early, and the destructor still resets the dialog
        // program then.
        ~ProgramReset() { Platform::SetFileDialogProgram(""); }
    } reset;
    EditorHarness h;
    LevelEditor& e = h.Editor();
    // No output and exit status 1 stand for a dialog that the user cancelled.
    Platform::SetFileDialogProgram(LumoTest::MakeFakeProgram("image-cancel", "", 1));
    h.MoveTo(200, 150);
    h.Type('I');
    EXPECT_TRUE(h.List().empty()) << "a cancelled dialog makes nothing";

    const std::string program = LumoTest::MakeFakeProgram("image-missing", "/nowhere/images/levels/gone.png\n", 0);
    Platform::SetFileDialogProgram(program);
    h.Type('I');
    ASSERT_EQ(h.List().size(), 1u);
    Poly* image = dynamic_cast<Poly*>(h.List().front());
    ASSERT_NE(image, nullptr);
    // The name is the chosen path without its directories and extension, kept although no such
    // image loads.
    EXPECT_EQ(image->mImage, "gone");
    EXPECT_FALSE(image->mCollidable);
    EXPECT_TRUE(image->mBackground);
    EXPECT_EQ(image->mNormalDir, 1);
    // A width of 20 covers 20 pixels, so the edges are 19 apart.
    EXPECT_FLOAT_EQ(image->mRight - image->mLeft, 19.0f) << "20 x 20 without an image";
    EXPECT_EQ(e.mPlacing, 2);
    EXPECT_EQ(e.GetCurrentObj(), image);
    // The fake program leaves the arguments it was started with in a file beside it, which shows
    // what the dialog was asked for.
    std::ifstream args(program + ".args");
    std::string all((std::istreambuf_iterator<char>(args)), std::istreambuf_iterator<char>());
    EXPECT_NE(all.find("--title=Load Image"), std::string::npos) << all;

    h.MoveTo(260, 190);
    h.UpdateOnce();
    EXPECT_FLOAT_EQ(image->GetX(), 260.0f);
    h.Click(260, 190);
    EXPECT_EQ(e.mPlacing, 0);
}

// Images for image objects come from the game's image manager, here filled beforehand.
struct PictureHost : GameHost
{
    ImageMgr* GetImageMgr() override { return &mImages; }
    void Add(const std::string& name, int width, int height)
    {
        auto* image = new MemoryImage();
        image->Allocate(width, height);
        // The key has the same directory as the paths that the fake dialog returns below, so the
        // editor finds the picture here and needs no file.
        mImages.SetImage("images/levels/" + name, image);
    }
    ImageMgr mImages;
};

TEST(LevelEditorCreateTest, AnImageObjectTakesItsPicturesSizeAndLargePicturesFaceInward)
{
    struct Reset
    {
        // Undoes both process-wide settings however the test ends, a failed ASSERT included.
        ~Reset()
        {
            Platform::SetFileDialogProgram("");
            SetGameHost(nullptr);
        }
    } reset;
    PictureHost host;
    host.Add("backdrop", 512, 512);
    host.Add("tall", 300, 500);
    host.Add("square", 400, 400);
    SetGameHost(&host);
    EditorHarness h;
    struct Case
    {
        const char* mName;
        float mWidth, mHeight;
        int mNormalDir;
    } cases[] = {
        {"backdrop", 512, 512, -1},
        {"tall", 300, 500, 1},
        {"square", 400, 400, -1},
    };
    for (const Case& c : cases) {
        Platform::SetFileDialogProgram(LumoTest::MakeFakeProgram(
            std::string("image-") + c.mName, std::string("/art/images/levels/") + c.mName + ".png\n", 0));
        h.MoveTo(100, 100);
        h.Type('I');
        Poly* image = dynamic_cast<Poly*>(h.Editor().GetCurrentObj());
        ASSERT_NE(image, nullptr) << c.mName;
        EXPECT_EQ(image->mImage, c.mName);
        EXPECT_NE(image->mLoadedImage, nullptr);
        EXPECT_FLOAT_EQ(image->mRight - image->mLeft, c.mWidth - 1) << c.mName;
        EXPECT_FLOAT_EQ(image->mBottom - image->mTop, c.mHeight - 1) << c.mName;
        EXPECT_EQ(image->mNormalDir, c.mNormalDir) << c.mName;
        EXPECT_TRUE(image->mBackground);
        // Puts the image down so that the next case starts with nothing pending. The three images
        // stay on the board for the last check.
        h.Click(100, 100);
    }
    EXPECT_EQ(h.List().size(), 3u);
}

} // namespace

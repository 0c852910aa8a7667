/*
 * Checks what the editor does on an update and what it draws. Screen lends the widget manager a
 * memory image, draws the whole window into it and lets a test read single pixels or a hash of the
 * frame. Input goes through EditorHarness as a user's would, and a test redraws after changing a
 * mode before it reads pixels again. The update tests use a peg with a mover, whose step counter
 * tells how many updates reached it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include "EditorHarness.h"
#include "game/board/CharacterMgr.h"
#include "game/physics/Brick.h"
#include "game/physics/Emitter.h"
#include "game/physics/GameHost.h"
#include "game/physics/Hole.h"
#include "game/physics/Line.h"
#include "game/physics/Mover.h"
#include "game/physics/Poly.h"
#include "graphics/MemoryImage.h"
#include "platform/Clock.h"

using namespace Lumo;
using LumoTest::EditorHarness;

namespace {

// Draws the editor through the widget manager into a memory screen of the window's size.
class Screen
{
public:
    // Lends the manager a pointer to this object's image, and the destructor takes it back.
    // Declare the harness first, so that it outlives the Screen.
    explicit Screen(EditorHarness& h) : mHarness(h)
    {
        mImage.Allocate(800, 600);
        h.Manager().mImage = &mImage;
    }
    ~Screen() { mHarness.Manager().mImage = nullptr; }
    void Draw()
    {
        // Marks everything first, so that a repeated Draw repaints the whole window after a change
        // of mode.
        mHarness.Manager().MarkAllDirty();
        mHarness.Manager().DrawScreen();
    }
    // Drops the top byte, so colours compare as 0xRRGGBB. There is no range check: x must be below
    // 800 and y below 600.
    uint32_t At(int x, int y) { return mImage.GetPixels()[y * 800 + x] & 0xFFFFFF; }
    // The grid's white dots come through the tile's blend a shade under full white.
    bool IsDot(int x, int y) { return (At(x, y) & 0xFF) >= 0xF0 && ((At(x, y) >> 16) & 0xFF) >= 0xF0; }
    // Folds the 480000 pixels row by row into one number. The multiplication after each xor makes
    // the order count, so moved pixels change the result as well as recoloured ones. The top byte
    // is left out.
    uint64_t Hash()
    {
        uint64_t hash = 1469598103934665603ull;
        const uint32_t* p = mImage.GetPixels();
        for (int i = 0; i < 800 * 600; ++i) {
            hash ^= p[i] & 0xFFFFFF;
            hash *= 1099511628211ull;
        }
        return hash;
    }

private:
    EditorHarness& mHarness;
    MemoryImage mImage;
};

// A moving peg whose Mover turns it around (300, 300).
PhysObj* AddCirclingPeg(EditorHarness& h)
{
    PhysObj* peg = h.AddRound(340, 300);
    RefPtr<Mover> mover(new Mover());
    mover->mType = 1;
    mover->mRadius = 40;
    mover->mTime = 400;
    // The centre lies 40 to the left of the peg at x 340, which agrees with the radius of 40.
    mover->MoveOriginTo(300, 300);
    peg->SetMover(mover.Get());
    return peg;
}

TEST(LevelEditorDrawTest, UpdatesFreezeWithoutTheFocusAndMoversHoldWhilePaused)
{
    Platform::TestClock clock(1000);
    EditorHarness h;
    LevelEditor& e = h.Editor();
    PhysObj* peg = AddCirclingPeg(h);
    const int start = peg->mMoverStep;
    // Five updates without the focus must change nothing, even with 200 seconds gone by on the
    // clock.
    h.App().mHasFocus = false;
    clock.Advance(200000);
    for (int i = 0; i < 5; ++i)
        h.UpdateOnce();
    EXPECT_EQ(peg->mMoverStep, start);
    EXPECT_EQ(e.mLastSaveTick, 0u) << "no autosave check without the focus";

    h.App().mHasFocus = true;
    h.UpdateOnce();
    // The clock began at 1000 and was advanced by 200000, so the first update with the focus notes
    // 201000.
    EXPECT_EQ(e.mLastSaveTick, 201000u);
    EXPECT_EQ(peg->mMoverStep, start + 1);
    h.Type(' ');
    for (int i = 0; i < 5; ++i)
        h.UpdateOnce();
    EXPECT_EQ(peg->mMoverStep, start + 1) << "paused movers stand";
    EXPECT_TRUE(peg->mMoving) << "the moving flag comes back after each frozen update";
    h.Type(' ');
    h.UpdateOnce();
    // One step only: the updates that passed during the pause are not made up for.
    EXPECT_EQ(peg->mMoverStep, start + 2);
}

TEST(LevelEditorDrawTest, ImageDragMovesTheImageAndFinishedEmittersStartAgain)
{
    EditorHarness h;
    LevelEditor& e = h.Editor();
    PhysObj* peg = h.AddRound(200, 200);
    h.Click(200, 200);
    // Switches dragging from the object to its image. The drag from (200, 200) to (230, 190) then
    // ends up in the image's offset as (30, -10), and the peg stays.
    h.Type('i');
    h.Press(200, 200);
    h.DragTo(230, 190);
    h.UpdateOnce();
    EXPECT_FLOAT_EQ(peg->mImageDx, 30.0f);
    EXPECT_FLOAT_EQ(peg->mImageDy, -10.0f);
    EXPECT_FLOAT_EQ(peg->GetX(), 200.0f);
    h.Release(230, 190);
    EXPECT_EQ(e.mHandleMode, 0);

    RefPtr<Emitter> emitter(new Emitter());
    emitter->mRateIsLooping = false;
    emitter->mRate.mFinished = true;
    e.AddToBoard(emitter.Get());
    h.GetBoard().CollectEmitters();
    // Makes sure that adding and collecting did not restart the emitter already, so that the
    // restart seen below belongs to the update.
    ASSERT_TRUE(emitter->mRate.HasFinished());
    h.UpdateOnce();
    EXPECT_FALSE(emitter->mRate.HasFinished());
}

TEST(LevelEditorDrawTest, TheCaptionNamesTheModes)
{
    EditorHarness h;
    LevelEditor& e = h.Editor();
    EXPECT_EQ(e.GetCaption(), "Edit");
    h.Type(';');
    h.Type('D');
    h.Type('s');
    h.Type(',');
    h.Type(' ');
    EXPECT_EQ(e.GetCaption(), "Edit (Multi Place) (Center Drag) (Single Sel) (No Draw Sel) (Paused)");
    // Order mode replaces the whole list in the caption, although the five other modes are still
    // on.
    e.mOrderMode = true;
    EXPECT_EQ(e.GetCaption(), "Edit (Order Mode)");
}

TEST(LevelEditorDrawTest, TheGridTileRepeatsEvery39StepsAndOnlyWithSnapping)
{
    EditorHarness h;
    Screen screen(h);
    screen.Draw();
    EXPECT_EQ(screen.At(100, 100), 0u) << "no grid without snapping";
    EXPECT_EQ(screen.At(0, 100), 0x00FFFFu) << "the field outline";
    EXPECT_EQ(screen.At(649, 100), 0x00FFFFu);
    EXPECT_EQ(screen.At(100, 559), 0x00FFFFu);
    EXPECT_EQ(screen.At(650, 100), 0u);

    h.Type('g');
    screen.Draw();
    // Dots are 5 apart, so a tile of 39 steps is 195 wide. The values around 195 and 390 lie at
    // its seams, where a wrong width would shift the dots; 700 shows that the grid goes on beyond
    // the field's edge at 649.
    for (int x : {5, 100, 190, 195, 200, 390, 395, 700})
        EXPECT_TRUE(screen.IsDot(x, 100)) << x;
    for (int x : {3, 101, 196, 394})
        EXPECT_EQ(screen.At(x, 100), 0u) << x;
    EXPECT_EQ(screen.At(100, 102), 0u);

    // The dots lie on the grid's own points of the level, which the pan moves like the objects.
    h.Editor().mGridX = 2;
    h.Editor().mPanX = 17.0f;
    screen.Draw();
    // The offset of 2 moves the dot from 100 to 102 and the pan moves it 17 to the left, to 85.
    // The place without the offset, 83, must be empty.
    EXPECT_TRUE(screen.IsDot(102 - 17, 100));
    EXPECT_EQ(screen.At(100 - 17, 100), 0u);
}

TEST(LevelEditorDrawTest, TheLauncherFrameTakesThePlaceOfTheFieldOutline)
{
    EditorHarness h;
    Screen screen(h);
    // Character 4 is Ctrl+D, which toggles the launcher frame.
    h.Manager().KeyChar(4);
    screen.Draw();
    EXPECT_EQ(screen.At(340, 100), 0x00FFFFu);
    EXPECT_EQ(screen.At(100, 330), 0x00FFFFu);
    // One pixel outside the frame's right edge at 340, and below that the place where the field
    // outline would be.
    EXPECT_EQ(screen.At(341, 100), 0u);
    EXPECT_EQ(screen.At(649, 100), 0u);
}

TEST(LevelEditorDrawTest, TheLauncherFrameShowsTheComposedHeadInItsRestingState)
{
    EditorHarness h;
    Screen screen(h);
    h.Manager().KeyChar(4);
    screen.Draw();
    EXPECT_EQ(screen.At(180, 68), 0u) << "no head before the display composed one";

    // The three states of the head, one colour each, as the display composes them.
    std::vector<uint32_t> bits(82 * 192);
    for (size_t i = 0; i < bits.size(); ++i)
        bits[i] = i < 82 * 64 ? 0xFFFF0000u : (i < 82 * 128 ? 0xFF0000FFu : 0xFF00FF00u);
    auto head = std::make_unique<MemoryImage>();
    head->SetPixels(bits.data(), 82, 192, true);
    h.GetBoard().Characters().mLauncherImage = std::move(head);
    screen.Draw();
    // The blit that places it filters, so the red comes a shade under full.
    auto red = [&](int x, int y) { return screen.At(x, y) >= 0xF00000u && (screen.At(x, y) & 0xFFFF) == 0; };
    EXPECT_TRUE(red(180, 68)) << std::hex << screen.At(180, 68) << ": the resting state centred on (180, 68)";
    // Centred on (180, 68), a state of 82 x 64 reaches from about (139, 36) to (221, 100). This
    // point and the next lie just inside opposite corners, and the three after them just outside
    // the edges.
    EXPECT_TRUE(red(142, 39));
    EXPECT_TRUE(red(218, 97));
    for (auto [x, y] : {std::pair{180, 101}, {180, 30}, {138, 68}})
        EXPECT_EQ(screen.At(x, y), 0u) << x << "," << y << ": the firing states stay out";

    h.Manager().KeyChar(4);
    screen.Draw();
    EXPECT_FALSE(red(180, 68)) << "only with the launcher frame";
}

TEST(LevelEditorDrawTest, AFixtureLevelDrawsToItsFrameHash)
{
    EditorHarness h;
    Screen screen(h);
    const int oldView = gEditorViewMode;
    // The view mode is global and affects the picture, so it is fixed for this one frame and put
    // back before the checks.
    gEditorViewMode = EDITOR_VIEW_PLAIN;
    PhysObj* peg = h.BuildFixtureLevel();
    screen.Draw();
    gEditorViewMode = oldView;
    EXPECT_EQ(peg->mEditorSelection, 1) << "a Shift press keeps the selection, without a current object";
    EXPECT_TRUE(h.Editor().mRubberBand);
    EXPECT_EQ(screen.At(500, 420), 0xFFFFFFu) << "the band's corner";
    const uint64_t hash = screen.Hash();
    // Printed on each run, so that after an intended change of the drawing the new value can be
    // read from the output.
    std::printf("editor frame hash %016llx\n", static_cast<unsigned long long>(hash));
    EXPECT_EQ(hash, 0xfb0d69511f36d692ull);
}

TEST(LevelEditorDrawTest, DrawingPeeksAtTheClipboardWhileAPressOnTheHintReadsIt)
{
    EditorHarness h;
    Screen screen(h);
    LumoAppBase& app = h.App();
    app.CopyToClipboard("b+0,1,0.01,0.3,P###");
    // Without a working clipboard the copied text does not come back, and the rest could prove
    // nothing.
    if (app.PeekClipboard() != "b+0,1,0.01,0.3,P###")
        GTEST_SKIP() << "no clipboard here";
    // While recording, a real clipboard read adds data to the demo buffer but a peek does not, so
    // the buffer's length tells the two apart.
    app.mRecording = true;
    const size_t before = app.mDemoBuffer.GetDataLen();
    for (int i = 0; i < 3; ++i)
        screen.Draw();
    EXPECT_EQ(app.mDemoBuffer.GetDataLen(), before) << "drawing records nothing";
    h.Click(400, 15);
    EXPECT_GT(app.mDemoBuffer.GetDataLen(), before) << "the press's read is recorded";
    app.mRecording = false;
    // The press also used up the text, so the clipboard is empty afterwards.
    EXPECT_EQ(app.PeekClipboard(), "");
    EXPECT_TRUE(h.Editor().mSelection.empty());
}

} // namespace

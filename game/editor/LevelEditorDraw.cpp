/*
 * Runs the level editor's tick and paints its view. Update autosaves, steps the Board's objects
 * and turns pointer movement into moves of the selection or of its handles; Draw then shows the
 * result from the same selection, handle mode and grab point. Draw first sets up a panned and
 * possibly zoomed view, paints the level in level units in several passes, and undoes the view
 * before the caption and the clipboard hint, which are placed in window units. The grid comes from
 * a cached tile image that is rebuilt when the grid settings change.
 */
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/LumoAppBase.h"
#include "display/D3DInterface.h"
#include "display/DDInterface.h"
#include "foundation/Matrix3.h"
#include "foundation/Transform2D.h"
#include "game/data/ResourceBindings.h"
#include "game/board/Board.h"
#include "game/board/CharacterMgr.h"
#include "game/editor/LevelEditor.h"
#include "game/fx/InterfaceMgr.h"
#include "game/physics/CurvedVal.h"
#include "game/physics/Emitter.h"
#include "game/physics/Mover.h"
#include "graphics/DrawShadowed.h"
#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "platform/Clock.h"
#include "widgets/WidgetManager.h"

namespace Lumo {

namespace {

const Color kBlack(0, 0, 0, 255);
const Color kCyan(0x00FFFF, 255);
const Color kGreen(0x00FF00, 255);
constexpr uint32_t kGreyMarks = 0x808080;
constexpr uint32_t kBlueMarks = 0xBBBBFF;

// The blinking hint shown while the clipboard holds a curve; it keeps its phase for the whole run.
CurvedVal& CurveHint()
{
    static CurvedVal hint;
    return hint;
}

D3DInterface* ViewDisplay()
{
    // Null when there is no app or display yet. The result is a borrowed pointer that stays owned
    // by the display interface.
    if (gLumoAppBase == nullptr || gLumoAppBase->mDDInterface == nullptr)
        return nullptr;
    return gLumoAppBase->mDDInterface->mD3DInterface.get();
}

// First grid line at or left of the editor's edge: -step < result <= 0.
int FirstGridLine(int origin, int step)
{
    // The double remainder makes negative origins work too. With step 20, origin 45 gives 5 and
    // then -15, origin -5 gives 15 and then -5, and origin 40 gives 0. The step must be above
    // zero, which DrawGrid checks before calling.
    int first = ((origin % step) + step) % step;
    if (first > 0)
        first -= step;
    return first;
}

} // namespace

std::string LevelEditor::GetCaption() const
{
    // Order mode replaces the whole caption, so none of the other states show while it is on.
    if (mOrderMode)
        return "Edit (Order Mode)";
    std::string text = "Edit";
    if (mMultiPlace)
        text += " (Multi Place)";
    // Indexed directly by mHandleMode, so the order must follow the mode values. Mode 2 while
    // paused reads "Edit (Make Poly) (Paused)".
    static const char* const kModes[] = {"", " (Drag)", " (Make Poly)", " (Center Drag)", " (Image Drag)"};
    if (mHandleMode >= 1 && mHandleMode <= 4)
        text += kModes[mHandleMode];
    if (mSingleSelect)
        text += " (Single Sel)";
    if (!mShowSelection)
        text += " (No Draw Sel)";
    if (mPaused)
        text += " (Paused)";
    return text;
}

void LevelEditor::Update()
{
    // Without focus the whole tick is skipped: no autosave, no object updates and no dragging.
    if (gLumoAppBase == nullptr || !gLumoAppBase->mHasFocus)
        return;
    Widget::Update();
    const uint32_t now = Platform::GetTickMs();
    // The tick restarts even if Autosave found nothing to write, so an unchanged level is asked
    // about once per interval and not on every update.
    if (now - mLastSaveTick >= AUTOSAVE_INTERVAL_MS) {
        Autosave(false);
        mLastSaveTick = now;
    }

    // Rate curves that have run out start over, so that emitters keep showing their effect during
    // editing; looping ones need no help.
    for (const RefPtr<PhysObj>& entry : mBoard.mEmitters) {
        Emitter* emitter = dynamic_cast<Emitter*>(entry.Get());
        if (emitter != nullptr && !emitter->mRateIsLooping && emitter->mRate.HasFinished())
            emitter->mRate.SetTime(emitter->mRate.mTimeStart);
    }

    // An object's update may change the list; the copy keeps the walk valid.
    const std::vector<RefPtr<PhysObj>> objects(mBoard.Objects().begin(), mBoard.Objects().end());
    for (const RefPtr<PhysObj>& object : objects) {
        // While paused an object is still updated, but with mMoving held false. The flag is put
        // back afterwards, so pausing leaves no trace in the object's own state.
        if (mPaused) {
            const bool moving = object->mMoving;
            object->mMoving = false;
            object->UpdateFromMover();
            object->Update();
            object->mMoving = moving;
        } else {
            object->Update();
        }
    }

    // The selection follows the pointer either during a real drag with the left button or, with no
    // button held, while new copies are being placed.
    const bool following = mManager != nullptr && ((mManager->IsLeftButtonDown() && mDragged) || mPlacing != 0);
    if (mCurrentObj && mHasFocus && mIsOver && following) {
        std::vector<RefPtr<PhysObj>> selected(mSelection.begin(), mSelection.end());
        if (mHandleMode != HANDLE_NONE) {
            float px = GetMouseLevelX();
            float py = GetMouseLevelY();
            SnapToGrid(px, py);
            // Compares snapped positions, so handles are touched only when the pointer reaches a
            // new snapped point.
            if (px != mHandleX || py != mHandleY) {
                mHandleX = px;
                mHandleY = py;
                for (const RefPtr<PhysObj>& object : selected) {
                    if (mHandleMode == HANDLE_IMAGE_DRAG) {
                        object->mImageDx = px - object->GetX();
                        object->mImageDy = py - object->GetY();
                    } else {
                        object->DragHandle(px, py);
                    }
                }
            }
        } else {
            // Pointer minus grab offset is where the current object's anchor should be. Pointer
            // 103 with offset 3 gives 100; if snapping keeps that and the anchor is at 90, dx is
            // 10. The whole selection moves by that same step, so its spacing holds and only the
            // current object is aligned to the grid.
            float qx = GetMouseLevelX() - mGrabX;
            float qy = GetMouseLevelY() - mGrabY;
            SnapToGrid(qx, qy);
            const float dx = qx - mCurrentObj->GetAnchorX();
            const float dy = qy - mCurrentObj->GetAnchorY();
            if (dx != 0.0f || dy != 0.0f) {
                // This pass finishes for the whole selection before the next one starts, so no
                // call here meets an object that MoveBy has already shifted.
                for (const RefPtr<PhysObj>& object : selected)
                    ShiftFollowerOrigin(object.Get(), dx, dy);
                for (const RefPtr<PhysObj>& object : selected)
                    object->MoveBy(dx, dy);
            }
        }
    }
    MarkDirty();
}

void LevelEditor::Draw(Graphics* g)
{
    g->SetColor(kBlack);
    g->FillRect(0, 0, mWidth, mHeight);

    const bool zoomed = gLumoAppBase != nullptr && gLumoAppBase->Is3DAccelerated() && mZoom != 1.0f;
    D3DInterface* display = zoomed ? ViewDisplay() : nullptr;
    // Whole numbers, kept so that the Translate at the end of Draw cancels this one exactly.
    const int panX = static_cast<int>(-mPanX);
    const int panY = static_cast<int>(-mPanY);
    if (zoomed) {
        g->PushState();
        g->SetClipRect(-100000, -100000, 200000, 200000);
        // The clip is in level units before the view scales them, and setting it keeps it inside the
        // screen: a zoomed-out view would lose what lies past the window's size. The 3D display clips
        // to its own surface, so there the clip can truly open.
        if (g->mIs3D)
            g->mClipRect = Rect(-100000, -100000, 200000, 200000);
        const float cx = static_cast<float>(mWidth) * 0.5f;
        const float cy = static_cast<float>(mHeight) * 0.5f;
        Matrix3 view;
        view.LoadIdentity();
        // Zooms about the window's centre: a level x lands at (x - mPanX - cx) * mZoom + cx. With
        // width 800, no pan and zoom 2, x 400 stays at 400 and x 500 goes to 600.
        view.Translate(-mPanX - cx, -mPanY - cy);
        view.Scale(mZoom, mZoom);
        view.Translate(cx, cy);
        if (display != nullptr)
            display->PushTransform(view);
    } else {
        g->Translate(panX, panY);
    }

    const Color marks(mSingleSelect ? kGreyMarks : kBlueMarks, 255);
    const Board::ObjectList& objects = mBoard.Objects();
    // Background objects are painted first, then the back parts of the others, then the grid, and
    // the others' main drawing last, so the grid lies over the background but under the foreground
    // objects.
    for (const RefPtr<PhysObj>& object : objects)
        if (object->HasEditFlags(mDisplayFlags) && object->mBackground)
            object->Draw(*g);
    for (const RefPtr<PhysObj>& object : objects)
        if (object->HasEditFlags(mDisplayFlags) && !object->mBackground)
            object->DrawBack(*g);

    if (mShowLauncherFrame) {
        g->SetColor(kCyan);
        g->DrawRect(0, 0, 340, 330);
        if (IMAGE_IP_SHOOTERBACK != nullptr) {
            // Centres the cell on (180, 15): a cell 100 wide starts at x 130.
            const Rect cell = IMAGE_IP_SHOOTERBACK->GetCellRect(0);
            g->DrawImageCell(IMAGE_IP_SHOOTERBACK, 180 - cell.mWidth / 2, 15 - cell.mHeight / 2, 0);
        }
        // The launcher head as the heads-up display composed it; its first state is the resting one.
        if (MemoryImage* head = mBoard.Characters().mLauncherImage.get()) {
            Transform2D place;
            place.Translate(0.0f, 68.0f);
            place.RotateRad(0.0f);
            place.Translate(180.0f, 0.0f);
            // The states are stacked vertically in thirds, so an image 300 high shows its top 100
            // rows.
            const Rect rest(0, 0, head->GetWidth(), head->GetHeight() / 3);
            g->DrawImageWithTransform(head, place, rest, 0.0f, 0.0f);
        }
    } else if (mDisplayMode >= 1 && mDisplayMode <= 3) {
        // The HUD's coordinates include the field's offset, while this view has the field's corner
        // at (0, 0). The shift is undone right after for the drawing that follows.
        g->Translate(-Board::FIELD_X, -Board::FIELD_Y);
        mBoard.Hud().Draw(*g);
        mBoard.Hud().DrawOverlay(*g);
        g->Translate(Board::FIELD_X, Board::FIELD_Y);
    }

    DrawGrid(g);

    for (const RefPtr<PhysObj>& object : objects) {
        if (!object->HasEditFlags(mDisplayFlags))
            continue;
        if (!object->mBackground)
            object->Draw(*g);
        const bool current = object == mCurrentObj.Get() && !mSingleSelect;
        DrawObjectMarks(g, current ? kGreen : marks, object.Get());
    }
    // In single-select mode the current object was marked grey with the rest. Marking it again in
    // green after the loop keeps it on top, and shows it even if the display flags hide the
    // object.
    if (mSingleSelect && mCurrentObj)
        DrawObjectMarks(g, kGreen, mCurrentObj.Get());

    g->SetColor(Color::White);
    if (mRubberBand) {
        const int mx = static_cast<int>(GetMouseLevelX());
        const int my = static_cast<int>(GetMouseLevelY());
        const int sx = static_cast<int>(mGrabX);
        const int sy = static_cast<int>(mGrabY);
        // Sorts the corners so that a drag in any direction gives a positive size: from (50, 80)
        // to (20, 100) draws at (20, 80), 30 by 20.
        g->DrawRect(std::min(sx, mx), std::min(sy, my), std::abs(mx - sx), std::abs(my - sy));
    }
    if (!mShowLauncherFrame) {
        g->SetColor(kCyan);
        g->DrawRect(0, 0, Board::FIELD_WIDTH - 1, Board::FIELD_HEIGHT - 1);
    }

    // Mirrors the setup above under the same conditions, so each push has its pop.
    if (zoomed) {
        if (display != nullptr)
            display->PopTransform();
        g->PopState();
    } else {
        g->Translate(-panX, -panY);
    }

    g->SetFont(FONT_SMALL);
    g->SetColor(Color::White);
    if (FONT_SMALL != nullptr)
        DrawShadowed(g, GetCaption(), 10, FONT_SMALL->GetAscent(), 0, 2);

    // Drawing runs at no fixed rate, so it peeks at the clipboard without a recorded read.
    const std::string clip = gLumoAppBase != nullptr ? gLumoAppBase->PeekClipboard() : std::string();
    if (clip.size() >= 2 && clip[0] == 'b' && clip[1] == '+') {
        CurvedVal& hint = CurveHint();
        // The curve is set up once. mKeepText goes on before SetCurve because the kept text is
        // what tells later frames to step the hint instead of starting it again.
        if (hint.mCurveText.empty()) {
            hint.SetRangeMode(1);
            hint.mKeepText = true;
            hint.SetCurve("b+0,1,0.01,0.3,P###    e~###     <P###");
        } else {
            hint.Step();
        }
        g->SetFont(FONT_OVERLOAD16OUTLINE);
        // The curve's value becomes the opacity: 0.5 gives 127.
        g->SetColor(Color(0xFF0000, static_cast<int>(hint.GetValue() * 255.0)));
        g->DrawString("LEFT CLICK _CV TO SET", 300, 30);
        g->SetColor(Color::White);
    }
}

void LevelEditor::DrawObjectMarks(Graphics* g, const Color& color, PhysObj* object)
{
    if (object->mEditorGroupFlag) {
        g->SetColor(color);
        object->DrawMoverPath(*g);
    }
    const bool selected = IsSelected(object);
    // An object whose polygon is being made gets no handles, but can still get its outline below.
    if (mShowHandles == 1 && !(object == mCurrentObj.Get() && mHandleMode == HANDLE_MAKE_POLY)) {
        if (!selected)
            return;
        g->SetColor(color);
        object->DrawEditHandles(*g);
    }
    if (!selected || !mShowSelection)
        return;
    g->SetColor(color);
    Mover* mover = object->GetMover();
    // Ties a linked object to its leader with a line between the two movers' origins.
    if (mover != nullptr && mover->GetLink() != nullptr) {
        const Mover* leader = mover->GetLink();
        g->DrawLine(static_cast<int>(mover->mOrigin.x), static_cast<int>(mover->mOrigin.y),
                    static_cast<int>(leader->mOrigin.x), static_cast<int>(leader->mOrigin.y));
    }
    object->DrawEditOutline(*g);
}

void LevelEditor::DrawGrid(Graphics* g)
{
    if (!mSnapToGrid || mGridWidth <= 0 || mGridHeight <= 0)
        return;
    UpdateGridImage();
    // The largest whole number of cells that fits the tile, so dots stay evenly spaced across
    // seams: width 650 with cells of 20 gives 640. A cell too large for the tile gives 0, and the
    // loops below would never advance, hence the return.
    const int strideX = ((mGridImage->GetWidth() - 1) / mGridWidth) * mGridWidth;
    const int strideY = ((mGridImage->GetHeight() - 1) / mGridHeight) * mGridHeight;
    if (strideX <= 0 || strideY <= 0)
        return;
    for (int x = FirstGridLine(mGridX, mGridWidth); x < mWidth; x += strideX)
        for (int y = FirstGridLine(mGridY, mGridHeight); y < mHeight; y += strideY)
            g->DrawImage(mGridImage.get(), x - 1, y - 1);
}

void LevelEditor::UpdateGridImage()
{
    const std::array<int, 4> key{mGridX, mGridY, mGridWidth, mGridHeight};
    // DrawGrid calls this on every frame; unchanged settings reuse the finished tile.
    if (key == mGridImageKey || mGridWidth <= 0 || mGridHeight <= 0)
        return;
    mGridImageKey = key;
    mGridImage->ClearPixels();
    mGridImage->ForceAlphaFlags(true, true);
    Graphics tile(mGridImage.get());
    tile.SetColor(Color::White);
    const int w = mGridImage->GetWidth();
    const int h = mGridImage->GetHeight();
    // One white pixel per cell on a cleared image, at 1, 21, 41 and so on for cells of 20.
    for (int x = 1; x < w + 1; x += mGridWidth)
        for (int y = 1; y < h + 1; y += mGridHeight)
            tile.FillRect(x, y, 1, 1);
}

} // namespace Lumo

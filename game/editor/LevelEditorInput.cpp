/*
 * Turns mouse and keyboard events into edits of the board and its selection. A press stores its
 * level position, then finishes a placement, reorders a peg, selects, or picks handles, depending
 * on the mode in force. The first real movement marks the press as a drag, and the release ends
 * handle mode and selects what a rubber band covers. Characters and Ctrl codes arrive through
 * KeyChar, while arrows, digits, paging and Alt combinations go through KeyDown. Both the wheel
 * and the paging keys end in StepSelectOrType.
 */
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "app/LumoAppBase.h"
#include "game/board/Board.h"
#include "game/editor/LevelEditor.h"
#include "game/physics/Brick.h"
#include "game/physics/GameHost.h"
#include "game/physics/Poly.h"
#include "widgets/KeyCodes.h"
#include "widgets/WidgetManager.h"

namespace Lumo {

namespace {

// The blinking curve hint's area in widget coordinates.
bool InCurveHint(int x, int y)
{
    // Both bounds are inclusive, so x runs from 301 to 499 and y from 1 to 29.
    return x >= 301 && x <= 499 && y >= 1 && y <= 29;
}

bool StartsWithCurve(const std::string& text)
{
    // The size test comes first, so the two index reads stay inside the text.
    return text.size() >= 2 && text[0] == 'b' && text[1] == '+';
}

std::vector<PhysObj*> SelectionInOrder(const std::set<RefPtr<PhysObj>, PhysObjRefLess>& selection)
{
    // The pointers are copied in set order so a caller can loop without holding an iterator into
    // the selection. They own nothing, so the objects must be kept alive elsewhere meanwhile.
    std::vector<PhysObj*> out;
    for (const RefPtr<PhysObj>& object : selection)
        out.push_back(object.Get());
    return out;
}

} // namespace

void LevelEditor::MouseDown(int x, int y, int clickCount)
{
    if (mManager == nullptr)
        return;
    mManager->SetFocus(this);
    // A press on the hint while a curve text is on the clipboard only empties the clipboard. It
    // returns before the press position, drag flags or undo state are touched.
    if (gLumoAppBase != nullptr && InCurveHint(x, y) && StartsWithCurve(gLumoAppBase->GetClipboard())) {
        gLumoAppBase->CopyToClipboard("");
        return;
    }
    DiscardUndo();
    // MouseDrag compares against these truncated level positions to tell a real movement from a
    // still press.
    mDownX = static_cast<int>(GetMouseLevelX());
    mDownY = static_cast<int>(GetMouseLevelY());
    mDragged = false;
    mRubberBand = false;
    // A negative click count means the right button, and -2 is passed on further down as a double
    // click.
    const bool right = clickCount < 0;
    // During a placement or in handle mode a right press cancels instead of selecting or opening a
    // panel.
    if (right && (mPlacing != 0 || mHandleMode != HANDLE_NONE)) {
        ResetEditState();
        return;
    }

    if (mPlacing != 0) {
        // The value is saved and the field cleared before the repeat below, so a new placement
        // started there is not wiped out. A value of 1 repeats through the create type, and a
        // negative one names a buffer: -3 uses buffer 3 again.
        const int placed = mPlacing;
        mLevelChanged = true;
        mPlacing = 0;
        // A placement that ends while handles are active only leaves handle mode; multi-place does
        // not repeat it.
        if (mHandleMode != HANDLE_NONE) {
            SetHandleMode(HANDLE_NONE);
            return;
        }
        if (mMultiPlace) {
            if (placed == 1)
                CycleCreateType(1);
            else if (placed < 0)
                UseBuffer(-placed, false);
        }
        return;
    }

    PhysObj* hit = PickObjectAt(mDownX, mDownY);
    if (mOrderMode) {
        if (hit != nullptr && hit->GetPeg() != nullptr) {
            // The extra reference keeps the object alive between leaving the board and being added
            // again, as the board may hold the last one.
            RefPtr<PhysObj> keep(hit);
            mBoard.RemovePhysObj(hit);
            AddToBoard(hit);
            hit->mEditorMark = true;
        }
        return;
    }

    // Shift and Ctrl extend the selection in normal mode, but choose the vertex tool in handle
    // mode.
    const bool shift = mManager->IsKeyDown(KEYCODE_SHIFT);
    const bool ctrl = mManager->IsKeyDown(KEYCODE_CONTROL);
    PhysObj* toSelect = hit;
    if (mHandleMode == HANDLE_NONE) {
        bool pressEnds = false;
        PhysObj* current = mCurrentObj.Get();
        // Ctrl on a selected object takes it out of the selection. If another object was current,
        // that one is selected again; if the object was current itself, nothing is, and pressEnds
        // stops the press from starting a rubber band.
        if (ctrl && hit != nullptr && IsSelected(hit)) {
            toSelect = hit == current ? nullptr : current;
            DeselectObject(hit);
            pressEnds = true;
        } else if (ctrl || shift) {
            // The old current object stays in the selection as an ordinary member, leaving the
            // current slot free for the object hit or for the first one the rubber band finds.
            if (current != nullptr) {
                current->mEditorSelection = 1;
                mCurrentObj.Release();
            }
        } else if (hit == nullptr || (hit != current && !IsSelected(hit))) {
            ClearSelection();
        }
        if (toSelect != nullptr) {
            SelectObject(toSelect, true);
            // Here the grab fields hold the offset from the object's anchor: a press at 120 on an
            // anchor at 100 gives 20. For a rubber band the same fields hold the absolute starting
            // corner, which MouseUp reads.
            mGrabX = static_cast<float>(mDownX) - toSelect->GetAnchorX();
            mGrabY = static_cast<float>(mDownY) - toSelect->GetAnchorY();
        } else if (!pressEnds) {
            mRubberBand = true;
            mGrabX = static_cast<float>(mDownX);
            mGrabY = static_cast<float>(mDownY);
        }
        if (right)
            OpenPanelNearSelection(clickCount == -2);
        return;
    }

    if (toSelect != nullptr)
        SelectObject(toSelect, true);
    mHandleX = static_cast<float>(mDownX) - 1000.0f;
    mHandleY = static_cast<float>(mDownY) - 1000.0f;
    for (PhysObj* object : SelectionInOrder(mSelection)) {
        // Polygons take no part in dragging centres, so their handle is set to -1 and no pick is
        // made.
        if (mHandleMode == HANDLE_CENTER_DRAG && dynamic_cast<Poly*>(object) != nullptr) {
            object->mEditorHandle = -1;
            continue;
        }
        // The modifiers act only when a single object is selected, with Shift winning over Ctrl.
        // The snapshot is taken before the pick because the pick itself can insert or delete a
        // vertex.
        if (mSelection.size() == 1) {
            TakeUndoSnapshot(false);
            gHandlePickModifier = shift ? 1 : (ctrl ? 2 : 0);
        }
        // The polygon's pick takes the modifier as its vertex tool: Shift inserts, Ctrl deletes.
        gEditorVertexTool = gHandlePickModifier;
        object->PickHandle(static_cast<float>(mDownX), static_cast<float>(mDownY));
        // Both globals are reset after each pick so the modifier does not leak into the next
        // object or a later press.
        gEditorVertexTool = VERTEX_TOOL_NONE;
        gHandlePickModifier = 0;
    }
}

void LevelEditor::MouseUp(int /*x*/, int /*y*/, int /*clickCount*/)
{
    // Handle mode lasts for one press: each release ends it, whether or not anything moved.
    SetHandleMode(HANDLE_NONE);
    RefreshPanels();
    if (!mRubberBand)
        return;
    mRubberBand = false;
    // A press without movement selects nothing here; MouseDown has already cleared the selection
    // where that was due.
    if (!mDragged)
        return;
    const int cx = static_cast<int>(GetMouseLevelX());
    const int cy = static_cast<int>(GetMouseLevelY());
    const int sx = static_cast<int>(mGrabX);
    const int sy = static_cast<int>(mGrabY);
    // The smaller corner and absolute sizes let the box be drawn in any direction. From (50, 80)
    // to (20, 100) it becomes x 20, y 80, width 30, height 20.
    const int rx = std::min(sx, cx);
    const int ry = std::min(sy, cy);
    const int rw = std::abs(cx - sx);
    const int rh = std::abs(cy - sy);
    // Hits are gathered first, so the walk over the board's objects is finished before
    // SelectObject runs.
    std::vector<PhysObj*> found;
    for (const RefPtr<PhysObj>& object : mBoard.Objects())
        if (object->HasEditFlags(mSelectFlags) && object->IntersectsRect(rx, ry, rw, rh))
            found.push_back(object.Get());
    for (PhysObj* object : found)
        SelectObject(object, !mCurrentObj);
}

void LevelEditor::MouseDrag(int /*x*/, int /*y*/)
{
    const int lx = static_cast<int>(GetMouseLevelX());
    const int ly = static_cast<int>(GetMouseLevelY());
    // Movement smaller than a whole level unit does not count, so a slightly shaky click remains a
    // click.
    if (lx == mDownX && ly == mDownY)
        return;
    RefreshPanels();
    if (mDragged)
        return;
    // The flag is set once per press, so a left drag takes a single undo snapshot however many
    // move events follow.
    mDragged = true;
    if (mManager != nullptr && mManager->IsLeftButtonDown())
        TakeUndoSnapshot(false);
}

void LevelEditor::MouseWheel(int delta)
{
    Brick* brick = dynamic_cast<Brick*>(mCurrentObj.Get());
    if (mHandleMode == HANDLE_CENTER_DRAG && brick != nullptr) {
        // Each wheel unit changes the radius by 10, and the clamp keeps it from 10 to 10000. A
        // radius of 35 with delta -3 gives 5, which becomes 10.
        const int radius = static_cast<int>(static_cast<float>(delta) * 10.0f + brick->mRadius);
        brick->mRadius = static_cast<float>(std::clamp(radius, 10, 10000));
        // The new radius is stored before the brick is anchored again and the panel rows are
        // refreshed from it.
        ReanchorBrick();
        RefreshPanels();
        return;
    }
    // Over a visible panel the wheel must not step the selection or the create type behind it.
    if (mManager != nullptr && GetPanelAt(mManager->mLastMouseX, mManager->mLastMouseY) != nullptr)
        return;
    StepSelectOrType(delta > 0);
}

void LevelEditor::StepSelectOrType(bool up)
{
    // Up means backwards through the board's objects in single-select mode, but forwards through
    // the create types otherwise.
    if (mSingleSelect)
        SelectNext(up);
    else
        CycleCreateType(up ? 1 : -1);
}

void LevelEditor::SelectNext(bool backward)
{
    std::vector<PhysObj*> list;
    for (const RefPtr<PhysObj>& object : mBoard.Objects())
        list.push_back(object.Get());
    const int n = static_cast<int>(list.size());
    // With several objects selected the step moves only among them and keeps the selection;
    // otherwise it walks the whole board and replaces it.
    const bool amongSelected = mSelection.size() > 1;
    const int dir = backward ? -1 : 1;
    // Starts one place beyond the given index and returns -1 when it runs off either end. Passing
    // -1 or n therefore covers the list from its first or last entry.
    const auto search = [&](int from) {
        for (int i = from + dir; i >= 0 && i < n; i += dir)
            if (!amongSelected || IsSelected(list[static_cast<size_t>(i)]))
                return i;
        return -1;
    };
    int found = -1;
    if (mCurrentObj) {
        const auto it = std::find(list.begin(), list.end(), mCurrentObj.Get());
        if (it != list.end())
            found = search(static_cast<int>(it - list.begin()));
    }
    // Wraps round when nothing lies ahead, and also covers having no current object. With 5
    // objects, going backwards from index 0 fails, then search(5) starts at index 4.
    if (found < 0)
        found = search(backward ? n : -1);
    if (found < 0)
        return;
    if (!amongSelected)
        ClearSelection();
    SelectObject(list[static_cast<size_t>(found)], true);
    TakeUndoSnapshot(false);
}

void LevelEditor::SetSingleSelect(bool on)
{
    mSingleSelect = on;
    // Stepping backwards with nothing current begins at the end, so the last eligible object is
    // chosen.
    if (on && !mCurrentObj)
        SelectNext(true);
}

void LevelEditor::StepZoom(int direction)
{
    float step = static_cast<float>(direction);
    // Steps are a quarter below 1, and also when going down from exactly 1. Thus 2 goes to 1, then
    // 0.75, and 0.75 goes back up to 1.
    if (mZoom < 1.0f || (mZoom == 1.0f && direction < 0))
        step *= 0.25f;
    float zoom = std::max(0.25f, mZoom + step);
    // From 0.9 upwards the zoom is brought to a whole number; the added 0.1 stops a value just
    // under 1 from being floored to 0.
    if (zoom >= 0.9f)
        zoom = std::floor(zoom + 0.1f);
    mZoom = zoom;
}

void LevelEditor::KeyChar(char c)
{
    const bool shift = mManager != nullptr && mManager->IsKeyDown(KEYCODE_SHIFT);
    // The signed conversion makes characters above 127 negative, so the range test below drops
    // them whatever the platform's char is.
    const int code = static_cast<signed char>(c);
    // Ctrl with a letter arrives as the letter's place in the alphabet: 3 is Ctrl+C, 26 is Ctrl+Z.
    // These cases return before the plain characters are looked at.
    switch (code) {
    case 1:
        SetPanelCount(mPanelCount + (shift ? -1 : 1));
        return;
    case 3:
        SaveBuffer(COPY_BUFFER);
        return;
    case 4:
        SetDisplayMode(0);
        mShowLauncherFrame = !mShowLauncherFrame;
        return;
    case 5:
        CloseForTestPlay();
        return;
    case 7:
        mSnapToGrid = !mSnapToGrid;
        return;
    case 12:
        if (shift)
            LoadNextLevel();
        else
            LoadLevel("");
        return;
    case 13:
        SetShowPath(false, true);
        return;
    case 14:
        ClearLevel();
        return;
    case 15:
        for (const RefPtr<PhysObj>& object : mBoard.Objects())
            object->LoadImages();
        return;
    case 18:
        LoadAutosave(!shift);
        return;
    case 19:
        SaveLevel("");
        return;
    case 20:
        ResetMovers();
        return;
    case 22:
        LoadBuffer(COPY_BUFFER, true);
        return;
    case 24:
        DeleteSelection(true, true);
        return;
    case 26:
        Undo(true);
        return;
    default:
        break;
    }
    if (code < 32 || code > 122)
        return;
    // The case is noted before tolower folds it, so one case label serves both forms, and capitals
    // reverse or vary the command.
    const bool upper = code >= 'A' && code <= 'Z';
    switch (std::tolower(code)) {
    case ' ':
        mPaused = !mPaused;
        break;
    case '+':
        StepZoom(1);
        break;
    case '-':
        StepZoom(-1);
        break;
    case ',':
        mShowSelection = !mShowSelection;
        break;
    case '.':
        mShowHandles = mShowHandles == 1 ? 0 : 1;
        break;
    case ';':
        mMultiPlace = !mMultiPlace;
        break;
    case '=':
        DistributePhase();
        break;
    case '?':
        ShowKeyboardReference();
        break;
    case 'a':
        Autosave(true);
        break;
    case 'b':
        AddBrick(false, upper);
        break;
    case 'c':
        CopyGroupAttributes();
        break;
    case 'd':
        // The same key switches any active handle mode off; only from HANDLE_NONE does the capital
        // choose dragging centres.
        SetHandleMode(mHandleMode != HANDLE_NONE ? HANDLE_NONE : (upper ? HANDLE_CENTER_DRAG : HANDLE_DRAG));
        break;
    case 'e':
        JoinBricks();
        break;
    case 'f':
        MirrorSelection(false, !upper);
        break;
    case 'g':
        mSnapToGrid = !mSnapToGrid;
        break;
    case 'h':
        LinkHole(!upper);
        break;
    case 'i':
        if (upper)
            AddImageObject();
        else
            SetHandleMode(HANDLE_IMAGE_DRAG);
        break;
    case 'j':
        LinkMovers(!upper);
        break;
    case 'k':
        SetOrderMode(!mOrderMode);
        break;
    case 'l':
        AddLine();
        break;
    case 'm':
        SetShowPath(!upper, false);
        break;
    case 'n':
        PickUpBrickDef();
        break;
    case 'o':
        gEditorViewMode = (gEditorViewMode + 1) % 3;
        break;
    case 'p':
        if (upper)
            ReversePolys();
        else
            MakePoly();
        break;
    case 'q':
        AddBrickRing(!upper);
        break;
    case 'r':
        MirrorSelection(true, !upper);
        break;
    case 's':
        SetSingleSelect(!mSingleSelect);
        break;
    case 't':
        ResetMovers();
        break;
    case 'u':
        SetDisplayMode(mDisplayMode + (upper ? -1 : 1));
        break;
    case 'v':
        AddBrick(true, upper);
        break;
    case 'w':
        AddEmitter();
        mBoard.CollectEmitters();
        break;
    case 'z':
        MoveSelectionInList(!upper, false);
        break;
    default:
        break;
    }
}

void LevelEditor::KeyDown(int key)
{
    if (mManager == nullptr)
        return;
    const bool alt = mManager->IsKeyDown(KEYCODE_MENU);
    const bool ctrl = mManager->IsKeyDown(KEYCODE_CONTROL);
    const bool shift = mManager->IsKeyDown(KEYCODE_SHIFT);
    if (alt && key == 'E') {
        // The file the test play hands over, spelt as the test play writes it.
        mBoard.LoadLevelNoBrickImages("LevelEditor/editlevel.dat");
        return;
    }
    // Digits are tested before Alt, so Alt with a digit still reaches the buffer. Ctrl is handed
    // on as the second argument.
    if (key >= '0' && key <= '9') {
        UseBuffer(key - '0', ctrl);
        return;
    }
    if (alt) {
        // Alt with an arrow moves by 1, with Ctrl by 5, with Shift by 20 and with both by 50.
        const int step = ctrl && shift ? 50 : (shift ? 20 : (ctrl ? 5 : 1));
        switch (key) {
        case KEYCODE_LEFT:
            NudgeSelection(-step, 0);
            break;
        case KEYCODE_RIGHT:
            NudgeSelection(step, 0);
            break;
        case KEYCODE_UP:
            NudgeSelection(0, -step);
            break;
        case KEYCODE_DOWN:
            NudgeSelection(0, step);
            break;
        case 'Z':
            MoveSelectionInList(!shift, true);
            break;
        default:
            break;
        }
        RefreshPanels();
        return;
    }
    // Shift makes panning fine instead of fast, the reverse of its effect on nudging.
    const float pan = shift ? 0.1f : 50.0f;
    switch (key) {
    case KEYCODE_RETURN:
        if (mPlacing != 0)
            MouseDown(mManager->mLastMouseX - mX, mManager->mLastMouseY - mY, 1);
        break;
    case KEYCODE_ESCAPE:
        SetOrderMode(false);
        ResetEditState();
        SetHandleMode(HANDLE_NONE);
        break;
    case KEYCODE_PRIOR:
    case KEYCODE_NEXT:
        // Ctrl steps through the groups of the active panel; without it the keys act like the
        // wheel.
        if (ctrl)
            StepActivePanelGroup(key == KEYCODE_PRIOR ? -1 : 1);
        else
            StepSelectOrType(key == KEYCODE_PRIOR);
        break;
    case KEYCODE_LEFT:
        mPanX -= pan;
        break;
    case KEYCODE_RIGHT:
        mPanX += pan;
        break;
    case KEYCODE_UP:
        mPanY -= pan;
        break;
    case KEYCODE_DOWN:
        mPanY += pan;
        break;
    case KEYCODE_DELETE:
        // A pending placement is dropped before the selection is deleted, so no placing mode
        // outlives the delete.
        CancelPlacement();
        DeleteSelection(false, true);
        break;
    default:
        break;
    }
}

} // namespace Lumo

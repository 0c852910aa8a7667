/*
 * Implements the editing state laid over a Board: view coordinates, picking, selection, placement
 * and the flag masks that filter which objects can be picked. The factory installed here supplies
 * the board's editor, and OpenLevelEditor later finds it on the board, sizes it and adds it to the
 * widget manager. The selection set, the current object and the mark on each object describe the
 * same state, so they must change together. Display mode feeds the display flags, and these feed
 * the select flags, so a change at the top runs down through both setters and can shrink the
 * selection.
 */
#include "game/editor/LevelEditor.h"

#include <cmath>
#include <string>

#include "app/LumoAppBase.h"
#include "foundation/PathHelpers.h"
#include "game/board/Board.h"
#include "game/physics/Ball.h"
#include "game/physics/GameHelpers.h"
#include "game/physics/GameHost.h"
#include "game/physics/Poly.h"
#include "graphics/MemoryImage.h"
#include "widgets/KeyCodes.h"
#include "widgets/WidgetManager.h"

namespace Lumo {

int gHandlePickModifier = 0;

namespace {

// Both flag setters force this bit on, whatever mask the caller passes.
constexpr int32_t kAlwaysForced = 0x20000;
constexpr int32_t kNotBaseObject = 0x10000;

std::unique_ptr<BoardEditor> MakeLevelEditor(Board& board)
{
    return std::make_unique<LevelEditor>(board);
}

// One axis of the grid snap: a remainder of exactly half a step goes up.
float SnapAxis(float v, int origin, int step)
{
    // With origin 0 and step 5, 12 leaves remainder 2 and goes to 10, while 12.5 leaves 2.5 and
    // goes to 15.
    const float r = WrapFloat(v - static_cast<float>(origin), static_cast<float>(step));
    if (r < static_cast<float>(step) * 0.5f)
        return v - r;
    return v + (static_cast<float>(step) - r);
}

// Drops vertices that repeat their predecessor, which hand-drawn outlines leave behind.
void SimplifyPoly(Poly& poly)
{
    std::vector<Vector2>& v = poly.mVertices;
    for (size_t i = 1; i < v.size();) {
        // The index stays put after an erase, so a run of repeats collapses fully: A A A B becomes
        // A B. The size test keeps at least two vertices even if all are equal. Only neighbours
        // are compared, so a last vertex equal to the first survives.
        if (v.size() > 2 && v[i].x == v[i - 1].x && v[i].y == v[i - 1].y)
            v.erase(v.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
    poly.RebuildEdges();
}

} // namespace

// OpenLevelEditor gives up when the board's editor is of another type, so the factory has to be in
// place before that editor is made.
void InstallLevelEditorFactory()
{
    Board::SetEditorFactory(&MakeLevelEditor);
}

bool OpenLevelEditor(Board& board)
{
    auto* editor = dynamic_cast<LevelEditor*>(&board.Editor());
    WidgetManager* manager = board.mManager;
    if (editor == nullptr || manager == nullptr || editor->IsShown())
        return false;
    // The level view and the mouse agree only with the editor at the window's corner.
    editor->Resize(0, 0, manager->mWidth, manager->mHeight);
    editor->LoadPanelDefinitions();
    manager->AddWidget(editor);
    manager->SetFocus(editor);
    // Passes the current count back in, so that the setter runs with the editor already in the
    // manager.
    editor->SetPanelCount(editor->mPanelCount);
    return true;
}

LevelEditor::LevelEditor(Board& board) : mBoard(board)
{
    mGridWidth = 5;
    mGridHeight = 5;
    mZoom = 1.0f;
    mBrickRadius = 35.0f;
    mBrickAngle = 30.0f;
    mBrickLeftAngle = 0.0f;
    mBrickRightAngle = 0.0f;
    mBrickThickness = 20.0f;
    mBrickRotation = -90.0f;
    mBrickSubdiv = 2;
    mBrickType = 0;
    mGridImage = std::make_unique<MemoryImage>();
    mGridImage->Allocate(GRID_TILE_SIZE, GRID_TILE_SIZE);
    mGlobalEditVal = new GlobalEditVal(this);
    mTestGravity = gGravity;
    CreatePanels();
}

LevelEditor::~LevelEditor()
{
    DestroyPanels();
    mCurrentObj.Release();
    mUndoMoverLinks.clear();
    // The board's objects can outlive the editor, so their marks are reset, and this comes before
    // the set gives up its references.
    for (const RefPtr<PhysObj>& object : mSelection)
        object->mEditorSelection = 0;
    mSelection.clear();
}

void LevelEditor::AddedToManager(WidgetManager* manager)
{
    Widget::AddedToManager(manager);
}

void LevelEditor::RemoveFromManager()
{
    if (mManager != nullptr)
        mManager->RemoveWidget(this);
}

// Zoom works about the middle of the view, pan is added afterwards. With width 800, zoom 2 and pan
// 100, a mouse at 600 gives (600 - 400) / 2 + 400 + 100 = 600. Zoom counts only with 3D
// acceleration; otherwise the result is mouse plus pan.
float LevelEditor::GetMouseLevelX() const
{
    const float mouse = mManager != nullptr ? static_cast<float>(mManager->mLastMouseX) : 0.0f;
    if (gLumoAppBase != nullptr && gLumoAppBase->Is3DAccelerated() && mZoom != 1.0f) {
        const float half = static_cast<float>(mWidth) * 0.5f;
        return (mouse - half) / mZoom + half + mPanX;
    }
    return mouse + mPanX;
}

float LevelEditor::GetMouseLevelY() const
{
    const float mouse = mManager != nullptr ? static_cast<float>(mManager->mLastMouseY) : 0.0f;
    if (gLumoAppBase != nullptr && gLumoAppBase->Is3DAccelerated() && mZoom != 1.0f) {
        const float half = static_cast<float>(mHeight) * 0.5f;
        return (mouse - half) / mZoom + half + mPanY;
    }
    return mouse + mPanY;
}

void LevelEditor::SnapToGrid(float& x, float& y) const
{
    if (!mSnapToGrid)
        return;
    x = SnapAxis(x, mGridX, mGridWidth);
    y = SnapAxis(y, mGridY, mGridHeight);
}

PhysObj* LevelEditor::PickObjectAt(int x, int y, int* listPos)
{
    const float fx = static_cast<float>(x);
    const float fy = static_cast<float>(y);
    // While a handle mode is on, the current object wins even if another lies over it. This path
    // leaves listPos unwritten.
    if (mHandleMode != HANDLE_NONE && mCurrentObj && mCurrentObj->HasEditFlags(mSelectFlags) &&
        mCurrentObj->ContainsPoint(fx, fy, true))
        return mCurrentObj.Get();
    const Board::ObjectList& objects = mBoard.Objects();
    int pos = static_cast<int>(objects.size());
    // Walks from the back, so of overlapping objects the later one in the list is picked. With
    // five objects, pos is 5 at the last one, whose index is 4.
    for (auto it = objects.rbegin(); it != objects.rend(); ++it, --pos) {
        PhysObj* object = it->Get();
        if (object->HasEditFlags(mSelectFlags) && object->ContainsPoint(fx, fy, false)) {
            if (listPos != nullptr)
                *listPos = pos - 1;
            return object;
        }
    }
    return nullptr;
}

void LevelEditor::SelectObject(PhysObj* object, bool makeCurrent)
{
    if (object == nullptr)
        return;
    mSelection.insert(RefPtr<PhysObj>(object));
    if (makeCurrent) {
        // The former current object stays selected and only drops from mark 2 to mark 1; mark 0
        // means not selected.
        if (mCurrentObj && mCurrentObj.Get() != object)
            mCurrentObj->mEditorSelection = 1;
        mCurrentObj = object;
    }
    object->mEditorSelection = mCurrentObj.Get() == object ? 2 : 1;
}

void LevelEditor::DeselectObject(PhysObj* object)
{
    if (object == nullptr)
        return;
    // The set may hold the last reference; the object lives until this call is done with it.
    RefPtr<PhysObj> keep(object);
    object->mEditorSelection = 0;
    mSelection.erase(keep);
    if (mCurrentObj.Get() == object)
        mCurrentObj.Release();
}

void LevelEditor::ClearSelection()
{
    // The pending objects stay where they are, placed: a selection that follows can only be the level's
    // own objects, which no cancel of a placement may delete.
    if (mPlacing != 0) {
        mLevelChanged = true;
        mPlacing = 0;
    }
    for (const RefPtr<PhysObj>& object : mSelection)
        object->mEditorSelection = 0;
    mRubberBand = false;
    mSelection.clear();
    mCurrentObj.Release();
}

void LevelEditor::CancelPlacement()
{
    if (mPlacing == 0)
        return;
    DeleteSelection(false, false);
    mPlacing = 0;
}

void LevelEditor::ResetEditState()
{
    // Must come before ClearSelection, which would turn pending objects into placed ones and leave
    // them in the level.
    CancelPlacement();
    ClearSelection();
    DiscardUndo();
}

void LevelEditor::AddToBoard(PhysObj* object)
{
    BroadPhase& broad = mBoard.Broad();
    broad.SortAxis(broad.GetXEdges());
    broad.SortAxis(broad.GetYEdges());
    mBoard.AddPhysObj(object);
}

void LevelEditor::SetDisplayFlags(int32_t mask)
{
    int32_t flags = mask | kAlwaysForced;
    if (mDisplayMode <= 1)
        flags |= kNotBaseObject;
    else
        flags &= ~kNotBaseObject;
    mDisplayFlags = flags;
    SetSelectFlags(mSelectFlags);
}

void LevelEditor::SetSelectFlags(int32_t mask)
{
    int32_t flags = mask | mDisplayFlags | kAlwaysForced;
    if (mDisplayMode <= 1)
        flags |= kNotBaseObject;
    else
        flags &= ~kNotBaseObject;
    mSelectFlags = flags;
    // DeselectObject erases from mSelection, which would invalidate the iterator of a loop over
    // it, so the objects are collected first.
    std::vector<PhysObj*> dropped;
    for (const RefPtr<PhysObj>& object : mSelection)
        if (!object->HasEditFlags(mask))
            dropped.push_back(object.Get());
    for (PhysObj* object : dropped)
        DeselectObject(object);
}

int32_t LevelEditor::CountObjectsWithEditFlags(int32_t mask) const
{
    int32_t count = 0;
    for (const RefPtr<PhysObj>& object : mBoard.Objects()) {
        // Objects still being placed are selected but not yet part of the level, so they don't
        // count.
        if (mPlacing != 0 && object->mEditorSelection != 0)
            continue;
        if (object->HasEditFlags(mask))
            ++count;
    }
    return count;
}

void LevelEditor::SetDisplayMode(int mode)
{
    // Wraps in both directions, as % keeps the sign: -1 becomes 3 and 4 becomes 0.
    mDisplayMode = ((mode % 4) + 4) % 4;
    const float phase = mDisplayMode == 3 ? 0.5f : 0.0f;
    for (const RefPtr<PhysObj>& object : mBoard.Objects())
        if (object->mId == "fever")
            object->AdvanceMover(phase, true);
    // A base level of its own always shows its bucket.
    const std::string name = GetFileName(mBoard.mLevelPath, true);
    const bool baseLevel = !name.empty() && name[0] == '_';
    for (const RefPtr<PhysObj>& object : mBoard.Objects()) {
        if (!object->mBaseObj)
            continue;
        // In modes 0, 1 and 3 the mark is set unless the level's file name starts with an
        // underscore; mode 2 clears it.
        if (object->mId == "freeball" || object->mId == "bumperhole" || object->mId == "freeballcover")
            object->mEditorMark = !baseLevel && mDisplayMode != 2;
    }
    // The mask is unchanged, but the setter works out the bit that depends on the new mode, so
    // mDisplayMode must be set by now.
    SetDisplayFlags(mDisplayFlags);
}

void LevelEditor::SetHandleMode(int mode)
{
    // Must read the old mode before it is overwritten: leaving polygon drawing is what finishes
    // the outline. Holding shift leaves the path open, though repeated vertices are still removed.
    Poly* poly = mHandleMode == HANDLE_MAKE_POLY ? dynamic_cast<Poly*>(mCurrentObj.Get()) : nullptr;
    if (poly != nullptr) {
        const bool shift = mManager != nullptr && mManager->IsKeyDown(KEYCODE_SHIFT);
        if (!shift) {
            poly->ClosePath();
            poly->EnsureWinding();
        }
        SimplifyPoly(*poly);
    }
    mHandleMode = mode;
    if (mode != HANDLE_NONE) {
        mHandleX = GetMouseLevelX() - 1000.0f;
        mHandleY = GetMouseLevelY() - 1000.0f;
    } else {
        for (const RefPtr<PhysObj>& object : mBoard.Objects())
            if (object->mEditorHandle != 0)
                object->mEditorHandle = 0;
    }
}

} // namespace Lumo

// The level editor's commands on the selection and on the whole level.
#include "game/editor/LevelEditor.h"
#include "game/editor/LevelEditorFiles.h"

#include <map>
#include <set>
#include <vector>

#include "app/LumoAppBase.h"
#include "game/board/Board.h"
#include "game/editor/EditorWidget.h"
#include "game/physics/Hole.h"
#include "game/physics/Mover.h"
#include "game/physics/Poly.h"
#include "platform/Clock.h"
#include "widgets/WidgetManager.h"

namespace Lumo {

namespace {

constexpr int kYesNoCancelQuestion = 35;
constexpr int kAnswerYes = 6;
constexpr int kCopyBuffer = 10;
constexpr int kUndoBuffer = 11;
constexpr int kMirrorBuffer = 12;
constexpr float kFieldMiddleX = 320.0f;
constexpr float kFieldMiddleY = 240.0f;

// No and Cancel both come back as false, so a caller goes on only after a definite Yes.
bool Confirm(const std::string& text, const std::string& caption)
{
    return EditorMsgBox(text, caption, kYesNoCancelQuestion) == kAnswerYes;
}

// The selected objects in the Board's list order, held so that removing them from the Board cannot free
// them under the caller.
std::vector<RefPtr<PhysObj>> SelectedInListOrder(const Board& board)
{
    std::vector<RefPtr<PhysObj>> selected;
    for (const RefPtr<PhysObj>& object : board.Objects())
        if (object->mEditorSelection != 0)
            selected.push_back(object);
    return selected;
}

} // namespace

// The buffer copy and the undo snapshot are both taken while the objects are still selected and on
// the Board, because afterwards there would be nothing left to save. An empty selection leaves the
// buffers as they were.
void LevelEditor::DeleteSelection(bool copy, bool undo)
{
    if (mSelection.empty())
        return;
    if (copy)
        SaveBuffer(kCopyBuffer);
    if (undo)
        TakeUndoSnapshot(true);
    // The references keep the objects alive until the selection has let go of them.
    const std::vector<RefPtr<PhysObj>> doomed = SelectedInListOrder(mBoard);
    ClearSelection();
    for (const RefPtr<PhysObj>& object : doomed)
        mBoard.RemovePhysObj(object.Get());
}

void LevelEditor::ClearLevel()
{
    if (!Confirm("Do you want to clear the level?", "Clear Level?"))
        return;
    // Has to run before Reset, while the Board still holds the level that is to be saved.
    Autosave(false);
    mBoard.Services().SetWindowTitleSuffix("");
    mLastSaveTick = Platform::GetTickMs();
    mLevelChanged = false;
    // The autosave just written is the old level's; a test play of the empty level must not copy it.
    mAutosavePath.clear();
    ResetEditState();
    mBoard.Reset(false);
}

void LevelEditor::DiscardUndo()
{
    mBuffers[kUndoBuffer].Close();
}

// Borrows mEditorGroupNumber to carry each selected object's place in the Board's list into the
// undo buffer, then sets it back to 0. Places count from 1, so that 0 can mean "no place": objects
// at indices 2 and 5 are saved with 3 and 6, and Undo turns them back into 2 and 5.
void LevelEditor::TakeUndoSnapshot(bool isDelete)
{
    mLevelChanged = true;
    DiscardUndo();
    mUndoIsDelete = isDelete;
    int place = 1;
    for (const RefPtr<PhysObj>& object : mBoard.Objects()) {
        if (object->mEditorSelection != 0)
            object->mEditorGroupNumber = place;
        ++place;
    }
    SaveBuffer(kUndoBuffer);
    for (const RefPtr<PhysObj>& object : mBoard.Objects())
        if (object->mEditorSelection != 0)
            object->mEditorGroupNumber = 0;
}

// Puts the snapshot's objects back at their old positions and list places. After a change other
// than a delete, the selected objects are removed first, since the buffer holds their earlier
// state; this relies on the selection still being the one the snapshot was taken of. In order mode
// it only unmarks the last object in the list, if that is a marked peg, and leaves the buffer
// alone.
void LevelEditor::Undo(bool discard)
{
    if (mOrderMode) {
        const auto& objects = mBoard.Objects();
        if (!objects.empty() && objects.back()->mEditorMark && objects.back()->GetPeg() != nullptr)
            objects.back()->mEditorMark = false;
        return;
    }
    if (mBuffers[kUndoBuffer].GetDataLen() == 0)
        return;
    mDragged = false;
    mDownX = static_cast<int>(GetMouseLevelX());
    mDownY = static_cast<int>(GetMouseLevelY());
    if (!mUndoIsDelete)
        DeleteSelection(false, false);
    LoadBuffer(kUndoBuffer, false);

    std::map<int, RefPtr<PhysObj>> byPlace;
    bool complete = true;
    for (const RefPtr<PhysObj>& object : SelectedInListOrder(mBoard)) {
        const int place = object->mEditorGroupNumber;
        object->mEditorGroupNumber = 0;
        // A missing or repeated place spoils the whole set: no object is reordered then, and all
        // stay where loading put them.
        if (place <= 0 || !byPlace.emplace(place, object).second)
            complete = false;
    }
    // The map yields places in ascending order, which matters. With A B C D E on the Board and X
    // and Y loaded behind them for places 3 and 6, moving X to index 2 and then Y to index 5 gives
    // A B X C D Y E. The other way round, placing X would push Y one too far.
    if (complete)
        for (const auto& [place, object] : byPlace)
            mBoard.SetObjectOrder(object.Get(), place - 1);
    if (discard)
        DiscardUndo();
}

// With snapping on and a current object, dx and dy count grid cells; otherwise they are level
// units. Only the current object is snapped, and the others move by the same amount, so the group
// keeps its layout. With a grid width of 20 and an anchor at 33, dx = 1 gives 53; if that snaps to
// 60, everything moves by 27.
void LevelEditor::NudgeSelection(int dx, int dy)
{
    DiscardUndo();
    if (mSnapToGrid && mCurrentObj) {
        const float anchorX = mCurrentObj->GetAnchorX();
        const float anchorY = mCurrentObj->GetAnchorY();
        float x = anchorX + static_cast<float>(dx * mGridWidth);
        float y = anchorY + static_cast<float>(dy * mGridHeight);
        SnapToGrid(x, y);
        dx = static_cast<int>(x - anchorX);
        dy = static_cast<int>(y - anchorY);
    }
    for (const RefPtr<PhysObj>& object : SelectedInListOrder(mBoard)) {
        ShiftFollowerOrigin(object.Get(), static_cast<float>(dx), static_cast<float>(dy));
        object->MoveBy(static_cast<float>(dx), static_cast<float>(dy));
    }
}

// A follower's link point moves along only when an object carrying the leader's Mover is selected
// as well. The return after the first match keeps the shift from being applied twice when several
// objects share that Mover. The group must already be on the Board and selected.
void LevelEditor::ShiftFollowerOrigin(PhysObj* object, float dx, float dy)
{
    Mover* mover = object->GetMover();
    if (mover == nullptr || mover->GetLink() == nullptr)
        return;
    for (const RefPtr<PhysObj>& other : mBoard.Objects()) {
        if (other->mEditorSelection != 0 && other->GetMover() == mover->GetLink()) {
            mover->mLinkPoint.x += dx;
            mover->mLinkPoint.y += dy;
            return;
        }
    }
}

// Splits the list into moving and staying objects, keeping the order within both, and puts the
// moving block back in one piece. With A B C D, where B, C and D are selected and C is current,
// besideCurrent gives A C B D with toEnd and A B D C without.
void LevelEditor::MoveSelectionInList(bool toEnd, bool besideCurrent)
{
    if (mSelection.empty())
        return;
    PhysObj* current = mCurrentObj.Get();
    if (besideCurrent && (current == nullptr || mSelection.size() < 2))
        return;
    std::vector<RefPtr<PhysObj>> moving;
    std::vector<RefPtr<PhysObj>> rest;
    for (const RefPtr<PhysObj>& object : mBoard.Objects()) {
        const bool moves = object->mEditorSelection != 0 && !(besideCurrent && object.Get() == current);
        (moves ? moving : rest).push_back(object);
    }
    size_t target = toEnd ? rest.size() : 0;
    if (besideCurrent) {
        for (size_t i = 0; i < rest.size(); ++i)
            if (rest[i].Get() == current)
                target = toEnd ? i + 1 : i;
    }
    rest.insert(rest.begin() + static_cast<std::ptrdiff_t>(target), moving.begin(), moving.end());
    // Numbers the finished copy from 0 upwards, so the Board's own list is not being walked while
    // it is reordered.
    for (size_t i = 0; i < rest.size(); ++i)
        mBoard.SetObjectOrder(rest[i].Get(), static_cast<int>(i));
}

// Marks are wiped on entering and on leaving, but asking for the mode already in force returns
// early and keeps them.
void LevelEditor::SetOrderMode(bool on)
{
    if (mOrderMode == on)
        return;
    SetSelectFlags(on ? 1 : 0);
    for (const RefPtr<PhysObj>& object : mBoard.Objects())
        object->mEditorMark = false;
    SetDisplayMode(mDisplayMode);
    mOrderMode = on;
}

// Linking makes the current object the leader of the other selected ones. Unlinking needs no
// current object and covers the whole selection.
void LevelEditor::LinkMovers(bool link)
{
    PhysObj* current = mCurrentObj.Get();
    if (link && current == nullptr)
        return;
    for (const RefPtr<PhysObj>& object : SelectedInListOrder(mBoard)) {
        if (!link)
            PhysObj::LinkMover(nullptr, object.Get());
        else if (object.Get() != current)
            PhysObj::LinkMover(current, object.Get());
    }
}

// Spreads the phases evenly in list order: four objects get 0, 0.25, 0.5 and 0.75. With nothing
// selected the loop does not run, so there is no division by the zero count.
void LevelEditor::DistributePhase()
{
    if (!Confirm("Would you like to distribute movement phase among selected objects?", "Distribute Phase?"))
        return;
    const std::vector<RefPtr<PhysObj>> selected = SelectedInListOrder(mBoard);
    const auto count = static_cast<float>(selected.size());
    float k = 0.0f;
    for (const RefPtr<PhysObj>& object : selected) {
        object->EnsureMover();
        // Straight into the Mover: its property speaks percent, and writing it would drop a Mover that
        // does not move yet.
        object->GetMover()->mPhase = k / count;
        k += 1.0f;
    }
}

void LevelEditor::ResetMovers()
{
    for (const RefPtr<PhysObj>& object : mBoard.Objects())
        object->SetMoverStep(0);
}

void LevelEditor::LinkHole(bool link)
{
    auto* hole = dynamic_cast<Hole*>(mCurrentObj.Get());
    if (hole == nullptr)
        return;
    if (!link) {
        hole->mTarget.Release();
        return;
    }
    // Exactly two objects, so that the one which is not the hole is an unambiguous target.
    if (mSelection.size() != 2)
        return;
    for (const RefPtr<PhysObj>& object : SelectedInListOrder(mBoard))
        if (object.Get() != hole)
            hole->mTarget = object;
}

void LevelEditor::SetShowPath(bool value, bool all)
{
    for (const RefPtr<PhysObj>& object : mBoard.Objects())
        if (all || object->mEditorSelection != 0)
            object->mEditorGroupFlag = value;
}

void LevelEditor::ReversePolys()
{
    for (const RefPtr<PhysObj>& object : SelectedInListOrder(mBoard))
        if (auto* poly = dynamic_cast<Poly*>(object.Get()))
            poly->ReverseVertices();
}

// Mirrors a copy and leaves the originals in place: the selection goes through the mirror buffer,
// and LoadBuffer selects the copies that are then flipped. The pivot is the current object, or the
// middle of the field when there is none or when a lone object is mirrored without its shape.
void LevelEditor::MirrorSelection(bool horizontal, bool mirrorShapes)
{
    DiscardUndo();
    float pivotX = kFieldMiddleX;
    float pivotY = kFieldMiddleY;
    if (RefPtr<PhysObj> current = mCurrentObj) {
        pivotX = current->GetX();
        pivotY = current->GetY();
        if (mSelection.size() > 1) {
            // The current object serves as the axis, so it is taken out of the selection and not
            // copied. The local reference holds it meanwhile.
            DeselectObject(current.Get());
        } else if (!mirrorShapes) {
            pivotX = kFieldMiddleX;
            pivotY = kFieldMiddleY;
        }
    }
    if (!SaveBuffer(kMirrorBuffer))
        return;
    LoadBuffer(kMirrorBuffer, false);
    for (const RefPtr<PhysObj>& object : SelectedInListOrder(mBoard))
        object->Flip(pivotX, pivotY, horizontal, mirrorShapes);
}

void LevelEditor::CopyGroupAttributes()
{
    if (mManager == nullptr)
        return;
    // The panel is chosen by the mouse position before the question box opens, so moving the mouse
    // to answer does not change the choice.
    EditorWidget* panel = GetPanelAt(mManager->mLastMouseX, mManager->mLastMouseY);
    if (panel == nullptr)
        return;
    if (!Confirm("Do you want to copy the current group of attributes to all selected objects?",
                 "Copy Group Attributes?"))
        return;
    // Taken only after a Yes and before the panel writes, so Undo can swap the changed objects for
    // their earlier state.
    TakeUndoSnapshot(false);
    panel->ApplyRowsToSelection();
}

} // namespace Lumo

/*
 * Creates level objects at the mouse, from fixed shapes, from the brick template in the editor's
 * settings or from an image file, and pastes stored groups from the memory buffers. New objects
 * are added to the Board and selected, and the current object decides what a later call does: a
 * line, polygon or brick can be continued from it. mPlacing tells what is being placed: 0 for
 * nothing, 1 for a new object, 2 for an image and a negative number for a numbered buffer. Other
 * calls work on existing bricks, joining them or copying one into the template.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include "app/LumoAppBase.h"
#include "app/LumoFileDialog.h"
#include "foundation/DataReader.h"
#include "foundation/DataSync.h"
#include "foundation/PathHelpers.h"
#include "game/board/Board.h"
#include "game/editor/LevelEditor.h"
#include "game/physics/Ball.h"
#include "game/physics/Brick.h"
#include "game/physics/Emitter.h"
#include "game/physics/GameHelpers.h"
#include "game/physics/Hole.h"
#include "game/physics/Line.h"
#include "game/physics/Mover.h"
#include "game/physics/PhysObjFactory.h"
#include "game/physics/Poly.h"
#include "graphics/MemoryImage.h"

namespace Lumo {

namespace {

constexpr float kDegToRad = 3.1415927f / 180.0f;
// More bricks than this in a ring is a template angle too small to mean anything.
constexpr int kMaxRingBricks = 200;

} // namespace

// Returns a brick with the template's values but no shape yet. The caller must put it in a RefPtr
// and then either build the shape or fit the brick to another one.
Brick* LevelEditor::NewTemplateBrick()
{
    Brick* brick = new Brick();
    brick->mRadius = mBrickRadius;
    brick->mAngle = mBrickAngle;
    brick->mLeftAngle = mBrickLeftAngle;
    brick->mRightAngle = mBrickRightAngle;
    brick->mThickness = mBrickThickness;
    brick->mBrickRotation = mBrickRotation;
    brick->mSubdiv = mBrickSubdiv;
    brick->mBrickType = mBrickType;
    brick->SetPeg(true);
    return brick;
}

void LevelEditor::CreateObject(int kind)
{
    mPlacing = 1;
    // The cast drops the fraction, so new objects start on whole level units: 12.8 becomes 12.
    const float x = static_cast<float>(static_cast<int>(GetMouseLevelX()));
    const float y = static_cast<float>(static_cast<int>(GetMouseLevelY()));
    // CycleCreateType can step past either end; the clamp makes it stop there instead of wrapping.
    // From CREATE_HOLE (4), a step of 1 gives 5 and comes back as 4.
    mCreateType = std::clamp(kind, static_cast<int>(CREATE_PEG), static_cast<int>(CREATE_HOLE));
    RefPtr<PhysObj> object;
    switch (mCreateType) {
    case CREATE_PEG: {
        Ball* peg = new Ball(true);
        object = peg;
        peg->SetRadius(10.0f);
        peg->SetPeg(true);
        break;
    }
    case CREATE_BRICK: {
        Brick* brick = NewTemplateBrick();
        object = brick;
        brick->BuildShape();
        break;
    }
    case CREATE_SQUARE:
        object = new Poly(x - 20.0f, y - 20.0f, 40.0f, 40.0f);
        break;
    // The same class as the peg, but with twice the radius and without the peg flag.
    case CREATE_OBSTACLE: {
        Ball* ball = new Ball(true);
        object = ball;
        ball->SetRadius(20.0f);
        break;
    }
    default: {
        Hole* hole = new Hole();
        object = hole;
        hole->mSolidColor = 0xFF00;
        break;
    }
    }
    BroadPhase& broad = mBoard.Broad();
    broad.SortAxis(broad.GetXEdges());
    broad.SortAxis(broad.GetYEdges());
    object->SetPosition(x, y);
    SelectObject(object.Get(), true);
    AddToBoard(object.Get());
}

// Replaces a new object in hand with one of the next type. An image or buffer group in hand is
// deleted too, but the type does not step, and with nothing in hand the last type is simply
// started again.
void LevelEditor::CycleCreateType(int step)
{
    DiscardUndo();
    if (mPlacing != 0) {
        // Read before DeleteSelection, so whatever that does to mPlacing cannot affect the choice.
        const bool newObject = mPlacing == 1;
        DeleteSelection(false, false);
        if (newObject)
            mCreateType += step;
    } else {
        mGrabX = 0.0f;
        mGrabY = 0.0f;
        ClearSelection();
    }
    CreateObject(mCreateType);
}

// Starts a line at the snapped mouse position or, when a line is current, at whichever of its ends
// is nearer to the mouse. That end is taken over unsnapped, so chained lines meet exactly. With
// ends (0, 0) and (100, 0) and the mouse at (70, 10), the squared distances are 5000 and 1000, so
// the new line starts at (100, 0).
void LevelEditor::AddLine()
{
    DiscardUndo();
    float x = GetMouseLevelX();
    float y = GetMouseLevelY();
    SnapToGrid(x, y);
    if (Line* current = dynamic_cast<Line*>(mCurrentObj.Get())) {
        const float mx = GetMouseLevelX();
        const float my = GetMouseLevelY();
        const Vector2 p1 = current->P1();
        const Vector2 p2 = current->P2();
        const float d1 = (p1.x - mx) * (p1.x - mx) + (p1.y - my) * (p1.y - my);
        const float d2 = (p2.x - mx) * (p2.x - mx) + (p2.y - my) * (p2.y - my);
        const Vector2 start = d1 < d2 ? p1 : p2;
        x = start.x;
        y = start.y;
    } else {
        ResetEditState();
    }
    ClearSelection();
    RefPtr<Line> line(new Line());
    line->Init(x, y, x + 40.0f, y + 40.0f);
    AddToBoard(line.Get());
    SelectObject(line.Get(), true);
    mPlacing = 1;
    SetHandleMode(HANDLE_DRAG);
    // Leaves handle 2 picked, so the drag mode set above has a handle to work on.
    line->mEditorHandle = 2;
}

// Follows the same steps as AddLine but sets no coordinates; the emitter goes straight into handle
// dragging.
void LevelEditor::AddEmitter()
{
    DiscardUndo();
    if (dynamic_cast<Emitter*>(mCurrentObj.Get()) == nullptr)
        ResetEditState();
    ClearSelection();
    RefPtr<Emitter> emitter(new Emitter());
    AddToBoard(emitter.Get());
    SelectObject(emitter.Get(), true);
    mPlacing = 1;
    SetHandleMode(HANDLE_DRAG);
    emitter->mEditorHandle = 2;
}

// The first call starts a polygon and later calls in the same mode append to it. Vertices are
// relative to mPos: starting at (100, 100) puts mPos at (80, 80) with vertices (20, 20), under the
// mouse, and (40, 40). A second call at (150, 110) then adds (70, 30).
void LevelEditor::MakePoly()
{
    DiscardUndo();
    float x = GetMouseLevelX();
    float y = GetMouseLevelY();
    SnapToGrid(x, y);
    Poly* current = dynamic_cast<Poly*>(mCurrentObj.Get());
    if (mHandleMode == HANDLE_MAKE_POLY && current != nullptr) {
        current->AddVertex(x - current->mPos.x, y - current->mPos.y);
        current->RebuildEdges();
        // Handles count from 1, so the vertex count picks the vertex just added.
        current->mEditorHandle = static_cast<int32_t>(current->mVertices.size());
        return;
    }
    ResetEditState();
    RefPtr<Poly> poly(new Poly());
    poly->SetPosition(x - 20.0f, y - 20.0f);
    poly->AddVertex(20.0f, 20.0f);
    poly->AddVertex(40.0f, 40.0f);
    poly->RebuildEdges();
    AddToBoard(poly.Get());
    SelectObject(poly.Get(), true);
    mPlacing = 1;
    SetHandleMode(HANDLE_MAKE_POLY);
    poly->mEditorHandle = 2;
}

// With a brick current, the new one is fitted to it near the mouse; otherwise it is placed freely
// at the mouse. A refused brick is freed by its RefPtr, and the selection stays as it was. The
// grab flag matters only for a fitted brick.
void LevelEditor::AddBrick(bool reversed, bool grab)
{
    DiscardUndo();
    mLevelChanged = true;
    const float x = GetMouseLevelX();
    const float y = GetMouseLevelY();
    if (Brick* current = dynamic_cast<Brick*>(mCurrentObj.Get())) {
        RefPtr<Brick> brick(NewTemplateBrick());
        current->NearestCorner(brick.Get(), static_cast<float>(static_cast<int>(x)),
                               static_cast<float>(static_cast<int>(y)), reversed);
        // A brick that took no end of the current one was refused.
        if (!brick->mStartAnchored && !brick->mEndAnchored)
            return;
        // The old brick is known here only by a bare pointer, so it is not used once the edit
        // state has been reset.
        ResetEditState();
        SelectObject(brick.Get(), true);
        AddToBoard(brick.Get());
        if (grab) {
            mPlacing = 1;
            brick->PickHandle(x, y);
            SetHandleMode(HANDLE_DRAG);
        }
        return;
    }
    ResetEditState();
    RefPtr<Brick> brick(NewTemplateBrick());
    brick->SetPosition(x, y);
    brick->BuildShape();
    SelectObject(brick.Get(), true);
    AddToBoard(brick.Get());
}

void LevelEditor::ReanchorBrick()
{
    if (Brick* brick = dynamic_cast<Brick*>(mCurrentObj.Get()))
        brick->SnapTo(GetMouseLevelX(), GetMouseLevelY(), false, false);
}

// Moves the other selected bricks up to the current one, which stays put. A single object that is
// not a brick cancels the command before anything has moved.
void LevelEditor::JoinBricks()
{
    Brick* current = dynamic_cast<Brick*>(mCurrentObj.Get());
    if (current == nullptr)
        return;
    std::vector<Brick*> others;
    for (const RefPtr<PhysObj>& object : mSelection) {
        if (object.Get() == current)
            continue;
        Brick* brick = dynamic_cast<Brick*>(object.Get());
        if (brick == nullptr)
            return;
        others.push_back(brick);
    }
    float best = 1e8f;
    Vector2 offset;
    Brick* candidate = nullptr;
    for (Brick* brick : others) {
        Vector2 found;
        // The last brick to report a shared edge supplies the offset, with best handed on from
        // call to call.
        if (brick->FindSharedEdge(current, found, best)) {
            candidate = brick;
            offset = found;
        }
    }
    if (candidate == nullptr)
        return;
    // All the others move by the same offset, so they keep their layout. This comes before
    // JoinWith, so the edges already meet when the bricks are tied.
    for (const RefPtr<PhysObj>& object : mSelection)
        if (object.Get() != current)
            object->MoveBy(offset.x, offset.y);
    current->JoinWith(candidate);
}

void LevelEditor::AddBrickRing(bool withMovers)
{
    // Tested before any conversion: an angle of 0 or a tiny one would ask for an endless ring.
    if (!(mBrickAngle > 0.0f) || 360.0f / mBrickAngle > static_cast<float>(kMaxRingBricks))
        return;
    // Rounds down, and the bricks are then spread over the full circle: an angle of 50 gives 7
    // bricks about 51.4 degrees apart. An angle above 360 gives 0 bricks.
    const int n = static_cast<int>(360.0f / mBrickAngle);
    const float cx = GetMouseLevelX();
    const float cy = GetMouseLevelY();
    ResetEditState();
    // The loop passes each brick's rotation through the template setting, so the user's value is
    // kept here and restored at the end.
    const float r0 = mBrickRotation;
    Brick* previous = nullptr;
    for (int i = 0; i < n; ++i) {
        mBrickRotation = r0 + static_cast<float>(i) * 360.0f / static_cast<float>(n);
        RefPtr<Brick> brick(NewTemplateBrick());
        brick->BuildShape();
        const float a = brick->mBrickRotation * kDegToRad;
        // The sine is subtracted because y grows downwards: a rotation of 90 puts the brick
        // straight above the centre. The shared edge found below then closes the gap to the
        // previous brick.
        brick->SetPosition(cx + brick->mRadius * std::cos(a), cy - brick->mRadius * std::sin(a));
        if (previous != nullptr) {
            float best = 1e20f;
            Vector2 offset;
            if (brick->FindSharedEdge(previous, offset, best))
                brick->Translate(offset.x, offset.y);
        }
        AddToBoard(brick.Get());
        SelectObject(brick.Get(), i == 0);
        previous = brick.Get();
    }
    if (withMovers) {
        // The cast to Brick relies on the selection holding nothing but the ring's bricks, which
        // the reset before the loop provides for.
        for (const RefPtr<PhysObj>& object : mSelection) {
            Brick* brick = static_cast<Brick*>(object.Get());
            RefPtr<Mover> mover(new Mover());
            mover->MoveOriginTo(cx, cy);
            mover->mRotation = -brick->mBrickRotation * kDegToRad;
            mover->mType = 13;
            mover->mTime = 600;
            mover->mRadius = static_cast<int32_t>(brick->mThickness * 0.5f + brick->mRadius);
            // The movers share one centre and differ in phase, so each brick starts at its own
            // spot on the circle. A rotation of 90 becomes -90, wraps to 270 and gives 0.75.
            mover->mPhase = WrapFloat(-brick->mBrickRotation, 360.0f) / 360.0f;
            brick->SetMover(mover.Get());
        }
    }
    mBrickRotation = r0;
}

void LevelEditor::PickUpBrickDef()
{
    Brick* brick = dynamic_cast<Brick*>(mCurrentObj.Get());
    if (brick == nullptr)
        return;
    mBrickRadius = brick->mRadius;
    mBrickAngle = brick->mAngle;
    mBrickThickness = brick->mThickness;
    mBrickRotation = brick->mBrickRotation;
    mBrickSubdiv = brick->mSubdiv;
    mBrickType = brick->mBrickType;
    RefreshPanels();
}

void LevelEditor::AddImageObject()
{
    LumoFileDialog dialog(false);
    dialog.SetTitle("Load Image");
    dialog.SetInitialDir("images/levels", false);
    dialog.SetNoChangeDir(true);
    const std::string registryKey = gLumoAppBase != nullptr ? gLumoAppBase->mRegistryKey : std::string();
    dialog.SetRegistryKey(std::string("SOFTWARE\\").append(registryKey), "ImageFile");
    for (const char* filter : {"*.*", "*.jpg", "*.gif", "*.png"})
        dialog.AddFilter(filter, filter);
    if (!dialog.DoDialog())
        return;
    const std::string chosen = dialog.GetFileName();
    if (chosen.empty())
        return;
    SetHandleMode(HANDLE_NONE);
    // Read after the dialog has closed, so the image appears where the mouse is then, not where it
    // was when the command began.
    const float x = GetMouseLevelX();
    const float y = GetMouseLevelY();
    ResetEditState();
    RefPtr<Poly> poly(new Poly());
    poly->mImage = GetFileName(chosen, true);
    poly->LoadImages();
    poly->mCollidable = false;
    poly->mBackground = true;
    MemoryImage* image = poly->mLoadedImage;
    // A missing or empty image still gets a 20 by 20 rectangle, so the object has an area of its
    // own.
    const bool loaded = image != nullptr && image->GetWidth() > 0 && image->GetHeight() > 0;
    const float w = loaded ? static_cast<float>(image->GetWidth()) : 20.0f;
    const float h = loaded ? static_cast<float>(image->GetHeight()) : 20.0f;
    poly->MakeRectangle(0.0f, 0.0f, w, h);
    poly->SetPosition(x, y);
    // Both sides must reach 400: a 400 by 400 image qualifies, an 800 by 300 one does not.
    if (loaded && image->GetWidth() >= 400 && image->GetHeight() >= 400)
        poly->SetNormalDir(-1);
    mGrabX = 0.0f;
    mGrabY = 0.0f;
    // Being 2 and not 1, this lets CycleCreateType drop the image without stepping the create
    // type.
    mPlacing = 2;
    AddToBoard(poly.Get());
    SelectObject(poly.Get(), true);
}

// Reads a buffer into a local list and only then adds its objects to the Board, so unreadable data
// adds nothing, though the selection is already cleared by then. With place set, the group moves
// to the mouse; otherwise it keeps its stored positions.
void LevelEditor::LoadBuffer(int n, bool place)
{
    if (n < 0 || n >= BUFFER_COUNT)
        return;
    DataWriter& buffer = mBuffers[static_cast<size_t>(n)];
    if (buffer.GetDataLen() == 0)
        return;
    CancelPlacement();
    ClearSelection();
    // Closing the undo buffer while it is the one being loaded would empty it before it is read.
    if (n != UNDO_BUFFER)
        DiscardUndo();
    std::list<RefPtr<PhysObj>> objects;
    try {
        SyncPurposeScope purpose(2);
        DataSync sync;
        sync.ReadFromMemory(buffer.GetDataPtr(), buffer.GetDataLen(), false);
        sync.SetVersion(VERSION);
        int version = 0;
        // Read only to step past the number at the front of the data; the version in force is the
        // one set above.
        sync.SyncLong(version);
        sync.SyncRefPtrList<PhysObjMaker>(objects);
        if (n == UNDO_BUFFER) {
            // The undo data ends with one pair of Mover references per entry in this list. Both
            // are read even when the entry is not relinked, or the following pairs would be read
            // out of step. The leader read here replaces the one the object's Mover was following.
            for (const RefPtr<PhysObj>& tied : mUndoMoverLinks) {
                RefPtr<Mover> own;
                RefPtr<Mover> leader;
                sync.SyncRefPtr(own);
                sync.SyncRefPtr(leader);
                Mover* mover = tied->GetMover();
                if (mover != nullptr && mover->GetLink() != nullptr && leader)
                    mover->mLink = leader;
            }
        }
    } catch (const DataReaderException&) {
        return;
    }
    if (objects.empty())
        return;
    float mx = GetMouseLevelX();
    float my = GetMouseLevelY();
    SnapToGrid(mx, my);
    float minX = 1000000.0f, minY = 1000000.0f, maxX = -1000000.0f, maxY = -1000000.0f;
    for (const RefPtr<PhysObj>& object : objects) {
        const Vector2 c = object->GetCenter();
        minX = std::min(minX, c.x);
        minY = std::min(minY, c.y);
        maxX = std::max(maxX, c.x);
        maxY = std::max(maxY, c.y);
    }
    // The middle of the box around the centres, not their average. With centres at x = 0, 10 and
    // 100 it is 50, so the object at 10 becomes the anchor; with the mouse at 200 all three move
    // by 190.
    const float gx = (minX + maxX) * 0.5f;
    const float gy = (minY + maxY) * 0.5f;
    PhysObj* anchor = nullptr;
    float bestSq = 0.0f;
    for (const RefPtr<PhysObj>& object : objects) {
        const Vector2 c = object->GetCenter();
        const float d = (c.x - gx) * (c.x - gx) + (c.y - gy) * (c.y - gy);
        // A tie keeps the earlier object.
        if (anchor == nullptr || d < bestSq) {
            anchor = object.Get();
            bestSq = d;
        }
    }
    const Vector2 anchorCentre = anchor->GetCenter();
    const float dx = mx - anchorCentre.x;
    const float dy = my - anchorCentre.y;
    for (const RefPtr<PhysObj>& object : objects) {
        AddToBoard(object.Get());
        SelectObject(object.Get(), false);
    }
    SelectObject(anchor, true);
    if (!place)
        return;
    // A second loop, because ShiftFollowerOrigin looks for a leader that is already on the Board
    // and selected.
    for (const RefPtr<PhysObj>& object : objects) {
        ShiftFollowerOrigin(object.Get(), dx, dy);
        object->MoveBy(dx, dy);
    }
}

// Accepts 0 to 9 only, which keeps the copy, undo and mirror buffers out of reach. Storing returns
// before the edit state is touched.
void LevelEditor::UseBuffer(int n, bool store)
{
    if (n < 0 || n > 9)
        return;
    if (store) {
        SaveBuffer(n);
        return;
    }
    ResetEditState();
    LoadBuffer(n, true);
    // No current object means that nothing was loaded. Buffer 0 is pasted once and not kept in
    // hand, since its number could not be told from the 0 that means no placement.
    if (!mCurrentObj || n == 0)
        return;
    // The offset from anchor to position: a position of (100, 80) with an anchor of (90, 80) gives
    // (10, 0).
    mGrabX = mCurrentObj->GetX() - mCurrentObj->GetAnchorX();
    mGrabY = mCurrentObj->GetY() - mCurrentObj->GetAnchorY();
    mPlacing = -n;
}

} // namespace Lumo

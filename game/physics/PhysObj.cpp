/*
 * Implements the common part of a level object: its saved record, its picture, its bounding box
 * and its movement along a Mover's path. Update drives the object by advancing the step, asking
 * the mover for a point and passing that to SetPosition and SetVelocity. Drawing and prediction
 * ask the same mover about other moments, so they save its state first and restore it afterwards.
 * The bounding box gives the centre, and that centre is the object's position unless a mover's
 * origin is used as the anchor.
 */
#include "game/physics/PhysObj.h"

#include <cmath>

#include "foundation/DataSync.h"
#include "game/look/ImageMgr.h"
#include "game/physics/GameHost.h"
#include "game/physics/Mover.h"
#include "game/physics/PegInfo.h"
#include "graphics/MemoryImage.h"

namespace Lumo {

// The value 2 adds the editor's group fields to the record, so reading and writing must use the
// same setting.
int gSyncPurpose = 0;
bool gSkipObjectImages = false;

namespace {
int32_t gNextSerial = 1;
} // namespace

// Sets the serial the next constructed object takes; later objects count on from it.
void SetNextPhysObjSerial(int32_t serial) { gNextSerial = serial; }

PhysObj::PhysObj() : mSerial(gNextSerial++)
{
    ResetRecordFields();
}

PhysObj::~PhysObj()
{
    FreeGeneratedImage();
}

// These defaults must match what SyncState treats as absent. An outline of 0xFFFFFF, for example,
// is not written, so a reader gets it from here. Shadows default to on because older records do
// not mention them.
void PhysObj::ResetRecordFields()
{
    mId.clear();
    mLogic.clear();
    mImage.clear();
    mBouncy = mRolly = mMaxBounceVel = 0.0f;
    mImageDx = mImageDy = mImageRot = 0.0f;
    mMoverStep = mMoverRun = mRemoval = mSound = mFlipperFlags = 0;
    mSolidColor = 0;
    mOutlineColor = 0xFFFFFF;
    mPeg.Release();
    mMover.Release();
    // Must come before mOwnsImage is cleared below, or an owned picture would leak.
    FreeGeneratedImage();
    mForeground = mForeground2 = mDrawSort = mDrawFloat = mSubPixel = mOwnsImage = false;
    mDrawShadow = true;
}

// Only a picture the object owns is deleted; one obtained through LoadImages is merely forgotten.
void PhysObj::FreeGeneratedImage()
{
    if (mOwnsImage)
        delete mLoadedImage;
    mLoadedImage = nullptr;
    mOwnsImage = false;
}

// One routine serves both directions: when writing, the has-flags are computed from the fields;
// when reading, they are overwritten by the record. Flags come first in groups closed by
// ResetBits, then the announced values, then the peg, the mover and the editor fields. Changing
// the order on either side would misalign everything that follows.
void PhysObj::SyncState(DataSync& stream)
{
    stream.SyncRecord([&](auto& sync) {
        const bool reading = sync.IsReading();
        NestedRecordGuard depth(reading);
        if (reading) {
            ResetRecordFields();
            // A record writes subid only when it is not 0: a stale value would survive a re-read.
            mSubId = 0;
        }

        bool hasRolly = mRolly != 0.0f, hasBouncy = mBouncy != 0.0f, hasPeg = mPeg.Get() != nullptr;
        bool hasMover = mMover.Get() != nullptr, hasMoverStep = mMoverStep != 0;
        sync.SyncBool(hasRolly);
        sync.SyncBool(hasBouncy);
        sync.SyncBool(hasPeg);
        sync.SyncBool(hasMover);
        sync.SyncBool(hasMoverStep);
        sync.SyncBool(mCollidable);
        sync.SyncBool(mVisible);
        sync.SyncBool(mMoving);
        sync.ResetBits();

        bool hasSolid = mSolidColor != 0, hasOutline = mOutlineColor != 0xFFFFFF, hasImage = !mImage.empty();
        bool hasDx = mImageDx != 0.0f, hasDy = mImageDy != 0.0f, hasRot = mImageRot != 0.0f;
        sync.SyncBool(hasSolid);
        sync.SyncBool(hasOutline);
        sync.SyncBool(hasImage);
        sync.SyncBool(hasDx);
        sync.SyncBool(hasDy);
        sync.SyncBool(hasRot);
        sync.SyncBool(mBackground);
        sync.SyncBool(mBaseObj);
        sync.ResetBits();

        bool hasRemoval = mRemoval != 0, hasId = !mId.empty(), hasRun = mMoverRun != 0,
             hasSound = mSound != 0;
        bool hasLogic = !mLogic.empty(), hasMaxBounce = mMaxBounceVel != 0.0f;
        sync.SyncBool(hasRemoval);
        sync.SyncBool(hasId);
        sync.SyncBool(hasRun);
        sync.SyncBool(hasSound);
        sync.SyncBool(mBallStopReset);
        sync.SyncBool(hasLogic);
        sync.SyncBool(mForeground);
        sync.SyncBool(hasMaxBounce);
        sync.ResetBits();

        bool hasSubId = mSubId != 0, hasFlipper = mFlipperFlags != 0;
        if (sync.GetVersion() >= 15) {
            sync.SyncBool(mDrawSort);
            sync.SyncBool(mForeground2);
            sync.SyncBool(hasSubId);
            sync.SyncBool(hasFlipper);
            sync.SyncBool(mDrawFloat);
            sync.SyncBool(mSimulationCopy);
            if (sync.GetVersion() >= 80)
                sync.SyncBool(mDrawShadow);
            sync.ResetBits();
        } else {
            // Records below version 15 have no room for these flags, so the values must be skipped
            // as well; otherwise a non-zero mSubId would be written without anything announcing
            // it.
            hasSubId = hasFlipper = false;
        }

        if (hasRolly)
            sync.SyncFloat(mRolly);
        if (hasBouncy)
            sync.SyncFloat(mBouncy);
        if (hasMoverStep)
            sync.SyncLong(mMoverStep);
        if (hasSolid) {
            // The colour passes through a signed int for SyncLong and is cast back, keeping its
            // bits.
            int v = static_cast<int>(mSolidColor);
            sync.SyncLong(v);
            mSolidColor = static_cast<uint32_t>(v);
        }
        if (hasOutline) {
            int v = static_cast<int>(mOutlineColor);
            sync.SyncLong(v);
            mOutlineColor = static_cast<uint32_t>(v);
        }
        if (hasImage)
            sync.SyncString(mImage);
        if (hasDx)
            sync.SyncFloat(mImageDx);
        if (hasDy)
            sync.SyncFloat(mImageDy);
        if (hasRot)
            sync.SyncFloat(mImageRot);
        if (hasRemoval)
            sync.SyncLong(mRemoval);
        if (hasId)
            sync.SyncString(mId);
        if (hasRun)
            sync.SyncLong(mMoverRun);
        if (hasSound)
            sync.SyncByte(mSound);
        if (hasLogic)
            sync.SyncString(mLogic);
        if (hasMaxBounce)
            sync.SyncFloat(mMaxBounceVel);
        if (hasSubId)
            sync.SyncLong(mSubId);
        if (hasFlipper)
            sync.SyncByte(mFlipperFlags);

        if (hasPeg) {
            // The peg must exist before its nested record can be read into it.
            if (reading)
                mPeg = new PegInfo();
            sync.Nested([&](DataSync& s) { mPeg->SyncState(s); });
        }
        if (hasMover) {
            sync.SyncRefPtr(mMover);
            // The flag promised a mover, so a null reference here means the record is damaged.
            if (reading && !mMover)
                throw DataReaderException();
        }

        if (gSyncPurpose == 2) {
            // ResetRecordFields leaves the group number alone, hence the explicit zero when a
            // record read here has none.
            bool hasGroup = mEditorGroupNumber != 0;
            sync.SyncBool(mEditorGroupFlag);
            sync.SyncBool(hasGroup);
            sync.ResetBits();
            if (hasGroup)
                sync.SyncLong(mEditorGroupNumber);
            else if (reading)
                mEditorGroupNumber = 0;
        }

        if (reading) {
            for (float v : {mRolly, mBouncy, mImageDx, mImageDy, mImageRot, mMaxBounceVel})
                RequireFinite(v);
            // mSubPixel is derived, not stored: it follows mDrawFloat, and movers of type 8, 9 or
            // 13, with either sign, force it on.
            mSubPixel = mDrawFloat;
            if (Mover* mover = mMover.Get()) {
                int32_t kind = mover->mType < 0 ? -mover->mType : mover->mType;
                if (kind == 8 || kind == 9 || kind == 13)
                    mSubPixel = true;
            }
            // The qualified call runs this class's version, not one from a derived class.
            if (!gSkipObjectImages)
                PhysObj::LoadImages();
        }
    });
}

// Returns an empty string for a name it refuses: absolute paths, names with a colon, and paths
// with a ".." component. A bare "ball.png" becomes "images/levels/ball.png", while a name with a
// folder is returned unchanged.
std::string PhysObj::ResolveImagePath(const std::string& name)
{
    if (name.empty() || name[0] == '/' || name[0] == '\\' || name.find(':') != std::string::npos)
        return std::string();
    // No component may climb out of the game's folders.
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = name.size();
        // Compares the whole component, so "a/../b" is refused but "a..b" is accepted.
        if (name.compare(start, end - start, "..") == 0)
            return std::string();
        start = end + 1;
    }
    if (name.find_first_of("/\\") == std::string::npos)
        return "images/levels/" + name;
    return name;
}

// An empty name leaves the present picture in place, while a refused path drops it. The result
// tells only whether a picture came back; mImagePresent keeps the manager's separate answer on
// whether it was found.
bool PhysObj::LoadImages()
{
    if (mImage.empty())
        return false;
    FreeGeneratedImage();
    const std::string path = ResolveImagePath(mImage);
    ImageMgr* images = GetImageMgr();
    if (path.empty() || !images)
        return false;
    bool found = false;
    mLoadedImage = images->GetImage(path, &found, true);
    mImagePresent = found;
    return mLoadedImage != nullptr;
}

bool PhysObj::ContainsPoint(float x, float y, bool) const
{
    return mLeft <= x && x <= mRight && mTop <= y && y <= mBottom;
}

// Edges that only touch do not count, unlike in ContainsPoint: a box from 10 to 20 misses a
// rectangle starting at 20. The position and the size are truncated separately, so 10.6 to 20.4 is
// treated as 10 to 19. The sums are 64-bit so that large coordinates cannot overflow.
bool PhysObj::IntersectsRect(int x, int y, int w, int h) const
{
    const int64_t l = TruncateToInt32(mLeft);
    const int64_t t = TruncateToInt32(mTop);
    const int64_t bw = TruncateToInt32(static_cast<double>(mRight) - static_cast<double>(mLeft));
    const int64_t bh = TruncateToInt32(static_cast<double>(mBottom) - static_cast<double>(mTop));
    return x < l + bw && y < t + bh && l < static_cast<int64_t>(x) + w && t < static_cast<int64_t>(y) + h;
}

// The path's origin moves along with the object; otherwise the next mover update would pull the
// object back to the old path.
void PhysObj::MoveBy(float dx, float dy)
{
    if (Mover* mover = mMover.Get())
        mover->MoveOriginBy(dx, dy);
    Translate(dx, dy);
}

// With a mover, the target is for the path's origin, not for the object. With the origin at x 100
// and the object at x 130, moving to 120 shifts both by 20 and leaves the object at 150.
void PhysObj::MoveTo(float x, float y)
{
    Mover* mover = mMover.Get();
    if (!mover) {
        SetPosition(x, y);
        return;
    }
    const float dx = x - mover->mOrigin.x;
    const float dy = y - mover->mOrigin.y;
    mover->MoveOriginBy(dx, dy);
    Translate(dx, dy);
}

void PhysObj::PickHandle(float, float)
{
    mEditorHandle = 0;
}

// Mirrors only the position: a centre at 70 and an axis at 100 give a move of 60, to 130.
void PhysObj::Flip(float axisX, float axisY, bool horizontal, bool)
{
    if (horizontal)
        MoveBy(2.0f * (axisX - GetX()), 0.0f);
    else
        MoveBy(0.0f, 2.0f * (axisY - GetY()));
}

void PhysObj::Translate(float dx, float dy)
{
    mLeft += dx;
    mRight += dx;
    mTop += dy;
    mBottom += dy;
}

void PhysObj::Update()
{
    // A negative countdown (only a damaged record holds one) never ends.
    if (mRemoval > 0) {
        mRemoval--;
        if (mRemoval == 0)
            SetCollidableAndVisible(false);
    }
    if (PegInfo* peg = mPeg.Get())
        peg->Update(this);
    if (Mover* mover = mMover.Get()) {
        // Taken before GetPosition overwrites it, since the velocity is the distance covered in
        // this step.
        const Vector2 p0 = mover->mCurrent;
        if (mMoving) {
            mMoverStep = WrapIncrement(mMoverStep);
            mover->GetPosition(mMoverStep, 0.0f);
        } else if (mover->GetLink()) {
            // A resting follower keeps its step but must be recomputed, because its leader may
            // have moved.
            mover->GetPosition(mMoverStep, 0.0f);
        }
        SetPosition(mover->mCurrent.x, mover->mCurrent.y);
        SetVelocity(mover->mCurrent.x - p0.x, mover->mCurrent.y - p0.y);
    }
    if (mMoverRun > 0) {
        // Counted after the move, so a run of n makes n moves before the object stops.
        mMoverRun--;
        if (mMoverRun == 0)
            mMoving = false;
    }
}

namespace {

// Everything a path computation changes, so that a look-ahead leaves no trace.
struct MoverState
{
    explicit MoverState(const Mover& m)
        : origin(m.mOrigin), current(m.mCurrent), link(m.mLinkPoint), angle(m.mAngle)
    {}
    void Restore(Mover& m) const
    {
        m.mOrigin = origin;
        m.mCurrent = current;
        m.mLinkPoint = link;
        m.mAngle = angle;
    }
    Vector2 origin, current, link;
    float angle;
};

} // namespace

void PhysObj::InterpolateDraw(float fraction)
{
    Mover* mover = mMover.Get();
    if (!mover || !mMoving)
        return;
    const MoverState saved(*mover);
    // Blends from the previous step to the present one: step 40 with fraction 0.25 asks for 39.25.
    mover->GetPosition(mMoverStep - 1, fraction);
    SetPosition(mover->mCurrent.x, mover->mCurrent.y);
    // Update measures velocity from mCurrent, so the in-between point must not stay in the mover.
    // The object itself keeps the drawn position until the next update places it again.
    saved.Restore(*mover);
}

Vector2 PhysObj::GetCenter() const
{
    return {(mLeft + mRight) / 2.0f, (mTop + mBottom) / 2.0f};
}

float PhysObj::GetX() const
{
    return (mLeft + mRight) / 2.0f;
}

float PhysObj::GetY() const
{
    return (mTop + mBottom) / 2.0f;
}

// Looks only at the other object's flag, not at this object's own.
bool PhysObj::CanCollideWith(PhysObj* other)
{
    return other && other->mCollidable;
}

void PhysObj::SetActive(bool on)
{
    SetCollidableAndVisible(on);
}

void PhysObj::SetCollidableAndVisible(bool on)
{
    mCollidable = on;
    mVisible = on;
}

// Places the object on the new path at once, at the step it already has; a null mover leaves the
// position unchanged.
void PhysObj::SetMover(Mover* mover)
{
    mMover = mover;
    UpdateFromMover();
}

void PhysObj::EnsureMover()
{
    if (mMover)
        return;
    RefPtr<Mover> mover(new Mover());
    mover->MoveOriginTo(GetX(), GetY());
    // A follower attaches to its leader's current point, so that point has to be valid before any
    // GetPosition call.
    mover->mCurrent = mover->mOrigin;
    mMover = mover;
}

// A null leader unlinks the follower. Otherwise both objects get a mover if they lack one, because
// the link joins movers, not objects.
void PhysObj::LinkMover(PhysObj* leader, PhysObj* follower)
{
    if (!follower)
        return;
    if (!leader) {
        if (Mover* mover = follower->mMover.Get())
            mover->SetLink(nullptr);
        return;
    }
    leader->EnsureMover();
    follower->EnsureMover();
    // A link that would make the leader follow its own follower is refused.
    follower->mMover->SetLink(leader->mMover.Get());
}

float PhysObj::GetAnchorX() const
{
    return mMover ? mMover->mOrigin.x : GetX();
}

float PhysObj::GetAnchorY() const
{
    return mMover ? mMover->mOrigin.y : GetY();
}

// Looks ahead without moving the object or disturbing its mover; a resting object simply reports
// its present x.
float PhysObj::PredictMoverX(int32_t stepsAhead)
{
    Mover* mover = mMover.Get();
    if (!mMoving || !mover)
        return GetX();
    const MoverState saved(*mover);
    mover->GetPosition(static_cast<int32_t>(static_cast<int64_t>(mMoverStep) + stepsAhead), 0.0f);
    const float x = mover->mCurrent.x;
    saved.Restore(*mover);
    return x;
}

void PhysObj::SetPeg(bool on)
{
    if (on) {
        // An existing peg is kept with its type and counters, and no change is announced.
        if (mPeg)
            return;
        mPeg = new PegInfo();
        OnPegChanged(true);
        return;
    }
    if (!mPeg)
        return;
    mPeg.Release();
    OnPegChanged(false);
}

void PhysObj::SetPegType(int32_t type)
{
    if (!mPeg)
        return;
    mPeg->mType = type;
    OnPegChanged(true);
}

// Bits 0x1, 0x2, 0x4, 0x8 and 0x10 have an opposite twelve bits higher, and exactly one of each
// pair is set, so a mask can ask for either case. The collidable pair is reversed: 0x8 means not
// collidable. The remaining bits have no counterpart.
int32_t PhysObj::GetEditFlags() const
{
    int32_t flags = 0;
    flags |= (mPeg && mPeg->mType != 0) ? 0x1 : 0x1000;
    flags |= (mShapeKind == SHAPE_BALL || mShapeKind == SHAPE_ROUND) ? 0x2 : 0x2000;
    flags |= GetType() == 6 ? 0x4 : 0x4000;
    flags |= mCollidable ? 0x8000 : 0x8;
    flags |= mBaseObj ? 0x10 : 0x10000;
    if (!mEditorMark)
        flags |= 0x20000;
    if (mPeg && !mPeg->mVariable)
        flags |= 0x20;
    if (mPeg && mPeg->mCrumble)
        flags |= 0x40;
    if (mSound != 0)
        flags |= 0x80;
    if (GetType() == 9)
        flags |= 0x40000;
    return flags;
}

bool PhysObj::HasEditFlags(int32_t mask) const
{
    // The bits in the mask must all be present: 0x5 asks for a peg of non-zero type on an object
    // of type 6. A mask of 0 matches any object.
    return (GetEditFlags() & mask) == mask;
}

void PhysObj::UpdateFromMover()
{
    if (Mover* mover = mMover.Get()) {
        mover->GetPosition(mMoverStep, 0.0f);
        SetPosition(mover->mCurrent.x, mover->mCurrent.y);
    }
}

void PhysObj::SetMoverStep(int32_t step)
{
    mMoverStep = step;
    UpdateFromMover();
}

// Moves the object on to a phase, either at once or by running it for the needed number of
// updates. Only the size of the phase is the target; its sign decides what happens when the object
// is already there. At phase 0.5, a request for 0.5 does nothing, while -0.5 travels one full
// cycle.
void PhysObj::AdvanceMover(float phase, bool apply)
{
    Mover* mover = mMover.Get();
    if (!mover)
        return;
    int32_t d = mover->StepsForTime(mMoverStep, std::fabs(phase));
    if (d == 0 && phase < 0.0f)
        d = mover->GetCycleLength();
    if (d <= 0)
        return;
    if (apply) {
        SetMoverStep(static_cast<int32_t>(static_cast<int64_t>(mMoverStep) + d));
        return;
    }
    // Update counts mMoverRun down and clears mMoving when it reaches 0.
    mMoving = true;
    mMoverRun = d;
}

// Boxes that merely share an edge count as overlapping here.
bool PhysObj::BoundsOverlap(const PhysObj& a, const PhysObj& b)
{
    return a.mRight >= b.mLeft && a.mLeft <= b.mRight && a.mBottom >= b.mTop && a.mTop <= b.mBottom;
}

} // namespace Lumo

/*
 * Turns a handful of arc parameters into a closed polygon and keeps the outline, its corner
 * indices and its rendered looks in step. BuildShape is the centre: it drops the old looks, lays
 * out the two sides, shifts them around the brick's point and rebuilds the edges. Edits, flips and
 * loading change parameters first and then reach it, edits by way of RebuildAnchored, which puts
 * an anchored end back on the corners it had before. A rendered look stays cached until
 * ClearLooks, so a change that shows in it must clear before UpdateImage.
 */
#include "game/physics/Brick.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/DataSync.h"
#include "foundation/Geometry.h"
#include "game/physics/PegInfo.h"
#include "graphics/MemoryImage.h"

namespace Lumo {

// While this is false, BuildShape leaves the looks unbuilt and Brick::DrawImage renders a missing
// one when it is asked for.
bool gBuildBrickImages = true;

namespace {

// The point at distance rho in the direction theta (degrees) from the arc's circle centre, y down.
Vector2 ArcPoint(float rho, float thetaDeg)
{
    const float a = DegreesToRadians(thetaDeg);
    // The minus sign turns the usual upward angle into screen coordinates: 90 degrees gives (0,
    // -rho), which is up.
    return {rho * PCos(a), -rho * PSin(a)};
}

// On a straight side the far end snaps onto the near end's axis when they nearly share it, so that
// axis-aligned slabs come out exactly straight.
void SnapStraight(const Vector2& a0End, Vector2& a1End)
{
    if (std::fabs(a1End.x - a0End.x) < 0.01f)
        a1End.x = a0End.x;
    else if (std::fabs(a1End.y - a0End.y) < 0.01f)
        a1End.y = a0End.y;
}

// An even count averages the two middle points, for four points those at 1 and 2; an odd count
// takes the same point twice. The side must not be empty, and BuildShape gives it at least two
// points.
Vector2 SideMiddle(const std::vector<Vector2>& side)
{
    const size_t count = side.size();
    const Vector2 a = side[count / 2];
    const Vector2 b = side[(count - 1) / 2];
    return {(a.x + b.x) / 2.0f, (a.y + b.y) / 2.0f};
}

} // namespace

Vector2 BrickDirection(float thetaDeg)
{
    return ArcPoint(1.0f, thetaDeg);
}

float WrapDegrees360(float deg)
{
    // fmod keeps the sign of its input, so -90 stays -90 and needs the extra turn to become 270.
    float d = std::fmod(deg, 360.0f);
    if (d < 0.0f)
        d += 360.0f;
    return d;
}

Brick::Brick() = default;

Brick::~Brick() = default;

void Brick::ClearLooks()
{
    for (int i = 0; i < LOOK_COUNT; i++) {
        // The copy holds a plain pointer to the look, so it has to let go before the look is
        // destroyed.
        mLookCopies[i].SetImage(nullptr);
        mLookCopies[i].ClearCopies();
        mLooks[i].reset();
    }
}

// Regenerates outline, corner indices and edges from the parameters without moving mPos. Callers
// that need an end to stay put must move the brick afterwards, as FitEndToEdge does.
void Brick::BuildShape()
{
    ClearLooks();
    const int32_t type = mBrickType;
    // Types 1 and 2 have a straight inner side, 3 and 4 a straight outer side, and 5 is straight
    // on both. Type 0, like a value outside this range, gets two arcs.
    const bool innerCurved = !(type == 1 || type == 2 || type == 5);
    const bool outerCurved = !(type == 3 || type == 4 || type == 5);
    const int32_t n = std::clamp(mSubdiv, 0, MAX_SUBDIV);
    const float r = type == 5 ? std::min(mRadius, 600.0f) : mRadius;
    const float t = mThickness;
    const float a0 = mBrickRotation - mAngle / 2.0f;
    const float a1 = mBrickRotation + mAngle / 2.0f;
    const Vector2 u = BrickDirection(mBrickRotation);
    const float steps = static_cast<float>(n + 1);

    std::vector<Vector2> inner;
    if (innerCurved) {
        // The inner side runs from a1 back to a0 and the outer side from a0 to a1, so that one
        // after the other they go round the outline. With rotation 90, angle 30 and two
        // subdivisions the inner points lie at 105, 95, 85 and 75 degrees.
        for (int32_t i = 0; i <= n + 1; i++) {
            const float f = static_cast<float>(i) / steps;
            inner.push_back(ArcPoint(r, a1 * (1.0f - f) + a0 * f));
        }
    } else {
        Vector2 atA1, atA0;
        // Type 1 is the chord between the arc's ends, so the brick's ends stay radial. Type 2
        // steps back from the outer arc's ends along the middle direction, which makes its two
        // ends parallel.
        if (type == 1) {
            atA1 = ArcPoint(r, a1);
            atA0 = ArcPoint(r, a0);
        } else if (type == 2) {
            atA1 = ArcPoint(r + t, a1) - u * t;
            atA0 = ArcPoint(r + t, a0) - u * t;
        } else {
            const float rot = DegreesToRadians(mBrickRotation);
            // This vector is perpendicular to u, and the radius doubles as the slab's length:
            // radius 40 puts the corners 20 to either side of the middle.
            const Vector2 w{PSin(rot), PCos(rot)};
            atA1 = u * r - w * (r / 2.0f);
            atA0 = u * r + w * (r / 2.0f);
        }
        SnapStraight(atA0, atA1);
        inner = {atA1, atA0};
    }

    std::vector<Vector2> outer;
    if (outerCurved) {
        for (int32_t i = 0; i <= n + 1; i++) {
            const float f = static_cast<float>(i) / steps;
            outer.push_back(ArcPoint(r + t, a0 * (1.0f - f) + a1 * f));
        }
    } else {
        Vector2 atA0, atA1;
        if (type == 3) {
            atA0 = ArcPoint(r + t, a0);
            atA1 = ArcPoint(r + t, a1);
        } else if (type == 4) {
            atA0 = ArcPoint(r, a0) + u * t;
            atA1 = ArcPoint(r, a1) + u * t;
        } else {
            // The left angle slants the start end and the right angle the far end, both relative
            // to the rotation. Thickness is measured along the slanted end. The inner side holds
            // a1 first and a0 last, hence back and front.
            atA0 = inner.back() + BrickDirection(mBrickRotation + mLeftAngle) * t;
            atA1 = inner.front() + BrickDirection(mBrickRotation + mRightAngle) * t;
        }
        SnapStraight(atA0, atA1);
        outer = {atA0, atA1};
    }

    // Start means the a0 end and end means the a1 end. Two arcs with two subdivisions give end
    // inner 0, start inner 3, start outer 4 and end outer 7.
    mEndInner = 0;
    mStartInner = static_cast<int32_t>(inner.size()) - 1;
    mStartOuter = static_cast<int32_t>(inner.size());
    mEndOuter = static_cast<int32_t>(inner.size() + outer.size()) - 1;

    const Vector2 mi = SideMiddle(inner);
    const Vector2 mo = SideMiddle(outer);
    // The origin is halfway between the middles of the two sides, plus the stored offset. Raising
    // the offset therefore shifts the vertices the opposite way.
    const Vector2 ref{(mi.x + mo.x) / 2.0f + mOffsetX, (mi.y + mo.y) / 2.0f + mOffsetY};
    mVertices.clear();
    for (const Vector2& p : inner)
        mVertices.push_back(p - ref);
    for (const Vector2& p : outer)
        mVertices.push_back(p - ref);
    // The first point is repeated to close the outline; the corner indices never refer to this
    // last entry.
    mVertices.push_back(mVertices[0]);
    RebuildEdges();
    if (!gSkipObjectImages && gBuildBrickImages)
        UpdateImage();
}

// Returns the four corners after ApplyTransform, so they follow the brick's current placement.
// When an index has no edge it returns false and leaves the outputs untouched.
bool Brick::GetCornerPoints(Vector2& startInner, Vector2& startOuter, Vector2& endInner, Vector2& endOuter)
{
    ApplyTransform();
    const int32_t count = static_cast<int32_t>(mEdges.size());
    for (int32_t i : {mStartInner, mStartOuter, mEndInner, mEndOuter})
        if (i < 0 || i >= count)
            return false;
    startInner = mEdges[static_cast<size_t>(mStartInner)]->P1();
    startOuter = mEdges[static_cast<size_t>(mStartOuter)]->P1();
    endInner = mEdges[static_cast<size_t>(mEndInner)]->P1();
    endOuter = mEdges[static_cast<size_t>(mEndOuter)]->P1();
    return true;
}

void Brick::FitEndToEdge(const Vector2& p, const Vector2& q, int whichEnd, bool reversed)
{
    const Vector2 d = p - q;
    float phi = static_cast<float>(RadiansToDegrees(PAtan2(-d.y, d.x)));
    // A direction within 0.01 of a whole degree is taken as that degree, so 89.995 becomes 90 and
    // rounding noise does not enter the rotation.
    const float nearest = std::round(phi);
    if (std::fabs(phi - nearest) <= 0.01f)
        phi = nearest;
    mThickness = std::sqrt(d.LengthSquared());
    // h is the angle between the brick's middle direction and the chosen end. Radial ends are half
    // the angle away, the parallel ends of types 2 and 4 not at all, and a slab uses its own end
    // angles, negated for the start end.
    float h = mAngle / 2.0f;
    if (mBrickType == 2 || mBrickType == 4)
        h = 0.0f;
    else if (mBrickType == 5)
        h = whichEnd == 1 ? mRightAngle : -mLeftAngle;
    // The start end of an arc points at rotation minus h, so the rotation is phi plus h: an edge
    // at 90 degrees with an angle of 30 gives 105. Reversed adds half a turn, as the opposite end
    // then lies on the edge with inner and outer swapped.
    if (whichEnd == 0)
        mBrickRotation = reversed ? phi - h + 180.0f : phi + h;
    else
        mBrickRotation = reversed ? phi + h + 180.0f : phi - h;
    // The corners depend on the new rotation and thickness, so the shape must be built before they
    // are read and the brick is moved onto q.
    BuildShape();
    Vector2 si, so, ei, eo;
    if (!GetCornerPoints(si, so, ei, eo))
        return;
    Vector2 at = whichEnd == 0 ? si : ei;
    if (reversed)
        at = whichEnd == 0 ? eo : so;
    MoveBy(q.x - at.x, q.y - at.y);
}

// Rebuilds after a parameter change while holding an anchored end in place. With both ends
// anchored nothing is rebuilt and the result is false.
bool Brick::RebuildAnchored()
{
    if (mStartAnchored && mEndAnchored)
        return false;
    Vector2 si, so, ei, eo;
    // The edges still describe the shape from before the change, so these are the positions to
    // hold; reading them after BuildShape would lose the anchor.
    if (!GetCornerPoints(si, so, ei, eo)) {
        if (mStartAnchored || mEndAnchored)
            return false;
        BuildShape();
        return true;
    }
    if (mStartAnchored)
        FitEndToEdge(so, si, 0, false);
    else if (mEndAnchored)
        FitEndToEdge(eo, ei, 1, false);
    else
        BuildShape();
    return true;
}

void Brick::UpdateImage()
{
    PegInfo* peg = mPeg.Get();
    if (!peg) {
        PhysObj::LoadImages();
        return;
    }
    // Peg types 1 to 4 map to looks 0 to 3, other types to 0, and a hit peg uses the set four
    // higher: type 3 when hit gives look 6.
    int index = peg->mType >= 1 && peg->mType <= 4 ? peg->mType - 1 : 0;
    if (peg->mHit)
        index += 4;
    BuildImage(index);
}

bool Brick::LoadImages()
{
    UpdateImage();
    return mPeg.Get() != nullptr || mImagePresent;
}

void Brick::OnPegChanged(bool)
{
    ClearLooks();
    UpdateImage();
}

void Brick::FreeGeneratedImage()
{
    ClearLooks();
    PhysObj::FreeGeneratedImage();
}

void Brick::Flip(float axisX, float axisY, bool horizontal, bool apply)
{
    PhysObj::Flip(axisX, axisY, horizontal, apply);
    if (!apply)
        return;
    // Angles are mirrored instead of vertices: 30 degrees becomes 150 horizontally and 330
    // vertically. BuildShape then makes the outline from the result.
    mBrickRotation =
        horizontal ? WrapDegrees360(180.0f - mBrickRotation) : WrapDegrees360(360.0f - mBrickRotation);
    BuildShape();
}

void Brick::SyncState(DataSync& stream)
{
    Poly::Sync(stream, gSyncPurpose == 3);
    stream.SyncRecord([&](auto& sync) {
        const bool reading = sync.IsReading();
        // These defaults must match the tests just below. Writing omits a value equal to its
        // default, and reading relies on the default already being there.
        if (reading) {
            mBrickType = 0;
            mThickness = 20.0f;
            mSubdiv = 2;
            mOffsetX = mOffsetY = 0.0f;
        }
        bool hasType = mBrickType != 0, hasSubdiv = mSubdiv != 2 && mBrickType != 5,
             hasAngle = mBrickType != 5;
        bool hasLeft = mLeftAngle != 0.0f, hasRight = mRightAngle != 0.0f, hasThickness = mThickness != 20.0f;
        bool hasOffX = mOffsetX != 0.0f, hasOffY = mOffsetY != 0.0f;
        // The same calls read and write, so their order is the stored format. The flags come first
        // because they decide which of the values below are present.
        sync.SyncBool(mStartAnchored);
        sync.SyncBool(mEndAnchored);
        sync.SyncBool(hasType);
        sync.SyncBool(hasSubdiv);
        sync.SyncBool(hasAngle);
        sync.SyncBool(hasLeft);
        sync.SyncBool(hasRight);
        sync.SyncBool(hasThickness);
        sync.ResetBits();
        sync.SyncBool(hasOffX);
        sync.SyncBool(hasOffY);
        sync.SyncBool(mTexFlip);
        sync.ResetBits();
        if (reading) {
            // Absent values stand for their defaults, also in a brick read a second time.
            mLeftAngle = mRightAngle = 0.0f;
        }
        if (hasOffX)
            sync.SyncFloat(mOffsetX);
        if (hasOffY)
            sync.SyncFloat(mOffsetY);
        if (hasType)
            sync.SyncByte(mBrickType);
        if (hasSubdiv)
            sync.SyncByte(mSubdiv);
        if (hasLeft)
            sync.SyncFloat(mLeftAngle);
        if (hasRight) {
            // Stored twice; the second copy is the one kept.
            float first = mRightAngle;
            sync.SyncFloat(first);
            sync.SyncFloat(mRightAngle);
        }
        if (hasAngle)
            sync.SyncFloat(mAngle);
        if (hasThickness)
            sync.SyncFloat(mThickness);
        sync.SyncFloat(mRadius);
        sync.SyncFloat(mBrickRotation);
        sync.SyncByte(mStartInner);
        sync.SyncByte(mStartOuter);
        sync.SyncByte(mEndInner);
        sync.SyncByte(mEndOuter);
        if (reading) {
            // The finite check has to precede the clamps, since std::clamp passes a NaN through
            // unchanged.
            for (float v :
                 {mOffsetX, mOffsetY, mLeftAngle, mRightAngle, mAngle, mThickness, mRadius, mBrickRotation})
                RequireFinite(v);
            // The key ranges hold for files too: an absurd radius pairs with everything.
            mRadius = std::clamp(mRadius, 10.0f, 10000.0f);
            mThickness = std::clamp(mThickness, 5.0f, 10000.0f);
            mSubdiv = std::min(mSubdiv, MAX_SUBDIV);
            // BuildShape computes the corner indices anew. With purpose 3 it is skipped, and the
            // indices just read stay in force.
            if (gSyncPurpose != 3)
                BuildShape();
        }
    });
}

bool Brick::HandleEditVal(const std::string& key, bool set)
{
    if (Poly::HandleEditVal(key, set))
        return true;
    if (!KeyStartsWith("brick_", key))
        return false;
    bool handled = true;
    if (key == "brick_radius") {
        ValFloatRange(mRadius, 10.0f, 10000.0f);
    } else if (key == "brick_angle") {
        ValFloat(mAngle);
    } else if (key == "brick_leftangle") {
        ValFloat(mLeftAngle);
        if (set)
            mEndAnchored = false;
    } else if (key == "brick_rightangle") {
        ValFloat(mRightAngle);
        if (set)
            mStartAnchored = false;
    } else if (key == "brick_thickness") {
        // FitEndToEdge derives thickness and rotation from the anchored end, so a typed value
        // would be overwritten unless both anchors are released first.
        ValFloatRange(mThickness, 5.0f, 10000.0f);
        if (set)
            mStartAnchored = mEndAnchored = false;
    } else if (key == "brick_rotation") {
        ValFloat(mBrickRotation);
        if (set)
            mStartAnchored = mEndAnchored = false;
    } else if (key == "brick_subdiv") {
        ValIntRange(mSubdiv, 0, MAX_SUBDIV);
    } else if (key == "brick_type") {
        ValIntRange(mBrickType, 0, 5);
    } else if (key == "brick_texflip") {
        ValBool(mTexFlip);
        // The flip changes the texture but not the outline, so dropping the looks is enough and
        // the shape is not rebuilt.
        if (set) {
            ClearLooks();
            UpdateImage();
        }
        return true;
    } else if (key == "brick_anchor") {
        if (set) {
            // Bit 1 stands for the start and bit 2 for the far end, so 3 anchors both. The
            // resulting state is written back to the request whether it was set or merely asked
            // for.
            const int32_t v = TruncateToInt32(GetRequestNumber());
            mStartAnchored = (v & 1) != 0;
            mEndAnchored = (v & 2) != 0;
        }
        SetRequestNumber((mEndAnchored ? 2 : 0) + (mStartAnchored ? 1 : 0));
        return true;
    } else {
        handled = false;
    }
    if (handled && set)
        RebuildAnchored();
    return handled;
}

} // namespace Lumo

/*
 * Implements a level object whose outline is a chain of Line edges. mVertices holds the unturned
 * outline relative to mPos, mEdges the edges in board coordinates, and mShape the turned offset of
 * each edge's first point. Moves and turns during play update the bounding box at once but leave
 * the edges behind pending flags, and the hit tests call ApplyTransform before they read an edge.
 * Code that changes vertices must go through RebuildEdges, which brings edges, box and convexity
 * back into line. Sync stores the outline and, for the computer opponent's copy, the derived
 * geometry as well.
 */
#include "game/physics/Poly.h"

#include <algorithm>
#include <cmath>

#include "foundation/DataSync.h"
#include "foundation/Geometry.h"
#include "game/data/ResourceBindings.h"
#include "game/look/DrawRandom.h"
#include "game/physics/GameHost.h"
#include "game/physics/Mover.h"

namespace Lumo {

namespace {
// Start value for an inside-out box that the first point replaces. An outline without edges keeps
// it, with left far beyond right, and so fails the box test in TestBallShape.
constexpr float FAR_BOX = 1e12f;
constexpr float TWO_PI = 6.2831855f;
constexpr float PI_F = 3.1415927f;
} // namespace

Poly::Poly()
{
    mShapeKind = SHAPE_POLY;
    Reset();
}

Poly::Poly(float left, float top, float width, float height) : Poly()
{
    MakeRectangle(left, top, width, height);
}

Poly::~Poly() = default;

// Also runs before a record is read: records leave out values that equal these defaults, so an old
// value would otherwise survive the load. Position and outline are not touched.
void Poly::Reset()
{
    mRotation = 0.0f;
    mAngularStep = 0.0f;
    mScale = 1.0f;
    mDrawRotation = 0.0f;
    mImageTile = false;
    mImageMirror = false;
    mNormalDir = 1;
    mFadeSteps = 0;
    mGrowType = 0;
    mFlashSteps = 0;
    mFlashEnabled = true;
    mRotationPending = false;
    mPositionPending = false;
}

void Poly::MakeRectangle(float left, float top, float width, float height)
{
    // Width and height count pixels, so the corners lie one less apart: left 20 and width 11 give
    // corners at 20 and 30 and a centre of 25.
    const float hw = (width - 1.0f) / 2.0f;
    const float hh = (height - 1.0f) / 2.0f;
    // The first corner is repeated at the end, since that is what closes an outline. Corners 0 and
    // 2 are opposite each other, which GetRectBoundsF and the size keys rely on.
    mVertices = {{-hw, -hh}, {-hw, hh}, {hw, hh}, {hw, -hh}, {-hw, -hh}};
    mIsRectangle = true;
    mPos = {left + hw, top + hh};
    RebuildEdges();
}

void Poly::SetBoxFromEdges()
{
    mLeft = mTop = FAR_BOX;
    mRight = mBottom = -FAR_BOX;
    for (const RefPtr<Line>& e : mEdges) {
        mLeft = std::min(mLeft, e->mLeft);
        mTop = std::min(mTop, e->mTop);
        mRight = std::max(mRight, e->mRight);
        mBottom = std::max(mBottom, e->mBottom);
    }
}

// Finds the box for an angle without touching the edges, so that Update can keep it current while
// the edges wait.
void Poly::SetBoxFromVertices(float angle)
{
    const float c = PCos(angle);
    const float s = PSin(angle);
    mLeft = mTop = FAR_BOX;
    mRight = mBottom = -FAR_BOX;
    for (const Vector2& v : mVertices) {
        const Vector2 q = mPos + TurnVertex(v, c, s);
        mLeft = std::min(mLeft, q.x);
        mTop = std::min(mTop, q.y);
        mRight = std::max(mRight, q.x);
        mBottom = std::max(mBottom, q.y);
    }
}

void Poly::RebuildEdges()
{
    // Five vertices give four edges, and no edge is added from last to first. The empty case is
    // split off because subtracting 1 from an unsigned 0 would wrap to a huge count.
    const size_t wanted = mVertices.empty() ? 0 : mVertices.size() - 1;
    // With an unchanged count the Line objects are reused and keep their own settings; new ones
    // take their sidedness from mNormalDir.
    if (mEdges.size() != wanted) {
        mEdges.clear();
        mEdges.reserve(wanted);
        for (size_t i = 0; i < wanted; i++) {
            RefPtr<Line> edge(new Line());
            edge->Init(0.0f, 0.0f, 0.0f, 0.0f);
            edge->mOneSided = mNormalDir != 0;
            mEdges.push_back(edge);
        }
    }
    if (mRotation == 0.0f) {
        mShape.resize(wanted);
        for (size_t i = 0; i < wanted; i++) {
            const Vector2 a = mPos + mVertices[i];
            const Vector2 b = mPos + mVertices[i + 1];
            mEdges[i]->SetPoints(a.x, a.y, b.x, b.y);
            // Read back from the edge, so that a later plain move starts from the point that the
            // edge really holds.
            mShape[i] = mEdges[i]->P1() - mPos;
        }
        SetBoxFromEdges();
        mRotationPending = mPositionPending = false;
    } else {
        ApplyRotation(mRotation);
    }
    UpdateConvexity();
}

// Places the edges at an absolute angle, starting from the unturned vertices, so repeated turns do
// not add up rounding errors. mRotation is left alone, which lets InterpolateDraw pass an angle
// that is meant for drawing.
void Poly::ApplyRotation(float angle)
{
    if (mVertices.size() < 2)
        return;
    // The new points include mPos, so a waiting move is settled here too.
    mRotationPending = mPositionPending = false;
    const float c = PCos(angle);
    const float s = PSin(angle);
    const size_t n = mEdges.size();
    mShape.resize(n);
    for (size_t i = 0; i < n; i++) {
        const Vector2 a = mPos + TurnVertex(mVertices[i], c, s);
        const Vector2 b = mPos + TurnVertex(mVertices[i + 1], c, s);
        mEdges[i]->SetPoints(a.x, a.y, b.x, b.y);
        mShape[i] = mEdges[i]->P1() - mPos;
    }
    SetBoxFromEdges();
}

void Poly::ApplyTransform()
{
    if (mRotationPending) {
        // Checked first because a turn also applies the position. A move alone can reuse the
        // offsets in mShape, without sine or cosine.
        ApplyRotation(mRotation);
    } else if (mPositionPending) {
        mPositionPending = false;
        for (size_t i = 0; i < mEdges.size() && i < mShape.size(); i++) {
            const Vector2 q = mPos + mShape[i];
            mEdges[i]->SetPosition(q.x, q.y);
        }
    }
}

void Poly::UpdateConvexity()
{
    const size_t n = mVertices.size();
    if (n < 3)
        return;
    // Closed means that the last vertex equals the first exactly.
    mClosed = mVertices[n - 1] == mVertices[0];
    if (!mClosed) {
        mConvex = false;
        return;
    }
    mConvex = true;
    // The walk starts with the edge that leads into vertex 0, so the corner there is tested as
    // well. The outline counts as convex while the cross products keep one sign: a rectangle from
    // MakeRectangle with half sizes of 5 gives -100 at each corner. Zero, from points in a
    // straight line, decides nothing.
    Vector2 e1 = mVertices[0] - mVertices[n - 2];
    int sign = 0;
    for (size_t i = 1; i < n; i++) {
        const Vector2 e2 = mVertices[i] - mVertices[i - 1];
        const float cross = e1.x * e2.y - e1.y * e2.x;
        const int s = cross > 0.0f ? 1 : (cross < 0.0f ? -1 : 0);
        if (s != 0) {
            if (sign == 0) {
                sign = s;
            } else if (s != sign) {
                mConvex = false;
                return;
            }
        }
        e1 = e2;
    }
}

void Poly::SetRotation(float angle)
{
    if (angle == mRotation)
        return;
    mRotation = mDrawRotation = WrapRadians(angle);
    // The mover keeps a rotation of its own, which has to follow.
    if (Mover* mover = mMover.Get())
        mover->mRotation = mRotation;
    ApplyRotation(mRotation);
}

void Poly::SetScale(float s)
{
    // Written this way round to turn away NaN along with zero and negative values; a stored zero
    // would be the divisor of the next call.
    if (!(s > 0.0f))
        return;
    // The vertices already carry the old scale, so they need the ratio: going from 2 to 3
    // multiplies them by 1.5.
    const float k = s / mScale;
    for (Vector2& v : mVertices)
        v = v * k;
    mScale = s;
    RebuildEdges();
}

void Poly::SetNormalDir(int32_t n)
{
    if (n == 0) {
        for (RefPtr<Line>& e : mEdges)
            e->mOneSided = false;
        mNormalDir = 0;
        return;
    }
    // Going from 1 to -1 or back reverses the vertex order, because the side an edge faces follows
    // from its direction.
    if (n == -mNormalDir)
        ReverseVertices();
    mNormalDir = n;
}

void Poly::ReverseVertices()
{
    std::reverse(mVertices.begin(), mVertices.end());
    RebuildEdges();
}

void Poly::MoveOrigin(float x, float y)
{
    // The origin moves while the unturned outline stays where it is: with mPos.x at 100 and a
    // vertex at 10, a new origin of 105 makes the vertex 5, still 110 on the board. The image
    // offset and the mover are adjusted by the same shift.
    const Vector2 d = Vector2{x, y} - mPos;
    for (Vector2& v : mVertices)
        v = v - d;
    mPos = mPos + d;
    mImageDx -= d.x;
    mImageDy -= d.y;
    if (Mover* mover = mMover.Get())
        mover->MoveOriginBy(d.x, d.y);
    RebuildEdges();
}

bool Poly::GetRectBoundsF(double& x, double& y, double& w, double& h)
{
    if (!mIsRectangle || mEdges.size() != 4 || mRotation != 0.0f)
        return false;
    ApplyTransform();
    // Edges 0 and 2 start at opposite corners, also after ReverseVertices. The size is the
    // distance between them, so a rectangle made with width 11 reports 10.
    x = mEdges[0]->mX1;
    y = mEdges[0]->mY1;
    w = static_cast<double>(mEdges[2]->mX1) - x;
    h = static_cast<double>(mEdges[2]->mY1) - y;
    return true;
}

bool Poly::GetRectBounds(int& x, int& y, int& w, int& h)
{
    double fx, fy, fw, fh;
    if (!GetRectBoundsF(fx, fy, fw, fh))
        return false;
    x = TruncateToInt32(fx);
    y = TruncateToInt32(fy);
    w = TruncateToInt32(fw);
    h = TruncateToInt32(fh);
    return true;
}

namespace {
// The even-odd crossing of a horizontal through y right of x.
bool CrossesRightOf(const Line& e, float x, float y)
{
    // A level edge has no single crossing, and its height difference of 0 would be the divisor
    // below.
    if (e.mY1 == e.mY2)
        return false;
    // One end counts and the other does not, so a line through a vertex where the outline carries
    // on upwards or downwards is counted once, not twice.
    if (!((e.mY1 <= y && y < e.mY2) || (e.mY2 <= y && y < e.mY1)))
        return false;
    // For an edge from (10, 0) to (20, 10) and the point (5, 5) the crossing lies at x = 15, right
    // of the point.
    return e.mX1 + (e.mX2 - e.mX1) * (y - e.mY1) / (e.mY2 - e.mY1) > x;
}
} // namespace

bool Poly::IsPointInside(float x, float y)
{
    ApplyTransform();
    int crossings = 0;
    for (const RefPtr<Line>& e : mEdges)
        if (CrossesRightOf(*e, x, y))
            crossings++;
    return (crossings & 1) != 0;
}

bool Poly::TestBallShape(const Vector2& p, const Vector2& v, float r, float& t, ContactInfo& contact)
{
    const float m = Line::NEARBY_MARGIN;
    // The box is current even while edges are pending, so a distant ball is turned away before any
    // edge has to be updated.
    if (!(p.x + r >= mLeft - m && p.x - r <= mRight + m && p.y + r >= mTop - m && p.y - r <= mBottom + m))
        return false;
    ApplyTransform();

    Line* hitEdge = nullptr;
    // Looking for a centre that is already inside makes sense just for a closed outline with
    // normal direction 1.
    const bool inside = mNormalDir == 1 && mClosed;
    Line* nearest = nullptr;
    float nearestDepth = 0.0f;
    int crossings = 0;
    const size_t n = mEdges.size();
    for (size_t i = 0; i < n; i++) {
        Line* e = mEdges[i].Get();
        // The edges share their end points, so each tests its first; an open outline's tip is the second
        // end of its last edge and would otherwise never be tested.
        const bool tip = !mClosed && i + 1 == n;
        // TestBall lowers t on a hit, so a later edge has to beat the earlier ones and hitEdge
        // ends as the first one met.
        if (Line::TestBall(e, p, v, r, t, contact, tip))
            hitEdge = e;
        if (!inside)
            continue;
        // Depth of the ball's centre behind this edge, negative when it is in front.
        const float d = -(e->mNormal.Dot(p - e->P1()));
        if (mConvex) {
            // For a convex outline the smallest depth settles both questions: if it is positive,
            // the centre is behind all the edges, and this edge is the shortest way out.
            if (!nearest || d < nearestDepth) {
                nearest = e;
                nearestDepth = d;
            }
        } else {
            if (CrossesRightOf(*e, p.x, p.y))
                crossings++;
            // Otherwise a centre inside can be in front of some edges, so those are passed over
            // here and the crossing count decides about inside.
            if (d > 0.0f && (!nearest || d < nearestDepth)) {
                nearest = e;
                nearestDepth = d;
            }
        }
    }
    if (inside && nearest) {
        const bool centreInside = mConvex ? nearestDepth > 0.0f : (crossings & 1) != 0;
        if (centreInside && t > 0.0f) {
            t = 0.0f;
            // Puts the centre one radius outside the edge: at depth 3 and radius 6 it moves 9
            // along the normal.
            contact.pos = p + nearest->mNormal * (nearestDepth + r);
            contact.normal = nearest->mNormal;
            contact.surfaceVel = nearest->SurfaceVelocity(nearest->mNormal);
            hitEdge = nearest;
        }
    }
    if (!hitEdge)
        return false;
    // A turning polygon adds the motion of the surface at the contact. With a step of 0.1 and a
    // contact 20 to the right of mPos, the push is (0, -2).
    if (mAngularStep != 0.0f)
        contact.push = contact.push + Vector2{mAngularStep * (contact.pos.y - mPos.y),
                                              -mAngularStep * (contact.pos.x - mPos.x)};
    return true;
}

void Poly::SetPosition(float x, float y)
{
    // Just the box follows at once; the edges wait for ApplyTransform.
    mPositionPending = true;
    const float dx = x - mPos.x;
    const float dy = y - mPos.y;
    mLeft += dx;
    mRight += dx;
    mTop += dy;
    mBottom += dy;
    mPos = {x, y};
}

void Poly::SetVelocity(float vx, float vy)
{
    for (RefPtr<Line>& e : mEdges)
        e->SetVelocity(vx, vy);
}

void Poly::Update()
{
    PhysObj::Update();
    if (Mover* mover = mMover.Get()) {
        const float m = mover->mAngle;
        if (mRotation != m) {
            // Takes the short way round: from 6.2 to 0.1 the difference is -6.1, which becomes
            // about 0.18. TestBallShape would otherwise push the ball as if the polygon had spun
            // almost a full turn backwards.
            float step = m - mRotation;
            while (step > PI_F)
                step -= TWO_PI;
            while (step < -PI_F)
                step += TWO_PI;
            mAngularStep = step;
            mRotation = mDrawRotation = m;
            SetBoxFromVertices(m);
            mRotationPending = true;
        } else {
            mAngularStep = 0.0f;
        }
    }
    // The image turns round 40 steps into a run; its horizontal offset changes sign with it, so
    // that it stays on the matching side.
    if (mLogic == "movetoggle" && mMoverRun == 40) {
        mImageMirror = !mImageMirror;
        mImageDx = -mImageDx;
        BubbleBurst(SOUND_FLIP);
    }
    if (mFadeSteps > 0) {
        mFadeSteps--;
        if (mGrowType & 0x100) {
            // A fade-out keeps the polygon visible until its last step.
            if (mFadeSteps == 0)
                mVisible = false;
        } else if ((mGrowType & 0x1000) && mFlashEnabled) {
            // Set again on each step of the fade-in, so the flash starts running down when the
            // fade ends.
            mFlashSteps = 100;
        }
    }
    if (mFlashSteps > 0)
        mFlashSteps--;
}

void Poly::InterpolateDraw(float fraction)
{
    Mover* mover = mMover.Get();
    if (!mover)
        return;
    float drawn = mRotation;
    if (mMoving) {
        // GetPosition leaves its result in the mover, so these four values are saved and put back;
        // otherwise drawing between two steps would alter the simulation.
        const Vector2 origin = mover->mOrigin, current = mover->mCurrent, link = mover->mLinkPoint;
        const float angle = mover->mAngle;
        mover->GetPosition(mMoverStep - 1, fraction);
        drawn = mover->mAngle;
        mover->mOrigin = origin;
        mover->mCurrent = current;
        mover->mLinkPoint = link;
        mover->mAngle = angle;
    }
    PhysObj::InterpolateDraw(fraction);
    mDrawRotation = drawn;
    if (drawn != mRotation)
        ApplyRotation(drawn);
}

void Poly::OnBallHit(Ball*)
{
    Mover* mover = mMover.Get();
    // A ball can start the toggle just while the polygon stands still, and the time must be
    // positive because it is the divisor below.
    if (mLogic != "movetoggle" || mMoving || !mover || mover->mTime <= 0)
        return;
    float phase;
    if (mMoverStep % mover->mTime > 9) {
        // The offset changes sign only when the mirroring really changes, since a second flip
        // would undo the first.
        if (!mImageMirror)
            mImageDx = -mImageDx;
        mImageMirror = true;
        phase = 0.0f;
    } else {
        if (mImageMirror)
            mImageDx = -mImageDx;
        mImageMirror = false;
        phase = 0.5f;
    }
    AdvanceMover(phase, false);
    BubbleBurst(SOUND_BUBBLES);
}

void Poly::SetActive(bool on)
{
    // Has to be read before SetCollidableAndVisible changes mVisible. A running fade-out already
    // counts as hidden, so switching on during one starts a fade-in.
    const bool shown = mVisible && !(mFadeSteps > 0 && (mGrowType & 0x100));
    SetCollidableAndVisible(on);
    if (shown == on)
        return;
    mFadeSteps = FADE_STEPS;
    if (on) {
        mGrowType &= ~0x100;
    } else {
        mGrowType |= 0x100;
        // Made visible again so that the fade-out can be seen; Update hides the polygon at the
        // end.
        mVisible = true;
    }
}

void Poly::BubbleBurst(int sound)
{
    GameHost& host = GetGameHost();
    // A simulation copy stops before the sound as well as before the bubbles.
    if (mSimulationCopy || !host.HasBoard())
        return;
    host.PlayBoardSound(sound, 30);
    // Bubbles are only seen: they draw from the drawing-only source, so the computer opponent's copy (which
    // makes none) stays in step with the live board.
    const int count = 2 + DrawRandom() % 3;
    const float x = mImageMirror ? mRight : mLeft;
    for (int i = 0; i < count; i++) {
        const float bx = x + static_cast<float>(DrawRandom() % 21 - 10);
        const float by = mPos.y + static_cast<float>(DrawRandom() % 21 - 10);
        host.AddBubble(bx, by, -(DrawRandom() % 20));
    }
}

void Poly::Sync(DataSync& stream, bool withOutline)
{
    PhysObj::SyncState(stream);
    // The same sequence serves reading and writing, so the order of these calls is the record
    // format. Flags come first and say which optional values follow.
    stream.SyncRecord([&](auto& sync) {
        const bool reading = sync.IsReading();
        if (reading)
            Reset();

        // A static turned polygon keeps its rotation too: storing it only with a Mover would lose it.
        bool hasNormalDir = mNormalDir != 1, hasRotation = mRotation != 0.0f, hasStep = mAngularStep != 0.0f;
        bool noMover = !mMover, hasScale = mScale != 1.0f && gSyncPurpose == 1;
        bool hasFade = mFadeSteps != 0, hasGrow = mGrowType != 0, hasFlash = mFlashSteps != 0;
        sync.SyncBool(mIsRectangle);
        sync.SyncBool(hasNormalDir);
        sync.SyncBool(hasRotation);
        sync.SyncBool(hasStep);
        sync.SyncBool(noMover);
        sync.SyncBool(hasScale);
        sync.SyncBool(mImageTile);
        sync.SyncBool(mImageMirror);
        sync.ResetBits();
        if (sync.GetVersion() >= 35) {
            sync.SyncBool(hasFade);
            sync.SyncBool(hasGrow);
            sync.SyncBool(hasFlash);
            sync.SyncBool(mFlashEnabled);
            sync.ResetBits();
        } else {
            // Older records have no such flags; the values then stay as Reset left them.
            hasFade = hasGrow = hasFlash = false;
        }
        if (hasRotation)
            sync.SyncFloat(mRotation);
        if (hasStep)
            sync.SyncFloat(mAngularStep);
        if (hasScale)
            sync.SyncFloat(mScale);
        if (hasNormalDir) {
            int v = mNormalDir;
            sync.SyncByteSigned(v);
            mNormalDir = v;
        }
        // With a mover the position is not stored here but taken from the mover, which is why a
        // record that promises one and brings none is refused.
        if (noMover) {
            sync.SyncFloat(mPos.x);
            sync.SyncFloat(mPos.y);
        }
        if (reading) {
            if (!noMover && !mMover)
                throw DataReaderException();
            if (Mover* mover = mMover.Get()) {
                mRotation = mover->mAngle;
                mPos = mover->mCurrent;
            }
            for (float v : {mRotation, mAngularStep, mScale, mPos.x, mPos.y})
                RequireFinite(v);
            if (!(mScale > 0.0f))
                throw DataReaderException();
            if (mNormalDir < -1 || mNormalDir > 1)
                mNormalDir = mNormalDir < 0 ? -1 : 1;
            mDrawRotation = mRotation;
        }

        if (withOutline) {
            sync.SyncVector(mVertices, [](DataSync& s, Vector2& v) {
                s.SyncFloat(v.x);
                s.SyncFloat(v.y);
                if (s.IsReading()) {
                    RequireFinite(v.x);
                    RequireFinite(v.y);
                }
            });
            if (gSyncPurpose == 3) {
                // Settles pending changes first, so that the edges and offsets written match the
                // box.
                if (!reading)
                    ApplyTransform();
                sync.SyncFloat(mLeft);
                sync.SyncFloat(mRight);
                sync.SyncFloat(mTop);
                sync.SyncFloat(mBottom);
                sync.SyncVector(mShape, [](DataSync& s, Vector2& v) {
                    s.SyncFloat(v.x);
                    s.SyncFloat(v.y);
                });
                sync.SyncVector(mEdges, [](DataSync& s, RefPtr<Line>& e) { s.SyncRefPtr(e); });
                if (reading) {
                    for (const RefPtr<Line>& e : mEdges)
                        if (!e)
                            throw DataReaderException();
                    // ApplyRotation reads vertex i + 1 for edge i without a check, so the counts
                    // must agree before the geometry is accepted.
                    if (mShape.size() != mEdges.size() ||
                        mEdges.size() != (mVertices.empty() ? 0 : mVertices.size() - 1))
                        throw DataReaderException();
                    mRotationPending = mPositionPending = false;
                    UpdateConvexity();
                }
            } else if (reading) {
                RebuildEdges();
            }
        }

        if (hasFade)
            sync.SyncByte(mFadeSteps);
        if (hasGrow)
            sync.SyncLong(mGrowType);
        if (hasFlash)
            sync.SyncShort(mFlashSteps);
    });
}

bool Poly::HandleEditVal(const std::string& key, bool set)
{
    const bool hadMover = mMover.Get() != nullptr;
    if (PhysObj::HandleEditVal(key, set)) {
        // A mover that this key has just created does not know the polygon's rotation yet.
        if (!hadMover && mMover && KeyStartsWith("mover_", key))
            mMover->mRotation = mRotation;
        return true;
    }
    return HandlePolyKey(key, set);
}

bool Poly::HandlePolyKey(const std::string& key, bool set)
{
    if (key == "poly_convex")
        return ValBool(mConvex);
    if (key == "poly_imagetile")
        return ValBool(mImageTile);
    if (key == "poly_imagemirror")
        return ValBool(mImageMirror);
    if (key == "poly_growtype")
        return ValInt(mGrowType);
    if (key == "poly_width" || key == "poly_height") {
        if (!mIsRectangle || mVertices.size() != 5)
            return false;
        const bool width = key == "poly_width";
        // Undoes MakeRectangle's step from pixels to distance: corners 10 apart mean a width of
        // 11. The rectangle is then rebuilt around the same centre.
        float w = std::fabs(mVertices[2].x - mVertices[0].x) + 1.0f;
        float h = std::fabs(mVertices[2].y - mVertices[0].y) + 1.0f;
        float& member = width ? w : h;
        ValFloatRange(member, 1.0f, 100000.0f);
        if (set)
            MakeRectangle(mPos.x - (w - 1.0f) / 2.0f, mPos.y - (h - 1.0f) / 2.0f, w, h);
        return true;
    }
    if (key == "poly_normaldir") {
        // Changed as a copy, because SetNormalDir compares the new value with the old one.
        int32_t n = mNormalDir;
        ValIntRange(n, -1, 1);
        if (set)
            SetNormalDir(n);
        return true;
    }
    if (key == "poly_rotation") {
        if (set) {
            SetRotation(DegreesToRadians(GetRequestNumber()));
            return true;
        }
        return SetRequestNumber(RadiansToDegrees(mRotation));
    }
    if (key == "poly_scale") {
        // A copy again: SetScale divides by the old scale, and writing the member directly would
        // make that ratio 1.
        float s = mScale;
        ValFloat(s);
        if (set)
            SetScale(s);
        return true;
    }
    return false;
}

} // namespace Lumo

/*
 * Keeps a segment's box, delta, unit normal and offset in step with its two ends, and tests balls
 * against them. SetPoints derives all of these, while SetPosition shifts the segment and renews
 * only what a shift changes. TestBall is the way in for collisions: it checks the box, then an
 * overlap at the present position, then the motion against the flat part and the ends. Those
 * motion tests share the limit t and lower it on a hit, so the earliest contact stands. Dragging,
 * flipping and loading end in the same two setters.
 */
#include "game/physics/Line.h"

#include <cmath>

#include "foundation/DataSync.h"
#include "game/physics/Ball.h"

namespace Lumo {

Line::Line()
{
    mShapeKind = SHAPE_LINE;
}

void Line::Init(float x1, float y1, float x2, float y2)
{
    SetPoints(x1, y1, x2, y2);
}

void Line::UpdateBox()
{
    mLeft = mX1 < mX2 ? mX1 : mX2;
    mRight = mX1 < mX2 ? mX2 : mX1;
    mTop = mY1 < mY2 ? mY1 : mY2;
    mBottom = mY1 < mY2 ? mY2 : mY1;
}

void Line::SetPoints(float x1, float y1, float x2, float y2)
{
    mX1 = x1;
    mY1 = y1;
    mX2 = x2;
    mY2 = y2;
    mDelta = {x2 - x1, y2 - y1};
    UpdateBox();
    // A segment from (0,0) to (10,40) counts as vertical; an exact diagonal counts as horizontal.
    mMostlyVertical = std::fabs(x1 - x2) < std::fabs(y1 - y2);
    // The normal is the delta turned by a quarter, so swapping the ends turns it round, which
    // matters to a one-sided line. With the offset it gives a signed distance: for (0,5) to (10,5)
    // the normal is (0,1), the offset -5, and a point at y 8 is at distance 3.
    mNormal = Normalize({y1 - y2, x2 - x1});
    mOffset = -mNormal.Dot(P1());
}

void Line::SetPosition(float x, float y)
{
    mX1 = x;
    mY1 = y;
    // The second end is rebuilt from the delta, so mDelta must be valid here. Direction and normal
    // survive a shift, but the offset depends on the new first end.
    mX2 = x + mDelta.x;
    mY2 = y + mDelta.y;
    mOffset = -mNormal.Dot(P1());
    UpdateBox();
}

void Line::Translate(float dx, float dy)
{
    SetPosition(mX1 + dx, mY1 + dy);
}

bool Line::WithinMainAxis(const Vector2& q) const
{
    // Only the longer axis is checked, because a level segment has no height and a check on y
    // would refuse points just beside it.
    if (mMostlyVertical)
        return q.y >= mTop && q.y <= mBottom;
    return q.x >= mLeft && q.x <= mRight;
}

bool Line::TestBall(Line* line, const Vector2& p, const Vector2& v, float r, float& t, ContactInfo& contact,
                    bool testSecondEnd)
{
    const float m = NEARBY_MARGIN;
    // Written as a negated condition so that a NaN position, for which comparisons are false, is
    // turned away as well.
    if (!(p.x + r >= line->mLeft - m && p.x - r <= line->mRight + m && p.y + r >= line->mTop - m &&
          p.y - r <= line->mBottom + m))
        return false;
    // An overlap is reported at time 0, whatever limit the caller passed in.
    if (line->TestOverlap(p, r, contact)) {
        t = 0.0f;
        return true;
    }
    bool hit = line->TestSweep(p, v, r, t, contact);
    // The call stands before the || so that it runs even after a hit: an end may be touched
    // earlier than the flat part, and only the call can lower t.
    hit = line->TestEndPoint(p, v, r, t, line->P1(), contact) || hit;
    if (testSecondEnd)
        hit = line->TestEndPoint(p, v, r, t, line->P2(), contact) || hit;
    return hit;
}

int Line::IntersectCircle(const Vector2& c, float radius, Vector2& point) const
{
    const Vector2 e = P2() - P1();
    const Vector2 d = P1() - c;
    const float a = e.Dot(e);
    // A segment without length would divide by zero below, so it reports no crossing.
    if (a <= 0.0f)
        return 0;
    const float b = 2.0f * d.Dot(e);
    const float cc = d.Dot(d) - radius * radius;
    const float disc = b * b - 4.0f * a * cc;
    if (disc < 0.0f)
        return 0;
    const float root = std::sqrt(disc);
    // The larger root comes first, so with two crossings the point nearer the second end is
    // returned. For (0,0) to (10,0) and a circle of radius 3 at (5,0), the roots are 0.8 and 0.2
    // and the point is (8,0).
    const float s1 = (root - b) / (2.0f * a);
    const float s2 = (-b - root) / (2.0f * a);
    const bool in1 = s1 >= 0.0f && s1 <= 1.0f;
    const bool in2 = s2 >= 0.0f && s2 <= 1.0f;
    if (in1)
        point = P1() + e * s1;
    else if (in2)
        point = P1() + e * s2;
    return (in1 ? 1 : 0) + (in2 ? 1 : 0);
}

bool Line::TestOverlap(const Vector2& p, float r, ContactInfo& contact) const
{
    float d = mNormal.Dot(p) + mOffset;
    // Two cheap rejections come before the quadratic. The 0.01 of slack lets a ball that rests
    // exactly at its radius count as not overlapping.
    if (std::fabs(d) > r - 0.01f)
        return false;
    if (mMostlyVertical) {
        if (!(p.y + r >= mTop && p.y - r <= mBottom))
            return false;
    } else if (!(p.x + r >= mLeft && p.x - r <= mRight)) {
        return false;
    }
    Vector2 crossing;
    const int count = IntersectCircle(p, r - 0.01f, crossing);
    if (count == 0)
        return false;
    // With two crossings the ball is pushed along the normal until its centre is r away. For r 10
    // and d -4, a two-sided line flips the normal and pushes by 6, while a one-sided line pushes
    // by 14, through to its front.
    if (count == 2) {
        Vector2 n = mNormal;
        if (!mOneSided && d < 0.0f) {
            n = -n;
            d = -d;
        }
        contact.pos = p + n * (r - d);
        contact.normal = n;
        contact.surfaceVel = SurfaceVelocity(n);
        return true;
    }
    const Vector2 p1 = P1();
    const Vector2 p2 = P2();
    const bool first = (p - p1).LengthSquared() < (p - p2).LengthSquared();
    const Vector2 end = first ? p1 : p2;
    const Vector2 other = first ? p2 : p1;
    // With one crossing an end lies inside the circle. Moving the ball by this vector puts its rim
    // on that end; if both points coincide, a small step outwards along the segment replaces the
    // zero vector.
    Vector2 w = end - crossing;
    if (w.x == 0.0f && w.y == 0.0f)
        w = Normalize(end - other) * 0.01f;
    contact.pos = p + w;
    contact.normal = Normalize(contact.pos - end);
    // Makes up for the 0.01 taken off the radius when the crossing was sought.
    contact.pos = contact.pos + contact.normal * 0.01f;
    contact.surfaceVel = SurfaceVelocity(contact.normal);
    return true;
}

bool Line::TestSweep(const Vector2& p, const Vector2& v, float r, float& t, ContactInfo& contact) const
{
    Vector2 n = mNormal;
    float o = mOffset;
    // Normal and offset must flip together, or the distance computed from them would be wrong.
    if (!mOneSided && n.Dot(p - P1()) < 0.0f) {
        n = -n;
        o = -o;
    }
    const float a = n.Dot(v);
    if (a > 0.2f)
        return false;
    // Motion parallel to the line has no crossing time to divide out. Such a ball is accepted only
    // while the global flag is armed and the segment is exactly vertical, and the contact disarms
    // the flag so that it is used once.
    if (a == 0.0f) {
        if (!gParallelTouchArmed || n.y != 0.0f)
            return false;
        if (!WithinMainAxis(p - n * r) || std::fabs(n.Dot(p) + o) > r)
            return false;
        t = 0.0f;
        contact.pos = p;
        contact.normal = n;
        contact.surfaceVel = {};
        gParallelTouchArmed = false;
        return true;
    }
    // Solves for the time at which the centre is r - 0.01 from the line. At distance 30 with r 10
    // and a normal speed of -5 this gives 4.002. The contact is then moved out by 0.01, to the
    // full radius.
    const float s = ((r - 0.01f) - o - n.Dot(p)) / a;
    if (!(s >= 0.0f && s < t))
        return false;
    const Vector2 h = p + v * s;
    // A touch beyond the segment's range is left to the end point test.
    if (!WithinMainAxis(h - n * r))
        return false;
    t = s;
    contact.pos = h + n * 0.01f;
    contact.normal = n;
    contact.surfaceVel = SurfaceVelocity(n);
    return true;
}

bool Line::TestEndPoint(const Vector2& p, const Vector2& v, float r, float& t, const Vector2& end,
                        ContactInfo& contact) const
{
    const Vector2 d = p - end;
    const float a = v.Dot(v);
    // Without motion the quadratic has no leading term and its root is 0/0.
    if (a <= 0.0f)
        return false;
    const float b = 2.0f * d.Dot(v);
    const float rr = r - 0.01f;
    const float c = d.Dot(d) - rr * rr;
    const float disc = b * b - 4.0f * a * c;
    if (disc < 0.0f)
        return false;
    // The smaller root is the moment the ball reaches the end; the larger is where it would leave
    // it.
    const float s = (-b - std::sqrt(disc)) / (2.0f * a);
    if (!(s >= 0.0f && s < t))
        return false;
    // Steps back by 0.01 of distance, which at speed 5 is 0.002 of time. The time is held at 0 or
    // above, but the position keeps the unclamped value.
    const float early = s - 0.01f / std::sqrt(a);
    contact.pos = p + v * early;
    t = early > 0.0f ? early : 0.0f;
    contact.normal = Normalize(contact.pos - end);
    contact.surfaceVel = SurfaceVelocity(contact.normal);
    return true;
}

float Line::DistanceTo(float x, float y) const
{
    const Vector2 q{x, y};
    if (WithinMainAxis(q))
        return std::fabs(mNormal.Dot(q) + mOffset);
    const float d1 = (q - P1()).LengthSquared();
    const float d2 = (q - P2()).LengthSquared();
    return std::sqrt(d1 < d2 ? d1 : d2);
}

bool Line::ContainsPoint(float x, float y, bool tolerance) const
{
    return DistanceTo(x, y) < (tolerance ? 20.0f : 5.0f);
}

bool Line::IntersectsRect(int x, int y, int w, int h) const
{
    const float rx = static_cast<float>(x), ry = static_cast<float>(y);
    const float rw = static_cast<float>(w), rh = static_cast<float>(h);
    auto code = [&](float px, float py) {
        return (px < rx ? 1 : 0) | (py < ry ? 2 : 0) | (px > rx + rw ? 4 : 0) | (py > ry + rh ? 8 : 0);
    };
    const int c1 = code(mX1, mY1);
    const int c2 = code(mX2, mY2);
    if (c1 == 0 || c2 == 0)
        return true;
    // A shared bit means that both ends lie beyond the same side, so the segment cannot reach the
    // rectangle.
    if (c1 & c2)
        return false;
    // What remains is decided by separating axes: x, y and the segment's own normal, which needs
    // no unit length because its projections are only compared with each other. For a 10 by 10
    // square at (0,0), the segment (-8,5) to (5,-8) projects to -39 and the square to 0 and above,
    // so they miss.
    const Vector2 axes[3] = {{1.0f, 0.0f}, {0.0f, 1.0f}, {mY1 - mY2, mX2 - mX1}};
    const Vector2 corners[4] = {{rx, ry}, {rx + rw, ry}, {rx, ry + rh}, {rx + rw, ry + rh}};
    for (const Vector2& axis : axes) {
        float rmin = 1e10f, rmax = -1e10f, smin = 1e10f, smax = -1e10f;
        for (const Vector2& c : corners) {
            const float v = axis.Dot(c);
            rmin = v < rmin ? v : rmin;
            rmax = v > rmax ? v : rmax;
        }
        for (const Vector2& e : {P1(), P2()}) {
            const float v = axis.Dot(e);
            smin = v < smin ? v : smin;
            smax = v > smax ? v : smax;
        }
        if (smax < rmin || rmax < smin)
            return false;
    }
    return true;
}

void Line::PickHandle(float x, float y)
{
    const Vector2 q{x, y};
    mEditorHandle = (q - P1()).LengthSquared() < (q - P2()).LengthSquared() ? 1 : 2;
}

void Line::DragHandle(float x, float y)
{
    if (mEditorHandle == 1)
        SetPoints(x, y, mX2, mY2);
    else
        SetPoints(mX1, mY1, x, y);
}

void Line::Flip(float axisX, float axisY, bool horizontal, bool apply)
{
    if (!apply) {
        PhysObj::Flip(axisX, axisY, horizontal, apply);
        return;
    }
    // Both ends mirror about the axis, so the segment lands where its mirror image lies.
    if (horizontal)
        SetPoints(2.0f * axisX - mX1, mY1, 2.0f * axisX - mX2, mY2);
    else
        SetPoints(mX1, 2.0f * axisY - mY1, mX2, 2.0f * axisY - mY2);
}

void Line::SyncState(DataSync& stream)
{
    PhysObj::SyncState(stream);
    stream.SyncRecord([&](auto& sync) {
        const bool reading = sync.IsReading();
        bool hasVx = mVel.x != 0.0f, hasVy = mVel.y != 0.0f;
        sync.SyncBool(hasVx);
        sync.SyncBool(hasVy);
        sync.SyncBool(mOneSided);
        sync.ResetBits();
        // The ends go through local copies so that the members change only in a setter, after the
        // values have been checked.
        float x1 = mX1, y1 = mY1, x2 = mX2, y2 = mY2;
        sync.SyncFloat(x1);
        sync.SyncFloat(y1);
        sync.SyncFloat(x2);
        sync.SyncFloat(y2);
        if (hasVx)
            sync.SyncFloat(mVel.x);
        if (hasVy)
            sync.SyncFloat(mVel.y);
        if (reading)
            for (float v : {x1, y1, x2, y2, mVel.x, mVel.y})
                RequireFinite(v);
        // For this purpose the derived direction is stored and restored as it was, not recomputed.
        // SetPosition needs the delta and normal already in place and rebuilds the second end from
        // them; the stored second end is still read to keep the stream in step.
        if (gSyncPurpose == 3) {
            sync.SyncFloat(mDelta.x);
            sync.SyncFloat(mDelta.y);
            sync.SyncFloat(mNormal.x);
            sync.SyncFloat(mNormal.y);
            sync.SyncBool(mMostlyVertical);
            sync.ResetBits();
            if (reading) {
                for (float v : {mDelta.x, mDelta.y, mNormal.x, mNormal.y})
                    RequireFinite(v);
                SetPosition(x1, y1);
            }
        } else if (reading) {
            SetPoints(x1, y1, x2, y2);
        }
    });
}

} // namespace Lumo

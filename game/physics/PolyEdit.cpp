/*
 * Gives the editor its tools for a polygon: tidying the outline, drawing and picking handles,
 * dragging them, hit tests and mirroring. PickHandle stores its choice in mEditorHandle and
 * DragHandle acts on it, so a pick has to come before a drag and both must number the handles
 * alike: 0 is none, -1 the object's point, and positive numbers are rectangle grips or vertices
 * counted from one. Changes are made to the vertices, which are relative to mPos, while picking
 * and drawing use edges and bounds in field coordinates.
 */
#include <cmath>
#include <utility>

#include "game/physics/GameHost.h"
#include "game/physics/Poly.h"
#include "graphics/Graphics.h"

namespace Lumo {

namespace {
// Squared pick distance of the object's point, the corners and the vertices.
constexpr double PICK_RANGE_SQ = 100.0;
// A polygon with its normals turned inward is picked only by a 10 x 10 square around its corner.
constexpr int CORNER_HALF = 5;

bool Overlaps(int ax, int ay, int aw, int ah, int bx, int by, int bw, int bh)
{
    // Boxes that merely touch do not overlap: one spanning 0 to 10 and another starting at 10 give
    // false.
    return bx < ax + aw && by < ay + ah && ax < bx + bw && ay < by + bh;
}
} // namespace

void Poly::CentreOrigin()
{
    size_t n = mVertices.size();
    if (n == 0)
        return;
    // A closed outline repeats its first vertex at the end, and counting it twice would pull the
    // mean towards it. For the square (0,0), (10,0), (10,10), (0,10), (0,0) the mean is (5,5), not
    // (4,4).
    if (n > 1 && mClosed && mVertices.front() == mVertices.back())
        n--;
    Vector2 sum;
    for (size_t i = 0; i < n; i++)
        sum = sum + mVertices[i];
    const float count = static_cast<float>(n);
    MoveOrigin(mPos.x + sum.x / count, mPos.y + sum.y / count);
}

void Poly::ClosePath()
{
    if (mVertices.size() < 2)
        return;
    // Ends less than 10 apart are joined by moving the first vertex onto the last; a wider gap
    // gets a new closing edge instead.
    if ((mVertices.back() - mVertices.front()).LengthSquared() < 100.0f)
        mVertices.front() = mVertices.back();
    else
        mVertices.push_back(mVertices.front());
    RebuildEdges();
}

void Poly::EnsureWinding()
{
    if (mVertices.size() < 2 || !mClosed)
        return;
    SetNormalDir(1);
    float sum = 0.0f;
    // Sums twice the signed area, relying on the repeated last vertex instead of a wrap-around
    // term. The square (0,0), (10,0), (10,10), (0,10), (0,0) gives 200 and is reversed; a sum of
    // zero leaves the order alone.
    for (size_t i = 0; i + 1 < mVertices.size(); i++)
        sum += mVertices[i].x * mVertices[i + 1].y - mVertices[i].y * mVertices[i + 1].x;
    if (sum > 0.0f)
        ReverseVertices();
}

void Poly::DrawEditOutline(Graphics& g)
{
    ApplyTransform();
    int x, y, w, h;
    if (mIsRectangle && GetRectBounds(x, y, w, h)) {
        g.DrawRect(x - 3, y - 3, w + 6, h + 6);
        return;
    }
    for (const RefPtr<Line>& e : mEdges) {
        const Vector2 u = Normalize(e->P2() - e->P1());
        // Shifts the edge 3 units to one side of its direction: an edge running right, u = (1,0),
        // moves down by 3. With the winding EnsureWinding leaves, that side is the outer one.
        const Vector2 o{-3.0f * u.y, 3.0f * u.x};
        const Vector2 a = e->P1() + o;
        const Vector2 b = e->P2() + o;
        g.DrawLine(TruncateToInt32(a.x), TruncateToInt32(a.y), TruncateToInt32(b.x), TruncateToInt32(b.y));
    }
}

void Poly::DrawEditHandles(Graphics& g)
{
    ApplyTransform();
    const Vector2 c{(mLeft + mRight) / 2.0f, (mTop + mBottom) / 2.0f};
    const Vector2& o = mPos;
    // A point away from its outline gets a dotted trail to the box centre so it can be found.
    if ((std::fabs(o.x - c.x) > 10.0f || std::fabs(o.y - c.y) > 10.0f) && !IsPointInside(o.x, o.y)) {
        for (int i = 0; i < 5; i++) {
            // Places the dots at 0.1, 0.3, 0.5, 0.7 and 0.9 of the way from the point to the
            // centre.
            const float f = (static_cast<float>(i) + 0.5f) / 5.0f;
            const Vector2 p = c * f + o * (1.0f - f);
            g.FillRect(TruncateToInt32(p.x), TruncateToInt32(p.y), 1, 1);
        }
        g.FillRect(TruncateToInt32(c.x), TruncateToInt32(c.y), 1, 1);
    }
    DrawHandleSquare(g, o.x, o.y);
    for (const RefPtr<Line>& e : mEdges)
        DrawHandleSquare(g, e->mX1, e->mY1);
}

bool Poly::ContainsPoint(float x, float y, bool loose) const
{
    // The edges follow moves lazily; bringing them up to date changes nothing that a caller sees.
    Poly& self = const_cast<Poly&>(*this);
    self.ApplyTransform();
    const float tolerance = loose ? 20.0f : 5.0f;
    const int ix = TruncateToInt32(x);
    const int iy = TruncateToInt32(y);
    int rx, ry, rw, rh;
    if (mIsRectangle && mNormalDir == -1 && !loose && self.GetRectBounds(rx, ry, rw, rh))
        return ix >= rx - CORNER_HALF && ix < rx + CORNER_HALF && iy >= ry - CORNER_HALF &&
               iy < ry + CORNER_HALF;
    // The square around the object's point is tested before the box, because the point may lie
    // outside its own outline.
    const int px = TruncateToInt32(mPos.x - 5.0f);
    const int py = TruncateToInt32(mPos.y - 5.0f);
    if (ix >= px && ix < px + 10 && iy >= py && iy < py + 10)
        return true;
    if (x < mLeft - tolerance || x > mRight + tolerance || y < mTop - tolerance || y > mBottom + tolerance)
        return false;
    for (const RefPtr<Line>& e : mEdges)
        if (e->DistanceTo(x, y) < tolerance)
            return true;
    // Only a closed outline can be hit through its interior; an open one needs a click near an
    // edge.
    return mClosed && self.IsPointInside(x, y);
}

bool Poly::IntersectsRect(int x, int y, int w, int h) const
{
    Poly& self = const_cast<Poly&>(*this);
    self.ApplyTransform();
    int rx, ry, rw, rh;
    if (mIsRectangle && mNormalDir == -1 && self.GetRectBounds(rx, ry, rw, rh))
        return Overlaps(rx - CORNER_HALF, ry - CORNER_HALF, 2 * CORNER_HALF, 2 * CORNER_HALF, x, y, w, h);
    const int l = TruncateToInt32(mLeft);
    const int t = TruncateToInt32(mTop);
    // The box test only rules objects out. Past it the edges alone decide, so a rectangle is not
    // accepted merely for lying in the interior.
    if (!Overlaps(l, t, TruncateToInt32(mRight - mLeft), TruncateToInt32(mBottom - mTop), x, y, w, h))
        return false;
    for (const RefPtr<Line>& e : mEdges)
        if (e->IntersectsRect(x, y, w, h))
            return true;
    return false;
}

void Poly::PickHandle(float x, float y)
{
    ApplyTransform();
    const auto distSq = [x, y](double px, double py) {
        const double dx = px - x;
        const double dy = py - y;
        return dx * dx + dy * dy;
    };
    double rx, ry, rw, rh;
    if (mIsRectangle && GetRectBoundsF(rx, ry, rw, rh)) {
        const double l = rx, t = ry, r = rx + rw, b = ry + rh;
        const double mx = (l + r) / 2.0, my = (t + b) / 2.0;
        // The order is a contract with the switch in DragHandle: the point first, then the eight
        // grips row by row from the top left, without the middle.
        const double candidates[9][2] = {{mPos.x, mPos.y}, {l, t}, {mx, t}, {r, t}, {l, my},
                                         {r, my},          {l, b}, {mx, b}, {r, b}};
        double best = 1e8;
        int winner = -1;
        for (int i = 0; i < 9; i++) {
            const double d = distSq(candidates[i][0], candidates[i][1]);
            // The point and the corners count only within 10 units, but side midpoints have no
            // such limit. With a box from (0,0) to (100,40) and its point at the centre, a click
            // at (30,15) takes the top midpoint, handle 2, at squared distance 625.
            const bool nearOnly = i == 0 || i == 1 || i == 3 || i == 6 || i == 8;
            if (nearOnly && d > PICK_RANGE_SQ)
                continue;
            if (d < best) {
                best = d;
                winner = i;
            }
        }
        if (winner < 0)
            mEditorHandle = 0;
        else if (winner == 0)
            mEditorHandle = mNormalDir == -1 ? 0 : -1;
        else
            mEditorHandle = winner;
        return;
    }
    // The search starts from the object's point, so a vertex must be strictly nearer to win; one
    // lying exactly on the point loses to it.
    double best = distSq(mPos.x, mPos.y);
    int handle = -1;
    for (size_t i = 0; i < mEdges.size(); i++) {
        const double d = distSq(mEdges[i]->mX1, mEdges[i]->mY1);
        if (d < best) {
            best = d;
            handle = static_cast<int>(i) + 1;
        }
    }
    // Edges are matched by their start, which misses the far end of an open outline; that end gets
    // the last vertex's number.
    if (!mClosed && !mEdges.empty()) {
        const double d = distSq(mEdges.back()->mX2, mEdges.back()->mY2);
        if (d < best) {
            best = d;
            handle = static_cast<int>(mVertices.size());
        }
    }
    if (best > PICK_RANGE_SQ) {
        mEditorHandle = 0;
        return;
    }
    const size_t n = mVertices.size();
    if (handle >= 1 && gEditorVertexTool != VERTEX_TOOL_NONE) {
        const size_t k = static_cast<size_t>(handle);
        if (gEditorVertexTool == VERTEX_TOOL_DELETE) {
            // An outline keeps at least one edge; a closed one stays closed when its first vertex goes.
            if (n > 2) {
                // For a closed A, B, C, A, erasing the first leaves B, C, A, and the copy below
                // makes it B, C, B.
                mVertices.erase(mVertices.begin() + static_cast<std::ptrdiff_t>(k - 1));
                if (k == 1 && mClosed)
                    mVertices.back() = mVertices.front();
            }
        } else if (gEditorVertexTool == VERTEX_TOOL_INSERT) {
            // The new vertex goes right after the picked one. For the last vertex of an open
            // outline k equals n, and the modulo pairs it with the first instead of reading past
            // the end.
            const Vector2 mid = (mVertices[k - 1] + mVertices[k % n]) * 0.5f;
            mVertices.insert(mVertices.begin() + static_cast<std::ptrdiff_t>(k), mid);
        }
        RebuildEdges();
        // The vertex numbers may have shifted, so the handle is dropped and a following drag does
        // nothing.
        mEditorHandle = 0;
        return;
    }
    mEditorHandle = handle;
}

void Poly::DragHandle(float x, float y)
{
    const int32_t handle = mEditorHandle;
    if (handle == 0)
        return;
    if (handle == -1) {
        MoveOrigin(x, y);
        return;
    }
    double rx, ry, rw, rh;
    if (mIsRectangle && GetRectBoundsF(rx, ry, rw, rh)) {
        double l = rx, t = ry, r = rx + rw, b = ry + rh;
        switch (handle) {
        case 1:
            l = x, t = y;
            break;
        case 2:
            t = y;
            break;
        case 3:
            r = x, t = y;
            break;
        case 4:
            l = x;
            break;
        case 5:
            r = x;
            break;
        case 6:
            l = x, b = y;
            break;
        case 7:
            b = y;
            break;
        case 8:
            r = x, b = y;
            break;
        default:
            return;
        }
        // A side may be dragged across its opposite: with the right at 30, moving the left to 50
        // gives a left of 30 and a right of 50.
        if (r < l)
            std::swap(l, r);
        if (b < t)
            std::swap(t, b);
        MakeRectangle(static_cast<float>(l), static_cast<float>(t),
                      static_cast<float>(std::max(r - l + 1.0, 1.0)),
                      static_cast<float>(std::max(b - t + 1.0, 1.0)));
        return;
    }
    if (handle < 1 || static_cast<size_t>(handle) > mVertices.size())
        return;
    Vector2 v = Vector2{x, y} - mPos;
    // Vertices are stored unturned, so the cursor offset is turned back; negating the sine inverts
    // TurnVertex. At cosine 0 and sine 1, an offset of (0,-10) becomes (10,0).
    if (mRotation != 0.0f)
        v = TurnVertex(v, PCos(mRotation), -PSin(mRotation));
    const bool wasClosed = mClosed;
    mVertices[static_cast<size_t>(handle) - 1] = v;
    // The last vertex duplicates the first in a closed outline, so both must move or the outline
    // would open.
    if (handle == 1 && wasClosed)
        mVertices.back() = v;
    RebuildEdges();
}

void Poly::Flip(float axisX, float axisY, bool horizontal, bool apply)
{
    PhysObj::Flip(axisX, axisY, horizontal, apply);
    if (!apply)
        return;
    // The vertices are relative to the object's point, so mirroring them needs only a sign change
    // and not the axis.
    for (Vector2& v : mVertices) {
        if (horizontal)
            v.x = -v.x;
        else
            v.y = -v.y;
    }
    // Mirroring turns the winding round, and with it the side the edges face; reversing the order
    // restores it.
    ReverseVertices();
}

} // namespace Lumo

/*
 * Draws a segment and its editor marks, with coordinates truncated to whole pixels on the way to
 * the line calls.
 */
#include "foundation/Color.h"
#include "game/physics/Line.h"
#include "graphics/Graphics.h"

namespace Lumo {

namespace {
void DrawSegment(Graphics& g, const Vector2& a, const Vector2& b)
{
    g.DrawLine(TruncateToInt32(a.x), TruncateToInt32(a.y), TruncateToInt32(b.x), TruncateToInt32(b.y));
}
} // namespace

void Line::Draw(Graphics& g)
{
    g.SetColor(Color(mOutlineColor, 255));
    DrawSegment(g, P1(), P2());
}

void Line::DrawEditOutline(Graphics& g)
{
    // While an end is dragged the outline would only trail behind it.
    if (mEditorHandle != 0)
        return;
    // The direction is scaled to 3 and turned by a quarter to get the side offset. A line from
    // (0,0) to (10,0) is framed from y -3 to 3, with no extra length at its ends.
    const Vector2 t = Normalize(P2() - P1()) * 3.0f;
    const Vector2 o{t.y, -t.x};
    DrawSegment(g, P1() + o, P2() + o);
    DrawSegment(g, P2() + o, P2() - o);
    DrawSegment(g, P2() - o, P1() - o);
    DrawSegment(g, P1() - o, P1() + o);
}

void Line::DrawEditHandles(Graphics& g)
{
    DrawHandleSquare(g, mX1, mY1);
    DrawHandleSquare(g, mX2, mY2);
}

} // namespace Lumo

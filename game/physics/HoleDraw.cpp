#include <cmath>
#include <utility>

#include "foundation/Color.h"
#include "game/physics/Hole.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"

namespace Lumo {

namespace {

// A filled ellipse in the current colour, as a polygon fine enough for bucket sizes.
void FillEllipseShape(Graphics& g, int cx, int cy, float rx, float ry)
{
    constexpr int SEGMENTS = 32;
    IntPoint points[SEGMENTS];
    for (int i = 0; i < SEGMENTS; i++) {
        const double a = 6.283185307179586 * i / SEGMENTS;
        points[i].mX = cx + static_cast<int>(std::lround(rx * std::cos(a)));
        points[i].mY = cy + static_cast<int>(std::lround(ry * std::sin(a)));
    }
    g.FillPolygon(points, SEGMENTS, true);
}

} // namespace

void Hole::DrawShape(Graphics& g, uint32_t outlineColor, uint32_t fillColor)
{
    // A blinking hole swaps its colours.
    if (IsBlinking())
        std::swap(outlineColor, fillColor);
    const int cx = static_cast<int>(mCentre.x);
    const int cy = static_cast<int>(mCentre.y);
    if (mCircular) {
        const float hw = static_cast<float>(mWidth) / 2.0f;
        const float hh = static_cast<float>(mHeight) / 2.0f;
        g.SetColor(Color(0, 0, 0));
        FillEllipseShape(g, cx, cy, hw + 1.0f, hh + 1.0f);
        g.SetColor(Color(outlineColor, 255));
        FillEllipseShape(g, cx, cy, hw, hh);
        g.SetColor(Color(fillColor, 255));
        FillEllipseShape(g, cx, cy, hw - 3.0f, hh - 3.0f);
        return;
    }
    const int left = cx - mWidth / 2;
    const int top = cy - mHeight / 2;
    g.SetColor(Color(fillColor, 255));
    g.FillRect(left, top, mWidth, mHeight);
    g.SetColor(Color(outlineColor, 255));
    for (int i = 0; i < 3; i++)
        g.DrawRect(left + i, top + i, mWidth - 2 * i, mHeight - 2 * i);
    g.SetColor(Color(0, 0, 0));
    g.DrawRect(left - 1, top - 1, mWidth + 2, mHeight + 2);
}

} // namespace Lumo

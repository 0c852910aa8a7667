/*
 * Single-precision plane geometry: distances, rotation about a centre, and angle wrapping whose
 * degree and radian forms share one helper.
 */
#include "foundation/Geometry.h"

#include <cmath>

namespace Lumo {

float DistanceSquared(float x1, float y1, float x2, float y2)
{
    float dx = x2 - x1;
    float dy = y2 - y1;
    return dx * dx + dy * dy;
}

float Distance(float x1, float y1, float x2, float y2)
{
    return std::sqrt(DistanceSquared(x1, y1, x2, y2));
}

void RotatePoint(float& x, float& y, float cx, float cy, float angle)
{
    float dx = x - cx;
    float dy = y - cy;
    float c = std::cos(angle);
    float s = std::sin(angle);
    x = cx + c * dx + s * dy;
    y = cy + c * dy - s * dx;
}

static float Wrap(float angle, float full)
{
    if (angle >= 0 && angle < full)
        return angle;
    if (angle > 0)
        return std::fmod(angle, full);
    // For -450 with full 360 the remainder is 90 and the result 270; a tiny negative angle can
    // round up to full itself.
    return full - std::fmod(-angle, full);
}

float WrapDegrees(float angle)
{
    return Wrap(angle, 360.0f);
}

float WrapRadians(float angle)
{
    return Wrap(angle, 6.2831855f);
}

} // namespace Lumo

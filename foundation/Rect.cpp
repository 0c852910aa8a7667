#include "foundation/Rect.h"

#include <algorithm>
#include <cstdint>

namespace Lumo {

// Edges are summed in 64 bits so rectangles near the int limits cannot overflow.
bool Rect::Contains(int x, int y) const
{
    return x >= mX && int64_t{x} < int64_t{mX} + mWidth && y >= mY && int64_t{y} < int64_t{mY} + mHeight;
}

Rect Rect::Intersection(const Rect& other) const
{
    int64_t left = std::max(mX, other.mX);
    int64_t top = std::max(mY, other.mY);
    int64_t right = std::min(int64_t{mX} + mWidth, int64_t{other.mX} + other.mWidth);
    int64_t bottom = std::min(int64_t{mY} + mHeight, int64_t{other.mY} + other.mHeight);
    int64_t width = right - left;
    int64_t height = bottom - top;
    if (width < 0 || height < 0)
        return Rect();
    return Rect(static_cast<int>(left), static_cast<int>(top), static_cast<int>(width), static_cast<int>(height));
}

Rect Rect::Inflate(int dx, int dy)
{
    mX -= dx;
    mY -= dy;
    mWidth += 2 * dx;
    mHeight += 2 * dy;
    return *this;
}

} // namespace Lumo

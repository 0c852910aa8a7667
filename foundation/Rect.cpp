/*
 * Moves each edge outward in place, then returns a copy.
 */
#include "foundation/Rect.h"

namespace Lumo {

Rect Rect::Inflate(int dx, int dy)
{
    mX -= dx;
    mY -= dy;
    mWidth += 2 * dx;
    mHeight += 2 * dy;
    return *this;
}

} // namespace Lumo

/*
 * Point test and overlap for rectangles held as a corner and a size.
 */
#include "foundation/FRect.h"

#include <algorithm>

namespace Lumo {

bool FRect::Contains(double x, double y) const
{
    return x >= mX && x < mX + mWidth && y >= mY && y < mY + mHeight;
}

FRect FRect::Intersection(const FRect& other) const
{
    double left = std::max(mX, other.mX);
    double top = std::max(mY, other.mY);
    double width = std::min(mX + mWidth, other.mX + other.mWidth) - left;
    double height = std::min(mY + mHeight, other.mY + other.mHeight) - top;
    // Rectangles that merely touch pass this test and give a zero-width or zero-height result at
    // the shared edge.
    if (width < 0 || height < 0)
        return FRect();
    return FRect(left, top, width, height);
}

} // namespace Lumo

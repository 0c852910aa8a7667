/*
 * A plain value type holding a corner and a size, usable in constant expressions; a default one is
 * all zeros, which Intersection also returns for rectangles that lie apart.
 */
#pragma once

namespace Lumo {

// A rectangle in doubles, with the same edge rules as Rect.
class FRect
{
public:
    constexpr FRect() = default;
    constexpr FRect(double x, double y, double width, double height)
        : mX(x), mY(y), mWidth(width), mHeight(height)
    {
    }

    bool Contains(double x, double y) const;
    FRect Intersection(const FRect& other) const;

    constexpr bool operator==(const FRect& other) const
    {
        // Compares exactly, without tolerance, so rounding differences make rectangles unequal.
        return mX == other.mX && mY == other.mY && mWidth == other.mWidth && mHeight == other.mHeight;
    }
    constexpr bool operator!=(const FRect& other) const { return !(*this == other); }

    double mX = 0;
    double mY = 0;
    double mWidth = 0;
    double mHeight = 0;
};

} // namespace Lumo

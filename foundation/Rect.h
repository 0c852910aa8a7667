#pragma once

namespace Lumo {

// An integer rectangle covering x .. x + width - 1 and y .. y + height - 1.
class Rect
{
public:
    constexpr Rect() = default;
    constexpr Rect(int x, int y, int width, int height) : mX(x), mY(y), mWidth(width), mHeight(height) {}

    bool Contains(int x, int y) const;
    // Rectangles sharing an edge meet in a zero-width (or zero-height) rectangle; disjoint ones give all zeros.
    Rect Intersection(const Rect& other) const;
    Rect Inflate(int dx, int dy);

    constexpr bool operator==(const Rect& other) const
    {
        return mX == other.mX && mY == other.mY && mWidth == other.mWidth && mHeight == other.mHeight;
    }
    constexpr bool operator!=(const Rect& other) const { return !(*this == other); }

    int mX = 0;
    int mY = 0;
    int mWidth = 0;
    int mHeight = 0;
};

} // namespace Lumo

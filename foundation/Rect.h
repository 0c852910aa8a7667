#pragma once

#include <algorithm>
#include <cstdint>

namespace Lumo {

// An integer rectangle covering x .. x + width - 1 and y .. y + height - 1.
class Rect
{
public:
    constexpr Rect() = default;
    constexpr Rect(int x, int y, int width, int height) : mX(x), mY(y), mWidth(width), mHeight(height) {}

    // Inline because every blit clips through these; edges are summed in 64 bits so rectangles near the int
    // limits cannot overflow.
    bool Contains(int x, int y) const
    {
        return x >= mX && int64_t{x} < int64_t{mX} + mWidth && y >= mY && int64_t{y} < int64_t{mY} + mHeight;
    }
    // Rectangles sharing an edge meet in a zero-width (or zero-height) rectangle; disjoint ones give all zeros.
    Rect Intersection(const Rect& other) const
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

#pragma once
#include <cstdint>

namespace Lumo {

// Pixel format of the display: the display object derives from it and fills it
// from its primary surface; memory images read it to build native pixels.
class NativeDisplay
{
public:
    NativeDisplay();
    virtual ~NativeDisplay();

    // Fills the description from a bit depth and three channel masks.
    void SetPixelFormat(int bitsPerPixel, uint32_t redMask, uint32_t greenMask, uint32_t blueMask);

    int mRGBBits;
    int mRedMask;
    int mGreenMask;
    int mBlueMask;
    int mRedBits;
    int mGreenBits;
    int mBlueBits;
    int mRedShift;
    int mGreenShift;
    int mBlueShift;
};

} // namespace Lumo

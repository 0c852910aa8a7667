/*
 * Turns a display's bit depth and channel masks into each channel's shift and width, all zero
 * until SetPixelFormat runs.
 */
#include "graphics/NativeDisplay.h"

namespace Lumo {

NativeDisplay::NativeDisplay()
    : mRGBBits(0), mRedMask(0), mGreenMask(0), mBlueMask(0), mRedBits(0), mGreenBits(0), mBlueBits(0),
      mRedShift(0), mGreenShift(0), mBlueShift(0)
{}

NativeDisplay::~NativeDisplay() = default;

namespace {

// The width runs from the lowest set bit to the highest, gaps included: 0x00FF0000 gives shift 16,
// bits 8.
void MaskShiftAndBits(uint32_t mask, int& shift, int& bits)
{
    shift = 0;
    bits = 0;
    if (mask == 0)
        return;
    // Ends only because a zero mask has already returned.
    while (((mask >> shift) & 1) == 0)
        ++shift;
    // Largest n with mask >> (shift + n - 1) still non-zero.
    for (int n = 1; n <= 32 && shift + n - 1 < 32; ++n)
        if ((mask >> (shift + n - 1)) != 0)
            bits = n;
}

} // namespace

void NativeDisplay::SetPixelFormat(int bitsPerPixel, uint32_t redMask, uint32_t greenMask, uint32_t blueMask)
{
    mRGBBits = bitsPerPixel;
    // A mask with bit 31 set is held as a negative int.
    mRedMask = static_cast<int>(redMask);
    mGreenMask = static_cast<int>(greenMask);
    mBlueMask = static_cast<int>(blueMask);
    MaskShiftAndBits(redMask, mRedShift, mRedBits);
    MaskShiftAndBits(greenMask, mGreenShift, mGreenBits);
    MaskShiftAndBits(blueMask, mBlueShift, mBlueBits);
}

} // namespace Lumo

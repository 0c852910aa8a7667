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

inline uint32_t NativeChannel(uint32_t c, uint32_t alpha, int bits, int shift, uint32_t mask)
{
    if (bits <= 0)
        return 0;
    return ((((c * (alpha + 1)) >> 8) >> (8 - bits)) << shift) & mask;
}

// An ARGB pixel in the display's layout, premultiplied, with its alpha kept in the top byte.
inline uint32_t ToNative(uint32_t p, const NativeDisplay& d)
{
    uint32_t a = p >> 24;
    return (a << 24) | NativeChannel((p >> 16) & 0xFF, a, d.mRedBits, d.mRedShift, static_cast<uint32_t>(d.mRedMask)) |
           NativeChannel((p >> 8) & 0xFF, a, d.mGreenBits, d.mGreenShift, static_cast<uint32_t>(d.mGreenMask)) |
           NativeChannel(p & 0xFF, a, d.mBlueBits, d.mBlueShift, static_cast<uint32_t>(d.mBlueMask));
}

} // namespace Lumo

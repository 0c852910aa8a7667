#pragma once
#include <array>
#include <cstdint>

namespace Lumo {

// Pixel arithmetic shared by every software drawing path. Pixels are 0xAARRGGBB
// with straight alpha; all divisions truncate.

inline constexpr uint32_t PixelAlpha(uint32_t p)
{
    return p >> 24;
}
inline constexpr uint32_t PixelRed(uint32_t p)
{
    return (p >> 16) & 0xFF;
}
inline constexpr uint32_t PixelGreen(uint32_t p)
{
    return (p >> 8) & 0xFF;
}
inline constexpr uint32_t PixelBlue(uint32_t p)
{
    return p & 0xFF;
}
inline constexpr uint32_t MakePixel(uint32_t a, uint32_t r, uint32_t g, uint32_t b)
{
    return (a << 24) | (r << 16) | (g << 8) | b;
}

// Exact x / 255 for 0 <= x <= 65535 (checked exhaustively by the tests).
inline constexpr uint32_t Div255(uint32_t x)
{
    return (x * 0x8081u) >> 23;
}

// Over-blend of colour (s) with alpha a (1..255) onto pixel d: the new alpha
// and the weight of the source channels.
struct BlendWeight
{
    uint32_t mAlpha;  // A' = dA + (255 - dA) * a / 255
    uint32_t mWeight; // w = a * 255 / A'
};

// a * 255 / A' for every destination alpha (high byte) and alpha a (low byte).
extern const std::array<uint8_t, 65536> gBlendWeightTable;

inline BlendWeight OverWeight(uint32_t destAlpha, uint32_t a)
{
    uint32_t outA = destAlpha + Div255((255 - destAlpha) * a);
    return {outA, gBlendWeightTable[(destAlpha << 8) | a]};
}

inline constexpr uint32_t BlendChannel(uint32_t d, uint32_t s, uint32_t w)
{
    return (d * (256 - w) + s * w) >> 8;
}

// Blue of the untinted 32-bit blit: the two products are divided separately.
inline constexpr uint32_t BlendChannelSplit(uint32_t d, uint32_t s, uint32_t w)
{
    return ((d * (256 - w)) >> 8) + ((s * w) >> 8);
}

// Two channels 16 bits apart blended at once: each lane's sum stays below 65536.
inline constexpr uint32_t BlendLanes(uint32_t d, uint32_t s, uint32_t w)
{
    return ((d * (256 - w) + s * w) >> 8) & 0x00FF00FF;
}

// Over-blend of the colour channels of src (its alpha ignored) with alpha a onto dest.
inline uint32_t OverBlend(uint32_t dest, uint32_t src, uint32_t a)
{
    BlendWeight bw = OverWeight(PixelAlpha(dest), a);
    uint32_t redBlue = BlendLanes(dest & 0x00FF00FF, src & 0x00FF00FF, bw.mWeight);
    return (bw.mAlpha << 24) | redBlue | (BlendChannel(PixelGreen(dest), PixelGreen(src), bw.mWeight) << 8);
}

// The same with the blue channel of the untinted 32-bit blit.
inline uint32_t OverBlendSplitBlue(uint32_t dest, uint32_t src, uint32_t a)
{
    BlendWeight bw = OverWeight(PixelAlpha(dest), a);
    // Red in the high lane, green in the low one.
    uint32_t redGreen =
        BlendLanes((dest & 0xFF0000) | PixelGreen(dest), (src & 0xFF0000) | PixelGreen(src), bw.mWeight);
    return (bw.mAlpha << 24) | (redGreen & 0xFF0000) | ((redGreen & 0xFF) << 8) |
           BlendChannelSplit(PixelBlue(dest), PixelBlue(src), bw.mWeight);
}

} // namespace Lumo

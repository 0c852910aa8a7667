#pragma once
#include <cstdint>

namespace Lumo {

// Destination format codes.
constexpr int TRI_FORMAT_ARGB8888 = 0x8888;
constexpr int TRI_FORMAT_RGB888 = 0x888;
constexpr int TRI_FORMAT_RGB565 = 0x565;
constexpr int TRI_FORMAT_RGB555 = 0x555;
// 32-bit pixels that take a draw added: what the RGB888 store would write over black, added to each colour
// byte with saturation, the fourth byte kept. Additive draws go straight into their target so.
constexpr int TRI_FORMAT_ADD888 = 0xA888;

// Feature bits of a span routine index; the format block sits in bits 5 to 7.
constexpr int SPAN_TEXTURED = 0x10;
constexpr int SPAN_BLEND = 0x08;
constexpr int SPAN_VERTEX_COLORS = 0x04;
constexpr int SPAN_TINT = 0x02;
constexpr int SPAN_SMOOTH = 0x01;
constexpr int SPAN_TABLE_SIZE = 160;

// One corner of a triangle in fixed point: position and texels 16.16, colour channels 8.16.
struct SpanVertex
{
    int32_t mX = 0;
    int32_t mY = 0;
    int32_t mAlpha = 0;
    int32_t mRed = 0;
    int32_t mGreen = 0;
    int32_t mBlue = 0;
    int32_t mU = 0;
    int32_t mV = 0;
};

// The texture as the span routines read it: ARGB words row after row.
struct SpanTexture
{
    const uint32_t* mPixels = nullptr;
    int32_t mWidth = 0;
    int32_t mCount = 0; // width x height
    // Where its texels can add anything (raster/DrawnColumns.h), or null where that is not known.
    const uint32_t* mDrawn = nullptr;
};

// The draw colour, each channel 0..255.
struct SpanColor
{
    int32_t mAlpha = 255;
    int32_t mRed = 255;
    int32_t mGreen = 255;
    int32_t mBlue = 255;
};

// Pixels a routine may write, bounds inclusive; the last line of defence against edges whose
// 16.16 slope does not fit, so a triangle never writes outside the caller's window.
struct SpanClip
{
    int32_t mLeft = 0;
    int32_t mTop = 0;
    int32_t mRight = -1;
    int32_t mBottom = -1;
};

using SpanRoutine = void (*)(const SpanVertex* verts, void* dest, uint32_t pitch, const SpanTexture& texture,
                             const SpanColor& color, const SpanClip& clip);
// The same for two triangles drawn one after the other.
using SpanPairRoutine = void (*)(const SpanVertex* first, const SpanVertex* second, void* dest,
                                 uint32_t pitch, const SpanTexture& texture, const SpanColor& color,
                                 const SpanClip& clip);

// Rows of nearest texels on a rectangle of pixels [left, left + width) x [top, top + height): pixel k of row
// r reads the texel at (u + k x stepU, v + r x stepV), 16.16 each.
struct SpanRect
{
    int32_t mLeft = 0;
    int32_t mTop = 0;
    int32_t mWidth = 0;
    int32_t mHeight = 0;
    uint32_t mU = 0;
    uint32_t mStepU = 0;
    uint32_t mV = 0;
    uint32_t mStepV = 0;
};

using SpanRectRoutine = void (*)(const SpanRect& rect, void* dest, uint32_t pitch, const SpanTexture& texture,
                                 const SpanColor& color);

} // namespace Lumo

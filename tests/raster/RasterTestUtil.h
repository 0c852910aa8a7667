/*
 * Builds the inputs for triangle tests and reads back their output. Vtx turns pixel, texel and
 * colour values into fixed-point vertices, DrawEntry sends three of them to TriRaster with flags
 * unpacked from feature bits, and Surface owns the memory drawn into. Pixels pass through Surface
 * as uint32_t whatever the format, so one test body can serve 16-bit and 32-bit targets.
 */
#pragma once
#include "raster/SpanTypes.h"
#include "raster/TriRaster.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace RasterTest {

// Converts to 16.16, so 1.5 becomes 98304. The cast truncates toward zero, and the value must stay
// within -32768 to just under 32768 to fit.
inline int32_t Fx(double v)
{
    return static_cast<int32_t>(v * 65536.0);
}

// A fixed-point vertex: position in pixels, texture position in texels, packed ARGB vertex colour.
inline Lumo::SpanVertex Vtx(double x, double y, uint32_t argb = 0, double u = 0.0, double v = 0.0)
{
    Lumo::SpanVertex r;
    r.mX = Fx(x);
    r.mY = Fx(y);
    // Channels become 16.16 as well: 0xFF turns into 0xFF0000, leaving the low 16 bits for
    // interpolation.
    r.mAlpha = static_cast<int32_t>((argb >> 24) << 16);
    r.mRed = static_cast<int32_t>(((argb >> 16) & 0xFF) << 16);
    r.mGreen = static_cast<int32_t>(((argb >> 8) & 0xFF) << 16);
    r.mBlue = static_cast<int32_t>((argb & 0xFF) << 16);
    r.mU = Fx(u);
    r.mV = Fx(v);
    return r;
}

inline int BytesPerPixel(int format)
{
    return (format == Lumo::TRI_FORMAT_RGB565 || format == Lumo::TRI_FORMAT_RGB555) ? 2 : 4;
}

// A destination of any of the formats, with a pitch that may be wider than its rows.
struct Surface
{
    int mFormat;
    int mWidth;
    int mHeight;
    // In bytes. It must stay declared before mBytes, whose size is computed from it during
    // construction.
    uint32_t mPitch;
    std::vector<uint8_t> mBytes;

    Surface(int format, int width, int height, uint32_t fill = 0, int padBytes = 0)
        : mFormat(format), mWidth(width), mHeight(height),
          mPitch(static_cast<uint32_t>(width * BytesPerPixel(format) + padBytes)), mBytes(mPitch * height)
    {
        // Filling goes through Set, so padding bytes at the end of a row stay zero.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                Set(x, y, fill);
    }

    uint32_t Get(int x, int y) const
    {
        const uint8_t* p = mBytes.data() + y * mPitch + x * BytesPerPixel(mFormat);
        if (BytesPerPixel(mFormat) == 2) {
            uint16_t v;
            std::memcpy(&v, p, 2);
            return v;
        }
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }

    void Set(int x, int y, uint32_t value)
    {
        uint8_t* p = mBytes.data() + y * mPitch + x * BytesPerPixel(mFormat);
        if (BytesPerPixel(mFormat) == 2) {
            // Keeps the low 16 bits, so a fill of 0x55555555 reads back from Get as 0x5555.
            const uint16_t v = static_cast<uint16_t>(value);
            std::memcpy(p, &v, 2);
        } else {
            std::memcpy(p, &value, 4);
        }
    }

    void* Data() { return mBytes.data(); }
    // The clip's right and bottom edges are inclusive, hence the - 1.
    Lumo::SpanClip Clip() const { return Lumo::SpanClip{0, 0, mWidth - 1, mHeight - 1}; }
};

// Draws one triangle through the table entry of the given feature bits.
inline void DrawEntry(Surface& s, int bits, const Lumo::SpanVertex (&tri)[3],
                      const Lumo::SpanTexture& texture = {}, const Lumo::SpanColor& color = {})
{
    Lumo::TriRaster::DrawTriangle(tri, s.Data(), s.mPitch, texture, color, s.mFormat,
                                  (bits & Lumo::SPAN_TEXTURED) != 0, (bits & Lumo::SPAN_BLEND) != 0,
                                  (bits & Lumo::SPAN_VERTEX_COLORS) != 0, (bits & Lumo::SPAN_TINT) != 0,
                                  (bits & Lumo::SPAN_SMOOTH) != 0, s.Clip());
}

// The order matters: tests index the first four entries and use the first as their reference.
constexpr int ALL_FORMATS[5] = {Lumo::TRI_FORMAT_ARGB8888, Lumo::TRI_FORMAT_RGB888, Lumo::TRI_FORMAT_RGB565,
                                Lumo::TRI_FORMAT_RGB555, Lumo::TRI_FORMAT_ADD888};

} // namespace RasterTest

#pragma once
#include "foundation/Color.h"
#include "foundation/Rect.h"
#include "raster/DrawnColumns.h"
#include "raster/SpanTypes.h"
#include "raster/TriVertex.h"

#include <cstddef>
#include <cstdint>

namespace Lumo {

class MemoryImage;

// A texture as the front end takes it: 32-bit ARGB pixels row after row, and whether any pixel is
// transparent or translucent.
struct TriTexture
{
    const uint32_t* mPixels = nullptr;
    int32_t mWidth = 0;
    int32_t mHeight = 0;
    bool mHasAlpha = false;
    // Where its texels can add anything (raster/DrawnColumns.h), or null.
    const uint32_t* mDrawn = nullptr;
};

// The software triangle rasterizer: clips triangle strips to a window and fills them through a
// table of span routines, one per combination of features and destination format.
class TriRaster
{
public:
    static constexpr int CLIP_POOL_SIZE = 64;
    static constexpr int POINT_LIST_SIZE = 64;

    // Intersection points made while clipping one triangle. Each call keeps its own on the stack,
    // so drawing from the loading thread cannot race the main thread.
    struct ClipPool
    {
        TriVertex mRecords[CLIP_POOL_SIZE];
        int mUsed = 0;
    };

    // Draws count - 2 triangles of a strip, every other one with its last two vertices swapped.
    // The window covers clip.x .. clip.x + width - 1 (and likewise in y); since a pixel is drawn
    // only strictly left of the right edge, its last column and row stay untouched, unless
    // wholeWindow moves the edges one pixel out (a device's target, which has no such border). A scissor
    // limits the pixels written to those inside it, each written as without it: the triangles are clipped
    // to the window alone, and the scissor only cuts the rows and spans drawn.
    static void DrawStrip(const Rect& clip, const Color& color, const TriVertex* verts, int count,
                          const TriTexture* texture, void* dest, uint32_t pitch, int format, bool smooth,
                          bool vertexColors, bool wholeWindow = false, const Rect* scissor = nullptr);

    // The same with a memory image as the texture (or none): its alpha flags are refreshed and its
    // 32-bit pixels rebuilt when needed; a palette image is drawn from its 32-bit form.
    static void DrawStrip(const Rect& clip, const Color& color, const TriVertex* verts, int count,
                          MemoryImage* texture, void* dest, uint32_t pitch, int format, bool smooth,
                          bool vertexColors);
    static void DrawStrip(const Rect& clip, const Color& color, const TriVertex* verts, int count,
                          std::nullptr_t, void* dest, uint32_t pitch, int format, bool smooth,
                          bool vertexColors)
    {
        DrawStrip(clip, color, verts, count, static_cast<const TriTexture*>(nullptr), dest, pitch, format,
                  smooth, vertexColors);
    }

    // Where a strip of four vertices is an upright rectangle (corners 0 and 3 opposite, u growing along x and
    // v along y) inside the window's right and bottom edges, whose pixels' nearest texels can be known
    // without walking it: the rows of texels the walk would give them. DrawStrip draws those itself.
    static bool NearestRectOf(const Rect& clip, const TriVertex* verts, int32_t texWidth, int32_t texHeight,
                              SpanRect& rect);

    // The vertex indices of the strip's triangle k.
    static void StripTriangle(int k, int indices[3]);

    static int ClipPolygon(ClipPool& pool, const TriVertex* a, const TriVertex* b, const TriVertex* c,
                           const TriVertex** out, float left, float right, float top, float bottom);
    static int ClipMinX(ClipPool& pool, const TriVertex* const* in, int count, const TriVertex** out,
                        float bound);
    static int ClipMaxX(ClipPool& pool, const TriVertex* const* in, int count, const TriVertex** out,
                        float bound);
    static int ClipMinY(ClipPool& pool, const TriVertex* const* in, int count, const TriVertex** out,
                        float bound);
    static int ClipMaxY(ClipPool& pool, const TriVertex* const* in, int count, const TriVertex** out,
                        float bound);
    static const TriVertex* LerpVertexByX(ClipPool& pool, const TriVertex& outside, const TriVertex& inside,
                                          float x);
    static const TriVertex* LerpVertexByY(ClipPool& pool, const TriVertex& outside, const TriVertex& inside,
                                          float y);

    // Fills the routine table; until then every triangle draws nothing.
    static void InitSpanTable();
    // Stores the ARGB8888 smooth-blend routine into its entry again (start-up calls both).
    static void SetSpanEntry();
    // Empties the table again, as before start-up.
    static void ClearSpanTable();
    static SpanRoutine GetSpanEntry(int index);

    // Inline: every draw asks for one.
    static int SpanIndex(int format, bool textured, bool blend, bool vertexColors, bool tint, bool smooth)
    {
        const int index = (textured ? SPAN_TEXTURED : 0) | (blend ? SPAN_BLEND : 0) |
                          (vertexColors ? SPAN_VERTEX_COLORS : 0) | (tint ? SPAN_TINT : 0) |
                          (smooth ? SPAN_SMOOTH : 0);
        switch (format) {
        case TRI_FORMAT_ADD888:
            return index + 0x80;
        case TRI_FORMAT_RGB555:
            return index + 0x60;
        case TRI_FORMAT_RGB565:
            return index + 0x40;
        case TRI_FORMAT_RGB888:
            return index + 0x20;
        default:
            return index;
        }
    }

    // One triangle of three fixed-point records through the table; writes only inside clip.
    static void DrawTriangle(const SpanVertex* verts, void* dest, uint32_t pitch, const SpanTexture& texture,
                             const SpanColor& color, int format, uint8_t textured, uint8_t blend,
                             uint8_t vertexColors, uint8_t tint, uint8_t smooth, const SpanClip& clip);

    // Two triangles as two calls of DrawTriangle draw them, the first before the second.
    static void DrawTrianglePair(const SpanVertex* first, const SpanVertex* second, void* dest,
                                 uint32_t pitch, const SpanTexture& texture, const SpanColor& color,
                                 int format, uint8_t textured, uint8_t blend, uint8_t vertexColors,
                                 uint8_t tint, uint8_t smooth, const SpanClip& clip);

    // A strip's quad of four records, textured without vertex colours: its triangles (0, 1, 2) and (1, 3, 2) as
    // DrawTrianglePair draws them, through the table's quad road where the entry is the one start-up made.
    static void DrawQuad(const SpanVertex* four, void* dest, uint32_t pitch, const SpanTexture& texture,
                         const SpanColor& color, int format, bool blend, bool tint, bool smooth,
                         const SpanClip& clip);

    // A rectangle of nearest texels without vertex colours through the routine the table holds for those
    // flags; false, drawing nothing, where that entry has none or was replaced since start-up.
    static bool DrawRect(const SpanRect& rect, void* dest, uint32_t pitch, const SpanTexture& texture,
                         const SpanColor& color, int format, bool blend, bool tint);

    static void NullVariant(const SpanVertex* verts, void* dest, uint32_t pitch, const SpanTexture& texture,
                            const SpanColor& color, const SpanClip& clip);

    // A 16.16 value rounded toward minus infinity to a whole number.
    static constexpr int32_t FixedFloor(int32_t value) { return value & ~int32_t(0xFFFF); }

    // ToFixedInt(double(value) * 65536.0) without doubles: a product by a power of two is exact in a float as in a
    // double (one too large for a float saturates all the same), and a float below 2^31 truncates as its double.
    static int32_t ToFixed(float value)
    {
        const float scaled = value * 65536.0f;
        if (!(scaled < 2147483648.0f))
            return scaled != scaled ? 0 : INT32_MAX;
        if (scaled <= -2147483648.0f)
            return INT32_MIN;
        return static_cast<int32_t>(scaled);
    }

    // Float to 32-bit integer by truncation, saturating out of range (NaN gives 0).
    static int32_t ToFixedInt(double value)
    {
        if (value != value)
            return 0;
        if (value >= 2147483647.0)
            return INT32_MAX;
        if (value <= -2147483648.0)
            return INT32_MIN;
        return static_cast<int32_t>(value);
    }
};

} // namespace Lumo

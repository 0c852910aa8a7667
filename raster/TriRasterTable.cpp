/*
 * Chooses and calls the routine that draws a triangle, a pair, a strip's quad or a rectangle for
 * one pixel format and set of drawing flags. A constant table built at compile time holds the
 * built-in routines, and a live table of single-triangle routines decides what runs. The pair,
 * quad and rectangle forms are used only while the live slot still holds the built-in routine, so
 * a replaced slot takes effect for them too. InitSpanTable has to run before drawing: on an empty
 * slot DrawRect returns false and the other draw calls do nothing.
 */
#include "raster/SpanRoutines.h"
#include "raster/TriRaster.h"

#include <array>
#include <tuple>
#include <utility>

namespace Lumo {

namespace {

using namespace Raster;

using Stores = std::tuple<StoreArgb8888, StoreRgb888, StoreRgb565, StoreRgb555, StoreAdd888>;

// Each entry as a routine of one triangle and of two.
struct Entry
{
    SpanRoutine mOne;
    SpanPairRoutine mPair;
    SpanRectRoutine mRect = nullptr; // nearest texels without vertex colours only
    SpanRoutine mQuad = nullptr;     // a strip's quad of four records, textured without vertex colours only
};

template <int Index> constexpr Entry MakeEntry()
{
    // The low five bits are the flags and the bits above them choose the store: index 0x45 gives
    // block 2, StoreRgb565, and flags 0x05. A block beyond the tuple's five stores does not
    // compile.
    constexpr int block = Index >> 5;
    constexpr int bits = Index & 0x1F;
    using Store = std::tuple_element_t<block, Stores>;
    // Without a texture only the store, vertex colours and tint tell entries apart. With no vertex
    // colours either there is nothing to draw, and the null pair sends DrawTrianglePair to its two
    // single calls.
    if constexpr ((bits & SPAN_TEXTURED) == 0) {
        if constexpr ((bits & SPAN_VERTEX_COLORS) == 0)
            return {&TriRaster::NullVariant, nullptr};
        else
            return {&VertexColorSpan<Store, (bits & SPAN_TINT) != 0>,
                    &VertexColorPair<Store, (bits & SPAN_TINT) != 0>};
    } else if constexpr (block == 0 && (bits & 0x0E) == 0) {
        // An opaque store is the same with and without destination alpha: these are shared.
        SpanRectRoutine rect = nullptr;
        if constexpr ((bits & SPAN_SMOOTH) == 0)
            rect = &TexturedRect<StoreRgb888, bits & 0x0F>;
        return {&TexturedSpan<StoreRgb888, bits & 0x0F>, &TexturedPair<StoreRgb888, bits & 0x0F>, rect,
                &TexturedQuad<StoreRgb888, bits & 0x0F>};
    } else {
        SpanRectRoutine rect = nullptr;
        if constexpr ((bits & (SPAN_SMOOTH | SPAN_VERTEX_COLORS)) == 0)
            rect = &TexturedRect<Store, bits & 0x0F>;
        SpanRoutine quad = nullptr;
        if constexpr ((bits & SPAN_VERTEX_COLORS) == 0)
            quad = &TexturedQuad<Store, bits & 0x0F>;
        return {&TexturedSpan<Store, bits & 0x0F>, &TexturedPair<Store, bits & 0x0F>, rect, quad};
    }
}

template <size_t... I> constexpr std::array<Entry, sizeof...(I)> MakeTable(std::index_sequence<I...>)
{
    return {MakeEntry<static_cast<int>(I)>()...};
}

constexpr std::array<Entry, SPAN_TABLE_SIZE> SPAN_ROUTINES =
    MakeTable(std::make_index_sequence<SPAN_TABLE_SIZE>{});

// Empty until start-up fills it; written once on the main thread, only read afterwards.
SpanRoutine gSpanRoutines[SPAN_TABLE_SIZE] = {};

} // namespace

void TriRaster::InitSpanTable()
{
    // Only the single-triangle routine is copied; the other forms are read from the constant
    // table. This overwrites every slot, so a replacement by SetSpanEntry has to come afterwards.
    for (int i = 0; i < SPAN_TABLE_SIZE; ++i)
        gSpanRoutines[i] = SPAN_ROUTINES[i].mOne;
}

void TriRaster::SetSpanEntry()
{
    gSpanRoutines[0x19] = &TexturedSpan<StoreArgb8888, SPAN_BLEND | SPAN_SMOOTH>;
}

void TriRaster::ClearSpanTable()
{
    for (SpanRoutine& r : gSpanRoutines)
        r = nullptr;
}

SpanRoutine TriRaster::GetSpanEntry(int index)
{
    // Null stands both for an index out of range and for an empty slot.
    return (index >= 0 && index < SPAN_TABLE_SIZE) ? gSpanRoutines[index] : nullptr;
}

void TriRaster::DrawTriangle(const SpanVertex* verts, void* dest, uint32_t pitch, const SpanTexture& texture,
                             const SpanColor& color, int format, uint8_t textured, uint8_t blend,
                             uint8_t vertexColors, uint8_t tint, uint8_t smooth, const SpanClip& clip)
{
    // Any nonzero flag byte counts as set, so 2 and 1 reach the same slot.
    const SpanRoutine routine = gSpanRoutines[SpanIndex(format, textured != 0, blend != 0, vertexColors != 0,
                                                        tint != 0, smooth != 0)];
    if (routine != nullptr)
        routine(verts, dest, pitch, texture, color, clip);
}

void TriRaster::DrawTrianglePair(const SpanVertex* first, const SpanVertex* second, void* dest,
                                 uint32_t pitch, const SpanTexture& texture, const SpanColor& color,
                                 int format, uint8_t textured, uint8_t blend, uint8_t vertexColors,
                                 uint8_t tint, uint8_t smooth, const SpanClip& clip)
{
    const int index = SpanIndex(format, textured != 0, blend != 0, vertexColors != 0, tint != 0, smooth != 0);
    const SpanRoutine routine = gSpanRoutines[index];
    if (routine == nullptr)
        return;
    // An entry replaced since start-up draws each triangle itself.
    if (routine == SPAN_ROUTINES[size_t(index)].mOne && SPAN_ROUTINES[size_t(index)].mPair != nullptr) {
        SPAN_ROUTINES[size_t(index)].mPair(first, second, dest, pitch, texture, color, clip);
        return;
    }
    // The order matters where the two triangles overlap: second's pixels have to land on top of
    // first's.
    routine(first, dest, pitch, texture, color, clip);
    routine(second, dest, pitch, texture, color, clip);
}

void TriRaster::DrawQuad(const SpanVertex* four, void* dest, uint32_t pitch, const SpanTexture& texture,
                         const SpanColor& color, int format, bool blend, bool tint, bool smooth, const SpanClip& clip)
{
    const int index = SpanIndex(format, true, blend, false, tint, smooth);
    const Entry& entry = SPAN_ROUTINES[size_t(index)];
    if (entry.mQuad != nullptr && gSpanRoutines[index] == entry.mOne) {
        entry.mQuad(four, dest, pitch, texture, color, clip);
        return;
    }
    // The quad is split along the diagonal from record 1 to record 2. Taking the second triangle
    // as 1, 3, 2 gives it the same turning direction as 0, 1, 2. A replaced slot then draws both
    // halves through DrawTrianglePair, and an empty one draws nothing.
    const SpanVertex first[3] = {four[0], four[1], four[2]};
    const SpanVertex second[3] = {four[1], four[3], four[2]};
    DrawTrianglePair(first, second, dest, pitch, texture, color, format, true, blend, false, tint, smooth, clip);
}

bool TriRaster::DrawRect(const SpanRect& rect, void* dest, uint32_t pitch, const SpanTexture& texture,
                         const SpanColor& color, int format, bool blend, bool tint)
{
    // Smooth and vertex colours are fixed to false because only such entries have a rectangle
    // form. When the result is false nothing has been drawn, and the area is left to the caller.
    const int index = SpanIndex(format, true, blend, false, tint, false);
    const Entry& entry = SPAN_ROUTINES[size_t(index)];
    // An entry replaced since start-up, or an empty table, keeps the walk.
    if (entry.mRect == nullptr || gSpanRoutines[index] != entry.mOne)
        return false;
    entry.mRect(rect, dest, pitch, texture, color);
    return true;
}

void TriRaster::NullVariant(const SpanVertex*, void*, uint32_t, const SpanTexture&, const SpanColor&,
                            const SpanClip&)
{}

} // namespace Lumo

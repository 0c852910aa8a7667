#pragma once
#include <cstddef>
#include <cstdint>

// Where a texture can add anything to an additive target. A texel's strength is its strongest channel
// premultiplied, (c x alpha) >> 8. A bilinear sample's channels are never above the strongest of its four
// texels, as its weights sum to at most one; a tint and its alpha only scale them down. So a pixel whose
// four texels are all weaker than its draw's threshold adds 0, and the span rows leave it alone.
//
// A sample at column c of texture row y reads the flat indices i, i + 1, i + width and i + width + 1 from
// i = y x width + c: columns c and c + 1 of rows y and y + 1, where a column of -1 is the last texel of the
// row above and one of width the first of the row below. For each y from -2 to the height and each of
// DRAWN_LEVELS levels, one word holds the least and greatest such column, -1 to width, of rows y and y + 1
// whose texel's strength reaches 2^level: each plus one, the least in the low 16 bits and the greatest in
// the high ones; where there is none, the least is above the greatest. Rows further out read no texel.
// After them, for each level, two words bound all of those at once, for spans that cross rows: the least and
// greatest column of every y, packed the same way, and the least and greatest y whose word has any (DrawnRows).

namespace Lumo::Raster {

constexpr int DRAWN_LEVELS = 8;
// Wider textures have no columns: a column must fit 15 bits.
constexpr int32_t DRAWN_MOST_WIDTH = 32767;

// The words a texture of this size takes, 0 where it has none.
size_t DrawnColumnWords(int32_t width, int32_t height);
// Writes them (DrawnColumnWords of them) for width x height texels.
void MakeDrawnColumns(const uint32_t* texels, int32_t width, int32_t height, uint32_t* out);

// Where a texture of this height keeps its two bounding words of a level.
inline size_t DrawnBoxAt(int32_t height, int level)
{
    return (static_cast<size_t>(height) + 3) * DRAWN_LEVELS + 2 * static_cast<size_t>(level);
}

// The least and greatest y of the second bounding word, the least above the greatest where no y has any.
inline int32_t DrawnFirstRow(uint32_t word)
{
    return static_cast<int32_t>(word & 0xFFFFu) - 3;
}
inline int32_t DrawnLastRow(uint32_t word)
{
    return static_cast<int32_t>(word >> 16) - 3;
}

// The least and greatest column of a word.
inline int32_t DrawnFirst(uint32_t word)
{
    return static_cast<int32_t>(word & 0xFFFFu) - 1;
}
inline int32_t DrawnLast(uint32_t word)
{
    return static_cast<int32_t>(word >> 16) - 1;
}

// The level whose columns hold every texel strong enough to add anything through a bilinear sample drawn
// in this colour (each channel 0..255; tint false draws the sample as it is), or -1 where no texel is.
// A tinted channel is ((s x k) >> 8 x alpha) >> 8 of the sample's s: it is 0 below the threshold worked
// out here, and the level is that threshold's highest power of two.
inline int DrawnLevel(bool tint, uint32_t alpha, uint32_t red, uint32_t green, uint32_t blue)
{
    uint32_t threshold = 1;
    if (tint) {
        const uint32_t strongest = red > green ? (red > blue ? red : blue) : (green > blue ? green : blue);
        if (alpha == 0 || strongest == 0)
            return -1;
        const uint32_t scaled = (256 + alpha - 1) / alpha; // the least (s x k) >> 8 that alpha keeps
        threshold = (scaled * 256 + strongest - 1) / strongest;
    }
    // No texel is stronger than (255 x 255) >> 8.
    if (threshold > 254)
        return -1;
    int level = 0;
    while (level + 1 < DRAWN_LEVELS && (threshold >> (level + 1)) != 0)
        ++level;
    return level;
}

} // namespace Lumo::Raster

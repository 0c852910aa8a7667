/*
 * Scans the texels for the outermost columns in each row that reach each strength level, turns
 * these into the range of columns where a bilinear sample would read such a texel, then folds the
 * ranges into two bounding words per level. The last step reads back the words written by the one
 * before, so their order matters. The caller provides room for DrawnColumnWords of the same size;
 * where that is 0, nothing is written.
 */
#include "raster/DrawnColumns.h"

#include <algorithm>
#include <vector>

namespace Lumo::Raster {

size_t DrawnColumnWords(int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0 || width > DRAWN_MOST_WIDTH)
        return 0;
    // A height of 4 has y from -2 to 4, so 7 words per level plus 2 bounding words: 9 x 8 = 72.
    return (static_cast<size_t>(height) + 5) * DRAWN_LEVELS;
}

void MakeDrawnColumns(const uint32_t* texels, int32_t width, int32_t height, uint32_t* out)
{
    if (DrawnColumnWords(width, height) == 0)
        return;
    // Each row's first and last column at each level, first > last where none reaches it.
    std::vector<int32_t> first(static_cast<size_t>(height) * DRAWN_LEVELS, width),
        last(static_cast<size_t>(height) * DRAWN_LEVELS, -1);
    for (int32_t y = 0; y < height; ++y) {
        const uint32_t* row = texels + static_cast<size_t>(y) * static_cast<size_t>(width);
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t t = row[x], alpha = t >> 24;
            const uint32_t strength = std::max({((t >> 16) & 0xFF) * alpha, ((t >> 8) & 0xFF) * alpha,
                                                (t & 0xFF) * alpha}) >> 8;
            // Levels nest: strength 5 marks levels 0, 1 and 2, as 5 >> 3 is 0; strength 0 marks
            // none.
            for (int level = 0; level < DRAWN_LEVELS && (strength >> level) != 0; ++level) {
                const size_t at = static_cast<size_t>(y) * DRAWN_LEVELS + static_cast<size_t>(level);
                first[at] = std::min(first[at], x);
                last[at] = x;
            }
        }
    }
    // Rows top and top + 1, and the neighbouring rows' ends that a column of -1 or width reads.
    for (int32_t top = -2; top <= height; ++top)
        for (int level = 0; level < DRAWN_LEVELS; ++level) {
            auto at = [&](int32_t y) { return static_cast<size_t>(y) * DRAWN_LEVELS + static_cast<size_t>(level); };
            // The range test must come first: top - 1 can be -3, which would become a huge index.
            auto inside = [&](int32_t y) { return y >= 0 && y < height && first[at(y)] <= last[at(y)]; };
            int32_t low = width + 1, high = -2;
            for (int32_t y : {top, top + 1})
                if (inside(y)) {
                    low = std::min(low, first[at(y)]);
                    high = std::max(high, last[at(y)]);
                }
            // Column -1 reads one row up, so rows top and top + 1 depend on the last texels of top
            // - 1 and top.
            for (int32_t y : {top - 1, top})
                if (inside(y) && last[at(y)] == width - 1) {
                    low = -1;
                    high = std::max(high, -1);
                }
            for (int32_t y : {top + 1, top + 2})
                if (inside(y) && first[at(y)] == 0) {
                    low = std::min(low, width);
                    high = width;
                }
            // 0xFFFF unpacks to a least of 65534 and a greatest of -1, which readers see as empty.
            out[static_cast<size_t>(top + 2) * DRAWN_LEVELS + static_cast<size_t>(level)] =
                low > high ? 0xFFFFu : (static_cast<uint32_t>(low + 1) | static_cast<uint32_t>(high + 1) << 16);
        }
    for (int level = 0; level < DRAWN_LEVELS; ++level) {
        int32_t low = width + 1, high = -2, firstRow = height + 1, lastRow = -3;
        for (int32_t top = -2; top <= height; ++top) {
            const uint32_t word = out[static_cast<size_t>(top + 2) * DRAWN_LEVELS + static_cast<size_t>(level)];
            if (DrawnFirst(word) > DrawnLast(word))
                continue;
            low = std::min(low, DrawnFirst(word));
            high = std::max(high, DrawnLast(word));
            firstRow = std::min(firstRow, top);
            // top only rises, so the latest row with any column is the greatest.
            lastRow = top;
        }
        uint32_t* box = out + DrawnBoxAt(height, level);
        box[0] = low > high ? 0xFFFFu : (static_cast<uint32_t>(low + 1) | static_cast<uint32_t>(high + 1) << 16);
        box[1] = firstRow > lastRow ? 0xFFFFu
                                    : (static_cast<uint32_t>(firstRow + 3) | static_cast<uint32_t>(lastRow + 3) << 16);
    }
}

} // namespace Lumo::Raster

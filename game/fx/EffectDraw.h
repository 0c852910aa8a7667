#pragma once
#include "app/LumoAppBase.h" // HSLToRGB
#include "foundation/Color.h"
#include "game/look/CellDraw.h"
#include <cmath>
#include <cstdint>
#include <limits>

namespace Lumo {

// Helpers that every effect type's drawing shares: the look's paint, cell lookup and centred draw, and the
// float-to-pixel conversions and the effect colours.

// Records can hold any float: NaN gives 0 and values beyond the int range give its ends, instead of the
// undefined conversion. Inline, as every positioned draw takes it.
inline int SaturateInt(double v)
{
    if (std::isnan(v))
        return 0;
    if (v >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (v <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}
// v mod n in 0..n-1 for any sign of v; 0 when n is not positive. Inline, with the narrower division where v
// allows it: sparkles and draws take it per item.
inline int PositiveMod(int64_t v, int n)
{
    if (n <= 0)
        return 0;
    if (v >= INT32_MIN && v <= INT32_MAX) {
        const int m = static_cast<int32_t>(v) % n;
        return m < 0 ? m + n : m;
    }
    const int64_t m = v % n;
    return static_cast<int>(m < 0 ? m + n : m);
}
// v mod n for n > 0, by two multiplies in place of a division, with the constant kept for the last n:
// for steps that take thousands of remainders a tick by a divisor that seldom changes (the trail
// sparkles' pick of a ball). Exact for every 32-bit v and n; main thread only.
inline uint32_t RepeatedMod(uint32_t v, uint32_t n)
{
    static uint32_t divisor = 1;
    static uint64_t magic = 0; // 2^64 / 1 + 1 wraps to 0
    if (n != divisor) {
        divisor = n;
        magic = UINT64_MAX / n + 1;
    }
    // The low 64 bits of magic * v are the fraction v / n; times n, their top 64 bits are the remainder.
    return static_cast<uint32_t>((static_cast<unsigned __int128>(magic * v) * n) >> 64);
}

// Red, green and blue multiplied by f and truncated; alpha kept.
Color ScaleRGB(const Color& color, double f);

} // namespace Lumo

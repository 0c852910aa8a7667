#pragma once
#include <cstdint>

// The last layer of every span routine: how one destination format takes an opaque colour and a
// blend. Colours arrive as 0x00RRGGBB (any top byte is ignored); a blend gets the premultiplied
// source P and the source alpha sa (below 240 from the textured kernel).

namespace Lumo::Raster {

// (c x s) >> 8 per channel of 0x00RRGGBB, two multiplications on the masked word.
inline uint32_t ScaleChannels(uint32_t c, uint32_t s)
{
    return ((((c & 0xFF00FFu) * s) >> 8) & 0xFF00FFu) | ((((c & 0xFF00u) * s) >> 8) & 0xFF00u);
}

// floor(n / d) for d in 1..256 and n below 2^24, by a multiplication: ceil(2^32 / d) errs by less
// than d / 2^32 per unit of n, too little to cross an integer.
struct ExactDivide
{
    uint64_t mMagic[257];
    constexpr ExactDivide() : mMagic()
    {
        for (uint64_t d = 1; d <= 256; ++d)
            mMagic[d] = ((uint64_t(1) << 32) + d - 1) / d;
    }
    uint32_t operator()(uint32_t n, uint32_t d) const { return static_cast<uint32_t>((n * mMagic[d]) >> 32); }
};

inline constexpr ExactDivide EXACT_DIVIDE{};

// 32-bit ARGB with alpha: the over operator onto a destination whose colour is not premultiplied.
struct StoreArgb8888
{
    using Pixel = uint32_t;
    static constexpr int kBlock = 0;

    static void Opaque(Pixel* p, uint32_t c) { *p = c | 0xFF000000u; }

    static void Blend(Pixel* p, uint32_t src, uint32_t sa)
    {
        const uint32_t d = *p;
        const uint32_t da = d >> 24;
        const uint32_t h = 256 - sa;
        const uint32_t l = 256 - (((256 - da) * h) >> 8);
        // Transparent over transparent: nothing to divide by, and nothing to show.
        if (l == 0)
            return;
        auto channel = [&](int shift) {
            const uint32_t dc = (d >> shift) & 0xFF;
            const uint32_t pc = (src >> shift) & 0xFF;
            uint32_t out = EXACT_DIVIDE(((dc * da) >> 8) * h + pc * 256, l);
            // A premultiplied sample can equal sa and reach 256 over alpha 0.
            if (out > 255)
                out = 255;
            return out << shift;
        };
        *p = ((l - 1) << 24) | channel(16) | channel(8) | channel(0);
    }

    // Vertex colours composite with the channels' fractions: red and green keep 16 and 8 bits of it.
    static void BlendVertex(Pixel* p, uint32_t a, uint32_t r, uint32_t g, uint32_t b)
    {
        const uint32_t src = (((a * r) >> 24) << 16) | (((a * (g >> 8)) >> 16) << 8) | ((a * (b >> 16)) >> 8);
        Blend(p, src, a);
    }
};

// 32-bit RGB taken as opaque: alpha never read, always written 255.
struct StoreRgb888
{
    using Pixel = uint32_t;
    static constexpr int kBlock = 1;

    static void Opaque(Pixel* p, uint32_t c) { *p = c | 0xFF000000u; }

    static void Blend(Pixel* p, uint32_t src, uint32_t sa)
    {
        const uint32_t k = 255 - sa;
        const uint32_t d = *p;
        const uint32_t dst =
            ((((d & 0xFF00FFu) * k) >> 8) & 0xFF00FFu) | ((((d & 0xFF00u) * k) >> 8) & 0xFF00u);
        *p = ((src & 0xFFFFFFu) + dst) | 0xFF000000u;
    }

    static void BlendVertex(Pixel* p, uint32_t a, uint32_t r, uint32_t g, uint32_t b)
    {
        Blend(p, ScaleChannels(((r >> 16) << 16) | ((g >> 16) << 8) | (b >> 16), a), a);
    }
};

// 32-bit pixels that take the colour StoreRgb888 would write over black, added byte by byte with saturation to
// the three colour bytes; the fourth byte is kept.
struct StoreAdd888
{
    using Pixel = uint32_t;
    static constexpr int kBlock = 4;

    static void Opaque(Pixel* p, uint32_t c)
    {
        const uint32_t d = *p;
        uint32_t out = d & 0xFF000000u;
        for (int shift = 0; shift <= 16; shift += 8) {
            const uint32_t sum = ((d >> shift) & 0xFF) + ((c >> shift) & 0xFF);
            out |= (sum > 255 ? 255 : sum) << shift;
        }
        *p = out;
    }

    // Over black the blend leaves the premultiplied source as it is.
    static void Blend(Pixel* p, uint32_t src, uint32_t) { Opaque(p, src); }

    static void BlendVertex(Pixel* p, uint32_t a, uint32_t r, uint32_t g, uint32_t b)
    {
        Blend(p, ScaleChannels(((r >> 16) << 16) | ((g >> 16) << 8) | (b >> 16), a), a);
    }
};

// 16-bit destinations: the fields are scaled in place with a 5-bit inverse weight, no division.
template <uint32_t RedMask, int RedShift, uint32_t GreenMask, int GreenShift> struct Store16
{
    using Pixel = uint16_t;
    static constexpr uint32_t kRedBlue = RedMask | 0x1Fu;

    static uint32_t Pack(uint32_t c)
    {
        return ((c >> RedShift) & RedMask) | ((c >> GreenShift) & GreenMask) | ((c >> 3) & 0x1Fu);
    }

    static void Opaque(Pixel* p, uint32_t c) { *p = static_cast<Pixel>(Pack(c)); }

    static void Blend(Pixel* p, uint32_t src, uint32_t sa)
    {
        const uint32_t k = (255 - sa) >> 3;
        const uint32_t d = *p;
        const uint32_t dst =
            ((((d & kRedBlue) * k) >> 5) & kRedBlue) | ((((d & GreenMask) * k) >> 5) & GreenMask);
        *p = static_cast<Pixel>(dst + Pack(src));
    }

    static void BlendVertex(Pixel* p, uint32_t a, uint32_t r, uint32_t g, uint32_t b)
    {
        Blend(p, ScaleChannels(((r >> 16) << 16) | ((g >> 16) << 8) | (b >> 16), a), a);
    }
};

struct StoreRgb565 : Store16<0xF800u, 8, 0x7E0u, 5>
{
    static constexpr int kBlock = 2;
};

struct StoreRgb555 : Store16<0x7C00u, 9, 0x3E0u, 6>
{
    static constexpr int kBlock = 3;
};

} // namespace Lumo::Raster

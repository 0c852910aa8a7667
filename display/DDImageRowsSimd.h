#pragma once
// The surface rows written once over the compiler's vector types (16 bytes for SSE2, 32 for AVX2): U and I
// of 32-bit lanes, H of as many 16-bit ones, H2 of twice as many, B8 of bytes. Every pixel is worked on in a
// 32-bit lane with the plain loops' own 32-bit arithmetic, wrap-around included, so that each lane gives the
// plain loops' value. Included only by the per-instruction-set files, each of which builds it for its own
// target inside its own unnamed namespace; it uses nothing from other headers that the linker could merge
// with a plain build.
#include <type_traits>

#include "display/DDImageRows.h"

namespace Lumo {
namespace {

// The byte vectors the target's own instructions take.
typedef char Bytes16 __attribute__((vector_size(16)));
typedef char Bytes32 __attribute__((vector_size(32)));

template <class U, class I, class H, class H2, class B8> struct SurfaceRowKernels
{
    static constexpr int N = sizeof(U) / 4;

    static U Load(const uint32_t* p)
    {
        U v;
        __builtin_memcpy(&v, p, sizeof v);
        return v;
    }
    static void Store(uint32_t* p, U v) { __builtin_memcpy(p, &v, sizeof v); }
    static U Load(const uint16_t* p)
    {
        H h;
        __builtin_memcpy(&h, p, sizeof h);
        return __builtin_convertvector(h, U);
    }
    // The low half of each lane, as a cast to 16 bits keeps it.
    static void Store(uint16_t* p, U v)
    {
        H h = __builtin_convertvector(v, H);
        __builtin_memcpy(p, &h, sizeof h);
    }
    // clang has only the constant-index shuffle; GCC has it from version 12 and the mask form before.
    static U Reverse(U v)
    {
#if defined(__has_builtin) && __has_builtin(__builtin_shufflevector)
        if constexpr (N == 4)
            return __builtin_shufflevector(v, v, 3, 2, 1, 0);
        else
            return __builtin_shufflevector(v, v, 7, 6, 5, 4, 3, 2, 1, 0);
#else
        if constexpr (N == 4)
            return __builtin_shuffle(v, I{3, 2, 1, 0});
        else
            return __builtin_shuffle(v, I{7, 6, 5, 4, 3, 2, 1, 0});
#endif
    }
    static U Min(U a, U b) { return a < b ? a : b; }

    // The channels of a layout: their shifts, maxima and masks.
    template <SurfaceLayout L> struct Channels
    {
        static constexpr bool WIDE = L == SurfaceLayout::X888;
        static constexpr int SHIFT[3] = {WIDE ? 16 : L == SurfaceLayout::R565 ? 11 : 10, 5 + 3 * WIDE, 0};
        static constexpr uint32_t MAX[3] = {WIDE ? 255u : 31u,
                                            WIDE                       ? 255u
                                            : L == SurfaceLayout::R565 ? 63u
                                                                       : 31u,
                                            WIDE ? 255u : 31u};
        static constexpr uint32_t MASK[3] = {MAX[0] << SHIFT[0], MAX[1] << SHIFT[1], MAX[2]};
        static constexpr int BITS[3] = {WIDE ? 8 : 5,
                                        WIDE                       ? 8
                                        : L == SurfaceLayout::R565 ? 6
                                                                   : 5,
                                        WIDE ? 8 : 5};
        // The spread form of 565 and 555: green moved to the upper half.
        static constexpr uint32_t SPREAD = L == SurfaceLayout::R565 ? 0x07E0F81F : 0x03E07C1F;
        using Pixel = std::conditional_t<WIDE, uint32_t, uint16_t>;
    };

    // fn(the layout as a type), so that each layout gets a loop of its own.
    template <class Fn> static void ByLayout(SurfaceLayout layout, Fn fn)
    {
        if (layout == SurfaceLayout::X888)
            fn(std::integral_constant<SurfaceLayout, SurfaceLayout::X888>{});
        else if (layout == SurfaceLayout::R565)
            fn(std::integral_constant<SurfaceLayout, SurfaceLayout::R565>{});
        else
            fn(std::integral_constant<SurfaceLayout, SurfaceLayout::X555>{});
    }

    static U Spread(U v, uint32_t mask)
    {
        v &= 0xFFFF;
        return (v | v << 16) & mask;
    }
    static U Fold(U v) { return (v | v >> 16) & 0xFFFF; }

    // Every byte of the mask set, and each byte's sum capped at 255: one instruction each where the target
    // has it.
    static bool AllSet(I mask)
    {
#if defined(__AVX2__)
        if constexpr (sizeof(I) == 32)
            return __builtin_ia32_pmovmskb256(reinterpret_cast<Bytes32>(mask)) == -1;
#endif
#if defined(__SSE2__)
        if constexpr (sizeof(I) == 16)
            return __builtin_ia32_pmovmskb128(reinterpret_cast<Bytes16>(mask)) == 0xFFFF;
#endif
        uint64_t words[sizeof(I) / 8];
        __builtin_memcpy(words, &mask, sizeof mask);
        uint64_t all = ~0ull;
        for (uint64_t w : words)
            all &= w;
        return all == ~0ull;
    }

    static U AddSat8(U a, U b)
    {
#if defined(__AVX2__)
        if constexpr (sizeof(U) == 32)
            return reinterpret_cast<U>(
                __builtin_ia32_paddusb256(reinterpret_cast<Bytes32>(a), reinterpret_cast<Bytes32>(b)));
#endif
#if defined(__SSE2__)
        if constexpr (sizeof(U) == 16)
            return reinterpret_cast<U>(
                __builtin_ia32_paddusb128(reinterpret_cast<Bytes16>(a), reinterpret_cast<Bytes16>(b)));
#endif
        B8 x = reinterpret_cast<B8>(a), y = reinterpret_cast<B8>(b), room = ~x;
        return reinterpret_cast<U>(x + (y < room ? y : room));
    }

    // body(d, n) over every pixel of the rectangle, N at a time, the last few of a row through copies;
    // the lanes that skips(n) marks keep d, and steps it marks whole are not touched.
    template <class P, bool MIRRORED, class Skips, class Body>
    static void Rect(const SurfaceRect& r, Skips skips, Body body)
    {
        const int w = r.mWidth;
        for (int y = 0; y < r.mHeight; ++y) {
            P* d = static_cast<P*>(r.mDest) + y * r.mDestPitch;
            const uint32_t* s = r.mSrc + y * r.mSrcPitch;
            int j = 0;
            for (; j + N <= w; j += N) {
                U n = MIRRORED ? Reverse(Load(s - j - (N - 1))) : Load(s + j);
                I skipped = skips(n);
                if (AllSet(skipped))
                    continue;
                U dv = Load(d + j);
                Store(d + j, skipped ? dv : body(dv, n));
            }
            if (j == w)
                continue;
            U n{}, dv{};
            for (int k = 0; k < N; ++k)
                if (j + k < w) {
                    n[k] = MIRRORED ? s[-(j + k)] : s[j + k];
                    dv[k] = d[j + k];
                }
            U out = skips(n) ? dv : body(dv, n);
            for (int k = 0; k < N; ++k)
                if (j + k < w)
                    d[j + k] = static_cast<P>(out[k]);
        }
    }

    template <SurfaceLayout L, class Skips, class Body>
    static void RectAs(const SurfaceRect& r, Skips skips, Body body)
    {
        using P = typename Channels<L>::Pixel;
        if (r.mMirrored)
            Rect<P, true>(r, skips, body);
        else
            Rect<P, false>(r, skips, body);
    }

    static I Clear(U n)
    {
        return (n >> 24) == 0;
    }

    // ARGB pixels in the layout's native form: each channel (c (alpha + 1)) >> 8 cut to the layout's bits in
    // its place, the alpha on top.
    template <SurfaceLayout L> static U ToNative(U p)
    {
        U a = p >> 24, scale = a + 1;
        U redBlue = Scale16(p & 0xFF00FF, scale | scale << 16), green = Scale16(p >> 8 & 0xFF, scale);
        if constexpr (L == SurfaceLayout::X888)
            return a << 24 | redBlue | green << 8;
        constexpr int RED = L == SurfaceLayout::R565 ? 11 : 10, GREEN = L == SurfaceLayout::R565 ? 2 : 3;
        return a << 24 | (redBlue >> 19) << RED | (green >> GREEN) << 5 | (redBlue & 0xFF) >> 3;
    }

    // The source values are plain ARGB pixels when PIXELS, made native first.
    template <SurfaceLayout L, bool PIXELS = false> static void OverAs(const SurfaceRect& r)
    {
        RectAs<L>(r, Clear, [](U d, U n) {
            if constexpr (PIXELS)
                n = ToNative<L>(n);
            U a = n >> 24, inv = 256 - a;
            U out;
            if constexpr (L == SurfaceLayout::X888) {
                out = Scale16(d & 0xFF00FF, inv | inv << 16) + n + (Scale16(d >> 8 & 0xFF, inv) << 8);
            } else {
                constexpr uint32_t M = Channels<L>::SPREAD;
                out = Fold(((inv >> 3) * Spread(d, M)) >> 5 & M) + (n & 0xFFFF);
            }
            return out;
        });
    }

    static void Over(const SurfaceRect& r, SurfaceLayout layout)
    {
        ByLayout(layout, [&](auto l) { OverAs<decltype(l)::value>(r); });
    }

    static void OverPixels(const SurfaceRect& r, SurfaceLayout layout)
    {
        ByLayout(layout, [&](auto l) { OverAs<decltype(l)::value, true>(r); });
    }

    template <SurfaceLayout L> static void TintAs(const SurfaceRect& r, const TintRule& rule)
    {
        using C = Channels<L>;
        const uint32_t k0 = rule.mK[0], k1 = rule.mK[1], k2 = rule.mK[2], colourA = rule.mA;
        const bool opaqueTint = rule.mOpaqueTint && colourA == 255, byWeight = rule.mSkipByWeight;
        auto blend = [&](U d, U n, U w) {
            if constexpr (L == SurfaceLayout::X888) {
                if (rule.mGrey)
                    return (((d & 0xFF00FF) * w + (n & 0xFF00FF) * k0) >> 8 & 0xFF00FF) |
                           (((d & 0xFF00) * w + (n & 0xFF00) * k0) >> 8 & 0xFF00);
            } else if (rule.mGrey) {
                constexpr uint32_t M = C::SPREAD;
                return Fold((Spread(n, M) * (k0 >> 3) + Spread(d, M) * (w >> 3)) >> 5 & M);
            }
            return (((d & C::MASK[0]) * w + (n & C::MASK[0]) * k0) >> 8 & C::MASK[0]) +
                   (((d & C::MASK[1]) * w + (n & C::MASK[1]) * k1) >> 8 & C::MASK[1]) +
                   (((d & C::MASK[2]) * w + (n & C::MASK[2]) * k2) >> 8 & C::MASK[2]);
        };
        // (a x colour alpha) / 255, exact below 65536.
        auto weightOf = [colourA](U n) { return ((n >> 24) * colourA * 0x8081) >> 23; };
        auto skips = [&](U n) { return byWeight ? weightOf(n) == 0 : Clear(n); };
        RectAs<L>(r, skips, [&](U d, U n) {
            U a = n >> 24;
            U weight = weightOf(n);
            U w = 256 - weight;
            if (opaqueTint)
                w = a == 255 ? U{} : w;
            U out = blend(d, n, w);
            return out;
        });
    }

    static void Tint(const SurfaceRect& r, SurfaceLayout layout, const TintRule& rule)
    {
        ByLayout(layout, [&](auto l) { TintAs<decltype(l)::value>(r, rule); });
    }

    // (a x b) >> 8 in each 16-bit half of the lanes, for products under 65536: the channels of a 32-bit
    // pixel's two bytes kept apart come out as their 32-bit products' bytes would.
    static U Scale16(U a, U b)
    {
        return reinterpret_cast<U>((reinterpret_cast<H2>(a) * reinterpret_cast<H2>(b)) >> 8);
    }

    template <SurfaceLayout L> static void AddAs(const SurfaceRect& r, const TintRule& rule)
    {
        using C = Channels<L>;
        const uint32_t k0 = rule.mK[0], k1 = rule.mK[1], k2 = rule.mK[2], skip = rule.mSkip;
        const bool plain = k0 == 256 && k1 == 256 && k2 == 256;
        RectAs<L>(
            r, [skip](U n) { return (n & skip) == 0; },
            [&](U d, U n) {
                U out;
                if constexpr (L == SurfaceLayout::X888) {
                    // The scaled channels stay in their bytes, so the bytes saturate apart.
                    U scaled = plain ? n & 0xFFFFFF
                                     : Scale16(n & 0xFF00FF, U{} + (k0 << 16 | k2)) |
                                           Scale16(n >> 8 & 0xFF, U{} + k1) << 8;
                    out = AddSat8(d & 0xFFFFFF, scaled);
                } else {
                    auto channel = [&](int c, uint32_t k) {
                        U sum = (d >> C::SHIFT[c] & C::MAX[c]) + ((k * (n >> C::SHIFT[c] & C::MAX[c])) >> 8);
                        return Min(sum, U{} + C::MAX[c]) << C::SHIFT[c];
                    };
                    out = channel(0, k0) | channel(1, k1) | channel(2, k2);
                }
                return out;
            });
    }

    static void Add(const SurfaceRect& r, SurfaceLayout layout, const TintRule& rule)
    {
        ByLayout(layout, [&](auto l) { AddAs<decltype(l)::value>(r, rule); });
    }

    // count (at most N) samples from (u, v) on, stepped by (du, dv), into the destination lanes; the lanes
    // past count are worked on as zeros and not kept.
    template <SurfaceLayout L>
    static void RotatedTintStep(typename Channels<L>::Pixel* dest, const RotatedSpan& r, int64_t u, int64_t v,
                                int count, uint32_t tint)
    {
        using C = Channels<L>;
        U p00{}, p10{}, p01{}, p11{}, fu{}, fv{}, d{};
        if (count == N)
            d = Load(dest);
        for (int k = 0; k < N; ++k) {
            if (k >= count)
                break;
            int64_t su = u + k * r.mDU, sv = v + k * r.mDV;
            const uint32_t* at =
                r.mBase + static_cast<size_t>(sv >> 16) * r.mPitch + static_cast<size_t>(su >> 16);
            p00[k] = at[0];
            p10[k] = at[1];
            p01[k] = at[r.mPitch];
            p11[k] = at[r.mPitch + 1];
            fu[k] = static_cast<uint32_t>(su);
            fv[k] = static_cast<uint32_t>(sv);
            if (count < N)
                d[k] = dest[k];
        }
        U fx = (fu & 0xFFFE) + 1, fy = (fv & 0xFFFE) + 1;
        const uint32_t a = tint >> 24;
        U w11 = (((fx * fy >> 16) * (p11 >> 24)) >> 16) * a >> 8;
        U w10 = (((fx * (0x10000 - fy) >> 16) * (p10 >> 24)) >> 16) * a >> 8;
        U w01 = ((((0x10000 - fx) * fy >> 16) * (p01 >> 24)) >> 16) * a >> 8;
        U w00 = ((((0x10000 - fx) * (0x10000 - fy) >> 16) * (p00 >> 24)) >> 16) * a >> 8;
        U inv = 256 - w00 - w10 - w01 - w11;
        constexpr uint32_t PLACE[3] = {0xFF0000, 0xFF00, 0xFF};
        constexpr int TOP[3] = {32, 24, 16};
        U out{};
        for (int c = 0; c < 3; ++c) {
            U sum = (p00 & PLACE[c]) * w00 + (p10 & PLACE[c]) * w10 + (p01 & PLACE[c]) * w01 +
                    (p11 & PLACE[c]) * w11;
            uint32_t factor = (tint >> (16 - 8 * c) & 0xFF) + 1;
            U source = (((sum >> 8) * factor) >> (TOP[c] - C::BITS[c])) << C::SHIFT[c];
            out |= source + (((d & C::MASK[c]) * inv) >> 8 & C::MASK[c]);
        }
        if (count == N) {
            Store(dest, out);
            return;
        }
        for (int k = 0; k < count; ++k)
            dest[k] = static_cast<typename Channels<L>::Pixel>(out[k]);
    }

    template <SurfaceLayout L> static void RotatedTintAs(void* to, const RotatedSpan& r, uint32_t tint)
    {
        auto* dest = static_cast<typename Channels<L>::Pixel*>(to);
        for (int64_t j = 0; j < r.mCount; j += N) {
            int count = r.mCount - j < N ? static_cast<int>(r.mCount - j) : N;
            RotatedTintStep<L>(dest + j, r, r.mU + j * r.mDU, r.mV + j * r.mDV, count, tint);
        }
    }

    static void RotatedTint(void* dest, const RotatedSpan& r, SurfaceLayout layout, uint32_t tint)
    {
        ByLayout(layout, [&](auto l) { RotatedTintAs<decltype(l)::value>(dest, r, tint); });
    }

    static constexpr SurfaceRows TABLE = {&Over, &OverPixels, &Tint, &Add, &RotatedTint};
};

} // namespace
} // namespace Lumo

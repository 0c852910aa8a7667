#pragma once
// The blit rows written once over a vector type: O supplies the operations on
// O::N pixels at a time (four in 128 bits, eight in 256). Pixels are worked on in
// 16-bit lanes, where every product and sum below stays under 65536; the few
// wider products are rebuilt from their low and high halves. Included only by
// the per-instruction-set files, each of which builds it for its own target; it
// uses nothing from other headers that the linker could merge with a plain build.
#include <cstdint>
#include <cstring>

#include "graphics/BlitRows.h"

namespace Lumo {
namespace {

template <typename O> struct BlitRowKernels
{
    using V = typename O::V;
    static constexpr int N = O::N;

    // floor(x / 255) for x below 65536, in the low half of 32-bit lanes.
    static V Div255Lanes(V x) { return O::Srl32(O::MulHi16(x, O::Set32(0x8081)), 7); }

    // a * 255 / A' truncated: the float quotient is at least 1/255 from the next
    // integer unless it is one, so truncating it gives the integer quotient.
    // A' is 0 only where a is (over a clear pixel): divided by at least 1, a = 0 gives the weight 0 and
    // keeps the pixel as it was.
    static V OverWeightLanes(V a, V outA, V full = O::Set32(255))
    {
        return O::TruncF(O::DivF(O::ToF(O::Mul16(a, full)), O::ToF(O::AtLeastOne(outA))));
    }

    // A' = dA + (255 - dA) * a / 255.
    static V OutAlphaLanes(V destAlpha, V a, V full = O::Set32(255))
    {
        return O::Add32(destAlpha, Div255Lanes(O::Mul16(O::Sub32(full, destAlpha), a)));
    }

    // Each pixel's 32-bit weight spread over its four 16-bit lanes, for the low and
    // high unpacked halves.
    static void SpreadWeights(V w, V& lo, V& hi)
    {
        V pair = O::Or(w, O::Sll32(w, 16));
        lo = O::UnpackLo32(pair, pair);
        hi = O::UnpackHi32(pair, pair);
    }

    // Which channels divide d(256 - w) and s w apart before adding them.
    enum Split
    {
        SPLIT_BLUE, // the untinted blit
        SPLIT_ALL   // the filtered stretch
    };

    // The colour channels of (d(256 - w) + s w) >> 8, or (d(256 - w) >> 8) + (s w >> 8) in the split
    // channels, with the alpha byte 0. Blue and red are worked on where they lie, green and alpha one
    // byte down, so no lanes need unpacking; a split channel drops the low byte of d(256 - w) before
    // the sum, which then carries nothing from it.
    template <Split SPLIT> static V MixPixels(V d, V s, V w)
    {
        return MixLanes<SPLIT>(d, s, O::Or(w, O::Sll32(w, 16)));
    }

    // The masks of MixLanes, as immediates by default; a blit whose rows are short makes them once and
    // hides them, so that they are not rebuilt at every row.
    struct MixConstants
    {
        V mLow = O::Set32(0x00FF00FF), mUnit = O::Set16(256), mGreen = O::Set32(0xFF00),
          mDropBlue = O::Set32(0xFFFFFF00), mDropAll = O::Set32(0xFF00FF00);
        MixConstants Hide() const
        {
            MixConstants k = *this;
            for (V* v : {&k.mLow, &k.mUnit, &k.mGreen, &k.mDropBlue, &k.mDropAll})
                *v = O::Hidden(*v);
            return k;
        }
    };

    // MixPixels with each weight in both 16-bit halves of its lane.
    template <Split SPLIT> [[gnu::always_inline]] static V MixLanes(V d, V s, V w16)
    {
        return MixLanes<SPLIT>(d, s, w16, MixConstants());
    }
    template <Split SPLIT> [[gnu::always_inline]] static V MixLanes(V d, V s, V w16, const MixConstants& k)
    {
        V inv16 = O::Sub16(k.mUnit, w16);
        V redBlue = O::Add16(
            O::And(O::Mul16(O::And(d, k.mLow), inv16), SPLIT == SPLIT_ALL ? k.mDropAll : k.mDropBlue),
            O::Mul16(O::And(s, k.mLow), w16));
        V dGreen = O::Mul16(O::Srl16(d, 8), inv16);
        if constexpr (SPLIT == SPLIT_ALL)
            dGreen = O::And(dGreen, k.mGreen);
        V green = O::Add16(dGreen, O::Mul16(O::Srl16(s, 8), w16));
        return O::Or(O::Srl16(redBlue, 8), O::And(green, k.mGreen));
    }

    static V WithAlpha(V rgb, V alpha, V rgbMask = O::Set32(0xFFFFFF))
    {
        return O::Or(O::And(rgb, rgbMask), O::Sll32(alpha, 24));
    }

    // The lanes of a vector that hold the first count pixels.
    static V FirstLanes(int count) { return O::CmpGt32(O::Set32(uint32_t(count)), O::LaneIndex()); }

    // The first count (1 to N) destination pixels in a vector's copy; the lanes past them repeat the first
    // pixel, so that a test of the whole vector (all opaque, all clear) answers as it would for the real
    // ones, and the vector still takes the fast form its pixels allow. The copy is written whole: a vector
    // read over several smaller writes waits for them to reach the cache, which cost more than a narrow
    // sprite's whole row.
    static void CopyPadded(uint32_t* d, const uint32_t* dest, int count)
    {
        const V live = FirstLanes(count);
        O::Store(d, O::Choose(live, O::LoadLanes(dest, live), O::Set32(dest[0])));
    }
    // The first count pixels of the copy d back into dest.
    static void StorePart(uint32_t* dest, const uint32_t* d, int count)
    {
        O::StoreLanes(dest, FirstLanes(count), O::Load(d));
    }

    // Runs body(dest, src) over each row's whole vectors, then over its tail.
    // The last count (< N) pixels of a row, worked on in copies, the source's padded with clear black.
    template <typename Body> static void Tail(uint32_t* dest, const uint32_t* src, int count, Body body)
    {
        alignas(sizeof(V)) uint32_t d[N], s[N];
        CopyPadded(d, dest, count);
        O::Store(s, O::LoadLanes(src, FirstLanes(count)));
        body(d, s);
        StorePart(dest, d, count);
    }

    // Rows that follow each other in both images are one row.
    static BlitRect Joined(const BlitRect& r)
    {
        if (r.mHeight > 1 && r.mDestPitch == size_t(r.mWidth) && r.mSrcPitch == size_t(r.mWidth) &&
            int64_t(r.mWidth) * r.mHeight <= INT32_MAX)
            return {r.mDest, 0, r.mSrc, 0, r.mWidth * r.mHeight, 1};
        return r;
    }

    // Asks for the cache lines of a short destination row; a long one is found by the CPU's own
    // prefetcher as it runs along the row.
    static void PrefetchRow(const uint32_t* row, int count)
    {
        constexpr int LINE = 16, MOST = 16 * LINE;
        const int reach = count < MOST ? count : LINE;
        for (int k = 0; k < reach; k += LINE)
            __builtin_prefetch(row + k, 1);
        __builtin_prefetch(row + count - 1, 1);
    }

    // row(dest, src, count) for each row. The rows of a small picture lie far apart in a large image,
    // where each one waits on the memory: the destination is asked for a few rows ahead. WIDTH, when not
    // 0, is the rows' width, known to the compiler.
    template <int WIDTH = 0, typename Row> static void ForRows(const BlitRect& area, Row row)
    {
        const BlitRect r = WIDTH > 0 ? area : Joined(area);
        const int width = WIDTH > 0 ? WIDTH : r.mWidth;
        constexpr int AHEAD = 4, NARROW = 16;
        const bool ahead = r.mHeight > AHEAD && width >= NARROW;
        if (ahead)
            for (int i = 0; i < AHEAD; ++i)
                PrefetchRow(r.mDest + size_t(i) * r.mDestPitch, width);
        for (int i = 0; i < r.mHeight; ++i) {
            if (ahead && i + AHEAD < r.mHeight)
                PrefetchRow(r.mDest + size_t(i + AHEAD) * r.mDestPitch, width);
            row(r.mDest + size_t(i) * r.mDestPitch, r.mSrc + size_t(i) * r.mSrcPitch, width);
        }
    }

    template <int WIDTH = 0, typename Body> static void Rows(const BlitRect& area, Body body)
    {
        ForRows<WIDTH>(area, [&](uint32_t* dest, const uint32_t* src, int count) {
            int j = 0;
            for (; j + N <= count; j += N)
                body(dest + j, src + j);
            if (j < count)
                Tail(dest + j, src + j, count - j, body);
        });
    }

    // The same four vectors at a time, for a body whose work is short beside the loop's own counting: long
    // additive rows ran about 10-20% faster so, as more of them are in flight at once.
    template <typename Body> static void RowsUnrolled(const BlitRect& area, Body body)
    {
        ForRows(area, [&](uint32_t* dest, const uint32_t* src, int count) {
            int j = 0;
            for (; j + 4 * N <= count; j += 4 * N) {
                body(dest + j, src + j);
                body(dest + j + N, src + j + N);
                body(dest + j + 2 * N, src + j + 2 * N);
                body(dest + j + 3 * N, src + j + 3 * N);
            }
            if (j + 2 * N <= count) {
                body(dest + j, src + j);
                body(dest + j + N, src + j + N);
                j += 2 * N;
            }
            if (j + N <= count) {
                body(dest + j, src + j);
                j += N;
            }
            if (j < count)
                Tail(dest + j, src + j, count - j, body);
        });
    }

    // Rows of a glyph, a particle or a small sprite are one, two or four whole vectors: rows(width)
    // with their width as a constant, so that the walk along each row is unrolled, or 0 for any other
    // width and for rows that join into one.
    template <int W> struct Width
    {
        static constexpr int VALUE = W;
    };
    template <typename Each> static void ByWidth(const BlitRect& r, Each rows)
    {
        const int width = r.mWidth;
        const bool joins = r.mDestPitch == size_t(width) && r.mSrcPitch == size_t(width);
        if (width == N && !joins)
            rows(Width<N>());
        else if (width == 2 * N && !joins)
            rows(Width<2 * N>());
        else if (width == 4 * N && !joins)
            rows(Width<4 * N>());
        else
            rows(Width<0>());
    }

    // The constants of the over-blend; a blit makes them once and hides them, so that they are not rebuilt
    // at every vector (the callers that pass the step on take them as immediates).
    struct OverConstants
    {
        MixConstants mMix;
        V mAlpha = O::Set32(0xFF000000), mFull = O::Set32(255);
        // Multipliers that copy a lane's low half to its high half, and its low byte to its top byte.
        V mBothHalves = O::Set32(0x10001), mTopByte = O::Set32(0x1000000);
        OverConstants Hide() const
        {
            OverConstants k = *this;
            k.mMix = mMix.Hide();
            for (V* v : {&k.mAlpha, &k.mFull, &k.mBothHalves, &k.mTopByte})
                *v = O::Hidden(*v);
            return k;
        }
    };

    template <Split SPLIT>
    [[gnu::always_inline]] static void OverAt(uint32_t* dp, const uint32_t* sp,
                                              const OverConstants& k = OverConstants())
    {
        V s = O::Load(sp);
        if (O::NoBitsOf(s, k.mAlpha))
            return;
        V a = O::Srl32(s, 24);
        V d = O::Load(dp);
        // Pixels neither all opaque nor all clear take the whole form, found with one test; the work is
        // spread over the CPU's units, its shifts and tests being what holds it back.
        if (O::SomeBitsOf(d, k.mAlpha)) {
            V outA = OutAlphaLanes(O::Srl32(d, 24), a, k.mFull);
            V w = OverWeightLanes(a, outA, k.mFull);
            O::Store(dp, O::Or(MixLanes<SPLIT>(d, s, O::BothHalves(w, k.mBothHalves), k.mMix),
                               O::AlphaByte(outA, k.mTopByte)));
            return;
        }
        // Over opaque pixels the weight is the source alpha itself: no division.
        if (O::AllBitsOf(d, k.mAlpha)) {
            O::Store(dp, O::Or(MixLanes<SPLIT>(d, s, O::Or(a, O::Sll32(a, 16)), k.mMix), k.mAlpha));
            return;
        }
        // Over clear pixels it is whole wherever the source shows, and the alpha is the source's.
        V w = O::AndNot(O::CmpEq32(a, O::Zero()), k.mFull);
        O::Store(dp, O::Or(MixLanes<SPLIT>(d, s, O::Or(w, O::Sll32(w, 16)), k.mMix), O::And(s, k.mAlpha)));
    }

    // The same step out of line, for callers that pass it on.
    template <Split SPLIT> static void OverStep(uint32_t* dp, const uint32_t* sp) { OverAt<SPLIT>(dp, sp); }

    // G vectors onto pixels with alpha at once: each one's division waits on its new alpha, and the chains run
    // side by side. Where any vector takes another form, each takes its own step.
    template <int G>
    [[gnu::always_inline]] static void OverGroupAt(uint32_t* dp, const uint32_t* sp, const OverConstants& k)
    {
        V s[G], d[G];
        bool whole = true;
        for (int g = 0; g < G; ++g) {
            s[g] = O::Load(sp + g * N);
            d[g] = O::Load(dp + g * N);
            whole = whole && O::SomeBitsOf(d[g], k.mAlpha) && !O::NoBitsOf(s[g], k.mAlpha);
        }
        if (!whole) {
            for (int g = 0; g < G; ++g)
                OverAt<SPLIT_BLUE>(dp + g * N, sp + g * N, k);
            return;
        }
        V outA[G], w[G];
        for (int g = 0; g < G; ++g) {
            const V a = O::Srl32(s[g], 24);
            outA[g] = OutAlphaLanes(O::Srl32(d[g], 24), a, k.mFull);
            w[g] = OverWeightLanes(a, outA[g], k.mFull);
        }
        for (int g = 0; g < G; ++g) {
            const V mixed = MixLanes<SPLIT_BLUE>(d[g], s[g], O::BothHalves(w[g], k.mBothHalves), k.mMix);
            O::Store(dp + g * N, O::Or(mixed, O::AlphaByte(outA[g], k.mTopByte)));
        }
    }

    // Eight vectors a group ran faster than two or four, though they do not all stay in registers.
    static constexpr int OVER_GROUP = 8;

    static void Over(const BlitRect& r)
    {
        const OverConstants k = OverConstants().Hide();
        ForRows<0>(r, [&](uint32_t* dest, const uint32_t* src, int count) {
            int j = 0;
            for (; j + OVER_GROUP * N <= count; j += OVER_GROUP * N)
                OverGroupAt<OVER_GROUP>(dest + j, src + j, k);
            for (; j + N <= count; j += N)
                OverAt<SPLIT_BLUE>(dest + j, src + j, k);
            if (j < count)
                Tail(dest + j, src + j, count - j,
                     [k](uint32_t* dp, const uint32_t* sp) { OverAt<SPLIT_BLUE>(dp, sp, k); });
        });
    }

    // The over-blend of line[columns[j]] onto dest[j], a vector of texels at a time; a vector stored
    // whole is read back whole without waiting on the store.
    static void OverGathered(uint32_t* dest, const uint32_t* line, const int* columns, int count)
    {
        alignas(32) uint32_t texels[N];
        int j = 0;
        for (; j + N <= count; j += N) {
            O::Store(texels, O::LoadIndexed(line, columns + j));
            OverAt<SPLIT_BLUE>(dest + j, texels);
        }
        if (j < count) {
            for (int k = 0; k < count - j; ++k)
                texels[k] = line[columns[j + k]];
            Tail(dest + j, texels, count - j, &BlitRowKernels::template OverStep<SPLIT_BLUE>);
        }
    }

    // The constants of the blend onto opaque pixels, made once a blit and hidden.
    struct OntoConstants
    {
        MixConstants mMix = MixConstants().Hide();
        V mAlpha = O::Hidden(O::Set32(0xFF000000)), mFull = O::Hidden(O::Set16(255));
    };

    // A vector of source pixels s blended onto opaque ones: opaque pixels copied, clear ones skipped.
    [[gnu::always_inline]] static void OntoOpaqueStep(uint32_t* dp, V s, const OntoConstants& k)
    {
        V w = O::AlphaBoth(s);
        V clear = O::CmpEq16(w, O::Zero());
        // The blend takes an opaque pixel whole at a weight of 256.
        w = O::Sub16(w, O::CmpEq16(w, k.mFull));
        V d = O::Load(dp);
        O::Store(dp, O::Choose(clear, d, O::Or(MixLanes<SPLIT_BLUE>(d, s, w, k.mMix), k.mAlpha)));
    }

    // Long opaque stretches go to memcpy, which writes whole lines without reading
    // them; the stretches are cut where the source still sits in the nearest cache.
    static constexpr int LONG_RUN = 64;

    static void OntoOpaque(const BlitRect& area)
    {
        // A call in the loop would cost every vector its constants (the call may change every vector
        // register): rows too short for a long stretch take the form without it.
        if (Joined(area).mWidth >= LONG_RUN)
            OntoOpaqueRows<true, 0>(area);
        else
            ByWidth(area, [&](auto width) { OntoOpaqueRows<false, decltype(width)::VALUE>(area); });
    }

    template <bool LONG, int WIDTH> [[gnu::noinline]] static void OntoOpaqueRows(const BlitRect& area)
    {
        constexpr int MAX_RUN = 4096;
        const OntoConstants k;
        ForRows<WIDTH>(area, [k](uint32_t* dest, const uint32_t* src, int count) {
            // Pixels that are neither all clear nor all opaque are the most common: one test finds them.
            if constexpr (WIDTH > 0) {
                // Too short for a long stretch: each opaque vector is stored as it is found.
                for (int j = 0; j < WIDTH; j += N) {
                    V s = O::Load(src + j);
                    if (O::SomeBitsOf(s, k.mAlpha))
                        OntoOpaqueStep(dest + j, s, k);
                    else if (O::AllBitsOf(s, k.mAlpha))
                        O::Store(dest + j, s);
                }
                return;
            }
            int j = 0;
            while (j + N <= count) {
                V s = O::Load(src + j);
                if (O::SomeBitsOf(s, k.mAlpha)) {
                    OntoOpaqueStep(dest + j, s, k);
                    j += N;
                    continue;
                }
                if (!O::AllBitsOf(s, k.mAlpha)) {
                    j += N;
                    continue;
                }
                int end = j + N;
                while (end + N <= count && end - j < MAX_RUN && O::AllBitsOf(O::Load(src + end), k.mAlpha))
                    end += N;
                if (LONG && end - j >= LONG_RUN) {
                    std::memcpy(dest + j, src + j, size_t(end - j) * sizeof(uint32_t));
                } else {
                    for (int m = j; m < end; m += N)
                        O::Store(dest + m, O::Load(src + m));
                }
                j = end;
            }
            if (j < count)
                Tail(dest + j, src + j, count - j,
                     [k](uint32_t* dp, const uint32_t* sp) { OntoOpaqueStep(dp, O::Load(sp), k); });
        });
    }

    // Tint lanes: each colour channel's factor in its 16-bit lane, 0 in the alpha lane.
    static V ChannelLanes(uint32_t rgb) { return O::Lo8(O::Set32(rgb & 0xFFFFFF)); }

    static void Tint(const BlitRect& r, uint32_t tint, bool grey)
    {
        ByWidth(r, [&](auto width) {
            constexpr int WIDTH = decltype(width)::VALUE;
            grey ? TintAs<true, WIDTH>(r, tint) : TintAs<false, WIDTH>(r, tint);
        });
    }

    // The tinted blend of one half of each pixel's lane: blue and red (BLUE, blue's lanes in blue) or green
    // and alpha, a channel in each 16-bit lane where it lies, with its tint factor in k; 256 - w in inv.
    template <bool GREY, bool BLUE>
    [[gnu::always_inline]] static V TintPart(V d16, V s16, V w16, V inv16, V k, V blue)
    {
        V destPart = O::Mul16(inv16, d16);
        if constexpr (GREY && BLUE) {
            // Blue and red of the grey tint take w((k s) >> 8) rather than (w s k) >> 8, and blue divides
            // its two parts apart.
            V srcPart = O::Mul16(w16, O::Srl16(O::Mul16(k, s16), 8));
            V joined = O::Srl16(O::Add16(srcPart, destPart), 8);
            V split = O::Add16(O::Srl16(srcPart, 8), O::Srl16(destPart, 8));
            return O::Or(O::And(blue, split), O::AndNot(blue, joined));
        }
        V p = O::Mul16(w16, s16);
        if constexpr (GREY) {
            V product = O::Or(O::Sll16(O::MulHi16(p, k), 8), O::Srl16(O::Mul16(p, k), 8));
            return O::Srl16(O::Add16(product, destPart), 8);
        }
        // With p k = 65536 h + l, (((p k) >> 8) + dest) >> 8 is h + (((l >> 8) + dest) >> 8), whose sum
        // stays under 65536; leaving out l >> 8 gives blue's (p k >> 16) + (dest >> 8).
        V low = O::Srl16(O::Mul16(p, k), 8);
        if constexpr (BLUE)
            low = O::AndNot(blue, low);
        return O::Add16(O::MulHi16(p, k), O::Srl16(O::Add16(low, destPart), 8));
    }

    // The two tints apart: a coloured one computes no lanes of the grey one's form. Each width of row
    // has its own function, so that the short rows' own need neither the stack nor saved registers.
    template <bool GREY, int WIDTH> [[gnu::noinline]] static void TintAs(const BlitRect& r, uint32_t tint)
    {
        // A glyph's rows are a vector or two each: constants the compiler could rebuild from immediates
        // it would rebuild at every row, so it is not told their values.
        const V kRedBlue = O::Hidden(O::Set32((tint & 0xFF0000) | (tint & 0xFF))),
                kGreen = O::Hidden(O::Set32((tint >> 8) & 0xFF)),
                tintAlpha = O::Hidden(O::Set16(int(tint >> 24)));
        const V unit = O::Hidden(O::Set16(256)), blue = O::Hidden(O::Set32(0xFFFF)),
                low = O::Hidden(O::Set32(0x00FF00FF)), alpha = O::Hidden(O::Set32(0xFF000000)),
                div255 = O::Hidden(O::Set16(0x8081));
        // The colour channels for weights w16 (each in both 16-bit halves of its lane), worked on where they
        // lie; the alpha byte is left with what the blend made of it, which stays under 256.
        auto blend = [=](V d, V s, V w16) __attribute__((always_inline)) {
            const V inv16 = O::Sub16(unit, w16);
            V redBlue = TintPart<GREY, true>(O::And(d, low), O::And(s, low), w16, inv16, kRedBlue, blue);
            V green = TintPart<GREY, false>(O::Srl16(d, 8), O::Srl16(s, 8), w16, inv16, kGreen, blue);
            return O::Or(redBlue, O::Sll16(green, 8));
        };
        auto body = [=](uint32_t* dp, const uint32_t* sp) __attribute__((always_inline)) {
            V s = O::Load(sp);
            // The weight (tint alpha x source alpha) / 255, in both halves of each lane.
            V a = O::Srl16(O::MulHi16(O::Mul16(tintAlpha, O::AlphaBoth(s)), div255), 7);
            if (O::AllZero(a))
                return;
            V d = O::Load(dp);
            // Over opaque pixels the weight is the alpha itself: no division.
            if (O::AllBitsOf(d, alpha)) {
                O::Store(dp, O::Or(blend(d, s, a), alpha));
                return;
            }
            // Rarely taken by a frame's glyphs: its own constants are left to the compiler.
            V a32 = O::Srl32(a, 16);
            V outA = OutAlphaLanes(O::Srl32(d, 24), a32);
            V w = OverWeightLanes(a32, outA);
            O::Store(dp, WithAlpha(blend(d, s, O::Or(w, O::Sll32(w, 16))), outA));
        };
        Rows<WIDTH>(r, body);
    }

    enum AddForm
    {
        ADD_PLAIN,
        ADD_ALPHA,
        ADD_TINTED,
        ADD_TINTED_ALPHA
    };

    // blueHigh keeps the high byte of blue's lane and all of the others.
    template <AddForm FORM> static V Addend(V s16, V k, V blueHigh)
    {
        if constexpr (FORM == ADD_PLAIN)
            return s16;
        V alpha = O::AlphaToLanes(s16);
        if constexpr (FORM == ADD_ALPHA)
            return O::Srl16(O::Mul16(s16, alpha), 8);
        V sk = O::Mul16(s16, k);
        if constexpr (FORM == ADD_TINTED)
            return O::Srl16(sk, 8);
        // Red and green take (s k a) >> 16, blue (((s k) >> 8) a) >> 8, which is the same with the low
        // byte of s k dropped.
        return O::MulHi16(O::And(sk, blueHigh), alpha);
    }

    template <AddForm FORM, int WIDTH> [[gnu::noinline]] static void AddAs(const BlitRect& r, uint32_t factors)
    {
        const V k = O::Hidden(ChannelLanes(factors)), rgbMask = O::Hidden(O::Set32(0xFFFFFF)),
                blueHigh = O::Hidden(O::Set64Lanes(0xFFFFFFFFFFFFFF00ull));
        auto body = [=](uint32_t* dp, const uint32_t* sp) __attribute__((always_inline)) {
            V s = O::Load(sp);
            V add;
            if constexpr (FORM == ADD_ALPHA)
                add = O::ColoursTimesAlpha(s);
            else
                add = O::And(
                    O::Pack16(Addend<FORM>(O::Lo8(s), k, blueHigh), Addend<FORM>(O::Hi8(s), k, blueHigh)),
                    rgbMask);
            O::Store(dp, O::AddSat8(O::Load(dp), add));
        };
        if constexpr (WIDTH == 0)
            RowsUnrolled(r, body);
        else
            Rows<WIDTH>(r, body);
    }

    static void Add(const BlitRect& r, uint32_t factors, bool useAlpha, bool white)
    {
        ByWidth(r, [&](auto width) {
            constexpr int WIDTH = decltype(width)::VALUE;
            if (white)
                useAlpha ? AddAs<ADD_ALPHA, WIDTH>(r, factors) : AddAs<ADD_PLAIN, WIDTH>(r, factors);
            else
                useAlpha ? AddAs<ADD_TINTED_ALPHA, WIDTH>(r, factors) : AddAs<ADD_TINTED, WIDTH>(r, factors);
        });
    }

    // The column sums down the row's source rows, the pixels past the area as 0. ROWS fixes the
    // number of rows for the compiler (at most 4), 0 leaves it to the row.
    template <int ROWS> static void ColumnSums(const FilteredRow& f)
    {
        constexpr int KEPT = ROWS > 0 ? ROWS : 1;
        const int rowCount = ROWS > 0 ? ROWS : f.mRowCount;
        const uint32_t* rows[KEPT];
        V weights[KEPT];
        for (int r = 0; r < KEPT && ROWS > 0; ++r) {
            rows[r] = f.mRows[r];
            weights[r] = O::Set16(int(f.mWeights[r]));
        }
        const int areaW = f.mAreaWidth;
        auto column = [&](int x, auto load) {
            V lo = O::Zero(), hi = O::Zero();
            for (int r = 0; r < rowCount; ++r) {
                V p = load((ROWS > 0 ? rows[r] : f.mRows[r]) + x);
                V w = ROWS > 0 ? weights[r] : O::Set16(int(f.mWeights[r]));
                lo = O::Add16(lo, O::Mul16(O::Lo8(p), w));
                hi = O::Add16(hi, O::Mul16(O::Hi8(p), w));
            }
            O::StoreUnpacked(f.mColumns + size_t(x) * 4, lo, hi);
        };
        int x = 0;
        for (; x + N <= areaW; x += N)
            column(x, [](const uint32_t* p) { return O::Load(p); });
        if (x < areaW)
            column(x, [&](const uint32_t* p) {
                uint32_t tail[N] = {};
                std::memcpy(tail, p, size_t(areaW - x) * sizeof(uint32_t));
                return O::Load(tail);
            });
    }

    // Channel sums of the filtered stretch: the column sums fit 16-bit lanes because the
    // weights down total at most 256; a column times a weight across (at most 257) is
    // rebuilt in 32 bits from its low and high halves.
    static void FilteredRowOf(const FilteredRow& f)
    {
        switch (f.mRowCount) {
        case 1:
            ColumnSums<1>(f);
            break;
        case 2:
            ColumnSums<2>(f);
            break;
        case 3:
            ColumnSums<3>(f);
            break;
        case 4:
            ColumnSums<4>(f);
            break;
        default:
            ColumnSums<0>(f);
        }
        uint32_t* sums = f.mSums;
        std::memset(sums, 0, size_t(f.mWidth + 4) * 4 * sizeof(uint32_t));
        // Taps come mostly in slot order: a slot's sum is kept in a register until the slot changes.
        auto flush = [sums](int slot, __m128i sum) {
            __m128i* p = reinterpret_cast<__m128i*>(sums + size_t(slot) * 4);
            _mm_storeu_si128(p, _mm_add_epi32(_mm_loadu_si128(p), sum));
        };
        int current = 0;
        __m128i sum = _mm_setzero_si128();
        for (int t = 0; t < f.mTapCount; ++t) {
            const StretchTap& tap = f.mTaps[t];
            __m128i c =
                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(f.mColumns + size_t(tap.mSource) * 4));
            __m128i w = _mm_set1_epi16(short(tap.mWeight));
            __m128i product = _mm_unpacklo_epi16(_mm_mullo_epi16(c, w), _mm_mulhi_epu16(c, w));
            if (tap.mSlot != current) {
                flush(current, sum);
                current = tap.mSlot;
                sum = product;
            } else {
                sum = _mm_add_epi32(sum, product);
            }
        }
        flush(current, sum);
        // min(sum >> 16, 255) for each channel, two pixels at a time.
        const __m128i* in = reinterpret_cast<const __m128i*>(sums + 4);
        int j = 0;
        for (; j + 2 <= f.mWidth; j += 2) {
            __m128i a = _mm_srli_epi32(_mm_loadu_si128(in + j), 16);
            __m128i b = _mm_srli_epi32(_mm_loadu_si128(in + j + 1), 16);
            __m128i packed = _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_setzero_si128());
            _mm_storel_epi64(reinterpret_cast<__m128i*>(f.mPixels + j), packed);
        }
        if (j < f.mWidth) {
            __m128i a = _mm_srli_epi32(_mm_loadu_si128(in + j), 16);
            f.mPixels[j] = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(a, a), a)));
        }
        Rows(BlitRect{f.mDest, 0, f.mPixels, 0, f.mWidth, 1},
             [](uint32_t* dp, const uint32_t* sp) { OverAt<SPLIT_ALL>(dp, sp); });
    }

    // The texels of count (at most N) rotated samples and their bilinear weights times
    // each texel's alpha; the lanes past count repeat the first sample and are not kept.
    [[gnu::always_inline]] static void RotatedSamples(const RotatedSpan& r, int64_t& u, int64_t& v, int count,
                                                      V texel[4], V w[4])
    {
        if (LaneSamples(r, u, v, count, texel, w))
            return;
        alignas(32) uint32_t t[4][N], fx[N], fy[N];
        auto fetch = [&](int k) {
            const uint32_t* p = r.mBase + size_t(v >> 16) * r.mPitch + size_t(u >> 16);
            t[0][k] = p[0];
            t[1][k] = p[1];
            t[2][k] = p[r.mPitch];
            t[3][k] = p[r.mPitch + 1];
            fx[k] = uint32_t(u & 0xFFFE) + 1;
            fy[k] = uint32_t(v & 0xFFFE) + 1;
        };
        for (int k = count; k < N; ++k)
            fetch(k);
        for (int k = 0; k < count; ++k, u += r.mDU, v += r.mDV)
            fetch(k);
        for (int k = 0; k < 4; ++k)
            texel[k] = O::Load(t[k]);
        BilinearWeights(O::Load(fx), O::Load(fy), texel, w);
    }

    // The bilinear weights of fractions x1 and y1 (1..65535) times each texel's alpha.
    static void BilinearWeights(V x1, V y1, const V texel[4], V w[4])
    {
        const V unit = O::Set32(65536);
        V x0 = O::Sub32(unit, x1), y0 = O::Sub32(unit, y1);
        V bilinear[4] = {O::MulHi16(x0, y0), O::MulHi16(x1, y0), O::MulHi16(x0, y1), O::MulHi16(x1, y1)};
        for (int k = 0; k < 4; ++k)
            w[k] = O::MulHi16(bilinear[k], O::Srl32(texel[k], 24));
    }

    // The texel index is summed from signed 16-bit products, so the pitch too stays under 2^15.
    static constexpr int64_t PITCH_LIMIT = int64_t(1) << 15;

    // Whether every position of count steps from (u, v), and every texel index they give, fits a 32-bit lane.
    // The positions run straight, so their ends bound them; each is in [0, 2^31) when no bit from 31 up is
    // set in any end. Rows and columns are then under 2^15, as is the pitch, so the index of the quad's last
    // texel, (row + 1) pitch + column + 1, is under 2^31 too.
    [[gnu::always_inline]] static bool FitsLanes(const RotatedSpan& r, int64_t u, int64_t v, int64_t count)
    {
        const int64_t uEnd = u + (count - 1) * r.mDU, vEnd = v + (count - 1) * r.mDV;
        return ((u | uEnd | v | vEnd) >> 31) == 0 && r.mPitch < size_t(PITCH_LIMIT);
    }

    // The texels and weights of the positions in lanes us and vs (16.16, inside the source); with BOTH
    // each weight is in both 16-bit halves of its lane, as the blends of the image rows take them.
    template <bool BOTH = false>
    [[gnu::always_inline]] static void LaneTexels(const RotatedSpan& r, V us, V vs, V texel[4], V w[4],
                                                  [[maybe_unused]] V one = O::Set16(1))
    {
        // Row and column (each under 2^15) in a lane's halves: one multiply-add gives row x pitch + column.
        V index = O::MulAddPairs16(O::Join16(O::Srl32(vs, 16), us), O::Set32(uint32_t(r.mPitch) | 0x10000));
        O::FetchQuads(r.mBase, r.mPitch, index, texel);
        if constexpr (BOTH) {
            // (x & 0xFFFE) + 1 is x | 1; the complements 65536 - x wrap to the same 16 bits as 0 - x.
            V x1 = O::Or(O::DupLow16(us), one), y1 = O::Or(O::DupLow16(vs), one);
            V x0 = O::Sub16(O::Zero(), x1), y0 = O::Sub16(O::Zero(), y1);
            V bilinear[4] = {O::MulHi16(x0, y0), O::MulHi16(x1, y0), O::MulHi16(x0, y1), O::MulHi16(x1, y1)};
            for (int k = 0; k < 4; ++k)
                w[k] = O::MulHi16(bilinear[k], O::AlphaBoth(texel[k]));
        } else {
            const V fraction = O::Set32(0xFFFE), one = O::Set32(1);
            BilinearWeights(O::Add32(O::And(us, fraction), one), O::Add32(O::And(vs, fraction), one), texel,
                            w);
        }
    }

    // Weights of the low halves alone (the surface rows' form) in both, as the image rows' blends take them.
    static void WeightsToBoth(V w[4])
    {
        for (int k = 0; k < 4; ++k)
            w[k] = O::Or(w[k], O::Sll32(w[k], 16));
    }

    // RotatedSamples with the positions stepped in 32-bit lanes; false (nothing done) where they do not fit.
    [[gnu::always_inline]] static bool LaneSamples(const RotatedSpan& r, int64_t& u, int64_t& v, int count,
                                                   V texel[4], V w[4])
    {
        if (!FitsLanes(r, u, v, count))
            return false;
        // Lanes from count on take the first sample again.
        const V lane = O::LaneIndex();
        const V live = O::CmpGt32(O::Set32(uint32_t(count)), lane);
        V us = O::Add32(O::Set32(uint32_t(u)), O::And(live, O::Mul32(lane, O::Set32(uint32_t(r.mDU)))));
        V vs = O::Add32(O::Set32(uint32_t(v)), O::And(live, O::Mul32(lane, O::Set32(uint32_t(r.mDV)))));
        LaneTexels(r, us, vs, texel, w);
        u += int64_t(count) * r.mDU;
        v += int64_t(count) * r.mDV;
        return true;
    }

    // The constants of the blend over opaque pixels, and the fractions' low bit. The lane rows make them once
    // a draw and hide their values from the compiler, which would otherwise rebuild each one from an
    // immediate in every vector once the loop runs short of registers; a value it cannot rebuild it keeps, or
    // reads back in one step.
    struct OpaqueConstants
    {
        V mLow, mAlpha, mLimit, mFull, mOnes, mOne;
        explicit OpaqueConstants(bool hidden)
            : mLow(O::Set32(0x00FF00FF)), mAlpha(O::Set32(0xFF000000)), mLimit(O::Set16(250)),
              mFull(O::Set16(255)), mOnes(O::Set32(0x01010101)), mOne(O::Set16(1))
        {
            if (hidden)
                for (V* v : {&mLow, &mAlpha, &mLimit, &mFull, &mOnes, &mOne})
                    *v = O::Hidden(*v);
        }
    };

    // A whole row whose positions fit lanes, stepped in them from one vector to the next; in the last
    // vector the lanes past the row take its first sample again and are not kept. False (nothing drawn)
    // where the positions do not fit.
    template <bool TINTED, bool ADD>
    [[gnu::always_inline]] static bool RotatedLaneRow(const RotatedSpan& row, const OpaqueConstants& k)
    {
        // A copy the vector stores cannot be taken to change, so its fields stay in registers.
        const RotatedSpan r = row;
        if (!FitsLanes(r, r.mU, r.mV, r.mCount))
            return false;
        // Each vector's sampling is long: the row's destination lines are asked for at once, so that
        // they arrive together.
        PrefetchRow(r.mDest, int(r.mCount));
        auto blend = [&](uint32_t* dp, V texel[4], V w[4]) {
            if constexpr (ADD)
                RotatedAddBlend<TINTED>(r, dp, texel, w);
            else
                RotatedBlend<TINTED>(r, dp, texel, w, k);
        };
        const V lane = O::LaneIndex();
        V us = O::Add32(O::Set32(uint32_t(r.mU)), O::Mul32(lane, O::Set32(uint32_t(r.mDU))));
        V vs = O::Add32(O::Set32(uint32_t(r.mV)), O::Mul32(lane, O::Set32(uint32_t(r.mDV))));
        const V stepU = O::Set32(uint32_t(r.mDU * N)), stepV = O::Set32(uint32_t(r.mDV * N));
        int64_t n = 0;
        V texel[4], w[4];
        for (; n + N <= r.mCount; n += N) {
            LaneTexels<true>(r, us, vs, texel, w, k.mOne);
            blend(r.mDest + n, texel, w);
            us = O::Add32(us, stepU);
            vs = O::Add32(vs, stepV);
        }
        if (n < r.mCount) {
            const int left = int(r.mCount - n);
            const V live = O::CmpGt32(O::Set32(uint32_t(left)), lane);
            us = O::Choose(live, us, O::Set32(uint32_t(r.mU + n * r.mDU)));
            vs = O::Choose(live, vs, O::Set32(uint32_t(r.mV + n * r.mDV)));
            LaneTexels<true>(r, us, vs, texel, w, k.mOne);
            // The lanes past the row repeat its first pixel, as in CopyPadded.
            alignas(32) uint32_t d[N];
            uint32_t* dest = r.mDest + n;
            O::Store(d, O::Choose(live, O::LoadLanes(dest, live), O::Set32(dest[0])));
            blend(d, texel, w);
            O::StoreLanes(dest, live, O::Load(d));
        }
        return true;
    }

    // The rotated blend over opaque pixels, red with blue and green with alpha in the 16-bit halves of each
    // pixel's lane: there the divisor is 256, so each channel is the sum's share plus
    // (d 255 >> 8) (256 - a) >> 8, or the share alone where a >= 251. The weights total at most 255, so
    // every sum of a channel's products stays under 65536. Weights and their total a in both halves.
    template <bool TINTED>
    static V RotatedOntoOpaque(const RotatedSpan& r, V d, const V texel[4], const V w[4], V a,
                               const OpaqueConstants& k)
    {
        const V low = k.mLow;
        V rb = O::Zero(), ga = O::Zero();
        for (int q = 0; q < 4; ++q) {
            rb = O::Add16(rb, O::Mul16(O::And(texel[q], low), w[q]));
            ga = O::Add16(ga, O::Mul16(O::Srl16(texel[q], 8), w[q]));
        }
        if constexpr (TINTED) {
            const uint32_t t = r.mTint;
            rb = O::MulHi16(rb, O::Set32(((((t >> 16) & 0xFF) + 1) << 16) | ((t & 0xFF) + 1)));
            ga = O::MulHi16(ga, O::Set32(((t >> 8) & 0xFF) + 1));
        } else {
            rb = O::Srl16(rb, 8);
            ga = O::Srl16(ga, 8);
        }
        // (256 - a) << 8, which wraps to 0 - (a << 8) in 16 bits: the high half of its product with a channel
        // is the channel times 256 - a, >> 8. Where a is 0 it wraps to 0, but those pixels are not kept.
        V inv = O::AndNot(O::CmpGt16(a, k.mLimit), O::Sub16(O::Zero(), O::Sll16(a, 8)));
        const V full = k.mFull;
        auto blend = [&](V share, V d16) {
            return O::MinSigned16(O::Add16(share, O::MulHi16(d16, inv)), full);
        };
        // d 255 >> 8 is d - 1 for every byte but 0, which stays 0: one saturating subtract for all four.
        const V scaled = O::SubSat8(d, k.mOnes);
        rb = blend(rb, O::And(scaled, low));
        ga = blend(ga, O::Srl16(scaled, 8));
        return O::Or(O::Or(rb, O::Sll32(ga, 8)), k.mAlpha);
    }

    // The rotated row in 32-bit lanes, one pixel a lane: each product below is of two
    // numbers under 65536, taken whole or as its high half; the blend's division is
    // made in floats, exact for numerators under 2^24. count (at most N) pixels.
    template <bool TINTED>
    static void RotatedStep(const RotatedSpan& r, uint32_t* dp, int64_t& u, int64_t& v, int count)
    {
        V texel[4], w[4];
        RotatedSamples(r, u, v, count, texel, w);
        WeightsToBoth(w);
        RotatedBlend<TINTED>(r, dp, texel, w, OpaqueConstants(false));
    }

    template <bool TINTED>
    [[gnu::always_inline]] static void RotatedBlend(const RotatedSpan& r, uint32_t* dp, const V texel[4],
                                                    V w[4], const OpaqueConstants& k)
    {
        V a = O::Zero();
        for (int q = 0; q < 4; ++q) {
            if constexpr (TINTED)
                w[q] = O::Srl16(O::Mul16(w[q], O::Set16(int(r.mTint >> 24))), 8);
            a = O::Add16(a, w[q]);
        }
        if (O::AllZero(a))
            return;
        V skip = O::CmpEq32(a, O::Zero());
        V d = O::Load(dp);
        // Over opaque pixels k is 0 wherever a sample shows: the divisor is 256.
        if (O::AllBitsOf(d, k.mAlpha)) {
            O::Store(dp, O::Choose(skip, d, RotatedOntoOpaque<TINTED>(r, d, texel, w, a, k)));
            return;
        }
        RotatedOntoAlpha<TINTED>(r, dp, d, {{texel[0], texel[1], texel[2], texel[3]}, {w[0], w[1], w[2], w[3]}}, a,
                                 skip);
    }

    struct Samples
    {
        V mTexel[4], mWeight[4];
    };

    // The rest of RotatedBlend, for vectors not wholly over opaque pixels: out of line, since frames
    // rarely take it and its constants would crowd the registers of the common loop. The samples come by
    // value, so that only this path stores them.
    template <bool TINTED>
    [[gnu::noinline]] static void RotatedOntoAlpha(const RotatedSpan& r, uint32_t* dp, V d, const Samples samples,
                                                   V a, V skip)
    {
        const V* texel = samples.mTexel;
        const V* w = samples.mWeight;
        const V byte = O::Set32(0xFF);
        V dA = O::Srl32(d, 24);
        // From here on in the low halves alone; the channels' high halves are 0, so are their products.
        a = O::And(a, O::Set32(0xFFFF));
        V k = O::Srl32(O::Mul16(O::Sub32(O::Set32(256), dA), O::Sub32(O::Set32(256), a)), 8);
        V divisor = O::ToF(O::Sub32(O::Set32(256), k));
        // a >= 251 writes the sums as they are, opaque.
        V opaque = O::CmpGt32(a, O::Set32(250));
        V out = O::Or(O::And(opaque, O::Set32(0xFF000000)),
                      O::AndNot(opaque, O::Sll32(O::Sub32(O::Set32(255), k), 24)));
        for (int shift = 0; shift <= 16; shift += 8) {
            V sum = O::Zero();
            for (int q = 0; q < 4; ++q)
                sum = O::Add32(sum, O::Mul16(O::And(O::Srl32(texel[q], shift), byte), w[q]));
            V s;
            if constexpr (TINTED)
                s = O::MulHi16(sum, O::Set32(((r.mTint >> shift) & 0xFF) + 1));
            else
                s = O::Srl32(sum, 8);
            V dc = O::And(O::Srl32(d, shift), byte);
            V num =
                O::Add32(O::Mul16(O::Srl32(O::Mul16(dc, dA), 8), O::Sub32(O::Set32(256), a)), O::Sll32(s, 8));
            V mixed = O::TruncF(O::DivF(O::ToF(num), divisor));
            V c = O::Or(O::And(opaque, s), O::AndNot(opaque, mixed));
            c = O::Min32Byte(c);
            out = O::Or(out, O::Sll32(c, shift));
        }
        O::Store(dp, O::Or(O::And(skip, d), O::AndNot(skip, out)));
    }

    // The additive rotated row, red with blue and green alone in the 16-bit halves of each pixel's lane:
    // the weights total at most 255, so each channel's sum stays under 65536 and its addend, the sum
    // >> 8, under 255; the add then saturates in bytes and leaves the destination's alpha. Tinted, each
    // addend is scaled by the tint's alpha and channel and divided by 255 x 256, taken as (x >> 8) / 255,
    // which floors alike; x stays under 2^24, so it is rebuilt from the low and high halves of its product.
    // The weights come in both halves of each lane.
    template <bool TINTED>
    [[gnu::always_inline]] static void RotatedAddBlend(const RotatedSpan& r, uint32_t* dp, const V texel[4],
                                                       const V w[4])
    {
        const V low = O::Set32(0x00FF00FF), byte = O::Set32(0xFF);
        V rb = O::Zero(), g = O::Zero(), any = O::Zero();
        for (int q = 0; q < 4; ++q) {
            rb = O::Add16(rb, O::Mul16(O::And(texel[q], low), w[q]));
            g = O::Add16(g, O::Mul16(O::And(O::Srl32(texel[q], 8), byte), w[q]));
            any = O::Or(any, w[q]);
        }
        if (O::AllZero(any))
            return;
        rb = O::Srl16(rb, 8);
        g = O::Srl16(g, 8);
        if constexpr (TINTED) {
            const uint32_t t = r.mTint, ta = t >> 24;
            auto scale = [](V addend, V k) {
                V x8 = O::Or(O::Sll16(O::MulHi16(addend, k), 8), O::Srl16(O::Mul16(addend, k), 8));
                return O::Srl16(O::MulHi16(x8, O::Set16(0x8081)), 7);
            };
            rb = scale(rb, O::Set32((ta * ((t >> 16) & 0xFF)) << 16 | ta * (t & 0xFF)));
            g = scale(g, O::Set32(ta * ((t >> 8) & 0xFF)));
        }
        O::Store(dp, O::AddSat8(O::Load(dp), O::Or(rb, O::Sll32(g, 8))));
    }

    template <bool TINTED>
    static void RotatedAddStep(const RotatedSpan& r, uint32_t* dp, int64_t& u, int64_t& v, int count)
    {
        V texel[4], w[4];
        RotatedSamples(r, u, v, count, texel, w);
        WeightsToBoth(w);
        RotatedAddBlend<TINTED>(r, dp, texel, w);
    }

    template <typename Step> static void RotatedRowWith(const RotatedSpan& r, Step step)
    {
        int64_t u = r.mU, v = r.mV, n = 0;
        uint32_t* dest = r.mDest;
        for (; n + N <= r.mCount; n += N)
            step(r, dest + n, u, v, N);
        if (n < r.mCount) {
            alignas(sizeof(V)) uint32_t d[N];
            int left = int(r.mCount - n);
            CopyPadded(d, dest + n, left);
            step(r, d, u, v, left);
            StorePart(dest + n, d, left);
        }
    }

    // The rows of a draw in one call, so that the constants and the call's own cost are paid once a draw
    // rather than once a row.
    template <bool ADD> static void RotatedRowsOf(const RotatedSpan* rows, size_t count)
    {
        const OpaqueConstants k(true);
        for (size_t i = 0; i < count; ++i) {
            const RotatedSpan& r = rows[i];
            if (r.mTinted) {
                if (!RotatedLaneRow<true, ADD>(r, k))
                    RotatedRowWith(r, ADD ? &BlitRowKernels::template RotatedAddStep<true>
                                          : &BlitRowKernels::template RotatedStep<true>);
            } else if (!RotatedLaneRow<false, ADD>(r, k)) {
                RotatedRowWith(r, ADD ? &BlitRowKernels::template RotatedAddStep<false>
                                      : &BlitRowKernels::template RotatedStep<false>);
            }
        }
    }

    // Surface rows: body(dest, src) over whole steps of STEP pixels, then over the tail in copies.
    template <typename P, int STEP, typename Body>
    static void SurfaceSteps(P* dest, const uint32_t* src, int count, Body body)
    {
        int j = 0;
        for (; j + STEP <= count; j += STEP)
            body(dest + j, src + j);
        if (j < count) {
            P d[STEP] = {};
            uint32_t n[STEP] = {};
            std::memcpy(d, dest + j, size_t(count - j) * sizeof(P));
            std::memcpy(n, src + j, size_t(count - j) * sizeof(uint32_t));
            body(d, n);
            std::memcpy(dest + j, d, size_t(count - j) * sizeof(P));
        }
    }

    // One 16-bit field of a 565 or 555 pixel moved to the top of its lane.
    struct Field
    {
        int mShift;
        int mTop;
    };
    static void FieldsOf(SurfaceLayout layout, Field f[3])
    {
        bool is565 = layout == SurfaceLayout::R565;
        f[0] = {is565 ? 0 : 1, 0xF800};
        f[1] = {is565 ? 5 : 6, is565 ? 0xFC00 : 0xF800};
        f[2] = {11, 0xF800};
    }

    static void SurfaceAdd(void* dest, const uint32_t* src, int count, SurfaceLayout layout, uint32_t skip)
    {
        const V skipBits = O::Set32(skip);
        if (layout == SurfaceLayout::X888) {
            SurfaceSteps<uint32_t, N>(
                static_cast<uint32_t*>(dest), src, count, [&](uint32_t* dp, const uint32_t* sp) {
                    V n = O::Load(sp), d = O::Load(dp);
                    V keep = O::CmpEq32(O::And(n, skipBits), O::Zero());
                    V sum = O::And(O::AddSat8(d, O::And(n, O::Set32(0xFFFFFF))), O::Set32(0xFFFFFF));
                    O::Store(dp, O::Choose(keep, d, sum));
                });
            return;
        }
        Field f[3];
        FieldsOf(layout, f);
        SurfaceSteps<uint16_t, 2 * N>(static_cast<uint16_t*>(dest), src, count,
                                      [&](uint16_t* dp, const uint32_t* sp) {
                                          V n0 = O::Load(sp), n1 = O::Load(sp + N);
                                          V keep = O::Narrow16(O::CmpEq32(O::And(n0, skipBits), O::Zero()),
                                                               O::CmpEq32(O::And(n1, skipBits), O::Zero()));
                                          V n = O::Narrow16(n0, n1), d = O::Load16(dp);
                                          V out = O::Zero();
                                          for (const Field& field : f) {
                                              V top = O::Set16(field.mTop);
                                              V sum = O::AddSat16(O::And(O::Sll16(d, field.mShift), top),
                                                                  O::And(O::Sll16(n, field.mShift), top));
                                              out = O::Or(out, O::Srl16(O::And(sum, top), field.mShift));
                                          }
                                          O::Store16(dp, O::Choose(keep, d, out));
                                      });
    }

    // The part of 565 or 555 pixels (in 32-bit lanes) that a weight of inv of 256 keeps, in 5 bits and
    // all channels at once: ((inv >> 3) spread(d)) >> 5, in the spread form.
    static V KeptFiveBit(V d, V inv, V mask)
    {
        V spread = O::And(O::Or(d, O::Sll32(d, 16)), mask);
        return O::And(O::Srl32(O::Mul32(O::Srl32(inv, 3), spread), 5), mask);
    }

    // N native values, their alphas and which are clear; true when all are.
    static bool AllClear(const uint32_t* sp, V& n, V& a, V& clear)
    {
        n = O::Load(sp);
        a = O::Srl32(n, 24);
        clear = O::CmpEq32(a, O::Zero());
        return O::AllSet(clear);
    }

    // Fold(((256 - alpha) >> 3) spread(d) >> 5 & mask) plus the value, N pixels a step in 32-bit lanes.
    static void SurfaceOverFiveBit(uint16_t* dest, const uint32_t* src, int count, SurfaceLayout layout)
    {
        const V mask = O::Set32(layout == SurfaceLayout::R565 ? 0x07E0F81F : 0x03E07C1F);
        SurfaceSteps<uint16_t, N>(dest, src, count, [&](uint16_t* dp, const uint32_t* sp) {
            V n, a, clear;
            if (AllClear(sp, n, a, clear))
                return;
            V d = O::Load16Wide(dp);
            V kept = KeptFiveBit(d, O::Sub32(O::Set32(256), a), mask);
            V folded = O::And(O::Or(kept, O::Srl32(kept, 16)), O::Set32(0xFFFF));
            O::Store16Narrow(dp, O::Choose(clear, d, O::Add32(folded, O::And(n, O::Set32(0xFFFF)))));
        });
    }

    static void SurfaceOver(void* dest, const uint32_t* src, int count, SurfaceLayout layout, bool fiveBit)
    {
        if (fiveBit && layout != SurfaceLayout::X888)
            return SurfaceOverFiveBit(static_cast<uint16_t*>(dest), src, count, layout);
        if (layout == SurfaceLayout::X888) {
            SurfaceSteps<uint32_t, N>(static_cast<uint32_t*>(dest), src, count,
                                      [&](uint32_t* dp, const uint32_t* sp) {
                                          V n, a, clear;
                                          if (AllClear(sp, n, a, clear))
                                              return;
                                          V d = O::Load(dp);
                                          V invLo, invHi;
                                          SpreadWeights(O::Sub32(O::Set32(256), a), invLo, invHi);
                                          V kept = O::Pack16(O::Srl16(O::Mul16(O::Lo8(d), invLo), 8),
                                                             O::Srl16(O::Mul16(O::Hi8(d), invHi), 8));
                                          V out = O::Add32(O::And(kept, O::Set32(0xFFFFFF)), n);
                                          O::Store(dp, O::Choose(clear, d, out));
                                      });
            return;
        }
        const bool is565 = layout == SurfaceLayout::R565;
        const int masks[3] = {is565 ? 0xF800 : 0x7C00, is565 ? 0x07E0 : 0x03E0, 0x001F};
        SurfaceSteps<uint16_t, 2 * N>(
            static_cast<uint16_t*>(dest), src, count, [&](uint16_t* dp, const uint32_t* sp) {
                V n0 = O::Load(sp), n1 = O::Load(sp + N);
                V a0 = O::Srl32(n0, 24), a1 = O::Srl32(n1, 24);
                V clear = O::Narrow16(O::CmpEq32(a0, O::Zero()), O::CmpEq32(a1, O::Zero()));
                if (O::AllSet(clear))
                    return;
                V inv = O::Narrow16(O::Sub32(O::Set32(256), a0), O::Sub32(O::Set32(256), a1));
                V d = O::Load16(dp);
                V out = O::Narrow16(n0, n1);
                for (int m : masks) {
                    // (x inv) >> 8 from the two halves of the product: it stays under x.
                    V x = O::And(d, O::Set16(m));
                    V part = O::Or(O::Sll16(O::MulHi16(x, inv), 8), O::Srl16(O::Mul16(x, inv), 8));
                    out = O::Add16(out, O::And(part, O::Set16(m)));
                }
                O::Store16(dp, O::Choose(clear, d, out));
            });
    }

    // Each channel c becomes (c (alpha + 1)) >> 8, cut to the layout's bits in its place; alpha stays on top.
    static void ToNativeRow(uint32_t* out, const uint32_t* argb, int count, SurfaceLayout layout)
    {
        SurfaceSteps<uint32_t, N>(out, argb, count, [&](uint32_t* dp, const uint32_t* sp) {
            V p = O::Load(sp);
            V a = O::Srl32(p, 24);
            V lo, hi;
            SpreadWeights(O::Add32(a, O::Set32(1)), lo, hi);
            V pre = O::Pack16(O::Srl16(O::Mul16(O::Lo8(p), lo), 8), O::Srl16(O::Mul16(O::Hi8(p), hi), 8));
            V rgb = O::And(pre, O::Set32(0xFFFFFF));
            if (layout == SurfaceLayout::R565)
                rgb = O::Or(O::Or(O::And(O::Srl32(rgb, 8), O::Set32(0xF800)),
                                  O::And(O::Srl32(rgb, 5), O::Set32(0x07E0))),
                            O::And(O::Srl32(rgb, 3), O::Set32(0x1F)));
            else if (layout == SurfaceLayout::X555)
                rgb = O::Or(O::Or(O::And(O::Srl32(rgb, 9), O::Set32(0x7C00)),
                                  O::And(O::Srl32(rgb, 6), O::Set32(0x03E0))),
                            O::And(O::Srl32(rgb, 3), O::Set32(0x1F)));
            O::Store(dp, O::Or(rgb, O::Sll32(a, 24)));
        });
    }

    template <SurfaceLayout LAYOUT>
    static void SurfaceRotatedStep(const RotatedSpan& r, void* dest, int64_t& u, int64_t& v, int count)
    {
        const V byte = O::Set32(0xFF);
        V texel[4], w[4];
        RotatedSamples(r, u, v, count, texel, w);
        V inv = O::Sub32(O::Set32(256), O::Add32(O::Add32(w[0], w[1]), O::Add32(w[2], w[3])));
        V sum[3]; // red, green, blue
        for (int c = 0; c < 3; ++c) {
            const int shift = 16 - 8 * c;
            V total = O::Zero();
            for (int q = 0; q < 4; ++q)
                total = O::Add32(total, O::Mul16(O::And(O::Srl32(texel[q], shift), byte), w[q]));
            sum[c] = O::Srl32(total, 8);
        }
        if constexpr (LAYOUT == SurfaceLayout::X888) {
            uint32_t* dp = static_cast<uint32_t*>(dest);
            V d = O::Load(dp), out = O::Zero();
            for (int c = 0; c < 3; ++c) {
                const int shift = 16 - 8 * c;
                V kept = O::Srl32(O::Mul16(O::And(O::Srl32(d, shift), byte), inv), 8);
                out = O::Or(out, O::Sll32(O::And(O::Add32(sum[c], kept), byte), shift));
            }
            O::Store(dp, out);
        } else {
            constexpr bool IS565 = LAYOUT == SurfaceLayout::R565;
            const V mask = O::Set32(IS565 ? 0x07E0F81F : 0x03E07C1F);
            uint16_t* dp = static_cast<uint16_t*>(dest);
            V d = O::Load16Wide(dp);
            V kept = KeptFiveBit(d, inv, mask);
            V p = O::Or(O::Or(O::Sll32(O::Srl32(sum[0], 3), IS565 ? 11 : 10),
                              O::Sll32(O::Srl32(sum[1], IS565 ? 2 : 3), 21)),
                        O::Srl32(sum[2], 3));
            V x = O::Add32(kept, p);
            O::Store16Narrow(dp, O::And(O::Or(x, O::Srl32(x, 16)), O::Set32(0xFFFF)));
        }
    }

    // The additive form: each channel's bilinear sum, scaled by its factor and cut to the channel's bits as
    // the add tables are indexed, added to the destination's channel and capped at the channel's maximum.
    template <SurfaceLayout LAYOUT>
    static void SurfaceRotatedAddStep(const RotatedSpan& r, void* dest, int64_t& u, int64_t& v, int count)
    {
        constexpr bool WIDE = LAYOUT == SurfaceLayout::X888, IS565 = LAYOUT == SurfaceLayout::R565;
        constexpr int BITS[3] = {WIDE ? 8 : 5, WIDE ? 8 : IS565 ? 6 : 5, WIDE ? 8 : 5};
        constexpr int SHIFTS[3] = {WIDE ? 16 : IS565 ? 11 : 10, WIDE ? 8 : 5, 0};
        const V byte = O::Set32(0xFF);
        V texel[4], w[4];
        RotatedSamples(r, u, v, count, texel, w);
        V total[3];
        for (int c = 0; c < 3; ++c) {
            total[c] = O::Zero();
            for (int q = 0; q < 4; ++q)
                total[c] = O::Add32(total[c], O::Mul16(O::And(O::Srl32(texel[q], 16 - 8 * c), byte), w[q]));
        }
        auto factor = [&](int c) { return O::Set32((r.mTint >> (16 - 8 * c)) & 0xFF); };
        const V added[3] = {
            O::Srl32(O::Mul32(O::Srl32(total[0], 16 - BITS[0]), factor(0)), 8),
            O::Srl32(O::Mul32(O::Sll32(total[1], 8), factor(1)), 32 - BITS[1]),
            O::Srl32(O::Mul32(total[2], factor(2)), 24 - BITS[2]),
        };
        V d = WIDE ? O::Load(static_cast<uint32_t*>(dest)) : O::Load16Wide(static_cast<uint16_t*>(dest));
        V out = O::Zero();
        for (int c = 0; c < 3; ++c) {
            const V max = O::Set32((1u << BITS[c]) - 1);
            V channel = O::Add32(added[c], O::And(O::Srl32(d, SHIFTS[c]), max));
            out = O::Or(out, O::Sll32(O::MinLanes(channel, max), SHIFTS[c]));
        }
        if constexpr (WIDE)
            O::Store(static_cast<uint32_t*>(dest), out);
        else
            O::Store16Narrow(static_cast<uint16_t*>(dest), out);
    }

    template <typename P, SurfaceLayout LAYOUT>
    static void SurfaceRotatedRowAs(void* to, const RotatedSpan& r)
    {
        auto step = r.mTinted ? &SurfaceRotatedAddStep<LAYOUT> : &SurfaceRotatedStep<LAYOUT>;
        int64_t u = r.mU, v = r.mV, n = 0;
        P* dest = static_cast<P*>(to);
        for (; n + N <= r.mCount; n += N)
            step(r, dest + n, u, v, N);
        if (n < r.mCount) {
            P d[N] = {};
            int left = int(r.mCount - n);
            std::memcpy(d, dest + n, size_t(left) * sizeof(P));
            step(r, d, u, v, left);
            std::memcpy(dest + n, d, size_t(left) * sizeof(P));
        }
    }

    static void SurfaceRotatedRow(void* dest, const RotatedSpan& r, SurfaceLayout layout)
    {
        switch (layout) {
        case SurfaceLayout::X888:
            return SurfaceRotatedRowAs<uint32_t, SurfaceLayout::X888>(dest, r);
        case SurfaceLayout::R565:
            return SurfaceRotatedRowAs<uint16_t, SurfaceLayout::R565>(dest, r);
        case SurfaceLayout::X555:
            return SurfaceRotatedRowAs<uint16_t, SurfaceLayout::X555>(dest, r);
        }
    }

    static constexpr BlitRows TABLE = {&Over,         &OntoOpaque,    &Tint,         &Add,
                                       &OverGathered, &FilteredRowOf, &RotatedRowsOf<false>, &RotatedRowsOf<true>,
                                       &SurfaceAdd,   &SurfaceOver,   &ToNativeRow,  &SurfaceRotatedRow};
};

} // namespace
} // namespace Lumo

#pragma once
// The span stores written once over a vector type: O supplies the operations on O::N pixels at a time,
// one pixel to a 32-bit lane. Every product is of two values below 32768 held in the low halves of the
// lanes, so one multiply-add of 16-bit pairs makes it. Included only by the per-instruction-set files.
#include <cstdint>
#include <cstring>

#include "raster/SpanRows.h"

namespace Lumo::Raster {
namespace {

template <typename O> struct SpanRowKernels
{
    using V = typename O::V;
    static constexpr int N = O::N;

    static V Channel(V v, int shift) { return O::And(O::Srl32(v, shift), O::Set32(0xFF)); }

    // floor(n / l) for n below 2^17 and l in 1..256: a quotient that is not whole lies at least 1 / n of
    // itself from the next integer, far more than a float's rounding moves it.
    static V Quotient(V n, V l) { return O::TruncF(O::DivF(O::ToF(n), O::ToF(l))); }

    // StoreArgb8888::Blend on every lane: the over operator onto a colour that is not premultiplied.
    static V Blend(V d, V s, V sa)
    {
        const V k256 = O::Set32(256);
        const V da = O::Srl32(d, 24);
        const V h = O::Sub32(k256, sa);
        V l = O::Sub32(k256, O::Srl32(O::Mul(O::Sub32(k256, da), h), 8));
        const V none = O::CmpEq32(l, O::Zero());
        l = O::Sub32(l, none); // 1 where it was 0; that lane keeps its pixel
        V out = O::Sll32(O::Sub32(l, O::Set32(1)), 24);
        for (int shift = 16; shift >= 0; shift -= 8) {
            const V n = O::Add32(O::Mul(O::Srl32(O::Mul(Channel(d, shift), da), 8), h),
                                 O::Sll32(Channel(s, shift), 8));
            V q = Quotient(n, l);
            const V over = O::CmpGt32(q, O::Set32(255));
            q = O::Or(O::And(over, O::Set32(255)), O::AndNot(over, q));
            out = O::Or(out, O::Sll32(q, shift));
        }
        return O::Select(none, d, out);
    }

    // The pixel's decision as the scalar kernel codes it: skip, opaque, or blend by the code.
    static void StoreCoded(uint32_t* dest, V s, V code)
    {
        const V opaque = O::CmpEq32(code, O::Set32(SPAN_CODE_OPAQUE));
        const V skip = O::CmpEq32(code, O::Set32(SPAN_CODE_SKIP));
        // Clear texels around a sprite skip whole vectors, its inside stores them opaque: the division
        // is made only where some lane blends.
        const V keep = O::Or(opaque, skip);
        if (O::AllSet(skip))
            return;
        const V d = O::Load(dest);
        const V opaqueColour = O::Or(s, O::Set32(0xFF000000u));
        if (O::AllSet(keep)) {
            O::Store(dest, O::Select(skip, d, opaqueColour));
            return;
        }
        const V result = O::Select(opaque, opaqueColour, Blend(d, s, code));
        O::Store(dest, O::Select(skip, d, result));
    }

    static void Step(uint32_t* dest, const uint32_t* colours, const uint8_t* codes)
    {
        StoreCoded(dest, O::Load(colours), O::LoadBytes(codes));
    }

    // (c x k) >> 8 for each channel of 0x00RRGGBB; every k is 0..255 (one per lane, or a channel's own).
    static V ScaleRgb(V c, V kr, V kg, V kb)
    {
        return O::Or(O::Or(O::Sll32(O::Srl32(O::Mul(Channel(c, 16), kr), 8), 16),
                           O::Sll32(O::Srl32(O::Mul(Channel(c, 8), kg), 8), 8)),
                     O::Srl32(O::Mul(Channel(c, 0), kb), 8));
    }

    // The texel at each lane's index, 0 where the index is at or past the texture's end.
    static V Texels(V index, const TexturedRun& span)
    {
        return O::Gather(span.mTexels, index, O::LessUnsigned(index, O::Set32(span.mCount)));
    }

    static V NearestTexels(V u, V v, const TexturedRun& span)
    {
        return Texels(O::Add32(O::Mul16To32(O::Srl32(v, 16), O::Set32(span.mWidth)), O::Srl32(u, 16)), span);
    }

    // BilinearTexel on every lane: four texels weighted by truncated products, colour premultiplied.
    static V BilinearTexels(V u, V v, const TexturedRun& span)
    {
        const V whole = O::Set32(0xFFFF0000u);
        const V fu = O::And(u, whole);
        const V fv = O::And(v, whole);
        const V width = O::Set32(span.mWidth);
        const V index = O::Add32(O::MulLo32(O::Sra32(fv, 16), width), O::Sra32(fu, 16));
        const V one = O::Set32(1);
        const V t00 = Texels(index, span);
        const V t10 = Texels(O::Add32(index, one), span);
        const V t01 = Texels(O::Add32(index, width), span);
        const V t11 = Texels(O::Add32(O::Add32(index, width), one), span);
        const V fraction = O::Set32(0xFFFE);
        const V fx = O::Or(O::And(O::Sub32(u, fu), fraction), one);
        const V fy = O::Or(O::And(O::Sub32(v, fv), fraction), one);
        const V full = O::Set32(0x10000);
        const V gx = O::Sub32(full, fx);
        const V gy = O::Sub32(full, fy);
        auto weight = [](V a, V b, V t) {
            return O::Srl32(O::Mul16To32(O::Srl32(O::Mul16To32(a, b), 16), O::Srl32(t, 24)), 16);
        };
        const V a00 = weight(gx, gy, t00);
        const V a10 = weight(fx, gy, t10);
        const V a01 = weight(gx, fy, t01);
        const V a11 = weight(fx, fy, t11);
        V out = O::Sll32(O::Add32(O::Add32(a00, a10), O::Add32(a01, a11)), 24);
        for (int shift = 16; shift >= 0; shift -= 8) {
            const V sum = O::Add32(O::Add32(O::Mul(Channel(t00, shift), a00), O::Mul(Channel(t10, shift), a10)),
                                   O::Add32(O::Mul(Channel(t01, shift), a01), O::Mul(Channel(t11, shift), a11)));
            out = O::Or(out, O::Sll32(O::Srl32(sum, 8), shift));
        }
        return out;
    }

    // N pixels of the textured kernel without vertex colours: the texels' colours and codes as the scalar
    // kernel makes them, then stored.
    template <bool SMOOTH, bool BLEND, bool TINT> static void TexturedStep(uint32_t* dest, V u, V v, const TexturedRun& span)
    {
        const V x = SMOOTH ? BilinearTexels(u, v, span) : NearestTexels(u, v, span);
        const V alpha = O::Srl32(x, 24);
        V colour, code;
        if constexpr (!TINT) {
            const V opaque = BLEND ? O::CmpGt32(alpha, O::Set32(239)) : O::Set32(0xFFFFFFFFu);
            colour = SMOOTH ? x : O::Select(opaque, x, ScaleRgb(x, alpha, alpha, alpha));
            code = O::Select(opaque, O::Set32(SPAN_CODE_OPAQUE), alpha);
        } else {
            const V ka = O::Set32(span.mAlpha);
            V m = ScaleRgb(x, O::Set32(span.mRed), O::Set32(span.mGreen), O::Set32(span.mBlue));
            if constexpr (SMOOTH)
                m = ScaleRgb(m, ka, ka, ka);
            const V sa = O::Srl32(O::Mul(ka, BLEND ? alpha : O::Set32(255)), 8);
            const V opaque = O::CmpGt32(sa, O::Set32(239));
            colour = SMOOTH ? m : O::Select(opaque, m, ScaleRgb(m, sa, sa, sa));
            code = O::Select(opaque, O::Set32(SPAN_CODE_OPAQUE), sa);
        }
        if constexpr (BLEND)
            code = O::Select(O::CmpGt32(O::Set32(9), alpha), O::Set32(SPAN_CODE_SKIP), code);
        StoreCoded(dest, colour, code);
    }

    template <bool SMOOTH, bool BLEND, bool TINT>
    static void Textured(uint32_t* dest, int count, const TexturedRun& span)
    {
        uint32_t u0[N], v0[N];
        for (int i = 0; i < N; ++i) {
            u0[i] = span.mU + static_cast<uint32_t>(i) * span.mStepU;
            v0[i] = span.mV + static_cast<uint32_t>(i) * span.mStepV;
        }
        V u = O::Load(u0);
        V v = O::Load(v0);
        const V stepU = O::Set32(span.mStepU * uint32_t(N));
        const V stepV = O::Set32(span.mStepV * uint32_t(N));
        int i = 0;
        for (; i + N <= count; i += N) {
            TexturedStep<SMOOTH, BLEND, TINT>(dest + i, u, v, span);
            u = O::Add32(u, stepU);
            v = O::Add32(v, stepV);
        }
        if (i < count) {
            uint32_t d[N] = {};
            const size_t n = static_cast<size_t>(count - i);
            std::memcpy(d, dest + i, n * sizeof(uint32_t));
            TexturedStep<SMOOTH, BLEND, TINT>(d, u, v, span);
            std::memcpy(dest + i, d, n * sizeof(uint32_t));
        }
    }

    static void StoreArgb8888(uint32_t* dest, const uint32_t* colours, const uint8_t* codes, int count)
    {
        int i = 0;
        for (; i + N <= count; i += N)
            Step(dest + i, colours + i, codes + i);
        if (i < count) {
            // The last few pixels in copies; the lanes past the end are skipped.
            uint32_t d[N] = {}, s[N] = {};
            uint8_t c[N];
            std::memset(c, SPAN_CODE_SKIP, sizeof(c));
            const size_t n = static_cast<size_t>(count - i);
            std::memcpy(d, dest + i, n * sizeof(uint32_t));
            std::memcpy(s, colours + i, n * sizeof(uint32_t));
            std::memcpy(c, codes + i, n);
            Step(d, s, c);
            std::memcpy(dest + i, d, n * sizeof(uint32_t));
        }
    }

    static constexpr SpanRows TABLE = {
        &StoreArgb8888,
        {nullptr, &Textured<false, true, false>, &Textured<false, false, true>, &Textured<false, true, true>},
        {nullptr, &Textured<true, true, false>, &Textured<true, false, true>, &Textured<true, true, true>}};
};

} // namespace
} // namespace Lumo::Raster

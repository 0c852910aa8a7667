#pragma once
// The span rows of every destination block written once over a vector type: O supplies the operations
// on O::N pixels at a time, one pixel to a 32-bit lane (16-bit destinations widened on load, narrowed on
// store). Products are of 16-bit values, by a multiply-add of pairs, a 16-bit multiplication of both
// halves of a lane, or a full 16 x 16-bit product. Included only by the per-instruction-set files.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "raster/DrawnColumns.h"
#include "raster/SpanRows.h"

namespace Lumo::Raster {
namespace {

template <typename O> struct SpanRowKernels
{
    using V = typename O::V;
    static constexpr int N = O::N;

    static V Channel(V v, int shift) { return O::And(O::Srl32(v, shift), O::Set32(0xFF)); }

    // floor(n / l) for n below 2^17 and l in 1..256: a quotient that is not whole lies at least 1 / n of
    // itself from the next integer, far more than a float's rounding moves it. The divider works beside
    // the other units, so three divisions cost less than a reciprocal and its corrections.
    [[gnu::always_inline]] static V Quotient(V n, V l) { return O::TruncF(O::DivF(O::ToF(n), O::ToF(l))); }

    // StoreArgb8888::Blend on every lane: the over operator onto a colour that is not premultiplied. Lanes
    // set in unused are thrown away after, so only the others decide whether the quotients are shifts.
    [[gnu::always_inline]] static V BlendArgb(V d, V s, V sa, V unused)
    {
        const V k256 = O::Set32(256);
        const V da = O::Srl32(d, 24);
        const V h = O::Sub32(k256, sa);
        // Over opaque pixels, as the board's field is, the result's alpha is 255 (254 under a source of alpha
        // 0, see below) and (c x 255) >> 8 is c - 1 for every channel above 0.
        if (O::AllSet(O::Or(O::CmpEq32(da, O::Set32(255)), unused))) {
            const V kept = ScaleBy(O::SubSatU8(d, O::Set32(0x010101u)), h);
            const V alpha = O::Add32(O::Set32(0xFF000000u), O::Sll32(O::CmpEq32(sa, O::Zero()), 24));
            return O::Or(O::AddSatU8(kept, O::And(s, O::Set32(0xFFFFFFu))), alpha);
        }
        V l = O::Sub32(k256, O::Srl32(O::Mul(O::Sub32(k256, da), h), 8));
        // Where the result's alpha is whole, as over opaque pixels, each quotient is a shift: the channel is
        // p + ((((c x da) >> 8) x h) >> 8), clamped at 255, so the bytes blend in place. A source of alpha 0
        // over an opaque pixel divides (x + p) x 256 by 255, with x = (c x 255) >> 8: that is x + p below
        // 255 and clamped above, the same sum with h = 256, and the alpha 254 that l gives.
        const V clearOverOpaque = O::And(O::CmpEq32(sa, O::Zero()), O::CmpEq32(da, O::Set32(255)));
        if (O::AllSet(O::Or(O::Or(O::CmpEq32(l, k256), clearOverOpaque), unused))) {
            const V kept = ScaleBy(ScaleBy(d, da), h);
            return O::Or(O::AddSatU8(kept, O::And(s, O::Set32(0xFFFFFFu))),
                         O::Sll32(O::Sub32(l, O::Set32(1)), 24));
        }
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

    // (c x k) >> 8 for each channel of 0x00RRGGBB, every k 0..256: red and blue share one 16-bit
    // multiplication, each in its own half of the lane, so kRedBlue holds red's k in its upper half.
    [[gnu::always_inline]] static V ScaleEach(V c, V kRedBlue, V kGreen)
    {
        const V rb = O::Srl16(O::Mul16(O::And(c, O::Set32(0xFF00FFu)), kRedBlue), 8);
        const V g = O::Srl16(O::Mul16(Channel(c, 8), kGreen), 8);
        return O::Or(rb, O::Sll32(g, 8));
    }

    // The same with one k per lane.
    [[gnu::always_inline]] static V ScaleBy(V c, V k) { return ScaleEach(c, O::Or(k, O::Sll32(k, 16)), k); }

    // The destination blocks as the scalar stores in PixelStores.h write them, one pixel to a lane.
    struct DestArgb8888
    {
        using Pixel = uint32_t;
        static V Load(const Pixel* p) { return O::Load(p); }
        static void Store(Pixel* p, V v) { O::Store(p, v); }
        static V Opaque(V s) { return O::Or(s, O::Set32(0xFF000000u)); }
        [[gnu::always_inline]] static V Blend(V d, V s, V sa, V unused)
        {
            return BlendArgb(d, s, sa, unused);
        }
    };

    struct DestRgb888 : DestArgb8888
    {
        [[gnu::always_inline]] static V Blend(V d, V s, V sa, V)
        {
            const V dst = ScaleBy(d, O::Sub32(O::Set32(255), sa));
            return O::Or(O::Add32(O::And(s, O::Set32(0xFFFFFFu)), dst), O::Set32(0xFF000000u));
        }

        // The whole store in 16-bit lanes, every lane one sum (c x ka >> 8) + (d x kd >> 8): a blend lane
        // scales c by sa (unless it comes premultiplied) and d by 255 - sa, an opaque lane keeps c and a
        // skipped one d, each by a weight of 256. A premultiplied channel is at most sa, so no sum carries
        // past 254 and the saturating pack is the scalar store's plain sum.
        template <bool PREMULTIPLIED> [[gnu::always_inline]] static V Over(V d, V c, V sa, V opaque, V skip)
        {
            const V k256 = O::Set32(256);
            const V ka = O::AndNot(skip, PREMULTIPLIED ? k256 : O::Select(opaque, k256, sa));
            const V kd = O::Select(skip, k256, O::AndNot(opaque, O::Sub32(O::Set32(255), sa)));
            auto half = [&](V cw, V dw, V kaw, V kdw) { return O::Add16(O::MulHi16(cw, kaw), O::MulHi16(dw, kdw)); };
            const V low = half(O::WidenLo8(c), O::WidenLo8(d), O::SpreadLo16(ka), O::SpreadLo16(kd));
            const V high = half(O::WidenHi8(c), O::WidenHi8(d), O::SpreadHi16(ka), O::SpreadHi16(kd));
            return O::Or(O::PackSatU16(low, high), O::AndNot(skip, O::Set32(0xFF000000u)));
        }
    };

    // StoreAdd888: the colour the RGB888 store writes over black, added with saturation; StoreMasked takes it
    // by its own road, as no lane's result is the colour alone.
    struct DestAdd888
    {
        using Pixel = uint32_t;
        static constexpr bool kAdds = true;
        static V Load(const Pixel* p) { return O::Load(p); }
        static void Store(Pixel* p, V v) { O::Store(p, v); }
        static V Opaque(V s) { return s; }
        static V Blend(V, V s, V, V) { return s; }
    };

    template <uint32_t RedMask, int RedShift, uint32_t GreenMask, int GreenShift> struct Dest16
    {
        using Pixel = uint16_t;
        static constexpr uint32_t kRedBlue = RedMask | 0x1Fu;
        static constexpr uint32_t kRedMask = RedMask, kGreenMask = GreenMask;
        static constexpr int kRedAt = std::countr_zero(RedMask), kGreenShift = GreenShift;
        static V Load(const Pixel* p) { return O::Load16(p); }
        static void Store(Pixel* p, V v) { O::Store16(p, v); }
        static V Opaque(V c)
        {
            return O::Or(O::Or(O::And(O::Srl32(c, RedShift), O::Set32(RedMask)),
                               O::And(O::Srl32(c, GreenShift), O::Set32(GreenMask))),
                         O::And(O::Srl32(c, 3), O::Set32(0x1Fu)));
        }
        // The sum may carry out of a field as the scalar one does; the store keeps the low 16 bits.
        [[gnu::always_inline]] static V Blend(V d, V s, V sa, V)
        {
            const V k = O::Srl32(O::Sub32(O::Set32(255), sa), 3);
            const V rb =
                O::And(O::Srl32(O::Mul16To32(O::And(d, O::Set32(kRedBlue)), k), 5), O::Set32(kRedBlue));
            const V g = O::And(O::Srl32(O::Mul16(O::And(d, O::Set32(GreenMask)), k), 5), O::Set32(GreenMask));
            return O::Add32(O::Or(rb, g), Opaque(s));
        }

        // The whole store with one pack: an opaque lane scales its colour by 256 and, as a blend by 255, the
        // pixel by 0.
        template <bool PREMULTIPLIED> [[gnu::always_inline]] static V Over(V d, V c, V sa, V opaque, V skip)
        {
            const V source = PREMULTIPLIED ? c : ScaleBy(c, O::Select(opaque, O::Set32(256), sa));
            const V blend = Blend(d, source, O::Or(sa, O::And(opaque, O::Set32(255))), skip);
            return O::Select(skip, d, blend);
        }
    };
    using DestRgb565 = Dest16<0xF800u, 8, 0x7E0u, 5>;
    using DestRgb555 = Dest16<0x7C00u, 9, 0x3E0u, 6>;

    // The lanes from n on.
    static V PastLanes(size_t n) { return O::CmpGt32(O::Lanes(), O::Set32(uint32_t(n) - 1)); }

    // The first n pixels of a row into a vector-sized copy and back, for the last few of a span; masked
    // loads and stores where the instruction set has them.
    template <class Pixel> static void CopyIn(Pixel* copy, const Pixel* row, size_t n)
    {
        if constexpr (sizeof(Pixel) == 4 && requires { O::LoadFirst(row, n); })
            O::Store(copy, O::LoadFirst(row, n));
        else
            std::memcpy(copy, row, n * sizeof(Pixel));
    }
    template <class Pixel> static void CopyOut(Pixel* row, const Pixel* copy, size_t n)
    {
        if constexpr (sizeof(Pixel) == 4 && requires { O::StoreFirst(row, n, O::Zero()); })
            O::StoreFirst(row, n, O::Load(copy));
        else
            std::memcpy(row, copy, n * sizeof(Pixel));
    }

    // The scalar stores' decision on every lane: skipped lanes keep their pixel, opaque ones take the
    // colour, the others blend the colour premultiplied by sa (made here unless it comes so). Clear texels
    // around a sprite skip whole vectors and its inside stores them opaque: the blend colour and the blend
    // are made only where some lane needs them.
    template <class D, bool PREMULTIPLIED>
    [[gnu::always_inline]] static void StoreMasked(typename D::Pixel* dest, V colour, V sa, V opaque, V skip)
    {
        if (O::AllSet(skip))
            return;
        const V d = D::Load(dest);
        if constexpr (requires { D::kAdds; }) {
            // Over black an opaque lane is its colour and a blend its colour premultiplied; a skip adds nothing.
            const V drawn = PREMULTIPLIED ? colour : O::Select(opaque, colour, ScaleBy(colour, sa));
            D::Store(dest, O::AddSatU8(d, O::AndNot(skip, O::And(drawn, O::Set32(0xFFFFFFu)))));
            return;
        }
        if (O::AllSet(O::Or(opaque, skip))) {
            D::Store(dest, O::Select(skip, d, D::Opaque(colour)));
            return;
        }
        if constexpr (requires { D::template Over<PREMULTIPLIED>(d, colour, sa, opaque, skip); }) {
            D::Store(dest, D::template Over<PREMULTIPLIED>(d, colour, sa, opaque, skip));
        } else {
            const V blendColour = PREMULTIPLIED ? colour : ScaleBy(colour, sa);
            const V result =
                O::Select(opaque, D::Opaque(colour), D::Blend(d, blendColour, sa, O::Or(opaque, skip)));
            D::Store(dest, O::Select(skip, d, result));
        }
    }

    // The same for colours coded as the scalar kernel codes them: skip, opaque, or blend by the code.
    template <class D> static void StoreCoded(typename D::Pixel* dest, V s, V code)
    {
        StoreMasked<D, true>(dest, s, code, O::CmpEq32(code, O::Set32(SPAN_CODE_OPAQUE)),
                             O::CmpEq32(code, O::Set32(SPAN_CODE_SKIP)));
    }

    // The texel at each lane's index, 0 where the index is at or past the texture's end.
    [[gnu::always_inline]] static V Texels(V index, const TexturedRun& span)
    {
        return O::Gather(span.mTexels, index, O::LessUnsigned(index, O::Set32(span.mCount)));
    }

    // The texels at each lane's index and the one after it. Where every lane has both inside the
    // texture, each pair is one load; else each texel is checked alone.
    [[gnu::always_inline]] static void TexelPairs(V index, const TexturedRun& span, V& first, V& second)
    {
        if (span.mCount >= 2 && O::AllSet(O::LessUnsigned(index, O::Set32(span.mCount - 1)))) {
            O::GatherPairs(span.mTexels, index, first, second);
            return;
        }
        first = Texels(index, span);
        second = Texels(O::Add32(index, O::Set32(1)), span);
    }

    // Where the N lanes starting at (u, v) all read one row of the texture within N texels of the first
    // lane's, mFirst points there and the N texels from it lie inside the texture (for bilinear texels,
    // with the row below and one texel more): they load as a vector, without a gather. mRun says the
    // lanes read them in order; else (only where the instruction set can) each lane picks its own.
    struct Window
    {
        const uint32_t* mFirst = nullptr;
        bool mRun = false;
    };

    // A step of at most one texel moves each lane on by 0 or 1 whole texels, one of at most two by 1 or
    // 2: the first lane's and the last's texels then bound every lane's, and they lie N - 1 apart only if
    // every step is 1. A wrap of u, or a change of its sign for the signed bilinear index, gives a
    // spread far larger than N.
    template <bool SMOOTH> static Window WindowOf(uint32_t u, uint32_t v, const TexturedRun& span)
    {
        const uint32_t uLast = u + uint32_t(N - 1) * span.mStepU;
        const uint32_t spread = (uLast >> 16) - (u >> 16);
        Window window;
        if (span.mStepU <= 0x1FFFFu && spread == uint32_t(N - 1))
            window.mRun = true;
        else if (!O::kPermute || span.mStepU > 0x10000u || spread >= uint32_t(N))
            return {};
        if (SMOOTH && ((u ^ uLast) & 0x80000000u) != 0)
            return {};
        const int64_t vLast = int64_t(v) + int64_t(N - 1) * int64_t(static_cast<int32_t>(span.mStepV));
        if (vLast < 0 || vLast > int64_t(UINT32_MAX) || (uint32_t(vLast) >> 16) != (v >> 16))
            return {};
        const uint32_t index = SMOOTH ? uint32_t(static_cast<int32_t>(v) >> 16) * span.mWidth +
                                            uint32_t(static_cast<int32_t>(u) >> 16)
                                      : (v >> 16) * span.mWidth + (u >> 16);
        const uint64_t last = uint64_t(index) + uint64_t(N - 1) + (SMOOTH ? uint64_t(span.mWidth) + 1 : 0);
        if (last >= span.mCount)
            return {};
        window.mFirst = span.mTexels + index;
        return window;
    }

    // The N texels from first + at, each lane taking its own by its offset from the window's first texel.
    [[gnu::always_inline]] static V FromWindow(const Window& window, size_t at, V offsets)
    {
        const V texels = O::Load(window.mFirst + at);
        if constexpr (O::kPermute) {
            if (!window.mRun)
                return O::Permute(texels, offsets);
        }
        return texels;
    }

    [[gnu::always_inline]] static V NearestTexels(V u, V v, const TexturedRun& span, const Window& window)
    {
        const V index = O::Add32(O::Mul16To32(O::Srl32(v, 16), O::Set32(span.mWidth)), O::Srl32(u, 16));
        if (window.mFirst)
            return FromWindow(window, 0, O::Sub32(index, O::Set32(uint32_t(window.mFirst - span.mTexels))));
        return Texels(index, span);
    }

    // A position's weight of the texel after it: its fraction made odd, so that neither weight is 0 or 65536.
    [[gnu::always_inline]] static V Fraction(V p)
    {
        return O::Or(O::And(p, O::Set32(0xFFFE)), O::Set32(1));
    }

    // A position's weights of the texel after it (Fractions) and of its own (Owns), in both 16-bit halves of
    // each lane: products of such values come in both halves too, and a colour's red and blue take them so.
    [[gnu::always_inline]] static V Fractions(V p) { return O::DupLow16(Fraction(p)); }
    [[gnu::always_inline]] static V Owns(V fractions) { return O::Sub16(O::Zero(), fractions); }

    // BilinearTexel on every lane from its four texels: weights of truncated products, colour premultiplied.
    // Every factor is below 65536, so a product shifted down 16 is the high half of a 16-bit multiplication;
    // each channel's product stays below 65536 too, so red and blue share one 16-bit multiplication.
    [[gnu::always_inline]] static V BilinearMix(V u, V v, V t00, V t10, V t01, V t11)
    {
        const V fy = Fractions(v);
        return BilinearMixDown(u, fy, Owns(fy), t00, t10, t01, t11);
    }

    // The same with the weights down (fy) and up (gy) made already by Fractions and Owns, as for a row whose
    // position down is one.
    [[gnu::always_inline]] static V BilinearMixDown(V u, V fy, V gy, V t00, V t10, V t01, V t11)
    {
        const V fx = Fractions(u);
        const V gx = Owns(fx);
        // Each weight in both halves, as the red and blue multiplication wants it; the green one's high half
        // multiplies 0, and the alpha keeps the low byte of the low half's sum.
        auto weight = [](V a, V b, V t) { return O::MulHi16(O::MulHi16(a, b), O::AlphaBoth(t)); };
        const V a00 = weight(gx, gy, t00);
        const V a10 = weight(fx, gy, t10);
        const V a01 = weight(gx, fy, t01);
        const V a11 = weight(fx, fy, t11);
        const V redBlue = O::Set32(0xFF00FFu);
        auto rb = [&](V t, V a) { return O::Mul16(O::And(t, redBlue), a); };
        auto g = [&](V t, V a) { return O::Mul16(Channel(t, 8), a); };
        const V sumRb = O::Add32(O::Add32(rb(t00, a00), rb(t10, a10)), O::Add32(rb(t01, a01), rb(t11, a11)));
        const V sumG = O::Add32(O::Add32(g(t00, a00), g(t10, a10)), O::Add32(g(t01, a01), g(t11, a11)));
        const V alpha = O::Sll32(O::Add32(O::Add32(a00, a10), O::Add32(a01, a11)), 24);
        return O::Or(O::Or(alpha, O::And(O::Srl32(sumRb, 8), redBlue)), O::And(sumG, O::Set32(0xFF00u)));
    }

    [[gnu::always_inline]] static V BilinearTexels(V u, V v, const TexturedRun& span, const Window& window)
    {
        const V whole = O::Set32(0xFFFF0000u);
        const V width = O::Set32(span.mWidth);
        const V index =
            O::Add32(O::MulLo32(O::Sra32(O::And(v, whole), 16), width), O::Sra32(O::And(u, whole), 16));
        V t00, t10, t01, t11;
        if (window.mFirst) {
            const V offsets = O::Sub32(index, O::Set32(uint32_t(window.mFirst - span.mTexels)));
            t00 = FromWindow(window, 0, offsets);
            t10 = FromWindow(window, 1, offsets);
            t01 = FromWindow(window, span.mWidth, offsets);
            t11 = FromWindow(window, span.mWidth + 1, offsets);
        } else {
            TexelPairs(index, span, t00, t10);
            TexelPairs(O::Add32(index, width), span, t01, t11);
        }
        return BilinearMix(u, v, t00, t10, t01, t11);
    }

    // A span's first and last texture positions as the lanes take them: unsigned for nearest texels, signed
    // for bilinear ones. False where the lanes would wrap them or the span leaves its texture row.
    struct Extent
    {
        int64_t mU, mV, mULast;
    };
    template <bool SMOOTH> static bool OneRow(const TexturedRun& span, int count, Extent& e)
    {
        const int64_t steps = count - 1;
        e.mU = SMOOTH ? int64_t(static_cast<int32_t>(span.mU)) : int64_t(span.mU);
        e.mV = SMOOTH ? int64_t(static_cast<int32_t>(span.mV)) : int64_t(span.mV);
        e.mULast = e.mU + steps * int64_t(span.mStepU);
        const int64_t vLast = e.mV + steps * int64_t(static_cast<int32_t>(span.mStepV));
        const int64_t low = SMOOTH ? INT32_MIN : 0;
        const int64_t high = SMOOTH ? INT32_MAX : UINT32_MAX;
        return e.mULast <= high && vLast >= low && vLast <= high && (vLast >> 16) == (e.mV >> 16);
    }

    // Where every pixel of a span reads the texel after the last one's, along one texture row, all inside
    // the texture (for bilinear texels with the row below and one texel more), the first pixel's texel;
    // else null. A step within a texel of 1 moves on by 0 or 1 (or 1 or 2) whole texels each pixel, so
    // the first and last pixels' texels lie count - 1 apart only if every step is 1.
    template <bool SMOOTH> static const uint32_t* RunOf(const TexturedRun& span, int count)
    {
        Extent e;
        if (count < N || span.mStepU == 0 || span.mStepU >= 0x20000u || !OneRow<SMOOTH>(span, count, e))
            return nullptr;
        if ((e.mULast >> 16) - (e.mU >> 16) != count - 1)
            return nullptr;
        const int64_t first = (e.mV >> 16) * int64_t(span.mWidth) + (e.mU >> 16);
        const int64_t last = first + count - 1 + (SMOOTH ? int64_t(span.mWidth) + 1 : 0);
        if (first < 0 || last >= int64_t(span.mCount))
            return nullptr;
        return span.mTexels + first;
    }

    // Where a span reads one texture row (for bilinear texels, one pair of rows), stepping at most a texel
    // a pixel, and the instruction set can pick lanes, that row: each vector's texels lie within N of its
    // first lane's, and those N (with the next one and the row below for bilinear texels) lie inside the
    // texture for every whole vector of the span. Else null.
    template <bool SMOOTH> static const uint32_t* RowOf(const TexturedRun& span, int count)
    {
        Extent e;
        if (!O::kPermute || count < N || span.mStepU == 0 || span.mStepU > 0x10000u ||
            !OneRow<SMOOTH>(span, count, e))
            return nullptr;
        const int64_t row = (e.mV >> 16) * int64_t(span.mWidth);
        const int64_t lastVector = e.mU + int64_t(count / N * N - N) * int64_t(span.mStepU);
        const int64_t reach = N - 1 + (SMOOTH ? int64_t(span.mWidth) + 1 : 0);
        if (row + (e.mU >> 16) < 0 || row + (lastVector >> 16) + reach >= int64_t(span.mCount))
            return nullptr;
        return span.mTexels + row;
    }

    // N pixels of the textured kernel without vertex colours from their texels' colours: codes as the
    // scalar kernel makes them, then stored.
    // Texels of alpha 8 or less leave the pixel as it is.
    static V Clear(V x) { return O::CmpGt32(O::Set32(9), O::Srl32(x, 24)); }

    // Lanes set in past lie beyond the span's end and are skipped, so they decide no branch.
    template <class D, bool SMOOTH, bool BLEND, bool TINT>
    [[gnu::always_inline]] static void TexturedShade(typename D::Pixel* dest, V x, const TexturedRun& span,
                                                     V past)
    {
        const V alpha = O::Srl32(x, 24);
        const V skip = BLEND ? O::Or(Clear(x), past) : past;
        if constexpr (!TINT) {
            const V opaque = BLEND ? O::CmpGt32(alpha, O::Set32(239)) : O::Set32(0xFFFFFFFFu);
            StoreMasked<D, SMOOTH>(dest, x, alpha, opaque, skip);
        } else {
            const V ka = O::Set32(span.mAlpha);
            V m = ScaleEach(x, O::Set32(span.mRed << 16 | span.mBlue), O::Set32(span.mGreen));
            if constexpr (SMOOTH)
                m = ScaleBy(m, ka);
            const V sa = O::Srl32(O::Mul(ka, BLEND ? alpha : O::Set32(255)), 8);
            const V opaque = O::CmpGt32(sa, O::Set32(239));
            StoreMasked<D, SMOOTH>(dest, m, sa, opaque, skip);
        }
    }

    // Whether a span has a whole vector and may keep to one texture row: not where it steps a row or more
    // down its length, as turned sprites' spans do.
    static bool MayKeepToRow(const TexturedRun& span, int count)
    {
        return count >= N &&
               int64_t(count - 1) * std::abs(int64_t(static_cast<int32_t>(span.mStepV))) < 0x10000;
    }

    // Lanes past the texture read index 0 and are cleared after; an empty texture lends them a zero.
    static TexturedRun Readable(const TexturedRun& run)
    {
        static constexpr uint32_t NO_TEXEL = 0;
        TexturedRun span = run;
        if (span.mCount == 0)
            span.mTexels = &NO_TEXEL;
        return span;
    }

    // Each lane's position, start + step x its lane's number, wrapping in 32 bits.
    static V Positions(uint32_t start, uint32_t step, V numbers)
    {
        return O::Add32(O::Set32(start), O::MulLo32(O::Set32(step), numbers));
    }

    // The last n pixels of a span (n below N) from their texels x, in a copy. A sprite's clear edge often
    // fills them: then the row is not touched at all.
    template <class D, bool SMOOTH, bool BLEND, bool TINT>
    [[gnu::always_inline]] static void TexturedLast(typename D::Pixel* dest, size_t n, V x,
                                                    const TexturedRun& span)
    {
        const V past = PastLanes(n);
        if (BLEND && O::AllSet(O::Or(Clear(x), past)))
            return;
        alignas(32) typename D::Pixel d[N] = {};
        CopyIn(d, dest, n);
        TexturedShade<D, SMOOTH, BLEND, TINT>(d, x, span, past);
        CopyOut(dest, d, n);
    }

    // Whether a block's bilinear pixels that add 0 leave their pixel as it is: only an additive target's do.
    template <class D, bool SMOOTH> static constexpr bool kLeavesWeak = SMOOTH && requires { D::kAdds; };

    // floor(n / d) for 0 <= n < 2^40 and d > 0, from reciprocal = floor((2^64 - 1) / d): the high half of their
    // product falls short of it by less than n x 2^-63, so by at most one, and one multiplication tells which.
    // A whole division, or a double's, would cost more than the rest of a span's set-up.
    static int64_t WholeSteps(int64_t n, int64_t d, uint64_t reciprocal)
    {
        const int64_t q = static_cast<int64_t>((static_cast<unsigned __int128>(uint64_t(n)) * reciprocal) >> 64);
        return q + int64_t((q + 1) * d <= n);
    }

    // The pixels first .. last of a bilinear span that may add anything, by its texture's drawn columns
    // (raster/DrawnColumns.h); every other pixel adds 0. reciprocal is StepReciprocal's. Pixel k reads the texels
    // i, i + 1, i + width and i + width + 1 from the flat index i = row x width + column: a column of -1 reads the
    // last texel of the rows above, and one of width - 1 the first of the rows below. A span that leaves its
    // texture row or steps backwards is bounded by the texture's bounding words instead; every pixel is kept
    // where the span reads columns the words do not cover or its positions wrap.
    static void AddingPixels(const TexturedRun& span, int count, uint64_t reciprocal, int& first, int& last)
    {
        first = 0;
        last = count - 1;
        const int64_t width = span.mWidth;
        if (!span.mDrawn || count <= 0 || width <= 0 || width > DRAWN_MOST_WIDTH)
            return;
        const int64_t step = static_cast<int32_t>(span.mStepU);
        const int64_t u = static_cast<int32_t>(span.mU), uLast = u + int64_t(count - 1) * step;
        const int64_t v = static_cast<int32_t>(span.mV);
        const int64_t vLast = v + int64_t(count - 1) * int64_t(static_cast<int32_t>(span.mStepV));
        if (uLast < INT32_MIN || uLast > INT32_MAX || vLast < INT32_MIN || vLast > INT32_MAX)
            return;
        if (step < 0 || (v >> 16) != (vLast >> 16)) {
            BoxAddingPixels(span, count, u, uLast, v, first, last);
            return;
        }
        const int64_t row = v >> 16;
        int64_t low = width + 1, high = -2;
        if (span.mDrawnLevel >= 0 && row >= -2 && row * width <= int64_t(span.mCount)) {
            const uint32_t word = span.mDrawn[size_t(row + 2) * DRAWN_LEVELS + size_t(span.mDrawnLevel)];
            low = DrawnFirst(word);
            high = DrawnLast(word);
        }
        if (low > high) {
            low = width + 1;
            high = -2;
        }
        // Pixels at columns -1 .. low - 2 read no column from low on, those at high + 1 .. width - 1 none up
        // to high.
        if ((u >> 16) >= -1) {
            const int64_t from = std::min(low - 1, width) * 65536;
            if (u < from)
                first = step == 0 ? count : int(std::min<int64_t>(WholeSteps(from - u - 1, step, reciprocal) + 1, count));
        }
        if ((uLast >> 16) <= width - 1) {
            const int64_t to = (std::max(high, int64_t(-2)) + 1) * 65536;
            if (uLast >= to)
                last = to - 1 - u < 0 || step == 0 ? -1
                                                   : int(std::min<int64_t>(WholeSteps(to - 1 - u, step, reciprocal), count - 1));
        }
    }

    // floor(n / d) for d > 0.
    static int64_t FloorSteps(int64_t n, int64_t d) { return n >= 0 ? n / d : -((d - 1 - n) / d); }

    // The pixels first .. last of a span that crosses texture rows, or steps backwards, that may add anything, by
    // its texture's bounding words: a pixel whose sample lies outside all the columns and rows any strong texel
    // is read from adds 0. The pixels doing so are those whose texel position stays within two pairs of bounds,
    // each bounding pixels from one side along a straight line. Every pixel is kept where the span reads columns
    // past the texture's ends (then a sample reaches into the neighbouring rows).
    [[gnu::noinline]] static void BoxAddingPixels(const TexturedRun& span, int count, int64_t u, int64_t uLast, int64_t v, int& first,
                                int& last)
    {
        const int64_t width = span.mWidth;
        if (!span.mDrawnBox || std::min(u, uLast) >> 16 < -1 || std::max(u, uLast) >> 16 > width - 1)
            return;
        const uint32_t columns = span.mDrawnBox[0], rows = span.mDrawnBox[1];
        const int64_t low = std::max<int64_t>(DrawnFirst(columns) - 1, -1);
        const int64_t high = std::min<int64_t>(DrawnLast(columns), width - 1);
        int64_t from = 0, to = count - 1;
        // The pixels k of 0 .. count - 1 at p + k x step between lo and hi.
        auto keep = [&](int64_t p, int64_t step, int64_t lo, int64_t hi) {
            if (step == 0) {
                if (p < lo || p > hi)
                    to = -1;
            } else if (step > 0) {
                from = std::max(from, -FloorSteps(p - lo, step));
                to = std::min(to, FloorSteps(hi - p, step));
            } else {
                from = std::max(from, -FloorSteps(hi - p, -step));
                to = std::min(to, FloorSteps(p - lo, -step));
            }
        };
        if (low > high || DrawnFirstRow(rows) > DrawnLastRow(rows)) {
            to = -1;
        } else {
            keep(u, static_cast<int32_t>(span.mStepU), low * 65536, high * 65536 + 65535);
            keep(v, static_cast<int32_t>(span.mStepV), int64_t(DrawnFirstRow(rows)) * 65536,
                 int64_t(DrawnLastRow(rows)) * 65536 + 65535);
        }
        if (from > to) {
            first = count;
            last = -1;
            return;
        }
        first = int(from);
        last = int(to);
    }

    // A run's step along as WholeSteps divides by it, for AddingPixels; 0 where it does not divide.
    static uint64_t StepReciprocal(const TexturedRun& span)
    {
        const int32_t step = static_cast<int32_t>(span.mStepU);
        return span.mDrawn && step > 0 ? UINT64_MAX / uint64_t(step) : 0;
    }

    // A span's row; PASSED says its pixels that add nothing are passed over already.
    template <class D, bool SMOOTH, bool BLEND, bool TINT, bool PASSED = false>
    static void Textured(void* destBytes, int count, const TexturedRun& whole)
    {
        TexturedRun run = whole;
        if constexpr (kLeavesWeak<D, SMOOTH> && !PASSED) {
            int from, to;
            AddingPixels(whole, count, StepReciprocal(whole), from, to);
            if (from > to)
                return;
            destBytes = static_cast<typename D::Pixel*>(destBytes) + from;
            count = to - from + 1;
            run.mU += run.mStepU * uint32_t(from);
            run.mV += run.mStepV * uint32_t(from);
        }
        auto* dest = static_cast<typename D::Pixel*>(destBytes);
        const TexturedRun span = Readable(run);
        V u = Positions(span.mU, span.mStepU, O::Lanes());
        V v = Positions(span.mV, span.mStepV, O::Lanes());
        const V stepU = O::Set32(span.mStepU * uint32_t(N));
        const V stepV = O::Set32(span.mStepV * uint32_t(N));
        // The first lane's position, for the windows of neighbouring texels; a span whose lanes always
        // spread over more than one row, or too far along it, never looks for one.
        uint32_t firstU = span.mU, firstV = span.mV;
        const int64_t rowSpread = int64_t(N - 1) * std::abs(int64_t(static_cast<int32_t>(span.mStepV)));
        const bool windows = span.mStepU <= 0x1FFFFu && rowSpread < 0x10000;
        // Texels in order need no index, each vector of them one load; those of one row, one load and a
        // pick of lanes. Only whole vectors take them.
        const bool oneRow = MayKeepToRow(span, count);
        const uint32_t* const inOrder = oneRow ? RunOf<SMOOTH>(span, count) : nullptr;
        const uint32_t* const row = oneRow && !inOrder ? RowOf<SMOOTH>(span, count) : nullptr;
        if constexpr (!SMOOTH) {
            if (inOrder) {
                int i = 0;
                for (; i + N <= count; i += N)
                    TexturedShade<D, false, BLEND, TINT>(dest + i, O::Load(inOrder + i), span, O::Zero());
                if (i < count) {
                    const size_t n = static_cast<size_t>(count - i);
                    alignas(32) uint32_t last[N] = {};
                    CopyIn(last, inOrder + i, n);
                    TexturedLast<D, false, BLEND, TINT>(dest + i, n, O::Load(last), span);
                }
                return;
            }
        }
        const size_t below = span.mWidth;
        auto texels = [&](int at, bool whole) {
            if constexpr (SMOOTH) {
                if (whole && inOrder)
                    return BilinearMix(u, v, O::Load(inOrder + at), O::Load(inOrder + at + 1),
                                       O::Load(inOrder + at + below), O::Load(inOrder + at + below + 1));
            }
            if constexpr (O::kPermute) {
                if (whole && row) {
                    const int32_t first = SMOOTH ? static_cast<int32_t>(firstU) >> 16 : int32_t(firstU >> 16);
                    const V offsets =
                        O::Sub32(SMOOTH ? O::Sra32(u, 16) : O::Srl32(u, 16), O::Set32(uint32_t(first)));
                    const uint32_t* at = row + first;
                    if constexpr (SMOOTH)
                        return BilinearMix(u, v, O::Permute(O::Load(at), offsets),
                                           O::Permute(O::Load(at + 1), offsets),
                                           O::Permute(O::Load(at + below), offsets),
                                           O::Permute(O::Load(at + below + 1), offsets));
                    else
                        return O::Permute(O::Load(at), offsets);
                }
            }
            const Window window = windows ? WindowOf<SMOOTH>(firstU, firstV, span) : Window{};
            return SMOOTH ? BilinearTexels(u, v, span, window) : NearestTexels(u, v, span, window);
        };
        int i = 0;
        for (; i + N <= count; i += N) {
            TexturedShade<D, SMOOTH, BLEND, TINT>(dest + i, texels(i, true), span, O::Zero());
            u = O::Add32(u, stepU);
            v = O::Add32(v, stepV);
            firstU += span.mStepU * uint32_t(N);
            firstV += span.mStepV * uint32_t(N);
        }
        if (i < count)
            TexturedLast<D, SMOOTH, BLEND, TINT>(dest + i, static_cast<size_t>(count - i), texels(i, false),
                                                 span);
    }

    // Where both runs of a row read one texture row at most W texels a pixel, the flat index of that row's first
    // texel (mBase) and the texels of the row's first and last pixels along it. An upright quad's runs step down
    // by nothing, or (across its diagonal's rounding) by a few units a pixel: each run's first and last pixels
    // then lie in one texture row, so every pixel between does. The runs meet where the triangles do, so their
    // texels at the split lie about a step apart. A vector's last lane then reads at most W x (N - 2) + jump
    // texels past its first lane's, the jump being the texels from the first run's last pixel to the second's
    // first: within W x N of it while the jump is 0 .. 2W - 1.
    struct Upright
    {
        int64_t mBase, mFrom, mTo;
    };
    template <bool SMOOTH, bool DOWN, int W>
    [[gnu::always_inline]] static bool UprightOf(const TexturedRowJob& job, const TexturedRun& first, const TexturedRun& second, Upright& r)
    {
        const int split = job.mSplit, count = job.mCount;
        if (count <= 0)
            return false;
        auto at = [](uint32_t x) { return SMOOTH ? int64_t(static_cast<int32_t>(x)) : int64_t(x); };
        const int64_t low = SMOOTH ? INT32_MIN : 0, high = SMOOTH ? INT32_MAX : UINT32_MAX;
        // The texture row of a run's n pixels from v on, or -2^48 where they do not keep to one; DOWN says they may not.
        constexpr int64_t NONE = -(int64_t(1) << 48);
        auto rowOf = [&](uint32_t v, uint32_t step, int n) {
            if constexpr (!DOWN)
                return at(v) >> 16;
            const int64_t v0 = at(v), vLast = v0 + int64_t(n - 1) * int64_t(static_cast<int32_t>(step));
            return vLast >= low && vLast <= high && (vLast >> 16) == (v0 >> 16) ? v0 >> 16 : NONE;
        };
        const int64_t u1 = at(job.mU), u1Last = u1 + int64_t(split - 1) * first.mStepU;
        const int64_t u2 = at(job.mSecondU), u2Last = u2 + int64_t(count - split - 1) * second.mStepU;
        int64_t row;
        if (split > 0 && split < count) {
            const int64_t jump = (u2 >> 16) - (u1Last >> 16);
            row = rowOf(job.mV, first.mStepV, split);
            if (u1Last > high || u2Last > high || jump < 0 || jump > 2 * W - 1 || row == NONE ||
                rowOf(job.mSecondV, second.mStepV, count - split) != row)
                return false;
            r.mFrom = u1 >> 16;
            r.mTo = u2Last >> 16;
        } else {
            const bool one = split > 0;
            const int64_t last = one ? u1Last : u2Last;
            row = one ? rowOf(job.mV, first.mStepV, count) : rowOf(job.mSecondV, second.mStepV, count);
            if (last > high || row == NONE)
                return false;
            r.mFrom = (one ? u1 : u2) >> 16;
            r.mTo = last >> 16;
        }
        r.mBase = row * int64_t(first.mWidth);
        return true;
    }

    // One such row in one pass: each vector picks its lanes' positions from the run they lie in, and its texels
    // from the W x N at its first lane's, a pick of lanes from each N and a choice among them. upper holds the
    // texels of the row from origin on (lower those of the row below for bilinear texels), and W x N + 1 past each
    // vector's first lane's. DOWN says the runs step down, so that each bilinear lane takes its own weights down.
    // Sprites drawn smaller than their texture step W = 2 or 4 texels a pixel at most.
    struct UprightSteps
    {
        uint32_t mSecondU, mSecondV;
        V mLaneU1, mLaneU2, mStepU1, mStepU2, mLaneV1, mLaneV2, mStepV1, mStepV2;
    };
    template <class D, bool SMOOTH, bool BLEND, bool TINT, bool DOWN, int W>
    [[gnu::always_inline]] static void UprightPair(typename D::Pixel* dest, const TexturedRowJob& job, const uint32_t* upper,
                            const uint32_t* lower, int32_t origin, const TexturedRun& span, const UprightSteps& s)
    {
        const V lanes = O::Lanes();
        const int count = job.mCount;
        V u1 = O::Add32(O::Set32(job.mU), s.mLaneU1);
        // The second run's lanes count from pixel split, so those before it lie at negative steps.
        const uint32_t back = uint32_t(job.mSplit);
        V u2 = O::Add32(O::Set32(job.mSecondU - s.mSecondU * back), s.mLaneU2);
        [[maybe_unused]] V v1 = O::Add32(O::Set32(job.mV), s.mLaneV1);
        [[maybe_unused]] V v2 = O::Add32(O::Set32(job.mSecondV - s.mSecondV * back), s.mLaneV2);
        const V splitAt = O::Set32(back);
        // A run that keeps one position down has its weights down made once.
        const V fy1 = Fractions(O::Set32(job.mV)), fy2 = Fractions(O::Set32(job.mSecondV));
        const V gy1 = Owns(fy1), gy2 = Owns(fy2);
        // Each lane's pixel, for the run it lies in.
        V pixel = lanes;
        auto texels = [&] {
            const V inFirst = O::CmpGt32(splitAt, pixel);
            const V u = O::Select(inFirst, u1, u2);
            const V texel = SMOOTH ? O::Sra32(u, 16) : O::Srl32(u, 16);
            const V offsets = O::Sub32(texel, O::BroadcastFirst(texel));
            const size_t at = size_t(static_cast<int32_t>(O::First32(texel)) - origin);
            // The lanes whose offsets have bit N or 2N set, for the choice among the windows.
            [[maybe_unused]] V byN{}, by2N{};
            if constexpr (W > 1)
                byN = O::CmpEq32(O::And(offsets, O::Set32(N)), O::Set32(N));
            if constexpr (W > 2)
                by2N = O::CmpEq32(O::And(offsets, O::Set32(2 * N)), O::Set32(2 * N));
            // The permute takes each offset's low bits only.
            auto pick = [&](const uint32_t* from) {
                static_assert(W == 1 || W == 2 || W == 4);
                V t = O::Permute(O::Load(from), offsets);
                if constexpr (W > 1)
                    t = O::Select(byN, O::Permute(O::Load(from + N), offsets), t);
                if constexpr (W > 2) {
                    V far = O::Permute(O::Load(from + 2 * N), offsets);
                    far = O::Select(byN, O::Permute(O::Load(from + 3 * N), offsets), far);
                    t = O::Select(by2N, far, t);
                }
                return t;
            };
            if constexpr (SMOOTH) {
                V fy, gy;
                if constexpr (DOWN) {
                    fy = Fractions(O::Select(inFirst, v1, v2));
                    gy = Owns(fy);
                } else {
                    fy = O::Select(inFirst, fy1, fy2);
                    gy = O::Select(inFirst, gy1, gy2);
                }
                return BilinearMixDown(u, fy, gy, pick(upper + at), pick(upper + at + 1), pick(lower + at),
                                       pick(lower + at + 1));
            } else {
                return pick(upper + at);
            }
        };
        auto next = [&] {
            u1 = O::Add32(u1, s.mStepU1);
            u2 = O::Add32(u2, s.mStepU2);
            if constexpr (SMOOTH && DOWN) {
                v1 = O::Add32(v1, s.mStepV1);
                v2 = O::Add32(v2, s.mStepV2);
            }
            pixel = O::Add32(pixel, O::Set32(N));
        };
        // The texels of a few vectors are made before any is stored: the stores' branches and the reads of
        // the destination then do not hold up the making of the next ones.
        constexpr int AHEAD = 8 * N;
        alignas(32) uint32_t made[AHEAD];
        int i = 0;
        while (i + N <= count) {
            const int n = std::min(AHEAD, (count - i) / N * N);
            for (int k = 0; k < n; k += N) {
                O::Store(made + k, texels());
                next();
            }
            for (int k = 0; k < n; k += N)
                TexturedShade<D, SMOOTH, BLEND, TINT>(dest + i + k, O::Load(made + k), span, O::Zero());
            i += n;
        }
        if (i < count)
            TexturedLast<D, SMOOTH, BLEND, TINT>(dest + i, static_cast<size_t>(count - i), texels(), span);
    }

    // An upright row whose texels reach past the texture, as a sprite's last rows and its first do for bilinear
    // texels, reads them from copies: each texel as the scalar kernel reads it, 0 outside.
    static constexpr int64_t UPRIGHT_COPY = 128;

    // length texels from the flat index from on, 0 where they lie outside the texture (mCount below 2^31, so an
    // index that wraps below 0 lies outside too).
    static void CopyTexels(uint32_t* copy, const TexturedRun& span, int64_t from, int64_t length)
    {
        const int64_t low = std::min(std::max(-from, int64_t(0)), length);
        const int64_t high = std::max(std::min(int64_t(span.mCount) - from, length), low);
        std::memset(copy, 0, size_t(low) * sizeof(uint32_t));
        if (high > low)
            std::memcpy(copy + low, span.mTexels + from + low, size_t(high - low) * sizeof(uint32_t));
        std::memset(copy + high, 0, size_t(length - high) * sizeof(uint32_t));
    }

    // A row of TexturedPairs in one pass where its texels are in reach, reading windows of W x N texels; false
    // where it is not. copy holds the texels of rows that reach past the texture.
    template <class D, bool SMOOTH, bool BLEND, bool TINT, int W>
    [[gnu::always_inline]] static bool UprightRow(typename D::Pixel* dest, const TexturedRowJob& job,
                                                  const TexturedRun& first, const TexturedRun& second,
                                                  const TexturedRun& span, const UprightSteps& steps, bool down,
                                                  uint32_t* copy)
    {
        Upright r;
        if (!(down || W > 1 ? UprightOf<SMOOTH, true, W>(job, first, second, r)
                            : UprightOf<SMOOTH, false, W>(job, first, second, r)))
            return false;
        const int64_t width = span.mWidth, from = r.mBase + r.mFrom;
        const int64_t length = r.mTo - r.mFrom + W * N + 1;
        const uint32_t *upper = nullptr, *lower = nullptr;
        if (from >= 0 && r.mBase + r.mTo + W * N + (SMOOTH ? width + 1 : 0) <= int64_t(span.mCount)) {
            upper = span.mTexels + from;
            lower = upper + width;
        } else if (length <= UPRIGHT_COPY && span.mCount < 0x80000000u) {
            CopyTexels(copy, span, from, length);
            upper = copy;
            if constexpr (SMOOTH) {
                CopyTexels(copy + UPRIGHT_COPY, span, from + width, length);
                lower = copy + UPRIGHT_COPY;
            }
        }
        if (!upper)
            return false;
        // Runs that keep one position down give every lane that position's weights on either road; the wider
        // windows take the one road only, for less code.
        if (down || W > 1)
            UprightPair<D, SMOOTH, BLEND, TINT, true, W>(dest, job, upper, lower, int32_t(r.mFrom), span, steps);
        else
            UprightPair<D, SMOOTH, BLEND, TINT, false, W>(dest, job, upper, lower, int32_t(r.mFrom), span, steps);
        return true;
    }

    // The same for sprites drawn smaller than their texture, reach texels a pixel at most (2 or 4); out of line,
    // so the rows of sprites drawn at their size or larger keep their registers.
    template <class D, bool SMOOTH, bool BLEND, bool TINT>
    [[gnu::noinline]] static bool UprightWideRow(int reach, typename D::Pixel* dest, const TexturedRowJob& job,
                                                 const TexturedRun& first, const TexturedRun& second,
                                                 const TexturedRun& span, const UprightSteps& steps, bool down,
                                                 uint32_t* copy)
    {
        return reach == 2 ? UprightRow<D, SMOOTH, BLEND, TINT, 2>(dest, job, first, second, span, steps, down, copy)
                          : UprightRow<D, SMOOTH, BLEND, TINT, 4>(dest, job, first, second, span, steps, down, copy);
    }

    // A row of two runs cut to the pixels of either that may add anything, as AddingPixels finds them; false
    // where none may. Pixels between the two parts stay in.
    template <class D>
    static bool AddingJob(TexturedRowJob& job, const TexturedRun& first, const TexturedRun& second,
                          uint64_t reciprocal1, uint64_t reciprocal2)
    {
        const int split = job.mSplit, count = job.mCount;
        int from1 = 0, to1 = -1, from2 = 0, to2 = -1;
        if (split > 0) {
            TexturedRun one = first;
            one.mU = job.mU;
            one.mV = job.mV;
            AddingPixels(one, split, reciprocal1, from1, to1);
        }
        if (count > split) {
            TexturedRun two = second;
            two.mU = job.mSecondU;
            two.mV = job.mSecondV;
            AddingPixels(two, count - split, reciprocal2, from2, to2);
            from2 += split;
            to2 += split;
        }
        const int from = from1 <= to1 ? from1 : from2, to = from2 <= to2 ? to2 : to1;
        if (from > to)
            return false;
        if (from < split) {
            job.mU += first.mStepU * uint32_t(from);
            job.mV += first.mStepV * uint32_t(from);
        } else {
            job.mSecondU += second.mStepU * uint32_t(from - split);
            job.mSecondV += second.mStepV * uint32_t(from - split);
        }
        job.mDest = static_cast<typename D::Pixel*>(job.mDest) + from;
        job.mSplit = std::clamp(split - from, 0, to - from + 1);
        job.mCount = to - from + 1;
        return true;
    }

    // Rows of two runs side by side: each lane takes its texture position from the run its pixel lies in.
    // Turned sprites' two triangles meet so on most rows, and one call then serves both spans with one last
    // few. The lanes' offsets by the steps are made once for all the rows.
    template <class D, bool SMOOTH, bool BLEND, bool TINT>
    static void TexturedPairs(const TexturedRowJob* jobs, int n, const TexturedRun& first,
                              const TexturedRun& second)
    {
        const TexturedRun span = Readable(first);
        const V lanes = O::Lanes();
        const V laneU1 = Positions(0, first.mStepU, lanes), laneV1 = Positions(0, first.mStepV, lanes);
        const V laneU2 = Positions(0, second.mStepU, lanes), laneV2 = Positions(0, second.mStepV, lanes);
        const V stepU1 = O::Set32(first.mStepU * uint32_t(N)), stepV1 = O::Set32(first.mStepV * uint32_t(N));
        const V stepU2 = O::Set32(second.mStepU * uint32_t(N)),
                stepV2 = O::Set32(second.mStepV * uint32_t(N));
        // Rows of an upright draw keep to one texture row, or nearly: each row is checked. Those stepping a texel
        // a pixel and long enough to pay for their call go one span at a time, each reading its texels in order.
        // Sprites drawn smaller than their texture step further along: their rows read wider windows.
        const uint32_t along = std::max(first.mStepU, second.mStepU);
        [[maybe_unused]] const int reach = along <= 0x10000u ? 1 : along <= 0x20000u ? 2 : 4;
        [[maybe_unused]] const bool upright = MayKeepToRow(first, N) && MayKeepToRow(second, N) && along <= 0x40000u;
        [[maybe_unused]] const bool down = first.mStepV != 0 || second.mStepV != 0;
        [[maybe_unused]] const UprightSteps steps{second.mStepU, second.mStepV, laneU1, laneU2, stepU1, stepU2,
                                                  laneV1,        laneV2,        stepV1, stepV2};
        [[maybe_unused]] const bool inOrder = first.mStepU == 0x10000u && second.mStepU == 0x10000u;
        // A turned quad's runs step too far down for any span of a whole vector to keep to one texture row.
        const bool alongRows = MayKeepToRow(first, N) || MayKeepToRow(second, N);
        [[maybe_unused]] alignas(32) uint32_t copy[SMOOTH ? 2 * UPRIGHT_COPY : UPRIGHT_COPY];
        [[maybe_unused]] const uint64_t reciprocal1 = StepReciprocal(first), reciprocal2 = StepReciprocal(second);
        for (int k = 0; k < n; ++k) {
            TexturedRowJob job = jobs[k];
            if constexpr (kLeavesWeak<D, SMOOTH>) {
                if (!AddingJob<D>(job, first, second, reciprocal1, reciprocal2))
                    continue;
            }
            auto* dest = static_cast<typename D::Pixel*>(job.mDest);
            const int split = job.mSplit, count = job.mCount;
            if constexpr (O::kPermute) {
                if (upright && (!inOrder || count < 4 * N)) {
                    if (reach == 1 ? UprightRow<D, SMOOTH, BLEND, TINT, 1>(dest, job, first, second, span, steps, down, copy)
                                   : UprightWideRow<D, SMOOTH, BLEND, TINT>(reach, dest, job, first, second, span, steps,
                                                                            down, copy))
                        continue;
                }
            }
            // Spans along a texture row read their texels faster one at a time, as upright sprites' do.
            if (alongRows && (MayKeepToRow(first, split) || MayKeepToRow(second, count - split))) {
                TexturedRun one = first, two = second;
                one.mU = job.mU;
                one.mV = job.mV;
                two.mU = job.mSecondU;
                two.mV = job.mSecondV;
                // A lone span comes with an empty partner, which costs a call for nothing.
                if (split > 0)
                    Textured<D, SMOOTH, BLEND, TINT, true>(dest, split, one);
                if (count > split)
                    Textured<D, SMOOTH, BLEND, TINT, true>(dest + split, count - split, two);
                continue;
            }
            V u1 = O::Add32(O::Set32(job.mU), laneU1), v1 = O::Add32(O::Set32(job.mV), laneV1);
            // The second run's lanes count from pixel split, so those before it lie at negative steps.
            const uint32_t back = uint32_t(split);
            V u2 = O::Add32(O::Set32(job.mSecondU - second.mStepU * back), laneU2);
            V v2 = O::Add32(O::Set32(job.mSecondV - second.mStepV * back), laneV2);
            const V splitAt = O::Set32(back);
            auto texels = [&](int at) __attribute__((always_inline)) {
                const V inFirst = O::CmpGt32(splitAt, O::Add32(lanes, O::Set32(uint32_t(at))));
                const V u = O::Select(inFirst, u1, u2), v = O::Select(inFirst, v1, v2);
                return SMOOTH ? BilinearTexels(u, v, span, Window{}) : NearestTexels(u, v, span, Window{});
            };
            int i = 0;
            for (; i + N <= count; i += N) {
                TexturedShade<D, SMOOTH, BLEND, TINT>(dest + i, texels(i), span, O::Zero());
                u1 = O::Add32(u1, stepU1);
                v1 = O::Add32(v1, stepV1);
                u2 = O::Add32(u2, stepU2);
                v2 = O::Add32(v2, stepV2);
            }
            if (i < count)
                TexturedLast<D, SMOOTH, BLEND, TINT>(dest + i, static_cast<size_t>(count - i), texels(i),
                                                     span);
        }
    }

    // A constant made once for all the rows: GCC otherwise builds such constants again before each row's loop,
    // and some inside it. The empty asm hides the value, so it stays in a register (or on the stack).
    [[gnu::always_inline]] static V Kept(uint32_t x)
    {
        V v = O::Set32(x);
        asm("" : "+x"(v));
        return v;
    }

    // (c x k) >> 8 for all four bytes of c, k 0..256 in both halves of each lane: the even bytes share one
    // 16-bit multiplication, the odd ones another, each product fitting its half.
    [[gnu::always_inline]] static V ScaleBytes(V c, V kk, V even, V odd)
    {
        return O::Or(O::Srl16(O::Mul16(O::And(c, even), kk), 8), O::And(O::Mul16(O::Srl16(c, 8), kk), odd));
    }

    // The textured kernel's blend without a tint onto RGB888, one pixel a lane. Its three cases are one sum of
    // source and destination scaled: a skipped texel takes 0 and 256 (the pixel stays, alpha byte and all), an
    // opaque one 256 and 0, the others alpha and 255 - alpha. No channel sum reaches 256. The factors are
    // made in both halves of each lane, where alpha x 65537 orders as alpha does.
    struct OverRgb888
    {
        V mEven = Kept(0xFF00FFu), mOdd = Kept(0xFF00FF00u), mClearBelow = Kept(9 * 0x10001u),
          mOpaqueAbove = Kept(239 * 0x10001u), mWhole = Kept(0x1000100u), mAlpha = Kept(0xFF000000u);

        [[gnu::always_inline]] void operator()(uint32_t* dest, V x, V past) const
        {
            const V alpha = O::AlphaBoth(x);
            const V skip = O::Or(O::CmpGt32(mClearBelow, alpha), past);
            if (O::AllSet(skip))
                return;
            const V opaque = O::CmpGt32(alpha, mOpaqueAbove);
            const V source = O::AndNot(skip, O::Select(opaque, mWhole, alpha));
            // 255 - source, one more where skipped or opaque (never both).
            const V keep = O::Add32(O::Sub32(mEven, source), O::Srl16(O::Or(skip, opaque), 15));
            const V sum =
                O::Add32(ScaleBytes(x, source, mEven, mOdd), ScaleBytes(O::Load(dest), keep, mEven, mOdd));
            O::Store(dest, O::Or(sum, O::AndNot(skip, mAlpha)));
        }
    };

    // The same onto a 16-bit block, 2N pixels in 16-bit lanes. Per N texels: the source's factor in both halves
    // of each lane, the destination's 5-bit one (32 keeps a field, 0 clears it), and the source premultiplied
    // and packed as the scalar store packs it, one pixel a lane; a premultiplied channel's top bits are those
    // of its product with the factor, as (c x a) >> 11 is ((c x a) >> 8) >> 3. Then each field is scaled by
    // the destination's factor as the scalar store scales it, and the packed source added. Red's product
    // passes 16 bits, so its high half is taken, of the factor raised to bring it out at the field's foot.
    template <class D> struct Over16
    {
        static constexpr int kRedAt = D::kRedAt;
        static constexpr uint32_t kGreenTop = D::kGreenMask << D::kGreenShift;
        V mEven = Kept(0xFF00FFu), mClearBelow = Kept(9), mOpaqueAbove = Kept(239), mKeepAll = Kept(32),
          mWhole = Kept(256), mFull = Kept(255), mBlue = Kept(0x1Fu), mGreenTop = Kept(kGreenTop),
          mReds = Kept(D::kRedMask * 0x10001u), mGreens = Kept(D::kGreenMask * 0x10001u),
          mBlues = Kept(0x1F001Fu);

        struct Lanes
        {
            V mKeep;
            V mSource;
            V mSkip;
        };
        [[gnu::always_inline]] Lanes Of(V x) const
        {
            const V a = O::Srl32(x, 24);
            const V skip = O::CmpGt32(mClearBelow, a);
            const V opaque = O::CmpGt32(a, mOpaqueAbove);
            const V keep = O::Select(skip, mKeepAll, O::AndNot(opaque, O::Srl32(O::Sub32(mFull, a), 3)));
            const V source = O::AndNot(skip, O::Select(opaque, mWhole, a));
            const V aa = O::Or(source, O::Sll32(source, 16));
            const V blueRed = O::Srl16(O::Mul16(O::And(x, mEven), aa), 11);
            const V green = O::Mul16(O::Srl16(x, 8), aa);
            const V packed = O::Or(O::Or(O::And(blueRed, mBlue), O::Srl32(blueRed, 16 - kRedAt)),
                                   O::Srl32(O::And(green, mGreenTop), D::kGreenShift));
            return {keep, packed, skip};
        }

        [[gnu::always_inline]] void operator()(uint16_t* dest, const uint32_t* from) const
        {
            const Lanes lo = Of(O::Load(from)), hi = Of(O::Load(from + N));
            if (O::AllSet(O::And(lo.mSkip, hi.mSkip)))
                return;
            const V d = O::LoadPacked16(dest);
            const V keep = O::Pack16(lo.mKeep, hi.mKeep);
            const V red = O::Sll32(O::MulHi16(O::And(d, mReds), O::Sll32(keep, 16 - 5 - kRedAt)), kRedAt);
            const V green = O::And(O::Srl16(O::Mul16(O::And(d, mGreens), keep), 5), mGreens);
            const V blue = O::Srl16(O::Mul16(O::And(d, mBlues), keep), 5);
            V out = O::Add16(O::Or(O::Or(red, green), blue), O::Pack16(lo.mSource, hi.mSource));
            // A field-free top bit, as 555 has, stays on a skipped pixel: only it has the factor 32.
            if constexpr ((D::kRedMask | D::kGreenMask | 0x1Fu) != 0xFFFFu)
                out = O::Or(out, O::And(d, O::Sll32(O::And(keep, O::Set32(0x200020u)), 10)));
            O::StorePacked16(dest, out);
        }
    };

    // The in-order rows' shading of N texels onto N pixels, lanes from past on left as they are: the blend
    // without a tint onto RGB888 in its short form, the others by the textured kernel.
    template <class D, bool BLEND, bool TINT> struct InOrderShade
    {
        const TexturedRun& mSpan;
        [[gnu::always_inline]] void operator()(typename D::Pixel* dest, V x, V past) const
        {
            TexturedShade<D, false, BLEND, TINT>(dest, x, mSpan, past);
        }
    };
    template <class D, bool BLEND, bool TINT>
    static auto InOrderShadeOf(const TexturedRun& span)
    {
        if constexpr (BLEND && !TINT && std::is_same_v<D, DestRgb888>)
            return OverRgb888{};
        else
            return InOrderShade<D, BLEND, TINT>{span};
    }

    // The last few pixels of a row in copies, so nothing past the row's last texel or pixel is touched. Out of
    // line, so that its lane mask takes no register from the rows' loop.
    template <class D, bool BLEND, bool TINT>
    [[gnu::noinline]] static void InOrderLast(typename D::Pixel* dest, const uint32_t* from, size_t n,
                                              const SpanColor& color)
    {
        const TexturedRun span = ColourRun(color);
        alignas(32) typename D::Pixel d[N] = {};
        alignas(32) uint32_t t[N] = {};
        CopyIn(d, dest, n);
        CopyIn(t, from, n);
        InOrderShadeOf<D, BLEND, TINT>(span)(d, O::Load(t), PastLanes(n));
        CopyOut(dest, d, n);
    }

    // A run that gives the shading only its colour, which a tint reads and nothing else does.
    static TexturedRun ColourRun(const SpanColor& c)
    {
        return TexturedRun{nullptr,
                           0,
                           0,
                           0,
                           0,
                           0,
                           0,
                           static_cast<uint32_t>(c.mAlpha),
                           static_cast<uint32_t>(c.mRed),
                           static_cast<uint32_t>(c.mGreen),
                           static_cast<uint32_t>(c.mBlue),
                           nullptr,
                           0,
                           nullptr};
    }

    template <class D, bool BLEND, bool TINT>
    static void InOrderRows(void* destBytes, size_t rowBytes, const uint32_t* texels, size_t texelsPerRow,
                            int width, int height, const SpanColor& color)
    {
        using Pixel = typename D::Pixel;
        const TexturedRun span = ColourRun(color);
        constexpr bool over16 = BLEND && !TINT && sizeof(Pixel) == 2;
        const auto shade = InOrderShadeOf<D, BLEND, TINT>(span);
        const size_t pairs = over16 ? static_cast<size_t>(width) / (2 * N) * (2 * N) : 0;
        const size_t whole = static_cast<size_t>(width) / N * N;
        const size_t n = static_cast<size_t>(width) - whole;
        // 16-bit blocks take two vectors a step in 16-bit lanes where a row has them; its constants are made
        // only then.
        auto rows = [&](const auto& pair) {
            for (int row = 0; row < height; ++row) {
                auto* dest =
                    reinterpret_cast<Pixel*>(static_cast<uint8_t*>(destBytes) + size_t(row) * rowBytes);
                const uint32_t* from = texels + size_t(row) * texelsPerRow;
                size_t i = 0;
                if constexpr (!std::is_null_pointer_v<std::decay_t<decltype(pair)>>)
                    for (; i < pairs; i += 2 * N)
                        pair(dest + i, from + i);
                for (; i < whole; i += N)
                    shade(dest + i, O::Load(from + i), O::Zero());
                if (n > 0)
                    InOrderLast<D, BLEND, TINT>(dest + whole, from + whole, n, color);
            }
        };
        if constexpr (over16) {
            if (pairs > 0) {
                rows(Over16<D>{});
                return;
            }
        }
        rows(nullptr);
    }

    template <class D>
    static void StoreRow(void* destBytes, const uint32_t* colours, const uint8_t* codes, int count)
    {
        using Pixel = typename D::Pixel;
        auto* dest = static_cast<Pixel*>(destBytes);
        int i = 0;
        for (; i + N <= count; i += N)
            StoreCoded<D>(dest + i, O::Load(colours + i), O::LoadBytes(codes + i));
        if (i < count) {
            // The last few pixels in copies; the lanes past the end are skipped.
            alignas(32) Pixel d[N] = {};
            alignas(32) uint32_t s[N] = {};
            uint8_t c[N];
            std::memset(c, SPAN_CODE_SKIP, sizeof(c));
            const size_t n = static_cast<size_t>(count - i);
            CopyIn(d, dest + i, n);
            CopyIn(s, colours + i, n);
            std::memcpy(c, codes + i, n);
            StoreCoded<D>(d, O::Load(s), O::LoadBytes(c));
            CopyOut(dest + i, d, n);
        }
    }

    // One block's rows of one set of SPAN_ROW_* bits into the table.
    template <class D, int BITS> static constexpr void FillRows(SpanRows& rows, int block)
    {
        constexpr bool blend = (BITS & SPAN_ROW_BLEND) != 0, tint = (BITS & SPAN_ROW_TINT) != 0;
        rows.mNearest[block][BITS] = &Textured<D, false, blend, tint>;
        rows.mBilinear[block][BITS] = &Textured<D, true, blend, tint>;
        rows.mNearestPair[block][BITS] = &TexturedPairs<D, false, blend, tint>;
        rows.mBilinearPair[block][BITS] = &TexturedPairs<D, true, blend, tint>;
        rows.mInOrder[block][BITS] = &InOrderRows<D, blend, tint>;
    }

    // One block's store and rows into the table.
    template <class D> static constexpr void Fill(SpanRows& rows, int block)
    {
        rows.mStore[block] = &StoreRow<D>;
        FillRows<D, 0>(rows, block);
        FillRows<D, SPAN_ROW_BLEND>(rows, block);
        FillRows<D, SPAN_ROW_TINT>(rows, block);
        FillRows<D, SPAN_ROW_BLEND | SPAN_ROW_TINT>(rows, block);
    }

    static constexpr SpanRows MakeTable()
    {
        SpanRows rows{};
        Fill<DestArgb8888>(rows, 0);
        Fill<DestRgb888>(rows, 1);
        Fill<DestRgb565>(rows, 2);
        Fill<DestRgb555>(rows, 3);
        Fill<DestAdd888>(rows, 4);
        return rows;
    }
};

} // namespace
} // namespace Lumo::Raster

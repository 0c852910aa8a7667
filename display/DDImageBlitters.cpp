// Straight and mirrored blits of a memory image into a DDImage's locked surface.
#include <algorithm>
#include <cstdint>

#include "display/DDImage.h"
#include "display/DDInterface.h"
#include "display/SurfaceView.h"

namespace Lumo {

using namespace SurfaceLoops;

namespace {

// The per-pixel rules of the blits, for one surface layout and one colour.
struct PixelRules
{
    const SurfaceView* mView;
    uint32_t mSpreadMask = 0; // 565 or 555, else 0
    uint32_t mK[3] = {};
    uint32_t mA = 255;
    bool mWhite = true;
    bool mGrey = false;

    PixelRules(const SurfaceView& view, const Color& color) : mView(&view)
    {
        mSpreadMask = SpreadMaskOf(view);
        mA = Alpha(color);
        for (int c = 0; c < 3; ++c)
            mK[c] = (mA * Channel(color, c)) / 255;
        mWhite = color.mRed == 255 && color.mGreen == 255 && color.mBlue == 255 && color.mAlpha == 255;
        mGrey = mK[0] == mK[1] && mK[1] == mK[2] && (mSpreadMask || view.mDepth == 32);
    }

    uint32_t Copy(uint32_t n) const { return mView->mDepth == 16 ? n & 0xFFFF : n; }

    uint32_t Over(uint32_t d, uint32_t n) const
    {
        uint32_t inv = 256 - (n >> 24);
        if (mSpreadMask)
            return Fold(((inv >> 3) * Spread(d, mSpreadMask)) >> 5 & mSpreadMask) + (n & 0xFFFF);
        if (mView->mDepth == 32)
            return (((d & 0xFF00FF) * inv) >> 8 & 0xFF00FF) + n + (((d & 0xFF00) * inv) >> 8 & 0xFF00);
        uint32_t out = n & 0xFFFF;
        for (int c = 0; c < 3; ++c)
            out += ((d & mView->mMask[c]) * inv) >> 8 & mView->mMask[c];
        return out;
    }

    uint32_t Tint(uint32_t n) const
    {
        const uint32_t k = mK[0];
        if (mGrey && mSpreadMask)
            return Fold((Spread(n, mSpreadMask) * (k >> 3)) >> 5 & mSpreadMask);
        if (mGrey)
            return ((k * (n & 0xFF00FF)) >> 8 & 0xFF00FF) | (((n & 0xFF00) * k) >> 8 & 0xFF00);
        uint32_t out = 0;
        for (int c = 0; c < 3; ++c)
            out += ((n & mView->mMask[c]) * mK[c]) >> 8 & mView->mMask[c];
        return out;
    }

    uint32_t TintOver(uint32_t d, uint32_t n) const
    {
        uint32_t w = 256 - ((n >> 24) * mA) / 255;
        const uint32_t k = mK[0];
        if (mGrey && mSpreadMask)
            return Fold((Spread(n, mSpreadMask) * (k >> 3) + Spread(d, mSpreadMask) * (w >> 3)) >> 5 &
                        mSpreadMask);
        if (mGrey)
            return (((d & 0xFF00FF) * w + (n & 0xFF00FF) * k) >> 8 & 0xFF00FF) |
                   (((d & 0xFF00) * w + (n & 0xFF00) * k) >> 8 & 0xFF00);
        uint32_t out = 0;
        for (int c = 0; c < 3; ++c) {
            uint32_t m = mView->mMask[c];
            out += ((d & m) * w + (n & m) * mK[c]) >> 8 & m;
        }
        return out;
    }

    uint32_t Add(uint32_t d, uint32_t n) const
    {
        uint32_t out = 0;
        for (int c = 0; c < 3; ++c) {
            uint32_t m = mView->mMask[c];
            int shift = mView->mShift[c];
            uint32_t index = mWhite ? ((d & m) + (n & m)) >> shift
                                    : ((d & m) >> shift) + (mK[c] * ((n & m) >> shift)) / 256;
            out |= static_cast<uint32_t>(mView->mAdd[c][index]) << shift;
        }
        return out;
    }
};

// The part of a blit that lands inside both images.
struct BlitArea
{
    int mX, mY;   // destination
    int mSX, mSY; // source
    int mW, mH;
    int mMirrorX; // the destination column of the area's left source column when mirrored
};

bool ClipBlit(const MemoryImage& src, const DDImage& dest, int x, int y, const Rect& srcRect, bool mirrored,
              BlitArea& area)
{
    // Most sprites land whole inside both images; the general case below gives them the same area. The
    // sums are taken in 64 bits so that huge rectangles fall through to it.
    const int64_t right = int64_t(srcRect.mX) + srcRect.mWidth, bottom = int64_t(srcRect.mY) + srcRect.mHeight;
    if (srcRect.mX >= 0 && srcRect.mY >= 0 && srcRect.mWidth > 0 && srcRect.mHeight > 0 && right <= src.mWidth &&
        bottom <= src.mHeight && x >= 0 && y >= 0 && int64_t(x) + srcRect.mWidth <= dest.mWidth &&
        int64_t(y) + srcRect.mHeight <= dest.mHeight) {
        area = BlitArea{x, y, srcRect.mX, srcRect.mY, srcRect.mWidth, srcRect.mHeight, x + srcRect.mWidth - 1};
        return true;
    }
    Rect s = srcRect.Intersection(Rect(0, 0, src.mWidth, src.mHeight));
    if (s.mWidth <= 0 || s.mHeight <= 0)
        return false;
    // Keep the destination box where the caller put it relative to what is left of the source.
    int left = mirrored ? x + (srcRect.mX + srcRect.mWidth) - (s.mX + s.mWidth) : x + (s.mX - srcRect.mX);
    int top = y + (s.mY - srcRect.mY);
    Rect d = Rect(left, top, s.mWidth, s.mHeight).Intersection(Rect(0, 0, dest.mWidth, dest.mHeight));
    if (d.mWidth <= 0 || d.mHeight <= 0)
        return false;
    area.mX = d.mX;
    area.mY = d.mY;
    area.mW = d.mWidth;
    area.mH = d.mHeight;
    area.mSY = s.mY + (d.mY - top);
    // Mirrored: destination column left + i shows source column s.mX + s.mWidth - 1 - i.
    area.mSX = mirrored ? s.mX + (left + s.mWidth - (d.mX + d.mWidth)) : s.mX + (d.mX - left);
    area.mMirrorX = d.mX + d.mWidth - 1;
    return true;
}

// The source's native values and run lengths, read per pixel (through the index byte when palettized).
struct NativeSource
{
    const uint32_t* mNative = nullptr;
    const uint8_t* mIndices = nullptr;
    const uint8_t* mRuns = nullptr;
    int mWidth = 0;

    uint32_t At(size_t i) const { return mNative[mIndices ? mIndices[i] : i]; }
};

bool MakeNativeSource(MemoryImage& src, NativeDisplay* display, bool additive, NativeSource& out)
{
    src.RefreshAlphaFlags();
    out.mNative = src.GetNativeAlphaData(display);
    out.mRuns = additive ? src.GetRLAdditiveData(display) : src.GetRLAlphaData();
    out.mIndices = src.mColorTable ? src.mColorIndices.get() : nullptr;
    out.mWidth = src.mWidth;
    return out.mNative && out.mRuns;
}

// Walks the area's rows a run at a time; each run calls run(dest row, first column, step, source index,
// length), the destination column advancing by step (+1, or -1 when mirrored).
template <class P, class Run>
void WalkRuns(const SurfaceView& view, const NativeSource& src, const BlitArea& area, bool mirrored,
              Run&& run)
{
    for (int row = 0; row < area.mH; ++row) {
        P* dest = view.Row<P>(area.mY + row);
        size_t s = static_cast<size_t>(area.mSY + row) * static_cast<size_t>(src.mWidth) +
                   static_cast<size_t>(area.mSX);
        int col = mirrored ? area.mMirrorX : area.mX;
        int step = mirrored ? -1 : 1;
        for (int left = area.mW; left > 0;) {
            int length = std::clamp(static_cast<int>(src.mRuns[s]), 1, left);
            run(dest, col, step, s, length);
            s += static_cast<size_t>(length);
            col += step * length;
            left -= length;
        }
    }
}

// Applies fn(destination, source value) along a run; a contiguous run loops without a step.
template <class P, class At, class Fn>
void ForRun(P* dest, int col, int step, size_t s, int length, At at, Fn fn)
{
    if (step == 1) {
        P* out = dest + col;
        for (int i = 0; i < length; ++i)
            out[i] = static_cast<P>(fn(out[i], at(s + static_cast<size_t>(i))));
        return;
    }
    for (int i = 0; i < length; ++i, col += step)
        dest[col] = static_cast<P>(fn(dest[col], at(s + static_cast<size_t>(i))));
}

// White runs with the layout's rule and the source kind fixed outside the loop. Normal runs skip
// transparent runs and copy opaque ones; additive runs skip black ones.
template <class P, bool Indexed, bool Additive, class Fn>
void WhiteRuns(const SurfaceView& view, const NativeSource& src, const BlitArea& area, bool mirrored, Fn fn)
{
    const uint32_t* native = src.mNative;
    const uint8_t* indices = src.mIndices;
    auto at = [&](size_t i) { return Indexed ? native[indices[i]] : native[i]; };
    WalkRuns<P>(view, src, area, mirrored, [&](P* dest, int col, int step, size_t s, int length) {
        uint32_t first = at(s);
        if (Additive) {
            if ((first & 0xFFFFFF) != 0)
                ForRun(dest, col, step, s, length, at, fn);
            return;
        }
        if (first < 0x1000000)
            return;
        if (first < 0xFF000000) {
            ForRun(dest, col, step, s, length, at, fn);
        } else if (!Indexed && step == 1 && sizeof(P) == 4) {
            std::copy_n(native + s, length, reinterpret_cast<uint32_t*>(dest + col));
        } else {
            ForRun(dest, col, step, s, length, at, [](uint32_t, uint32_t n) { return n; });
        }
    });
}

template <class P, bool Additive = false, class Fn>
void WhiteRunsOf(const SurfaceView& view, const NativeSource& src, const BlitArea& area, bool mirrored, Fn fn)
{
    if (src.mIndices)
        WhiteRuns<P, true, Additive>(view, src, area, mirrored, fn);
    else
        WhiteRuns<P, false, Additive>(view, src, area, mirrored, fn);
}

// Hands the area to draw(rect) as surface rectangles of native values, mirrored or not: all of it at once,
// or for palette sources row by row through a buffer of looked-up values, already in the destination's
// order. The rows leave the pixels alone that the runs would skip, so runs need not be walked.
template <class P, class Draw>
void NativeRects(const SurfaceView& view, const NativeSource& src, const BlitArea& area, bool mirrored,
                 Draw draw)
{
    const ptrdiff_t destPitch = view.mPitch / static_cast<int>(sizeof(P));
    auto sourceAt = [&](int y) {
        return static_cast<size_t>(area.mSY + y) * static_cast<size_t>(src.mWidth) +
               static_cast<size_t>(area.mSX);
    };
    if (!src.mIndices) {
        const uint32_t* first = src.mNative + sourceAt(0) + (mirrored ? area.mW - 1 : 0);
        draw(SurfaceRect{view.Row<P>(area.mY) + area.mX, destPitch, first, static_cast<ptrdiff_t>(src.mWidth),
                         area.mW, area.mH, mirrored});
        return;
    }
    constexpr int CHUNK = 256;
    uint32_t looked[CHUNK];
    for (int y = 0; y < area.mH; ++y) {
        size_t s = sourceAt(y);
        P* dest = view.Row<P>(area.mY + y) + area.mX;
        for (int x = 0; x < area.mW; x += CHUNK) {
            int n = std::min(CHUNK, area.mW - x);
            for (int i = 0; i < n; ++i)
                looked[i] = src.At(s + static_cast<size_t>(mirrored ? area.mW - 1 - x - i : x + i));
            draw(SurfaceRect{dest + x, destPitch, looked, 0, n, 1, false});
        }
    }
}

// The vector rows of a straight or mirrored blit; false where they do not apply. Kept out of line so that
// the run loops they stand beside keep their inlining.
template <class P>
[[gnu::noinline]] bool VectorNormalRuns(const SurfaceView& view, const NativeSource& src,
                                        const BlitArea& area, bool mirrored, const PixelRules& rules)
{
    SurfaceLayout layout = SurfaceLayout::X888;
    const SurfaceRows* rows = SurfaceRowsFor(view, layout);
    if (!rows)
        return false;
    // Under opaque pixels the white blends keep nothing of the destination (the 32-bit one keeps its
    // channels times 1 / 256): they come out copied, as their runs would copy them, and clear ones are
    // left alone. The tinted ones take the tint where the runs would.
    const TintRule rule{{rules.mK[0], rules.mK[1], rules.mK[2]}, rules.mA, rules.mGrey, true, false, 0};
    NativeRects<P>(view, src, area, mirrored, [&](const SurfaceRect& rect) {
        if (rules.mWhite)
            rows->mOver(rect, layout);
        else
            rows->mTint(rect, layout, rule);
    });
    return true;
}

template <class P>
void NormalRuns(const SurfaceView& view, const NativeSource& src, const BlitArea& area, bool mirrored,
                const PixelRules& rules)
{
    if (VectorNormalRuns<P>(view, src, area, mirrored, rules))
        return;
    if (rules.mWhite) {
        const uint32_t spread = rules.mSpreadMask;
        if (spread) {
            WhiteRunsOf<P>(view, src, area, mirrored, [spread](uint32_t d, uint32_t n) {
                uint32_t inv = 256 - (n >> 24);
                return Fold(((inv >> 3) * Spread(d, spread)) >> 5 & spread) + (n & 0xFFFF);
            });
        } else if (view.mDepth == 32) {
            WhiteRunsOf<P>(view, src, area, mirrored, [](uint32_t d, uint32_t n) {
                uint32_t inv = 256 - (n >> 24);
                return (((d & 0xFF00FF) * inv) >> 8 & 0xFF00FF) + n + (((d & 0xFF00) * inv) >> 8 & 0xFF00);
            });
        } else {
            WhiteRunsOf<P>(view, src, area, mirrored,
                           [&rules](uint32_t d, uint32_t n) { return rules.Over(d, n); });
        }
        return;
    }
    WalkRuns<P>(view, src, area, mirrored, [&](P* dest, int col, int step, size_t s, int length) {
        uint32_t first = src.At(s);
        if (first < 0x1000000)
            return;
        for (int i = 0; i < length; ++i, col += step) {
            uint32_t n = src.At(s + static_cast<size_t>(i));
            P& d = dest[col];
            if (rules.mWhite)
                d = static_cast<P>(first >= 0xFF000000 ? rules.Copy(n) : rules.Over(d, n));
            else
                d = static_cast<P>(first >= 0xFF000000 && rules.mA == 255 ? rules.Tint(n)
                                                                          : rules.TintOver(d, n));
        }
    });
}

// White additive runs on the usual layouts: all channels saturate at once, which is what the add tables
// give for them (entry i = min(i, channel maximum)).
uint32_t AddSaturate888(uint32_t d, uint32_t n)
{
    // Red and blue, and green apart, so that no carry reaches the next channel: a carry taken back out of
    // one sum would otherwise borrow from a channel that wrapped to 0.
    uint32_t redBlue = (d & 0xFF00FF) + (n & 0xFF00FF);
    uint32_t green = (d & 0xFF00) + (n & 0xFF00);
    redBlue |= ((redBlue & 0x1000100) >> 8) * 0xFF;
    green |= ((green & 0x10000) >> 8) * 0xFF;
    return (redBlue & 0xFF00FF) | (green & 0xFF00);
}

template <uint32_t SpreadMask> uint32_t AddSaturateSpread(uint32_t d, uint32_t n)
{
    // The bit above each channel of the spread form, and the channel it belongs to.
    constexpr bool is565 = SpreadMask == 0x07E0F81F;
    constexpr uint32_t CARRY_BLUE = 1u << 5, CARRY_RED = is565 ? 1u << 16 : 1u << 15,
                       CARRY_GREEN = is565 ? 1u << 27 : 1u << 26;
    constexpr uint32_t RED = is565 ? 0xF800 : 0x7C00, GREEN = is565 ? 0x07E00000 : 0x03E00000;
    uint32_t sum = Spread(d, SpreadMask) + Spread(n, SpreadMask);
    uint32_t full =
        (sum & CARRY_BLUE ? 0x1Fu : 0u) | (sum & CARRY_RED ? RED : 0u) | (sum & CARRY_GREEN ? GREEN : 0u);
    return Fold((sum | full) & SpreadMask);
}

// The display's add tables are min(i, channel maximum) (DDInterface::RebuildAddTables), so on the usual
// layouts the saturating forms give the same pixels.
template <class P, class AddFn>
bool FastAdditive(const SurfaceView& view, const NativeSource& src, const BlitArea& area, bool mirrored,
                  AddFn add)
{
    WhiteRunsOf<P, true>(view, src, area, mirrored, add);
    return true;
}

template <class P>
void AdditiveRuns(const SurfaceView& view, const NativeSource& src, const BlitArea& area, bool mirrored,
                  const PixelRules& rules)
{
    SurfaceLayout layout = SurfaceLayout::X888;
    if (const SurfaceRows* rows = SurfaceRowsFor(view, layout)) {
        // Black runs are the pixels the rows leave alone; white adds the value itself.
        TintRule rule{{rules.mK[0], rules.mK[1], rules.mK[2]}, rules.mA, false, false, false, 0xFFFFFF};
        if (rules.mWhite)
            rule.mK[0] = rule.mK[1] = rule.mK[2] = 256;
        NativeRects<P>(view, src, area, mirrored,
                       [&](const SurfaceRect& rect) { rows->mAdd(rect, layout, rule); });
        return;
    }
    if (rules.mWhite) {
        const uint32_t* m = view.mMask;
        if (view.mDepth == 32 && m[0] == 0xFF0000 && m[1] == 0xFF00 && m[2] == 0xFF &&
            FastAdditive<P>(view, src, area, mirrored,
                            [](uint32_t d, uint32_t n) { return AddSaturate888(d, n); }))
            return;
        if (rules.mSpreadMask == 0x07E0F81F && m[0] == 0xF800 && m[2] == 0x1F &&
            FastAdditive<P>(view, src, area, mirrored,
                            [](uint32_t d, uint32_t n) { return AddSaturateSpread<0x07E0F81F>(d, n); }))
            return;
        if (rules.mSpreadMask == 0x03E07C1F && m[0] == 0x7C00 && m[2] == 0x1F &&
            FastAdditive<P>(view, src, area, mirrored,
                            [](uint32_t d, uint32_t n) { return AddSaturateSpread<0x03E07C1F>(d, n); }))
            return;
    }
    WalkRuns<P>(view, src, area, mirrored, [&](P* dest, int col, int step, size_t s, int length) {
        if ((src.At(s) & 0xFFFFFF) == 0)
            return;
        for (int i = 0; i < length; ++i, col += step)
            dest[col] = static_cast<P>(rules.Add(dest[col], src.At(s + static_cast<size_t>(i))));
    });
}

// Every pixel copied, or with a colour key only those with any alpha.
template <class P>
void CopyPixels(const SurfaceView& view, const NativeSource& src, const BlitArea& area, bool keyed)
{
    for (int row = 0; row < area.mH; ++row) {
        P* dest = view.Row<P>(area.mY + row) + area.mX;
        size_t s = static_cast<size_t>(area.mSY + row) * static_cast<size_t>(src.mWidth) +
                   static_cast<size_t>(area.mSX);
        for (int i = 0; i < area.mW; ++i) {
            uint32_t n = src.At(s + static_cast<size_t>(i));
            if (!keyed || n >= 0x1000000)
                dest[i] = static_cast<P>(n);
        }
    }
}

// A volatile source's plain pixels blended straight in, without building its caches.
template <class P>
void DirectBlend(const SurfaceView& view, MemoryImage& src, const BlitArea& area, bool rgbOrder,
                 uint32_t spreadMask)
{
    const uint32_t* bits = src.mColorTable ? nullptr : src.GetPixels();
    const uint32_t* table = src.mColorTable.get();
    const uint8_t* indices = src.mColorIndices.get();
    if (!bits && !(table && indices))
        return;
    const uint32_t* m = view.mMask;
    for (int row = 0; row < area.mH; ++row) {
        P* dest = view.Row<P>(area.mY + row) + area.mX;
        size_t base = static_cast<size_t>(area.mSY + row) * static_cast<size_t>(src.mWidth) +
                      static_cast<size_t>(area.mSX);
        for (int i = 0; i < area.mW; ++i) {
            size_t at = base + static_cast<size_t>(i);
            uint32_t s = bits ? bits[at] : table[indices[at]];
            uint32_t d = dest[i];
            uint32_t a = s >> 24;
            uint32_t out = 0;
            if (rgbOrder && spreadMask == 0x07E0F81F) {
                uint32_t dd = Spread(d, spreadMask);
                uint32_t ss = ((s & 0xFC00) << 11) | ((s >> 3) & 0x1F) | ((s >> 8) & 0xF800);
                out = Fold((dd + (((s >> 27) * (ss - dd)) >> 5)) & spreadMask);
            } else if (rgbOrder && spreadMask == 0x03E07C1F) {
                uint32_t dd = Spread(d, spreadMask);
                uint32_t ss = ((s >> 3) & 0x1F) | ((s >> 9) & 0x7C00) | ((s & 0xF800) << 10);
                out = Fold((dd + (((s >> 27) * (ss - dd)) >> 5)) & spreadMask);
            } else if (rgbOrder && view.mDepth == 32) {
                for (uint32_t lane : {0xFF00u, 0xFF00FFu})
                    out |= ((d & lane) + ((((s & lane) - (d & lane)) * a) >> 8)) & lane;
            } else {
                for (int c = 0; c < 3; ++c) {
                    uint32_t c8 = (s >> (16 - 8 * c)) & 0xFF;
                    uint32_t term = view.mDepth == 16 ? (c8 * a * m[c]) >> 8 : ((c8 * a) >> 8) * m[c];
                    out += ((((d & m[c]) * (256 - a)) + term + m[c] / 2) >> 8) & m[c];
                }
            }
            dest[i] = static_cast<P>(out);
        }
    }
}

template <class Fn> void ByDepth(const SurfaceView& view, Fn&& fn)
{
    if (view.mDepth == 16)
        fn(uint16_t{});
    else
        fn(uint32_t{});
}

} // namespace

void DDImage::BlitSurfaceRuns(Image* srcImage, int x, int y, const Rect& srcRect, const Color& color,
                              bool additive, bool mirrored)
{
    MemoryImage* src = srcImage ? srcImage->AsMemoryImage() : nullptr;
    if (!src)
        return;
    src->mDrawn = true;
    if (mVideoOnly)
        return;
    BlitArea area;
    NativeSource native;
    if (!ClipBlit(*src, *this, x, y, srcRect, mirrored, area) ||
        !MakeNativeSource(*src, mDDInterface, additive, native))
        return;
    WithSurface(*this, [&](const SurfaceView& view) {
        if (additive && !HasAddTables(view))
            return;
        PixelRules rules(view, color);
        ByDepth(view, [&](auto pixel) {
            using P = decltype(pixel);
            if (additive)
                AdditiveRuns<P>(view, native, area, mirrored, rules);
            else
                NormalRuns<P>(view, native, area, mirrored, rules);
        });
    });
}

void DDImage::BlitNormal(Image* srcImage, int x, int y, const Rect& srcRect, const Color& color)
{
    MemoryImage* src = srcImage ? srcImage->AsMemoryImage() : nullptr;
    if (!src)
        return;
    src->mDrawn = true;
    bool white = color.mRed == 255 && color.mGreen == 255 && color.mBlue == 255 && color.mAlpha == 255;
    // Only a volatile source or an opaque one needs to know whether it is a surface image.
    auto* srcDD = src->mIsVolatile ? dynamic_cast<DDImage*>(src) : nullptr;
    bool direct = src->mIsVolatile && !(srcDD && srcDD->mSurface) && !mVideoOnly && white;
    if (!direct) {
        src->RefreshAlphaFlags();
        if (src->mHasAlpha || !white) {
            BlitSurfaceRuns(src, x, y, srcRect, color, false, false);
            return;
        }
        if (!src->mIsVolatile)
            srcDD = dynamic_cast<DDImage*>(src);
        if (srcDD && srcDD->GetSurface() && !(!mWantVideoMemory && srcDD->mWantVideoMemory)) {
            BlitFromSurface(srcDD, x, y, srcRect);
            return;
        }
        if (mVideoOnly)
            return;
        BlitArea area;
        NativeSource native;
        if (!ClipBlit(*src, *this, x, y, srcRect, false, area) ||
            !MakeNativeSource(*src, mDDInterface, false, native))
            return;
        bool keyed = src->mHasTrans;
        WithSurface(*this, [&](const SurfaceView& view) {
            ByDepth(view, [&](auto pixel) { CopyPixels<decltype(pixel)>(view, native, area, keyed); });
        });
        return;
    }
    BlitArea area;
    if (!ClipBlit(*src, *this, x, y, srcRect, false, area))
        return;
    WithSurface(*this, [&](const SurfaceView& view) {
        PixelRules rules(view, color);
        ByDepth(view, [&](auto pixel) {
            DirectBlend<decltype(pixel)>(view, *src, area, gScreenRGBOrder, rules.mSpreadMask);
        });
    });
}

bool DDImage::BlitPixelsOver(const uint32_t* pixels, int pitch, const Rect& at)
{
    if (!ActiveBlitRows() || mVideoOnly || !mDDInterface || at.mX < 0 || at.mY < 0 ||
        at.mX + at.mWidth > mWidth || at.mY + at.mHeight > mHeight)
        return false;
    bool drawn = false;
    WithSurface(*this, [&](const SurfaceView& view) {
        SurfaceLayout layout = SurfaceLayout::X888;
        const SurfaceRows* rows = SurfaceRowsFor(view, layout);
        const DDInterface& display = *mDDInterface;
        // The native values come in the display's layout: the vector form needs it to be the surface's.
        if (!rows || uint32_t(display.mRedMask) != view.mMask[0] ||
            uint32_t(display.mGreenMask) != view.mMask[1] || uint32_t(display.mBlueMask) != view.mMask[2])
            return;
        // Clear, opaque and partial pixels all follow the over-blend of their native values, as the runs
        // and the copies of the straight blit give them.
        void* to = view.mDepth == 16 ? static_cast<void*>(view.Row<uint16_t>(at.mY) + at.mX)
                                     : static_cast<void*>(view.Row<uint32_t>(at.mY) + at.mX);
        rows->mOverPixels({to, view.mPitch / (view.mDepth / 8), pixels, pitch, at.mWidth, at.mHeight, false},
                          layout);
        drawn = true;
    });
    return drawn;
}

void DDImage::BlitFromSurface(DDImage* src, int x, int y, const Rect& srcRect)
{
    BlitArea area;
    if (!ClipBlit(*src, *this, x, y, srcRect, false, area))
        return;
    BlitSurfaceRect(src, Platform::DDRect{area.mX, area.mY, area.mX + area.mW, area.mY + area.mH},
                    Platform::DDRect{area.mSX, area.mSY, area.mSX + area.mW, area.mSY + area.mH});
}

void DDImage::BlitSurfaceRect(DDImage* src, const Platform::DDRect& destRect, const Platform::DDRect& srcRect)
{
    Platform::DirectDrawSurface* from = src->GetSurface();
    if (!from || !GetSurface())
        return;
    int held = mLockCount;
    // The surface cannot be the target of a blit while it is locked.
    while (mLockCount > 0)
        UnlockSurface();
    uint32_t flags = Platform::DDBLT_WAIT | (src->mHasTrans ? Platform::DDBLT_KEYSRC : 0);
    Platform::DDBltFX fx;
    mSurface->Blt(&destRect, from, &srcRect, flags, &fx);
    for (int i = 0; i < held; ++i)
        LockSurface();
}

void DDImage::BlitAdditive(Image* src, int x, int y, const Rect& srcRect, const Color& color)
{
    BlitSurfaceRuns(src, x, y, srcRect, color, true, false);
}

void DDImage::BlitMirroredNormal(Image* src, int x, int y, const Rect& srcRect, const Color& color)
{
    BlitSurfaceRuns(src, x, y, srcRect, color, false, true);
}

void DDImage::BlitMirroredAdditive(Image* src, int x, int y, const Rect& srcRect, const Color& color)
{
    BlitSurfaceRuns(src, x, y, srcRect, color, true, true);
}

} // namespace Lumo

// Software fills, lines and blits of MemoryImage.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include <immintrin.h>

#include "app/LumoAppBase.h"
#include "graphics/BlitRows.h"
#include "graphics/ImageConstants.h"
#include "graphics/MemoryImage.h"
#include "graphics/PixelMath.h"

namespace Lumo {

namespace {

// Saturation for images that live without an application object.
struct FallbackSaturation
{
    uint8_t mTable[512];
    FallbackSaturation()
    {
        for (int i = 0; i < 512; ++i)
            mTable[i] = static_cast<uint8_t>(std::min(i, 255));
    }
};

const uint8_t* SaturationFor(const LumoAppBase* app)
{
    if (app)
        return app->mSaturationTable;
    static const FallbackSaturation fallback;
    return fallback.mTable;
}

uint32_t ColorWord(const Color& c)
{
    return MakePixel(static_cast<uint32_t>(c.GetAlpha()) & 0xFF, static_cast<uint32_t>(c.GetRed()) & 0xFF,
                     static_cast<uint32_t>(c.GetGreen()) & 0xFF, static_cast<uint32_t>(c.GetBlue()) & 0xFF);
}

// The part of rect inside a width x height image; empty results have zero size.
Rect ClipToBounds(const Rect& rect, int width, int height)
{
    int64_t left = std::max<int64_t>(rect.mX, 0);
    int64_t top = std::max<int64_t>(rect.mY, 0);
    int64_t right = std::min<int64_t>(int64_t(rect.mX) + rect.mWidth, width);
    int64_t bottom = std::min<int64_t>(int64_t(rect.mY) + rect.mHeight, height);
    if (right <= left || bottom <= top)
        return Rect(0, 0, 0, 0);
    return Rect(int(left), int(top), int(right - left), int(bottom - top));
}

// Source pixels read straight from ARGB words or through a palette.
struct DirectSource
{
    const uint32_t* mBits;
    uint32_t operator[](size_t i) const { return mBits[i]; }
    static constexpr bool SPLIT_BLUE = true;
};

struct PaletteSource
{
    const uint32_t* mTable;
    const uint8_t* mIndices;
    uint32_t operator[](size_t i) const { return mTable[mIndices[i]]; }
    static constexpr bool SPLIT_BLUE = false;
};

struct BlitArea
{
    uint32_t* mDest;
    int mDestPitch;
    size_t mSrcStart;
    int mSrcPitch;
    int mWidth;
    int mHeight;
    uint32_t* DestRow(int i) const
    {
        return mDest + static_cast<size_t>(i) * static_cast<size_t>(mDestPitch);
    }
    size_t SrcRow(int i) const { return mSrcStart + static_cast<size_t>(i) * static_cast<size_t>(mSrcPitch); }
};

BlitArea MakeArea(uint32_t* dest, int destWidth, const Rect& d, const Rect& s, int srcWidth)
{
    return {dest + size_t(d.mY) * size_t(destWidth) + size_t(d.mX),
            destWidth,
            size_t(s.mY) * size_t(srcWidth) + size_t(s.mX),
            srcWidth,
            d.mWidth,
            d.mHeight};
}

template <bool SplitBlue> inline uint32_t BlendOntoOpaque(uint32_t d, uint32_t s, uint32_t a)
{
    uint32_t blue = SplitBlue ? BlendChannelSplit(PixelBlue(d), PixelBlue(s), a)
                              : BlendChannel(PixelBlue(d), PixelBlue(s), a);
    return MakePixel(255, BlendChannel(PixelRed(d), PixelRed(s), a),
                     BlendChannel(PixelGreen(d), PixelGreen(s), a), blue);
}

template <typename Source> void BlitFast(const BlitArea& area, const Source& src, const uint8_t* runs)
{
    for (int i = 0; i < area.mHeight; ++i) {
        uint32_t* dest = area.DestRow(i);
        size_t base = area.SrcRow(i);
        int j = 0;
        while (j < area.mWidth) {
            int run = std::clamp<int>(runs[base + size_t(j)], 1, area.mWidth - j);
            uint32_t alpha = PixelAlpha(src[base + size_t(j)]);
            if (alpha == 255) {
                for (int k = 0; k < run; ++k)
                    dest[j + k] = src[base + size_t(j + k)];
            } else if (alpha != 0) {
                for (int k = 0; k < run; ++k) {
                    uint32_t s = src[base + size_t(j + k)];
                    dest[j + k] = BlendOntoOpaque<Source::SPLIT_BLUE>(dest[j + k], s, PixelAlpha(s));
                }
            }
            j += run;
        }
    }
}

template <> void BlitFast<DirectSource>(const BlitArea& area, const DirectSource& src, const uint8_t* runs)
{
    for (int i = 0; i < area.mHeight; ++i) {
        uint32_t* dest = area.DestRow(i);
        size_t base = area.SrcRow(i);
        const uint32_t* s = src.mBits + base;
        int j = 0;
        while (j < area.mWidth) {
            int run = std::clamp<int>(runs[base + size_t(j)], 1, area.mWidth - j);
            uint32_t alpha = PixelAlpha(s[j]);
            if (alpha == 255) {
                // Runs are capped at 255: join the opaque runs that follow into one copy.
                int end = j + run;
                while (end < area.mWidth && PixelAlpha(s[end]) == 255)
                    end += std::clamp<int>(runs[base + size_t(end)], 1, area.mWidth - end);
                run = end - j;
                if (run < 8) {
                    for (int k = j; k < end; ++k)
                        dest[k] = s[k];
                } else {
                    std::memcpy(dest + j, s + j, size_t(run) * sizeof(uint32_t));
                }
            } else if (alpha != 0) {
                for (int k = j; k < j + run; ++k)
                    dest[k] = BlendOntoOpaque<true>(dest[k], s[k], PixelAlpha(s[k]));
            }
            j += run;
        }
    }
}

template <typename Source> void BlitOver(const BlitArea& area, const Source& src)
{
    for (int i = 0; i < area.mHeight; ++i) {
        uint32_t* dest = area.DestRow(i);
        size_t base = area.SrcRow(i);
        for (int j = 0; j < area.mWidth; ++j) {
            uint32_t s = src[base + size_t(j)];
            uint32_t a = PixelAlpha(s);
            if (a == 0)
                continue;
            dest[j] = Source::SPLIT_BLUE ? OverBlendSplitBlue(dest[j], s, a) : OverBlend(dest[j], s, a);
        }
    }
}

// Tinted blend: a = tint alpha x source alpha / 255; mix(s, d, w) gives the colour channels.
template <typename Source, typename Mix>
void BlitTinted(const BlitArea& area, const Source& src, uint32_t tintAlpha, Mix mix)
{
    for (int i = 0; i < area.mHeight; ++i) {
        uint32_t* dest = area.DestRow(i);
        size_t base = area.SrcRow(i);
        for (int j = 0; j < area.mWidth; ++j) {
            uint32_t s = src[base + size_t(j)];
            uint32_t a = Div255(tintAlpha * PixelAlpha(s));
            if (a == 0)
                continue;
            BlendWeight bw = OverWeight(PixelAlpha(dest[j]), a);
            dest[j] = (bw.mAlpha << 24) | mix(s, dest[j], bw.mWeight);
        }
    }
}

// Tint whose three colour channels are equal (k).
template <typename Source>
void BlitTintGrey(const BlitArea& area, const Source& src, uint32_t k, uint32_t tintAlpha)
{
    BlitTinted(area, src, tintAlpha, [k](uint32_t s, uint32_t d, uint32_t w) {
        uint32_t red = (w * ((k * PixelRed(s)) >> 8) + (256 - w) * PixelRed(d)) >> 8;
        uint32_t green = (((PixelGreen(s) * w * k) >> 8) + (256 - w) * PixelGreen(d)) >> 8;
        uint32_t blue = ((w * ((k * PixelBlue(s)) >> 8)) >> 8) + (((256 - w) * PixelBlue(d)) >> 8);
        return MakePixel(0, red, green, blue);
    });
}

template <typename Source>
void BlitTintColor(const BlitArea& area, const Source& src, uint32_t tr, uint32_t tg, uint32_t tb,
                   uint32_t tintAlpha)
{
    BlitTinted(area, src, tintAlpha, [=](uint32_t s, uint32_t d, uint32_t w) {
        uint32_t red = (w * PixelRed(s) * tr + 256 * (256 - w) * PixelRed(d)) >> 16;
        uint32_t green = (((w * PixelGreen(s) * tg) >> 8) + (256 - w) * PixelGreen(d)) >> 8;
        uint32_t blue = ((w * PixelBlue(s) * tb) >> 16) + (((256 - w) * PixelBlue(d)) >> 8);
        return MakePixel(0, red, green, blue);
    });
}

// A palette source's rows for the vector rows, looked up a few rows (or a part of one) at a time.
template <typename Row> void PaletteRows(const BlitArea& area, const PaletteSource& src, Row row)
{
    constexpr int CHUNK = 1024;
    uint32_t texels[CHUNK];
    if (area.mWidth <= CHUNK) {
        const int band = CHUNK / area.mWidth;
        for (int i = 0; i < area.mHeight; i += band) {
            int rows = std::min(band, area.mHeight - i);
            for (int r = 0; r < rows; ++r) {
                size_t base = area.SrcRow(i + r);
                for (int k = 0; k < area.mWidth; ++k)
                    texels[r * area.mWidth + k] = src[base + size_t(k)];
            }
            row(BlitRect{area.DestRow(i), size_t(area.mDestPitch), texels, size_t(area.mWidth), area.mWidth,
                         rows});
        }
        return;
    }
    for (int i = 0; i < area.mHeight; ++i) {
        size_t base = area.SrcRow(i);
        for (int j = 0; j < area.mWidth; j += CHUNK) {
            int n = std::min(CHUNK, area.mWidth - j);
            for (int k = 0; k < n; ++k)
                texels[k] = src[base + size_t(j + k)];
            row(BlitRect{area.DestRow(i) + j, 0, texels, 0, n, 1});
        }
    }
}

uint32_t AddFactors(const Color& color)
{
    uint32_t ca = uint32_t(color.GetAlpha()) & 0xFF;
    return MakePixel(0, Div255(ca * (uint32_t(color.GetRed()) & 0xFF)),
                     Div255(ca * (uint32_t(color.GetGreen()) & 0xFF)),
                     Div255(ca * (uint32_t(color.GetBlue()) & 0xFF)));
}

constexpr size_t COPY_PIECE = size_t(256) << 10;

// Rows one by one, or one large run of them in pieces.
[[gnu::noinline]] void CopyRowsApart(uint32_t* dest, size_t destPitch, const uint32_t* src, size_t srcPitch,
                                     int width, int height)
{
    size_t rowBytes = size_t(width) * sizeof(uint32_t);
    if (destPitch == size_t(width) && srcPitch == size_t(width)) {
        // A whole screen is drawn over right after its background is copied: in one call the library
        // would stream so large a copy past the cache and leave the screen to be read from memory.
        size_t bytes = rowBytes * size_t(height);
        auto* to = reinterpret_cast<unsigned char*>(dest);
        const auto* from = reinterpret_cast<const unsigned char*>(src);
        for (; bytes > COPY_PIECE; bytes -= COPY_PIECE, to += COPY_PIECE, from += COPY_PIECE)
            std::memcpy(to, from, COPY_PIECE);
        std::memcpy(to, from, bytes);
        return;
    }
    for (int i = 0; i < height; ++i)
        std::memcpy(dest + size_t(i) * destPitch, src + size_t(i) * srcPitch, rowBytes);
}

// Inline, so that a draw whose rows are one run ends in memcpy.
[[gnu::always_inline]] inline void CopyRows(uint32_t* dest, size_t destPitch, const uint32_t* src,
                                            size_t srcPitch, int width, int height)
{
    size_t bytes = size_t(width) * size_t(height) * sizeof(uint32_t);
    if (destPitch == size_t(width) && srcPitch == size_t(width) && bytes <= COPY_PIECE) {
        std::memcpy(dest, src, bytes);
        return;
    }
    CopyRowsApart(dest, destPitch, src, srcPitch, width, height);
}

void CopyRows(const BlitRect& r)
{
    CopyRows(r.mDest, r.mDestPitch, r.mSrc, r.mSrcPitch, r.mWidth, r.mHeight);
}

// The flags the copy reads as words must lie together.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(MemoryImage, mHasAlpha) == offsetof(MemoryImage, mHasTrans) + 1 &&
              offsetof(MemoryImage, mHasTrans) == offsetof(MemoryImage, mForcedMode) + 1 &&
              offsetof(MemoryImage, mAlphaFlagsStale) == offsetof(MemoryImage, mForcedMode) + 3);
#pragma GCC diagnostic pop

constexpr size_t VECTOR_RUN_MIN = 64, VECTOR_RUN_MAX = 4096;

// Two or four blocks of 32 bytes to an aligned place, every load issued before any store: a load after a
// store to an address 4 KiB apart waits for it as if they overlapped, and source and destination rows often
// lie so.
template <int N> [[gnu::target("avx2"), gnu::always_inline]] inline void Copy32(unsigned char* to, const unsigned char* from)
{
    __m256i block[N];
    for (int k = 0; k < N; ++k)
        block[k] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from) + k);
    for (int k = 0; k < N; ++k)
        _mm256_store_si256(reinterpret_cast<__m256i*>(to) + k, block[k]);
}

// A small run copied in 32-byte blocks without the library's tests of size and place. The stores are
// aligned, so the first and last blocks overlap those next to them: dest and src must lie apart.
[[gnu::target("avx2"), gnu::noinline]] void CopyRunAvx2(uint32_t* dest, const uint32_t* src, size_t bytes)
{
    auto* to = reinterpret_cast<unsigned char*>(dest);
    const auto* from = reinterpret_cast<const unsigned char*>(src);
    // The last 64 bytes, and the first 32 up to the first aligned store, are copied apart.
    unsigned char* end = to + bytes - 64;
    const auto* fromEnd = from + bytes - 64;
    __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
    __m256i last0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(fromEnd));
    __m256i last1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(fromEnd + 32));
    ptrdiff_t gap = from - to;
    unsigned char* t = to + 32 - (reinterpret_cast<uintptr_t>(to) & 31);
    if ((uintptr_t(to - from) & 0xF00) != 0) {
        for (; t + 64 < end; t += 128)
            Copy32<4>(t, t + gap);
        if (t < end)
            Copy32<2>(t, t + gap);
    } else {
        // A destination up to 255 bytes past its source in a 4 KiB page would have each block's loads wait
        // on the stores just before them: walked down from the end, the stores stay behind the loads.
        unsigned char* e = t + ((end - t + 63) & ~ptrdiff_t(63));
        for (; e - t >= 128; e -= 128)
            Copy32<4>(e - 128, e - 128 + gap);
        if (e > t)
            Copy32<2>(e - 64, e - 64 + gap);
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), first);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(end), last0);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(end + 32), last1);
}

// Rows of 32 to 256 bytes (a sprite's or a tile's, 8 to 64 pixels) apart from each other, each in whole
// blocks of 32 bytes from its start and from its end, which meet or overlap: a call and the long copy's
// set-up a row cost more than the row. Each row's loads are issued before its stores.
template <int BLOCKS>
[[gnu::target("avx2"), gnu::always_inline]] inline void
CopyShortRowsAvx2(unsigned char* to, size_t toPitch, const unsigned char* from, size_t fromPitch,
                  size_t rowBytes, int height)
{
    constexpr int HALF = BLOCKS / 2;
    const size_t back = rowBytes - HALF * 32;
    for (int i = 0; i < height; ++i, to += toPitch, from += fromPitch) {
        __m256i block[BLOCKS];
        for (int k = 0; k < HALF; ++k) {
            block[k] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + k * 32));
            block[HALF + k] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + back + k * 32));
        }
        for (int k = 0; k < HALF; ++k) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + k * 32), block[k]);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + back + k * 32), block[HALF + k]);
        }
    }
}

constexpr size_t SHORT_ROW_MIN = 32, SHORT_ROW_MAX = 256;

// Past the second-level cache a copy ran faster in 16-byte blocks than in 32-byte ones (a screen's 1.9 MB by
// about 5%), whose stores go to the farther caches at the same rate but keep fewer of them waiting.
constexpr size_t LARGE_RUN = size_t(512) << 10;

[[gnu::noinline]] void CopyLargeRun(uint32_t* dest, const uint32_t* src, size_t bytes)
{
    auto* to = reinterpret_cast<unsigned char*>(dest);
    const auto* from = reinterpret_cast<const unsigned char*>(src);
    size_t i = 0;
    for (; i + 64 <= bytes; i += 64) {
        __m128i block[4];
        for (int k = 0; k < 4; ++k)
            block[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i) + k);
        for (int k = 0; k < 4; ++k)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i) + k, block[k]);
    }
    std::memcpy(to + i, from + i, bytes - i);
}

// Rows from another image, whose pixels cannot overlap these, in the vector copy: a whole picture as one
// run, whatever its size, as its stores keep it in the cache where the library's would stream it past.
[[gnu::target("avx2"), gnu::noinline]] void CopyRowsBetweenAvx2(uint32_t* dest, size_t destPitch,
                                                                const uint32_t* src, size_t srcPitch,
                                                                int width, int height)
{
    size_t rowBytes = size_t(width) * sizeof(uint32_t);
    // The long copy takes 64 bytes at least; rows joined into less are short rows.
    if (destPitch == size_t(width) && srcPitch == size_t(width) &&
        rowBytes * size_t(height) >= VECTOR_RUN_MIN) {
        const size_t bytes = rowBytes * size_t(height);
        // The long vector copy walks down where the destination lies just past the source in a page.
        if (bytes > LARGE_RUN && (uintptr_t(dest) - uintptr_t(src)) & 0xF00)
            return CopyLargeRun(dest, src, bytes);
        return CopyRunAvx2(dest, src, bytes);
    }
    if (rowBytes <= SHORT_ROW_MAX) {
        auto* to = reinterpret_cast<unsigned char*>(dest);
        const auto* from = reinterpret_cast<const unsigned char*>(src);
        const size_t toPitch = destPitch * sizeof(uint32_t), fromPitch = srcPitch * sizeof(uint32_t);
        if (rowBytes <= 64)
            return CopyShortRowsAvx2<2>(to, toPitch, from, fromPitch, rowBytes, height);
        if (rowBytes <= 128)
            return CopyShortRowsAvx2<4>(to, toPitch, from, fromPitch, rowBytes, height);
        return CopyShortRowsAvx2<8>(to, toPitch, from, fromPitch, rowBytes, height);
    }
    for (int i = 0; i < height; ++i)
        CopyRunAvx2(dest + size_t(i) * destPitch, src + size_t(i) * srcPitch, rowBytes);
}

[[gnu::always_inline]] inline void CopyRowsBetween(uint32_t* dest, size_t destPitch, const uint32_t* src,
                                                   size_t srcPitch, int width, int height)
{
    size_t bytes = size_t(width) * size_t(height) * sizeof(uint32_t);
    if (destPitch == size_t(width) && srcPitch == size_t(width) &&
        bytes - VECTOR_RUN_MIN <= VECTOR_RUN_MAX - VECTOR_RUN_MIN && SimdLevelInForce() == SimdLevel::AVX2) {
        CopyRunAvx2(dest, src, bytes);
        return;
    }
    if (size_t(width) * sizeof(uint32_t) >= SHORT_ROW_MIN && SimdLevelInForce() == SimdLevel::AVX2)
        return CopyRowsBetweenAvx2(dest, destPitch, src, srcPitch, width, height);
    CopyRows(dest, destPitch, src, srcPitch, width, height);
}

[[gnu::always_inline]] inline bool InsideBoth(const MemoryImage& dest, const MemoryImage& src, int x, int y, const Rect& s)
{
    // A negative size fails its bounds, so only an empty one needs its own test.
    return s.mWidth != 0 && s.mHeight != 0 && MemoryImage::FitsIn(s.mX, s.mWidth, src.mWidth) &&
           MemoryImage::FitsIn(s.mY, s.mHeight, src.mHeight) &&
           MemoryImage::FitsIn(x, s.mWidth, dest.mWidth) && MemoryImage::FitsIn(y, s.mHeight, dest.mHeight);
}

// GetPixels of this very class, without the call while the pixels are held.
uint32_t* HeldPixels(MemoryImage& image)
{
    return image.HasPlainNotice() && image.mBits ? image.mBits.get() : image.GetPixels();
}

// Four ints of 255, read as two words.
bool IsWhiteWords(const Color& color)
{
    static_assert(sizeof(Color) == 2 * sizeof(uint64_t));
    uint64_t words[2];
    std::memcpy(words, &color, sizeof words);
    constexpr uint64_t WHITE_PAIR = uint64_t{255} << 32 | 255;
    return ((words[0] ^ WHITE_PAIR) | (words[1] ^ WHITE_PAIR)) == 0;
}

// Additive: addend per channel given by Addend(s) -> (r, g, b); the destination alpha stays.
template <typename Source, typename Addend>
void BlitAdd(const BlitArea& area, const Source& src, const uint8_t* sat, Addend addend)
{
    for (int i = 0; i < area.mHeight; ++i) {
        uint32_t* dest = area.DestRow(i);
        size_t base = area.SrcRow(i);
        for (int j = 0; j < area.mWidth; ++j) {
            uint32_t s = src[base + size_t(j)];
            uint32_t ar, ag, ab;
            addend(s, ar, ag, ab);
            uint32_t d = dest[j];
            dest[j] = (d & 0xFF000000) | (uint32_t(sat[PixelRed(d) + ar]) << 16) |
                      (uint32_t(sat[PixelGreen(d) + ag]) << 8) | sat[PixelBlue(d) + ab];
        }
    }
}

template <typename Source>
void BlitAdditive(const BlitArea& area, const Source& src, const Color& color, bool srcHasAlpha,
                  const uint8_t* sat)
{
    if (color.IsWhite()) {
        if (srcHasAlpha) {
            BlitAdd(area, src, sat, [](uint32_t s, uint32_t& r, uint32_t& g, uint32_t& b) {
                uint32_t a = PixelAlpha(s);
                r = (PixelRed(s) * a) >> 8;
                g = (PixelGreen(s) * a) >> 8;
                b = (PixelBlue(s) * a) >> 8;
            });
        } else {
            BlitAdd(area, src, sat, [](uint32_t s, uint32_t& r, uint32_t& g, uint32_t& b) {
                r = PixelRed(s);
                g = PixelGreen(s);
                b = PixelBlue(s);
            });
        }
        return;
    }
    uint32_t factors = AddFactors(color);
    uint32_t kr = PixelRed(factors), kg = PixelGreen(factors), kb = PixelBlue(factors);
    if (srcHasAlpha) {
        BlitAdd(area, src, sat, [=](uint32_t s, uint32_t& r, uint32_t& g, uint32_t& b) {
            uint32_t a = PixelAlpha(s);
            r = (PixelRed(s) * kr * a) >> 16;
            g = (PixelGreen(s) * kg * a) >> 16;
            b = (((PixelBlue(s) * kb) >> 8) * a) >> 8;
        });
    } else {
        BlitAdd(area, src, sat, [=](uint32_t s, uint32_t& r, uint32_t& g, uint32_t& b) {
            r = (PixelRed(s) * kr) >> 8;
            g = (PixelGreen(s) * kg) >> 8;
            b = (PixelBlue(s) * kb) >> 8;
        });
    }
}

// Bresenham over doubles along the major axis (y when |dx| <= |dy|); plot(x, y)
// is called for every pixel of the line.
template <typename Plot> void WalkLine(double x1, double y1, double x2, double y2, bool additive, Plot plot)
{
    bool steep = std::fabs(x2 - x1) <= std::fabs(y2 - y1);
    double a1 = steep ? y1 : x1, b1 = steep ? x1 : y1;
    double a2 = steep ? y2 : x2, b2 = steep ? x2 : y2;
    double minA = std::min(a1, a2), maxA = std::max(a1, a2);
    double minB = std::min(b1, b2), maxB = std::max(b1, b2);
    if (a1 > a2) {
        std::swap(a1, a2);
        std::swap(b1, b2);
    }
    auto put = [&](int major, int minor) {
        if (steep)
            plot(minor, major);
        else
            plot(major, minor);
    };
    double da = a2 - a1;
    double adb = std::fabs(b2 - b1);
    int step = b2 - b1 < 0 ? -1 : 1;
    int b = int(b1);
    put(int(a1), b);
    double inc = double(int(2 * adb));
    double dec = double(int(2 * (adb - da)));
    double error = additive ? double(int(2 * adb - da)) : (b1 - int(b1)) * inc + double(int(2 * adb - da));
    for (int r = int(a1 + 1); a2 >= r; ++r) {
        if (error < 1) {
            error += inc;
        } else {
            b += step;
            if (b < minB || b > maxB || r < minA || r > maxA)
                break;
            error += dec;
        }
        put(r, b);
    }
}

// Horizontal and vertical lines are rectangles; false when the line is sloped.
bool LineAsRect(double x1, double y1, double x2, double y2, Rect& rect)
{
    if (y1 == y2) {
        int x = int(std::min(x1, x2));
        rect = Rect(x, int(y1), int(std::max(x1, x2)) - x + 1, int(y2 - y1 + 1));
        return true;
    }
    if (x1 == x2) {
        int y = int(std::min(y1, y2));
        rect = Rect(int(x1), y, int(x2 - x1 + 1), int(std::max(y1, y2)) - y + 1);
        return true;
    }
    return false;
}

} // namespace

void MemoryImage::FillRect(const Rect& rect, const Color& color, int)
{
    Rect r = ClipToBounds(rect, mWidth, mHeight);
    if (r.mWidth <= 0 || r.mHeight <= 0)
        return;
    uint32_t* bits = GetPixels();
    uint32_t a = uint32_t(color.GetAlpha()) & 0xFF;
    uint32_t word = ColorWord(color);
    for (int y = r.mY; y < r.mY + r.mHeight; ++y) {
        uint32_t* row = bits + size_t(y) * size_t(mWidth) + size_t(r.mX);
        if (a == 255) {
            std::fill(row, row + r.mWidth, word);
        } else if (a != 0) {
            // Neighbouring pixels mostly share their alpha: reuse the weight.
            uint32_t lastAlpha = 256;
            BlendWeight bw{0, 0};
            for (int x = 0; x < r.mWidth; ++x) {
                uint32_t d = row[x];
                if (PixelAlpha(d) != lastAlpha) {
                    lastAlpha = PixelAlpha(d);
                    bw = OverWeight(lastAlpha, a);
                }
                row[x] = MakePixel(bw.mAlpha, BlendChannel(PixelRed(d), PixelRed(word), bw.mWeight),
                                   BlendChannel(PixelGreen(d), PixelGreen(word), bw.mWeight),
                                   BlendChannel(PixelBlue(d), PixelBlue(word), bw.mWeight));
            }
        }
    }
    NotePixelsChanged();
}

void MemoryImage::ClearRect(const Rect& rect)
{
    Rect r = ClipToBounds(rect, mWidth, mHeight);
    if (r.mWidth <= 0 || r.mHeight <= 0)
        return;
    uint32_t* bits = GetPixels();
    for (int y = r.mY; y < r.mY + r.mHeight; ++y) {
        uint32_t* row = bits + size_t(y) * size_t(mWidth) + size_t(r.mX);
        std::fill(row, row + r.mWidth, 0u);
    }
    NotePixelsChanged();
}

void MemoryImage::DrawLine(double x1, double y1, double x2, double y2, const Color& color, int mode)
{
    Rect rect;
    if (LineAsRect(x1, y1, x2, y2, rect)) {
        FillRect(rect, color, mode);
        return;
    }
    if (mode != DRAWMODE_NORMAL && mode != DRAWMODE_ADDITIVE)
        return;
    DrawLineWalk(x1, y1, x2, y2, color, mode == DRAWMODE_ADDITIVE);
    NotePixelsChanged();
}

void MemoryImage::DrawLineWalk(double x1, double y1, double x2, double y2, const Color& color, bool additive)
{
    uint32_t* bits = GetPixels();
    int width = mWidth, height = mHeight;
    uint32_t a = uint32_t(color.GetAlpha()) & 0xFF;
    uint32_t cr = uint32_t(color.GetRed()) & 0xFF, cg = uint32_t(color.GetGreen()) & 0xFF,
             cb = uint32_t(color.GetBlue()) & 0xFF;
    auto at = [&](int x, int y) -> uint32_t* {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return nullptr;
        return bits + size_t(y) * size_t(width) + size_t(x);
    };
    if (additive) {
        const uint8_t* sat = SaturationFor(mApp);
        uint32_t kr = Div255(a * cr), kg = Div255(a * cg), kb = Div255(a * cb);
        WalkLine(x1, y1, x2, y2, true, [&](int x, int y) {
            if (uint32_t* p = at(x, y))
                *p =
                    MakePixel(255, sat[PixelRed(*p) + kr], sat[PixelGreen(*p) + kg], sat[PixelBlue(*p) + kb]);
        });
        return;
    }
    if (a == 255) {
        uint32_t word = MakePixel(255, (cr * 255 + 127) >> 8, (cg * 255 + 127) >> 8, (cb * 255 + 127) >> 8);
        WalkLine(x1, y1, x2, y2, false, [&](int x, int y) {
            if (uint32_t* p = at(x, y))
                *p = word;
        });
        return;
    }
    auto premul = [a](uint32_t c) { return ((((c * a + 128) >> 8) * 255) + 127) >> 8; };
    uint32_t pr = premul(cr), pg = premul(cg), pb = premul(cb);
    auto mix = [a](uint32_t d, uint32_t c) {
        return std::min<uint32_t>(((d * (256 - a) + 127) >> 8) + c, 255);
    };
    WalkLine(x1, y1, x2, y2, false, [&](int x, int y) {
        if (uint32_t* p = at(x, y))
            *p = MakePixel(255, mix(PixelRed(*p), pr), mix(PixelGreen(*p), pg), mix(PixelBlue(*p), pb));
    });
}

void MemoryImage::DrawLineSmooth(double x1, double y1, double x2, double y2, const Color& color, int mode)
{
    Rect rect;
    if (LineAsRect(x1, y1, x2, y2, rect)) {
        FillRect(rect, color, mode);
        return;
    }
    if (mode != DRAWMODE_NORMAL)
        return;
    int ix1 = int(x1), iy1 = int(y1), ix2 = int(x2), iy2 = int(y2);
    double fx = x1, fy = y1;
    if (iy1 > iy2) {
        std::swap(ix1, ix2);
        std::swap(iy1, iy2);
        fx = x2;
        fy = y2;
    }
    int adx = std::abs(ix2 - ix1);
    int ady = iy2 - iy1;
    int xdir = ix2 >= ix1 ? 1 : -1;

    uint32_t* bits = GetPixels();
    uint32_t alpha = uint32_t(color.GetAlpha()) & 0xFF;
    uint32_t word = ColorWord(color);
    auto put = [&](int x, int y, uint32_t intensity) {
        if (x < 0 || y < 0 || x >= mWidth || y >= mHeight)
            return;
        uint32_t a = alpha == 255 ? intensity : ((alpha + 1) * intensity) >> 8;
        if (a == 0)
            return;
        uint32_t* p = bits + size_t(y) * size_t(mWidth) + size_t(x);
        *p = OverBlend(*p, word, a);
    };

    uint32_t acc = uint32_t(std::fabs(fy - int(fy)) * std::fabs(fx - int(fx)) * 65536.0);
    uint32_t e = (acc >> 8) & 255;
    put(ix1, iy1, 255 - e);
    int x = ix1, y = iy1;
    if (adx < ady) {
        uint32_t step = uint32_t(double(adx) / double(ady) * 65536.0);
        for (int i = 0; i < ady - 1; ++i) {
            acc += step;
            if (acc >= 65536) {
                x += xdir;
                acc &= 0xFFFF;
            }
            ++y;
            e = (acc >> 8) & 255;
            put(x, y, 255 - e);
            put(x + xdir, y, e);
        }
    } else {
        uint32_t step = adx > 0 ? uint32_t(double(ady) / double(adx) * 65536.0) : 0;
        for (int i = 0; i < adx - 1; ++i) {
            acc += step;
            if (acc >= 65536) {
                ++y;
                acc &= 0xFFFF;
            }
            x += xdir;
            e = (acc >> 8) & 255;
            put(x, y, 255 - e);
            put(x, y + 1, e);
        }
    }
    put(ix2, iy2, 255 - e);
    NotePixelsChanged();
}

void MemoryImage::FillSpansCoverage(const SpanRecord* spans, int count, const Color& color, int,
                                    const unsigned char* coverage, int coverageLeft, int coverageTop,
                                    int coveragePitch, int)
{
    if (!spans || !coverage || count <= 0)
        return;
    uint32_t* bits = GetPixels();
    uint32_t alpha = uint32_t(color.GetAlpha()) & 0xFF;
    uint32_t word = ColorWord(color);
    for (int n = 0; n < count; ++n) {
        const SpanRecord& span = spans[n];
        if (span.mY < 0 || span.mY >= mHeight)
            continue;
        int from = std::max(span.mX, 0);
        // Clipped in 64 bits: an end below the int range must not wrap to a column past the row.
        int to = int(std::clamp<int64_t>(int64_t(span.mX) + span.mWidth, 0, mWidth));
        uint32_t* row = bits + size_t(span.mY) * size_t(mWidth);
        int64_t covRow = (int64_t(span.mY) - coverageTop) * coveragePitch - coverageLeft;
        for (int x = from; x < to; ++x) {
            uint32_t k = (alpha * (uint32_t(coverage[covRow + x]) + 1)) >> 8;
            if (k != 0)
                row[x] = OverBlend(row[x], word, k);
        }
    }
    NotePixelsChanged();
}

[[gnu::always_inline]] inline void MemoryImage::CopyRect(const MemoryImage* src, int x, int y, int srcX,
                                                         int srcY, int width, int height)
{
    uint32_t* to = mBits.get() + size_t(y) * size_t(mWidth) + size_t(x);
    const uint32_t* from = src->mBits.get() + size_t(srcY) * size_t(src->mWidth) + size_t(srcX);
    size_t destPitch = size_t(mWidth), srcPitch = size_t(src->mWidth);
    // Derived data was ruled out, so only the count and the stale flag change.
    CountPixelChange();
    CopyRowsBetween(to, destPitch, from, srcPitch, width, height);
}

void MemoryImage::Blit(Image* srcImage, int x, int y, const Rect& srcRect, const Color& color, int mode)
{
    if (!srcImage)
        return;
    srcImage->mDrawn = true;
    MemoryImage* src = srcImage->AsMemoryImage();
    // The most common draw, an untinted opaque picture inside an opaque plain image without derived data,
    // told from flags already known, is a copy of rows that ends the call; the rest goes out of line.
    if (src && mode == DRAWMODE_NORMAL && TakesPlainCopy() && CopiesOpaque(*src) && IsWhiteWords(color) &&
        InsideBoth(*this, *src, x, y, srcRect)) {
        CopyInside(src, x, y, srcRect);
        return;
    }
    BlitOther(src, x, y, srcRect, color, mode);
}

// A plain image's Blit would make the same tests as the caller and fail them, so it goes straight on
// to the rest of the draw; an image of another type gets its own Blit.
[[gnu::noinline]] void MemoryImage::BlitWholeOther(Image* srcImage, int x, int y)
{
    Rect whole(0, 0, srcImage->GetWidth(), srcImage->GetHeight());
    if (!HasPlainNotice()) {
        Blit(srcImage, x, y, whole, Color::White, DRAWMODE_NORMAL);
        return;
    }
    srcImage->mDrawn = true;
    BlitOther(srcImage->AsMemoryImage(), x, y, whole, Color::White, DRAWMODE_NORMAL);
}

// Apart from the tests before them and called with their arguments as they stand, so that the tests
// keep nothing for the copy and neither part saves registers.
[[gnu::noinline]] void MemoryImage::CopyInside(const MemoryImage* src, int x, int y, const Rect& srcRect)
{
    CopyRect(src, x, y, srcRect.mX, srcRect.mY, srcRect.mWidth, srcRect.mHeight);
}

[[gnu::noinline]] void MemoryImage::CopyWhole(MemoryImage* src, int x, int y)
{
    src->mDrawn = true;
    CopyRect(src, x, y, 0, 0, src->mWidth, src->mHeight);
}

[[gnu::noinline]] void MemoryImage::BlitOther(MemoryImage* src, int x, int y, const Rect& srcRect,
                                              const Color& color, int mode)
{
    // Most draws lie inside both images already and skip the clipping.
    if (src && InsideBoth(*this, *src, x, y, srcRect)) {
        if (mode == DRAWMODE_ADDITIVE) {
            DrawArea<DRAWMODE_ADDITIVE>(src, x, y, srcRect, color);
            return;
        }
        if (mode == DRAWMODE_NORMAL) {
            if (CopiesOpaque(*src) && IsWhiteWords(color))
                CopyNoticed(src, x, y, srcRect);
            else
                DrawArea<DRAWMODE_NORMAL>(src, x, y, srcRect, color);
            return;
        }
    }
    BlitClipped(src, x, y, srcRect, color, mode);
}

[[gnu::noinline]] void MemoryImage::BlitTinted(Image* srcImage, int x, int y, const Rect& srcRect,
                                               const Color& color)
{
    srcImage->mDrawn = true;
    MemoryImage* src = srcImage->AsMemoryImage();
    if (src && InsideBoth(*this, *src, x, y, srcRect)) {
        DrawArea<DRAWMODE_NORMAL>(src, x, y, srcRect, color);
        return;
    }
    BlitClipped(src, x, y, srcRect, color, DRAWMODE_NORMAL);
}

// Out of line, so that the tests before it keep nothing for it.
[[gnu::noinline]] void MemoryImage::CopyNoticed(const MemoryImage* src, int x, int y, const Rect& srcRect)
{
    CopyRows(mBits.get() + size_t(y) * size_t(mWidth) + size_t(x), size_t(mWidth),
             src->mBits.get() + size_t(srcRect.mY) * size_t(src->mWidth) + size_t(srcRect.mX),
             size_t(src->mWidth), srcRect.mWidth, srcRect.mHeight);
    // A listener is told once the pixels are there.
    NotePixelsChanged();
}

// Kept out of line, so that the common draws above stay short.
[[gnu::noinline]] void MemoryImage::BlitClipped(MemoryImage* src, int x, int y, const Rect& srcRect,
                                                const Color& color, int mode)
{
    if (!src || (mode != DRAWMODE_NORMAL && mode != DRAWMODE_ADDITIVE))
        return;
    // Only what exists in both images is drawn.
    Rect s = ClipToBounds(srcRect, src->mWidth, src->mHeight);
    int64_t destX = int64_t(x) + (int64_t(s.mX) - srcRect.mX);
    int64_t destY = int64_t(y) + (int64_t(s.mY) - srcRect.mY);
    Rect d = ClipToBounds(Rect(int(std::clamp<int64_t>(destX, INT32_MIN, INT32_MAX)),
                               int(std::clamp<int64_t>(destY, INT32_MIN, INT32_MAX)), s.mWidth, s.mHeight),
                          mWidth, mHeight);
    if (d.mWidth <= 0 || d.mHeight <= 0 || s.mWidth <= 0 || s.mHeight <= 0)
        return;
    s.mX += int(d.mX - destX);
    s.mY += int(d.mY - destY);
    s.mWidth = d.mWidth;
    s.mHeight = d.mHeight;
    if (mode == DRAWMODE_NORMAL)
        DrawArea<DRAWMODE_NORMAL>(src, d.mX, d.mY, s, color);
    else
        DrawArea<DRAWMODE_ADDITIVE>(src, d.mX, d.mY, s, color);
}

// The part s of src drawn at (x, y), inside both images. A direct source at a vector level goes
// straight to its rows, the rest of the full blits out of line; each image's pixels and flags are
// asked in the order the full blits ask them.
template <int Mode>
[[gnu::noinline]] void MemoryImage::DrawArea(MemoryImage* src, int x, int y, const Rect& s,
                                             const Color& color)
{
    uint32_t* bits = HeldPixels(*this);
    if (Mode == DRAWMODE_ADDITIVE)
        src->RefreshAlphaFlags();
    const BlitRows* rows = ActiveBlitRows();
    if (!rows || (src->mColorTable && src->mColorIndices)) {
        Rect d(x, y, s.mWidth, s.mHeight);
        if (Mode == DRAWMODE_ADDITIVE)
            AdditiveBlit(src, bits, d, s, color);
        else
            NormalBlit(src, bits, d, s, color);
    } else {
        BlitRect rect{bits + size_t(y) * size_t(mWidth) + size_t(x),
                      size_t(mWidth),
                      HeldPixels(*src) + size_t(s.mY) * size_t(src->mWidth) + size_t(s.mX),
                      size_t(src->mWidth),
                      s.mWidth,
                      s.mHeight};
        if (Mode == DRAWMODE_ADDITIVE) {
            // The vector rows add with saturation, which is what the table holds.
            rows->mAdd(rect, AddFactors(color), src->mHasAlpha, color.IsWhite());
        } else if (!color.IsWhite()) {
            uint32_t tint = ColorWord(color);
            rows->mTint(rect, tint,
                        PixelRed(tint) == PixelGreen(tint) && PixelGreen(tint) == PixelBlue(tint));
        } else if (!mHasTrans && !mHasAlpha) {
            src->RefreshAlphaFlags();
            // A source known to be wholly opaque is copied outright, as its runs would be.
            if (!src->mForcedMode && !src->mAlphaFlagsStale && !src->mHasTrans && !src->mHasAlpha)
                CopyRows(rect);
            else
                rows->mOntoOpaque(rect);
        } else {
            rows->mOver(rect);
        }
    }
    NotePixelsChanged();
}

// A palette source, or no vector rows.
[[gnu::noinline]] void MemoryImage::NormalBlit(MemoryImage* src, uint32_t* bits, const Rect& d, const Rect& s,
                                               const Color& color)
{
    BlitArea area = MakeArea(bits, mWidth, d, s, src->mWidth);
    bool white = color.IsWhite();
    bool palette = src->mColorTable && src->mColorIndices;
    if (const BlitRows* rows = ActiveBlitRows(); rows && !white) {
        // The tinted blend treats both kinds of source alike (the untinted one does not).
        uint32_t tint = ColorWord(color);
        bool grey = PixelRed(tint) == PixelGreen(tint) && PixelGreen(tint) == PixelBlue(tint);
        PaletteRows(area, PaletteSource{src->mColorTable.get(), src->mColorIndices.get()},
                    [&](const BlitRect& r) { rows->mTint(r, tint, grey); });
        return;
    }
    auto run = [&](const auto& source) {
        if (white && !mHasTrans && !mHasAlpha) {
            BlitFast(area, source, src->GetRLAlphaData());
        } else if (white) {
            BlitOver(area, source);
        } else {
            uint32_t tr = uint32_t(color.GetRed()) & 0xFF, tg = uint32_t(color.GetGreen()) & 0xFF,
                     tb = uint32_t(color.GetBlue()) & 0xFF, ta = uint32_t(color.GetAlpha()) & 0xFF;
            if (tr == tg && tg == tb)
                BlitTintGrey(area, source, tr, ta);
            else
                BlitTintColor(area, source, tr, tg, tb, ta);
        }
    };
    // A palette source is read through its table, without converting it.
    if (palette)
        run(PaletteSource{src->mColorTable.get(), src->mColorIndices.get()});
    else
        run(DirectSource{src->GetPixels()});
}

// A palette source, or no vector rows; the source's flags are already brought up to date.
[[gnu::noinline]] void MemoryImage::AdditiveBlit(MemoryImage* src, uint32_t* bits, const Rect& d,
                                                 const Rect& s, const Color& color)
{
    BlitArea area = MakeArea(bits, mWidth, d, s, src->mWidth);
    const uint8_t* sat = SaturationFor(mApp);
    if (const BlitRows* rows = ActiveBlitRows()) {
        uint32_t factors = AddFactors(color);
        bool white = color.IsWhite(), useAlpha = src->mHasAlpha;
        PaletteRows(area, PaletteSource{src->mColorTable.get(), src->mColorIndices.get()},
                    [&](const BlitRect& r) { rows->mAdd(r, factors, useAlpha, white); });
        return;
    }
    if (src->mColorTable && src->mColorIndices)
        BlitAdditive(area, PaletteSource{src->mColorTable.get(), src->mColorIndices.get()}, color,
                     src->mHasAlpha, sat);
    else
        BlitAdditive(area, DirectSource{src->GetPixels()}, color, src->mHasAlpha, sat);
}

} // namespace Lumo

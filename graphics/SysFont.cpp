#include "graphics/SysFont.h"

#include "app/LumoAppBase.h"
#include "graphics/GlyphTarget.h"
#include "graphics/Graphics.h"
#include "graphics/ImageConstants.h"
#include "graphics/MemoryImage.h"
#include "platform/FontEngine.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace Lumo {

namespace {

// The resolution of a window's device context; the font layer has no other.
constexpr int SCREEN_DPI = 96;

// A pixel of the string image from its rendering onto white (gp) and onto black (hp): coverage is what
// separates the two, the colour is recovered from the one on black.
uint32_t RecoverPixel(uint32_t gp, uint32_t hp)
{
    if (gp == hp)
        return 0xFF000000u | gp;
    if (gp == 0x00FFFFFF && (gp & hp) == 0)
        return 0;
    uint32_t out = 0;
    int alpha = 255;
    for (int shift = 16; shift >= 0; shift -= 8) {
        int gc = static_cast<int>((gp >> shift) & 0xFF);
        int hc = static_cast<int>((hp >> shift) & 0xFF);
        int coverage = hc - gc + 255;
        // Greyscale coverage never leaves a channel uncovered while the pixel changed; keep it black.
        int value = coverage > 0 ? std::min(255, hc * 255 / coverage) : 0;
        out |= static_cast<uint32_t>(value) << shift;
        alpha = std::min(alpha, coverage);
    }
    return (static_cast<uint32_t>(std::max(alpha, 0)) << 24) | out;
}

// Plain fields only, so that a string's worth of them is not cleared before each draw.
struct PlacedGlyph
{
    const uint8_t* mCoverage;
    int mWidth;
    int mRows;
    int mLeft;
    int mX; // the bitmap's corner in the string image
    int mY;
    int mPen;
    unsigned char mChar;
};

// The glyph's coverage of an image pixel, 0 outside its bitmap.
int CoverageAt(const PlacedGlyph& p, int px, int py)
{
    const int cx = px - p.mX;
    const int cy = py - p.mY;
    if (cx < 0 || cy < 0 || cx >= p.mWidth || cy >= p.mRows)
        return 0;
    return p.mCoverage[static_cast<size_t>(cy) * static_cast<size_t>(p.mWidth) +
                              static_cast<size_t>(cx)];
}

} // namespace

int SysFont::PointsToPixels(int pointSize, int dpi)
{
    int64_t product = static_cast<int64_t>(pointSize) * dpi;
    int64_t half = 72 / 2;
    return static_cast<int>(product >= 0 ? (product + half) / 72 : (product - half) / 72);
}

SysFont::SysFont(const std::string& faceName, int pointSize, bool bold, bool italic, bool underline)
    : mApp(gLumoAppBase)
{
    Create(faceName, PointsToPixels(pointSize, SCREEN_DPI), bold, italic, underline);
}

SysFont::SysFont(LumoAppBase* app, const std::string& faceName, int pointSize, int) : mApp(app)
{
    // Text bytes are Windows-1252 whatever character set is asked for.
    Create(faceName, PointsToPixels(pointSize, SCREEN_DPI), false, false, false);
}

SysFont::SysFont(const SysFont& other) : Font(other), mApp(other.mApp)
{
    if (other.mFace)
        mFace = Platform::FontFace::Open(other.mFace->GetRequest());
}

SysFont::~SysFont() = default;

void SysFont::Create(const std::string& faceName, int pixelHeight, bool bold, bool italic, bool underline)
{
    Platform::FontRequest request;
    request.mFamily = faceName;
    request.mHeight = -pixelHeight;
    request.mBold = bold;
    request.mItalic = italic;
    request.mUnderline = underline;
    mFace = Platform::FontFace::Open(request);
    if (mFace) {
        mAscent = mFace->GetAscent();
        mHeight = mFace->GetHeight();
    }
}

int SysFont::MeasureString(const std::string& text)
{
    return mFace ? mFace->MeasureText(text) : 0;
}

Font* SysFont::Clone()
{
    return new SysFont(*this);
}

void SysFont::DrawString(Graphics* g, int x, int y, const std::string& text, const Color& color,
                         const Rect& clip)
{
    if (!mFace || g->mDestImage == &gEmptyImage)
        return;
    // A display image that cannot have a surface (partial alpha, no display) takes the memory path.
    if (DrawStringOnSurface(g, x, y, text, color, clip))
        return;
    int w = MeasureString(text);
    int h = mHeight;
    if (w <= 0 || h <= 0)
        return;

    uint32_t rgb = color.ToInt() & 0x00FFFFFF;
    if (!DrawStringFromMasks(g, x, y, text, rgb, w, h))
        DrawStringRendered(g, x, y, text, rgb, w, h);
}

void SysFont::DrawStringRendered(Graphics* g, int x, int y, const std::string& text, uint32_t rgb, int w, int h)
{
    size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
    std::vector<uint32_t> onWhite(count, 0x00FFFFFF);
    std::vector<uint32_t> onBlack(count, 0x00000000);
    for (std::vector<uint32_t>* bits : {&onWhite, &onBlack}) {
        if (mShadow) {
            mFace->DrawText(bits->data(), w, h, w, 1, 1, text, 0);
            if (mSimulateBold)
                mFace->DrawText(bits->data(), w, h, w, 2, 1, text, 0);
        }
        mFace->DrawText(bits->data(), w, h, w, 0, 0, text, rgb);
        if (mSimulateBold)
            mFace->DrawText(bits->data(), w, h, w, 1, 0, text, rgb);
    }
    std::vector<uint32_t> argb(count);
    for (size_t i = 0; i < count; ++i)
        argb[i] = RecoverPixel(onWhite[i], onBlack[i]);

    MemoryImage image(mApp);
    image.SetPixels(argb.data(), w, h, true);
    g->DrawImage(&image, x, y - mAscent);
}

const uint32_t* SysFont::TexelsFor(unsigned char c, const uint8_t* coverage, size_t count)
{
    if (mTexelStarts[c] < 0) {
        mTexelStarts[c] = static_cast<int64_t>(mTexels.size());
        mTexels.resize(mTexels.size() + count);
        uint32_t* out = mTexels.data() + mTexelStarts[c];
        for (size_t i = 0; i < count; ++i)
            out[i] = mCoverageColors[coverage[i]];
    }
    return mTexels.data() + mTexelStarts[c];
}

bool SysFont::DrawStringFromMasks(Graphics* g, int x, int y, const std::string& text, uint32_t rgb, int w, int h)
{
    if (mShadow || mSimulateBold || mFace->GetRequest().mUnderline)
        return false;
    // Most text is the same string drawn frame after frame: the last one's band is kept.
    const bool same = mBandValid && mBandRgb == rgb && mBandSize == Rect(0, 0, w, h) && mBandText == text;
    if (!same && !MakeBand(text, rgb, w, h))
        return false;
    const int bandLeft = mBandRect.mX, bandTop = mBandRect.mY;
    const int bandWidth = mBandRect.mWidth, bandHeight = mBandRect.mHeight;
    const size_t pitch = static_cast<size_t>(bandWidth);
    const uint32_t* bits = mBand.data();

    // The string image's one unscaled draw, blended straight in where nothing but its pixels matter.
    GlyphTarget target;
    if (!g->GetTintImages() && g->GetDrawMode() == DRAWMODE_NORMAL && target.Open(g)) {
        if (uint32_t* dest = target.Place(x, y - mAscent, w, h)) {
            if (bandWidth > 0 && bandHeight > 0)
                target.Over(dest + static_cast<size_t>(bandTop) * static_cast<size_t>(target.mImage->mWidth) +
                                static_cast<size_t>(bandLeft),
                            bits, pitch, bandWidth, bandHeight);
            target.NoteChanged();
            return true;
        }
    }

    MemoryImage image(mApp);
    image.Allocate(w, h);
    uint32_t* whole = image.GetPixels();
    for (int row = 0; row < bandHeight; ++row)
        std::copy_n(bits + static_cast<size_t>(row) * pitch, pitch,
                    whole + static_cast<size_t>(bandTop + row) * static_cast<size_t>(w) +
                        static_cast<size_t>(bandLeft));
    // The flags a scan of the pixels finds, set here so the blit does not scan again.
    bool clear = bandWidth < w || bandHeight < h, partial = false;
    for (size_t i = 0; i < mBand.size() && !(clear && partial); ++i) {
        const uint32_t alpha = bits[i] >> 24;
        clear |= alpha == 0;
        partial |= alpha != 0 && alpha != 255;
    }
    image.mHasTrans = clear;
    image.mHasAlpha = partial;
    image.mAlphaFlagsStale = false;
    g->DrawImage(&image, x, y - mAscent);
    return true;
}

bool SysFont::MakeBand(const std::string& text, uint32_t rgb, int w, int h)
{
    mBandValid = false;
    // Laid out as DrawText lays one line at (0, 0).
    constexpr size_t kInline = 64;
    PlacedGlyph inlineGlyphs[kInline];
    std::vector<PlacedGlyph> heap;
    PlacedGlyph* placed = inlineGlyphs;
    if (text.size() > kInline) {
        heap.resize(text.size());
        placed = heap.data();
    }
    const int baseline = mFace->GetAscent();
    int pen = 0;
    size_t used = 0;
    for (char c : text) {
        Platform::FontFace::GlyphCoverage glyph = mFace->GetGlyphCoverage(static_cast<unsigned char>(c));
        if (glyph.mAdvance < 0)
            return false;
        if (glyph.mCoverage)
            placed[used++] = PlacedGlyph{glyph.mCoverage, glyph.mWidth, glyph.mRows, glyph.mLeft,
                                         pen + glyph.mLeft,   baseline - glyph.mTop, pen,
                                         static_cast<unsigned char>(c)};
        pen += glyph.mAdvance;
    }

    if (!mCoverageValid || mCoverageRgb != rgb) {
        mCoverageColors[0] = 0;
        for (int coverage = 1; coverage < 256; ++coverage)
            mCoverageColors[coverage] =
                RecoverPixel(Platform::FontFace::BlendCoverage(0x00FFFFFF, rgb, coverage),
                             Platform::FontFace::BlendCoverage(0, rgb, coverage));
        mCoverageRgb = rgb;
        mCoverageValid = true;
        mTexelStarts.fill(-1);
        mTexels.clear();
    }

    // Only the rectangle the bitmaps cover is made; the rest of the string image is clear, and a clear
    // pixel leaves the destination as it is.
    int bandLeft = w, bandTop = h, bandRight = 0, bandBottom = 0;
    for (size_t i = 0; i < used; ++i) {
        const PlacedGlyph& p = placed[i];
        const int x0 = std::max(p.mX, 0), x1 = std::min(p.mX + p.mWidth, w);
        const int y0 = std::max(p.mY, 0), y1 = std::min(p.mY + p.mRows, h);
        if (x0 >= x1 || y0 >= y1)
            continue;
        bandLeft = std::min(bandLeft, x0);
        bandRight = std::max(bandRight, x1);
        bandTop = std::min(bandTop, y0);
        bandBottom = std::max(bandBottom, y1);
    }
    const int bandWidth = std::max(bandRight - bandLeft, 0);
    const int bandHeight = std::max(bandBottom - bandTop, 0);
    const size_t pitch = static_cast<size_t>(bandWidth);
    mBand.assign(pitch * static_cast<size_t>(bandHeight), 0);
    uint32_t* bits = mBand.data();
    auto pixel = [&](int px, int py) -> uint32_t& {
        return bits[static_cast<size_t>(py - bandTop) * pitch + static_cast<size_t>(px - bandLeft)];
    };
    int reach = 0; // the farthest a bitmap so far ends right of its pen
    for (size_t i = 0; i < used; ++i) {
        const PlacedGlyph& p = placed[i];
        const int x0 = std::max(p.mX, 0);
        const int x1 = std::min(p.mX + p.mWidth, w);
        const int y0 = std::max(p.mY, 0);
        const int y1 = std::min(p.mY + p.mRows, h);
        const uint32_t* texels = x0 < x1 ? TexelsFor(p.mChar, p.mCoverage, static_cast<size_t>(p.mWidth) * static_cast<size_t>(p.mRows)) : nullptr;
        for (int py = y0; py < y1 && texels; ++py) {
            const uint32_t* src =
                texels + static_cast<ptrdiff_t>(py - p.mY) * p.mWidth + (x0 - p.mX);
            uint32_t* dst = &pixel(x0, py);
            // A texel is 0 only where its glyph's coverage is, or where the pixel is shared and made
            // again below; so the neighbours' pixels are kept where this glyph shows nothing.
            for (int n = 0; n < x1 - x0; ++n)
                dst[n] = src[n] != 0 ? src[n] : dst[n];
        }
        // A pixel an earlier glyph covers too is blended once per glyph in both renderings: it is
        // made again from every glyph over it, in order. Pens only grow, so only glyphs whose pen lies
        // within reach of this bitmap can share its pixels.
        size_t first = i;
        while (first > 0 && placed[first - 1].mPen + reach > p.mX)
            --first;
        for (size_t j = first; j < i; ++j) {
            const PlacedGlyph& q = placed[j];
            const int sx1 = std::min(x1, q.mX + q.mWidth);
            const int sy1 = std::min(y1, q.mY + q.mRows);
            for (int py = std::max(y0, q.mY); py < sy1; ++py) {
                for (int px = std::max(x0, q.mX); px < sx1; ++px) {
                    if (CoverageAt(p, px, py) == 0 || CoverageAt(q, px, py) == 0)
                        continue;
                    uint32_t onWhite = 0x00FFFFFF, onBlack = 0;
                    for (size_t k = first; k <= i; ++k) {
                        const int coverage = CoverageAt(placed[k], px, py);
                        if (coverage != 0) {
                            onWhite = Platform::FontFace::BlendCoverage(onWhite, rgb, coverage);
                            onBlack = Platform::FontFace::BlendCoverage(onBlack, rgb, coverage);
                        }
                    }
                    pixel(px, py) = RecoverPixel(onWhite, onBlack);
                }
            }
        }
        reach = std::max(reach, p.mLeft + p.mWidth);
    }

    mBandRect = Rect(bandLeft, bandTop, bandWidth, bandHeight);
    mBandSize = Rect(0, 0, w, h);
    mBandText = text;
    mBandRgb = rgb;
    mBandValid = true;
    return true;
}

} // namespace Lumo

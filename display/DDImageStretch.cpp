// Stretched blits into a DDImage's locked surface: nearest-neighbour, and filtered.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "display/DDImage.h"
#include "display/D3DInterface.h"
#include "display/DDInterface.h"
#include "display/SurfaceView.h"
#include "foundation/FRect.h"
#include "graphics/BlitRows.h"
#include "graphics/MemoryImageTransformRows.h"

namespace Lumo {

using namespace SurfaceLoops;

namespace {

template <class P>
void StretchRows(const SurfaceView& view, const MemoryImage& src, const uint32_t* native,
                 const uint8_t* indices, const Rect& bounds, const Rect& dest, const FRect& source,
                 const Color& color, bool additive, bool mirrored)
{
    const uint32_t* m = view.mMask;
    const uint32_t a = Alpha(color);
    const bool white = color.mRed == 255 && color.mGreen == 255 && color.mBlue == 255 && color.mAlpha == 255;
    uint32_t k[3];
    for (int c = 0; c < 3; ++c)
        k[c] = (a * Channel(color, c)) / 255;
    auto add = [&](uint32_t d, uint32_t n) {
        uint32_t out = 0;
        for (int c = 0; c < 3; ++c) {
            int shift = view.mShift[c];
            uint32_t index = white ? ((d & m[c]) + (n & m[c])) >> shift
                                   : ((d & m[c]) >> shift) + (k[c] * ((n & m[c]) >> shift)) / 256;
            out |= static_cast<uint32_t>(view.mAdd[c][index]) << shift;
        }
        return out;
    };
    const int32_t u0 = static_cast<int32_t>(source.mX * 65536);
    const int32_t du = static_cast<int32_t>(source.mWidth * 65536 / dest.mWidth);
    const int32_t dv = static_cast<int32_t>(source.mHeight * 65536 / dest.mHeight);
    int32_t v = static_cast<int32_t>(source.mY * 65536);
    const int lastX = bounds.mX + bounds.mWidth - 1, lastY = bounds.mY + bounds.mHeight - 1;
    // The source column of each destination column, left to right; the mapping is real-valued, so every
    // sample is kept inside the source rectangle.
    thread_local std::vector<int> columns;
    columns.resize(static_cast<size_t>(dest.mWidth));
    int32_t u = u0;
    for (int i = 0; i < dest.mWidth; ++i, u += du)
        columns[static_cast<size_t>(mirrored ? dest.mWidth - 1 - i : i)] =
            std::clamp(u >> 16, bounds.mX, lastX);
    SurfaceLayout layout = SurfaceLayout::X888;
    const BlitRows* rows = VectorRowsFor(view, layout);
    const SurfaceRows* tinted = white ? nullptr : SurfaceRowsFor(view, layout);
    if (!white && !tinted)
        rows = nullptr;
    // The quick loops' tinted rules: the destination weight from (alpha x a) / 255, no grey form.
    const TintRule rule{{k[0], k[1], k[2]}, a, false, false, true, 0xFFFFFFFF};
    enum class Kernel
    {
        TINTED_ADD,
        TINTED,
        ADD,
        OVER
    };
    const Kernel kernel = tinted ? (additive ? Kernel::TINTED_ADD : Kernel::TINTED)
                                 : (additive ? Kernel::ADD : Kernel::OVER);
    constexpr int CHUNK = 256;
    uint32_t gathered[CHUNK];
    int gatheredRow = -1; // the source row in gathered when the whole destination row fits it
    const ptrdiff_t destPitch = view.mPitch / static_cast<int>(sizeof(P));
    for (int row = 0; row < dest.mHeight; ++row, v += dv) {
        int sy = std::clamp(v >> 16, bounds.mY, lastY);
        P* out = view.Row<P>(dest.mY + row) + dest.mX;
        size_t base = static_cast<size_t>(sy) * static_cast<size_t>(src.mWidth);
        auto at = [&](int i) {
            size_t from = base + static_cast<size_t>(columns[static_cast<size_t>(i)]);
            return native[indices ? indices[from] : from];
        };
        if (rows) {
            for (int x = 0; x < dest.mWidth; x += CHUNK) {
                int n = std::min(CHUNK, dest.mWidth - x);
                // Enlarged rows repeat their source row: it is gathered once.
                if (dest.mWidth > CHUNK || sy != gatheredRow) {
                    const int* from = columns.data() + x;
                    if (indices) {
                        for (int i = 0; i < n; ++i)
                            gathered[i] = native[indices[base + static_cast<size_t>(from[i])]];
                    } else {
                        const uint32_t* row = native + base;
                        for (int i = 0; i < n; ++i)
                            gathered[i] = row[from[i]];
                    }
                }
                gatheredRow = dest.mWidth > CHUNK ? -1 : sy;
                P* to = out + x;
                switch (kernel) {
                case Kernel::TINTED_ADD:
                    tinted->mAdd(SurfaceRect{to, destPitch, gathered, 0, n, 1, false}, layout, rule);
                    break;
                case Kernel::TINTED:
                    tinted->mTint(SurfaceRect{to, destPitch, gathered, 0, n, 1, false}, layout, rule);
                    break;
                case Kernel::ADD:
                    rows->mSurfaceAdd(to, gathered, n, layout, 0xFFFFFFFF);
                    break;
                case Kernel::OVER:
                    rows->mSurfaceOver(to, gathered, n, layout, false);
                    break;
                }
            }
            continue;
        }
        for (int i = 0; i < dest.mWidth; ++i) {
            uint32_t n = at(i);
            P& d = out[i];
            uint32_t dv32 = d;
            if (additive) {
                if (n != 0)
                    d = static_cast<P>(add(dv32, n));
                continue;
            }
            uint32_t alpha = n >> 24;
            if (white) {
                if (n < 0x1000000)
                    continue;
                uint32_t r = n;
                for (int c = 0; c < 3; ++c)
                    r += ((dv32 & m[c]) * (256 - alpha)) >> 8 & m[c];
                d = static_cast<P>(r);
                continue;
            }
            uint32_t w = (alpha * a) / 255;
            if (w == 0)
                continue;
            uint32_t r = 0;
            for (int c = 0; c < 3; ++c)
                r += ((dv32 & m[c]) * (256 - w) + (n & m[c]) * k[c]) >> 8 & m[c];
            d = static_cast<P>(r);
        }
    }
}

} // namespace

// A tinted or additive stretch onto the surface blits a stretched copy of the source, whose surface forms
// (the native pixels and their runs) the blit makes on first use. The trails stretch a few small pictures
// thousands of times a frame (sparks, stars and smoke cells at a few sizes), so a copy is kept with the
// texels it came from and blitted again while they are the same: a picture's pixels can change without a
// notice, so they are compared, not the image, except within a hold whose caller promises they stay (then
// once a hold). Only copies of a whole destination inside the clip are kept.
class DDImage::StretchedParts
{
public:
    // The kept copy for the stretch of src's bounds to a destination of w x h, or null; made on the second
    // sighting, so pictures stretched once each (a sheet's frames) cost no more than before.
    MemoryImage* Find(LumoAppBase* app, MemoryImage* src, const Rect& bounds, int w, int h)
    {
        constexpr int64_t MOST = 4096;
        if (int64_t(w) * h > MOST || int64_t(bounds.mWidth) * bounds.mHeight > MOST)
            return nullptr;
        const uint32_t* texels = src->GetPixels();
        if (texels == nullptr)
            return nullptr;
        // A held picture's copies are checked once in the hold.
        const uint32_t checked = Held(src) ? mHold : 0;
        for (Part& p : mParts)
            if (p.mSource == src && p.mBounds == bounds && p.mWidth == w && p.mHeight == h &&
                ((checked != 0 && p.mChecked == checked) || SameTexels(p, src, texels))) {
                p.mChecked = checked;
                if (!p.mImage) {
                    p.mImage = std::make_unique<MemoryImage>(app);
                    p.mImage->Allocate(w, h);
                    p.mImage->MemoryImage::BlitStretched(src, Rect(0, 0, w, h), bounds, Rect(0, 0, w, h),
                                                         Color(255, 255, 255), 0, false);
                }
                return p.mImage.get();
            }
        Part& p = mParts[mNext];
        mNext = (mNext + 1) % COUNT;
        p.mSource = src;
        p.mBounds = bounds;
        p.mWidth = w;
        p.mHeight = h;
        p.mChecked = checked;
        p.mImage.reset();
        p.mTexels.resize(size_t(bounds.mWidth) * size_t(bounds.mHeight));
        for (int y = 0; y < bounds.mHeight; ++y)
            std::copy_n(Row(src, texels, bounds, y), bounds.mWidth, &p.mTexels[size_t(y) * size_t(bounds.mWidth)]);
        return nullptr;
    }

    // Each hold has its own number, so that no check outlives it.
    void Hold(Image* const* sources, int count)
    {
        mHeldCount = 0;
        if (++mHold == 0)
            mHold = 1;
        for (int i = 0; i < count && mHeldCount < MOST_HELD; ++i)
            if (MemoryImage* m = sources[i] ? sources[i]->AsMemoryImage() : nullptr)
                mHeld[mHeldCount++] = m;
    }

private:
    struct Part
    {
        const MemoryImage* mSource = nullptr;
        Rect mBounds;
        int mWidth = 0, mHeight = 0;
        std::vector<uint32_t> mTexels;
        std::unique_ptr<MemoryImage> mImage;
        // The hold in which the texels were last found the same; 0 for none.
        uint32_t mChecked = 0;
    };
    static constexpr size_t COUNT = 32;
    static constexpr int MOST_HELD = 8;

    bool Held(const MemoryImage* src) const
    {
        for (int i = 0; i < mHeldCount; ++i)
            if (mHeld[i] == src)
                return true;
        return false;
    }

    static const uint32_t* Row(const MemoryImage* src, const uint32_t* texels, const Rect& bounds, int y)
    {
        return texels + size_t(bounds.mY + y) * size_t(src->mWidth) + size_t(bounds.mX);
    }
    // Every row folded into one difference, without a call or a test per texel: the pictures are small
    // and nearly always unchanged, so the whole comparison is the usual case.
    static bool SameTexels(const Part& p, const MemoryImage* src, const uint32_t* texels)
    {
        const size_t width = size_t(p.mBounds.mWidth);
        const uint32_t* kept = p.mTexels.data();
        for (int y = 0; y < p.mBounds.mHeight; ++y, kept += width) {
            const uint32_t* row = Row(src, texels, p.mBounds, y);
            uint32_t difference = 0;
            for (size_t x = 0; x < width; ++x)
                difference |= kept[x] ^ row[x];
            if (difference != 0)
                return false;
        }
        return true;
    }

    Part mParts[COUNT];
    size_t mNext = 0;
    const MemoryImage* mHeld[MOST_HELD] = {};
    int mHeldCount = 0;
    uint32_t mHold = 0;
};

void DDImage::StretchedPartsDeleter::operator()(StretchedParts* parts) const
{
    delete parts;
}

// A hold also keeps the surface locked, so that the many small draws in it skip the lock each; what needs
// the surface unlocked (surface blits, device-context text) unlocks it for itself, as for any lock.
void DDImage::HoldSources(Image* const* sources, int count)
{
    if (count > 0 && !mStretchedParts)
        mStretchedParts.reset(new StretchedParts);
    if (mStretchedParts)
        mStretchedParts->Hold(sources, count);
    if (count > 0 && !mHoldsLock && Renderer3D() == nullptr && !mVideoOnly) {
        RefreshAlphaFlags();
        mHoldsLock = DrawsToSurface(true) && LockSurface();
    } else if (count <= 0 && mHoldsLock) {
        mHoldsLock = false;
        UnlockSurface();
    }
}

void DDImage::BlitStretchedQuick(Image* srcImage, const Rect& destRect, const Rect& srcRect, const Rect& clip,
                                 const Color& color, int mode, bool mirrored)
{
    MemoryImage* src = srcImage ? srcImage->AsMemoryImage() : nullptr;
    if (!src)
        return;
    src->mDrawn = true;
    Rect bounds = srcRect.Intersection(Rect(0, 0, src->mWidth, src->mHeight));
    Rect inside = clip.Intersection(Rect(0, 0, mWidth, mHeight));
    Rect dest;
    FRect source;
    if (bounds.mWidth <= 0 || bounds.mHeight <= 0 ||
        !(mirrored ? MemoryImage::StretchSourceRectMirrored(destRect, bounds, inside, dest, source)
                   : MemoryImage::StretchSourceRect(destRect, bounds, inside, dest, source)))
        return;
    bool white = color.mRed == 255 && color.mGreen == 255 && color.mBlue == 255 && color.mAlpha == 255;
    src->RefreshAlphaFlags();
    // Only an opaque source can go surface to surface, so only it is asked whether it is a surface image.
    DDImage* srcDD = !mirrored && white && mode == 0 && !src->mHasAlpha ? dynamic_cast<DDImage*>(src) : nullptr;
    if (srcDD && srcDD->GetSurface()) {
        Platform::DDRect to{dest.mX, dest.mY, dest.mX + dest.mWidth, dest.mY + dest.mHeight};
        Platform::DDRect from{static_cast<int32_t>(source.mX), static_cast<int32_t>(source.mY),
                              static_cast<int32_t>(source.mX + source.mWidth),
                              static_cast<int32_t>(source.mY + source.mHeight)};
        BlitSurfaceRect(srcDD, to, from);
        return;
    }
    const uint32_t* native = src->GetNativeAlphaData(mDDInterface);
    const uint8_t* indices = src->mColorTable ? src->mColorIndices.get() : nullptr;
    if (!native)
        return;
    bool additive = mode != 0;
    WithSurface(*this, [&](const SurfaceView& view) {
        if (additive && !HasAddTables(view))
            return;
        if (view.mDepth == 16)
            StretchRows<uint16_t>(view, *src, native, indices, bounds, dest, source, color, additive,
                                  mirrored);
        else
            StretchRows<uint32_t>(view, *src, native, indices, bounds, dest, source, color, additive,
                                  mirrored);
    });
}

void DDImage::BlitFreshStretch(MemoryImage* src, const Rect& destRect, const Rect& bounds, const Rect& clipped,
                               int first, const Color& color, int mode)
{
    const int w = clipped.mWidth, h = clipped.mHeight;
    MemoryImage part(mApp);
    part.Allocate(w, h);
    part.MemoryImage::BlitStretched(
        src, Rect(destRect.mX - clipped.mX, destRect.mY - clipped.mY, destRect.mWidth, destRect.mHeight), bounds,
        Rect(0, 0, w, h), Color(255, 255, 255), 0, false);
    Blit(&part, clipped.mX, clipped.mY + first, Rect(0, first, w, h - first), color, mode);
}

// Filtered into a temporary image the size of the visible part, which is then blitted into the surface.
// The white blit takes the filtered pixels a band of rows at a time instead, filtered into rows kept
// between calls and blitted straight from them: the same pixels, without making the image.
void DDImage::BlitStretchedSmooth(MemoryImage* src, const Rect& destRect, const Rect& srcRect,
                                  const Rect& clip, const Color& color, int mode)
{
    src->mDrawn = true;
    Rect clipped;
    FRect source;
    Rect bounds = srcRect.Intersection(Rect(0, 0, src->mWidth, src->mHeight));
    if (bounds.mWidth <= 0 || bounds.mHeight <= 0 ||
        !MemoryImage::StretchSourceRect(destRect, bounds, clip.Intersection(Rect(0, 0, mWidth, mHeight)),
                                        clipped, source))
        return;
    const int w = clipped.mWidth, h = clipped.mHeight;
    // The temporary image's rows from first down.
    auto throughImage = [&](int first) {
        if (first == 0 && clipped == destRect) {
            if (!mStretchedParts)
                mStretchedParts.reset(new StretchedParts);
            if (MemoryImage* kept = mStretchedParts->Find(mApp, src, bounds, w, h))
                return Blit(kept, clipped.mX, clipped.mY, Rect(0, 0, w, h), color, mode);
        }
        BlitFreshStretch(src, destRect, bounds, clipped, first, color, mode);
    };
    if (mode != 0 || color.mRed != 255 || color.mGreen != 255 || color.mBlue != 255 || color.mAlpha != 255)
        return throughImage(0);
    // A band stays in the nearest caches; the plain loops filter the whole area at once.
    constexpr int BAND_PIXELS = 8192;
    const int band = ActiveBlitRows() ? std::clamp(BAND_PIXELS / w, 1, h) : h;
    thread_local std::vector<uint32_t> rows;
    for (int first = 0; first < h; first += band) {
        const int count = std::min(band, h - first);
        rows.resize(static_cast<size_t>(count) * static_cast<size_t>(w));
        FilteredStretchRows(src, clipped, source, first, count, rows.data(), static_cast<size_t>(w), true);
        // Where the surface does not take the rows, the rest go as the temporary image's.
        if (!BlitPixelsOver(rows.data(), w, Rect(clipped.mX, clipped.mY + first, w, count)))
            return throughImage(first);
    }
}

// A run of tinted or additive smooth stretches of one picture onto the surface, as one by one, with the
// set-up done once: the surface locked once, and each size's kept copy looked up (its texels compared)
// once, as no other code runs between the draws to change them. Draws outside the clip cost a test.
void DDImage::BlitStretchedRun(Image* srcImage, const Rect* destRects, int count, const Rect& srcRect,
                               const Rect& clip, const Color& color, int mode, bool quick)
{
    // The renderer takes the run as each BlitStretched would take its draw.
    if (D3DInterface* renderer = Renderer3D()) {
        if (count > 0)
            renderer->BltTransformedRun(srcImage, destRects, count, srcRect, clip, color, mode, quick);
        return;
    }
    MemoryImage* src = srcImage ? srcImage->AsMemoryImage() : nullptr;
    const bool white = color.mRed == 255 && color.mGreen == 255 && color.mBlue == 255 && color.mAlpha == 255;
    const Rect bounds = src ? srcRect.Intersection(Rect(0, 0, src->mWidth, src->mHeight)) : Rect();
    if (count <= 0 || !src || src == this || quick || (mode != 0 && mode != 1) || (mode == 0 && white) ||
        bounds.mWidth <= 0 || bounds.mHeight <= 0)
        return Image::BlitStretchedRun(srcImage, destRects, count, srcRect, clip, color, mode, quick);
    RefreshAlphaFlags();
    if (!DrawsToSurface(true) || !LockSurface())
        return Image::BlitStretchedRun(srcImage, destRects, count, srcRect, clip, color, mode, quick);
    struct Held
    {
        DDImage& image;
        ~Held()
        {
            image.UnlockSurface();
            image.DropSoftwareCopies();
        }
    } held{*this};
    if (!mStretchedParts)
        mStretchedParts.reset(new StretchedParts);
    struct Found
    {
        int mWidth, mHeight;
        MemoryImage* mImage;
    };
    constexpr int SIZES = 4;
    Found found[SIZES];
    int sizes = 0;
    const Rect inside = clip.Intersection(Rect(0, 0, mWidth, mHeight));
    for (int i = 0; i < count; ++i) {
        const Rect& dest = destRects[i];
        if (dest.mX >= inside.mX + inside.mWidth || dest.mY >= inside.mY + inside.mHeight ||
            dest.mX + dest.mWidth <= inside.mX || dest.mY + dest.mHeight <= inside.mY)
            continue;
        Rect clipped;
        FRect source;
        if (!MemoryImage::StretchSourceRect(dest, bounds, inside, clipped, source))
            continue;
        if (!(clipped == dest)) {
            BlitFreshStretch(src, dest, bounds, clipped, 0, color, mode);
            continue;
        }
        MemoryImage* kept = nullptr;
        for (int k = 0; k < sizes && !kept; ++k)
            if (found[k].mWidth == dest.mWidth && found[k].mHeight == dest.mHeight)
                kept = found[k].mImage;
        if (!kept) {
            kept = mStretchedParts->Find(mApp, src, bounds, dest.mWidth, dest.mHeight);
            // A miss may have put a new record in the place of one found before.
            if (!kept)
                sizes = 0;
            else if (sizes < SIZES)
                found[sizes++] = Found{dest.mWidth, dest.mHeight, kept};
        }
        if (!kept) {
            BlitFreshStretch(src, dest, bounds, clipped, 0, color, mode);
            continue;
        }
        kept->mDrawn = true;
        if (mode == 0)
            kept->RefreshAlphaFlags();
        BlitSurfaceRuns(kept, dest.mX, dest.mY, Rect(0, 0, dest.mWidth, dest.mHeight), color, mode == 1, false);
    }
    src->mDrawn = true;
}

} // namespace Lumo

// Where each drawing operation of a DDImage goes: into its surface, or through the memory image.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "display/D3DInterface.h"
#include "display/DDImage.h"
#include "display/DDInterface.h"
#include "foundation/FRect.h"
#include "raster/SpanTypes.h"
#include "raster/TriVertex.h"

namespace Lumo {

namespace {

// Sends each drawing call on a DDImage to the 3D renderer, to the image's own surface, or to the
// MemoryImage version of the operation. Where a method has all three roads, it asks Renderer3D
// first and DrawsToSurface second, but matrix and triangle draws put the cheaper HasSurfaceIn2D
// test ahead of both. Those two then reach the surface through DrawThroughRasterizer, which holds
// the lock while a callback draws. Surface drawing is followed by DropSoftwareCopies, so that
// pixels kept in memory do not outlive the change. The mirrored draws have no mirrored memory
// version to call, so they flip the source into a temporary image first.
Rect Bound(const Rect& r, int width, int height)
{
    return r.Intersection(Rect(0, 0, width, height));
}

// A mirrored copy of the source rectangle, so the memory paths can draw mirrored images.
std::unique_ptr<MemoryImage> MirroredCopy(Image* srcImage, const Rect& srcRect, LumoAppBase* app)
{
    // A source that is not a MemoryImage gives null, and so does an empty rectangle or one without
    // pixels. The callers then draw nothing.
    auto* src = dynamic_cast<MemoryImage*>(srcImage);
    if (!src)
        return nullptr;
    srcImage->mDrawn = true;
    // Clipping to the source comes before the copy, so the index arithmetic below stays inside the
    // source's pixel array.
    Rect s = Bound(srcRect, src->mWidth, src->mHeight);
    if (s.mWidth <= 0 || s.mHeight <= 0)
        return nullptr;
    const uint32_t* bits = src->GetPixels();
    if (!bits)
        return nullptr;
    // Rows keep their order and columns are reversed. With s.mX = 10 and a width of 4, column 0 of
    // the copy reads source column 13 and column 3 reads column 10.
    std::vector<uint32_t> pixels(static_cast<size_t>(s.mWidth) * static_cast<size_t>(s.mHeight));
    for (int y = 0; y < s.mHeight; ++y)
        for (int x = 0; x < s.mWidth; ++x)
            pixels[static_cast<size_t>(y) * s.mWidth + x] =
                bits[static_cast<size_t>(s.mY + y) * static_cast<size_t>(src->mWidth) +
                     static_cast<size_t>(s.mX + s.mWidth - 1 - x)];
    auto copy = std::make_unique<MemoryImage>(app);
    copy->SetPixels(pixels.data(), s.mWidth, s.mHeight, true);
    return copy;
}

// In 2D no image is the 3D screen, and one with a surface draws into it: the general tests would say so at
// the cost of a few calls, on every matrix and triangle draw.
bool HasSurfaceIn2D(const DDImage& image)
{
    // This reads mSurface without calling GetSurface, so an image that has no surface yet gives
    // false and goes through the general tests.
    return image.mDDInterface && !image.mDDInterface->mIs3D && image.mSurface;
}

} // namespace

// A drawing reaches the surface when the image can have one: not for images with partial alpha (they never
// get a surface), and in 3D mode only for the cursor save areas.
bool DDImage::DrawsToSurface(bool needClear)
{
    if (!mDDInterface)
        return false;
    // The two save areas are recognised by pointer, so a copy of either image would not pass.
    if (Is3DMode() && this != mDDInterface->mOldCursorAreaImage.get() &&
        this != mDDInterface->mNewCursorAreaImage.get())
        return false;
    // Callers that pass true send images with any transparency to the memory path. The flags are
    // read here as they stand, which is why FillRect and Blit call RefreshAlphaFlags before
    // asking.
    if (needClear && (mHasAlpha || mHasTrans))
        return false;
    // The surface is asked for last, after the cheaper tests have had their chance to refuse. A
    // null surface is no error: the caller falls back to memory.
    return GetSurface() != nullptr;
}

// True means the polygon has been handed over; false tells the caller that nothing was drawn.
bool DDImage::FillPolygon(const IntPoint* points, int count, const Rect& clip, const Color& color, int mode,
                          int transX, int transY, bool)
{
    // Only the 3D screen fills polygons itself; the drawing context scan-converts for every other image.
    if (D3DInterface* renderer = Renderer3D()) {
        renderer->FillPoly(color, points, count, &clip, mode, transX, transY);
        return true;
    }
    return false;
}

void DDImage::FillRect(const Rect& rect, const Color& color, int mode)
{
    if (D3DInterface* renderer = Renderer3D()) {
        renderer->FillRect(rect, color, mode);
        return;
    }
    RefreshAlphaFlags();
    if (!DrawsToSurface(true)) {
        MemoryImage::FillRect(rect, color, mode);
    } else {
        // Mode 0 replaces or blends normally and mode 1 adds. Other values match neither branch
        // and leave the surface as it was.
        if (mode == 0)
            FillRectNormal(rect, color);
        else if (mode == 1)
            FillRectAdditive(rect, color);
        DropSoftwareCopies();
    }
}

void DDImage::DrawLine(double x1, double y1, double x2, double y2, const Color& color, int mode)
{
    if (D3DInterface* renderer = Renderer3D()) {
        renderer->DrawLine(color, mode, x1, y1, x2, y2);
        return;
    }
    if (!DrawsToSurface(true)) {
        MemoryImage::DrawLine(x1, y1, x2, y2, color, mode);
        return;
    }
    // Both end points are included, hence the + 1: a line from (9, 4) to (3, 4) gives lo = 3 and
    // hi = 9, so a rectangle 7 wide and 1 high at (3, 4). A single point becomes one pixel. The
    // casts cut fractions off, and the early return is enough because FillRect refreshes the flags
    // and drops the copies itself.
    if (y1 == y2 || x1 == x2) {
        // Straight lines are one-pixel rectangles.
        int lo = static_cast<int>(y1 == y2 ? std::min(x1, x2) : std::min(y1, y2));
        int hi = static_cast<int>(y1 == y2 ? std::max(x1, x2) : std::max(y1, y2));
        if (y1 == y2)
            FillRect(Rect(lo, static_cast<int>(y1), hi - lo + 1, 1), color, mode);
        else
            FillRect(Rect(static_cast<int>(x1), lo, 1, hi - lo + 1), color, mode);
        return;
    }
    RefreshAlphaFlags();
    if (mode == 0)
        DrawLineNormal(x1, y1, x2, y2, color);
    else if (mode == 1)
        DrawLineAdditive(x1, y1, x2, y2, color);
    DropSoftwareCopies();
}

void DDImage::DrawLineSmooth(double x1, double y1, double x2, double y2, const Color& color, int mode)
{
    if (D3DInterface* renderer = Renderer3D()) {
        renderer->DrawLine(color, mode, x1, y1, x2, y2);
        return;
    }
    if (!DrawsToSurface(true)) {
        MemoryImage::DrawLineSmooth(x1, y1, x2, y2, color, mode);
        return;
    }
    // Lines along an axis go to DrawLine, which fills them as rectangles, so the smooth routines
    // below see only slanted lines.
    if (y1 == y2 || x1 == x2) {
        DrawLine(x1, y1, x2, y2, color, mode);
        return;
    }
    RefreshAlphaFlags();
    // Here each mode other than 0 is additive, whereas DrawLine tests for 1 explicitly.
    if (mode == 0)
        DrawLineSmoothNormal(x1, y1, x2, y2, color);
    else
        DrawLineSmoothAdditive(x1, y1, x2, y2, color);
    DropSoftwareCopies();
}

void DDImage::FillSpansCoverage(const SpanRecord* spans, int count, const Color& color, int mode,
                                const unsigned char* coverage, int coverageLeft, int coverageTop,
                                int coveragePitch, int unused)
{
    if (!spans || count <= 0)
        return;
    // There is no renderer test in this method. In 3D mode DrawsToSurface refuses all but the
    // cursor save areas, so the spans of other images go to the memory image. Passing false lets
    // an image with transparency use its surface if it can get one.
    if (!DrawsToSurface(false)) {
        MemoryImage::FillSpansCoverage(spans, count, color, mode, coverage, coverageLeft, coverageTop,
                                       coveragePitch, unused);
        return;
    }
    FillSpansSurface(spans, count, color, coverage, coverageLeft, coverageTop, coveragePitch);
    DropSoftwareCopies();
}

void DDImage::Blit(Image* src, int x, int y, const Rect& srcRect, const Color& color, int mode)
{
    if (D3DInterface* renderer = Renderer3D()) {
        // The cast walks the class tree: it is asked only of the plain draws that may take the copy.
        auto* surfaceSource = renderer->mTransformStack.empty() && mode == 0 && color.ToInt() == 0xFFFFFFFF
                                  ? dynamic_cast<DDImage*>(src)
                                  : nullptr;
        // The direct copy applies no tint, blending or transform, so it is kept for untransformed
        // mode 0 draws in opaque white; a colour with alpha 128 goes to Blt instead. Reading
        // mSurface directly limits it to sources that already have a surface.
        if (surfaceSource && surfaceSource->mSurface) {
            // The alpha flags can be stale, so they are brought up to date before mHasAlpha
            // decides the road.
            surfaceSource->RefreshAlphaFlags();
            if (!surfaceSource->mHasAlpha) {
                src->mDrawn = true;
                BlitFromSurface(surfaceSource, x, y, srcRect);
                return;
            }
        }
        renderer->Blt(src, static_cast<float>(x), static_cast<float>(y), srcRect, color, mode, false);
        return;
    }
    RefreshAlphaFlags();
    if (!DrawsToSurface(true)) {
        MemoryImage::Blit(src, x, y, srcRect, color, mode);
    } else {
        if (src)
            src->mDrawn = true;
        if (mode == 0)
            BlitNormal(src, x, y, srcRect, color);
        else if (mode == 1)
            BlitAdditive(src, x, y, srcRect, color);
        DropSoftwareCopies();
    }
}

void DDImage::BlitF(Image* src, float x, float y, const Rect& srcRect, const Rect& clip, const Color& color,
                    int mode)
{
    if (D3DInterface* renderer = Renderer3D()) {
        // The destination is cut to the clip to find out which renderer call is needed. At x =
        // 10.5 with a source 20 wide and a clip from 0 to 20, left is 10.5 and right is 20 rather
        // than 30.5, so the clipped BltF is used. A draw that loses nothing takes Blt, which gets
        // no clip.
        float left = std::max(x, static_cast<float>(clip.mX));
        float top = std::max(y, static_cast<float>(clip.mY));
        float right =
            std::min(x + static_cast<float>(srcRect.mWidth), static_cast<float>(clip.mX + clip.mWidth));
        float bottom =
            std::min(y + static_cast<float>(srcRect.mHeight), static_cast<float>(clip.mY + clip.mHeight));
        // No overlap with the clip means nothing to draw, and the renderer is not called.
        if (right <= left || bottom <= top)
            return;
        if (left == x && top == y && right - left == static_cast<float>(srcRect.mWidth) &&
            bottom - top == static_cast<float>(srcRect.mHeight))
            renderer->Blt(src, x, y, srcRect, color, mode, true);
        else
            renderer->BltF(src, x, y, srcRect, &clip, color, mode);
        return;
    }
    RefreshAlphaFlags();
    if (!DrawsToSurface(true)) {
        MemoryImage::BlitF(src, x, y, srcRect, clip, color, mode);
        return;
    }
    // The surface has no separate routine for fractional positions here: a rotation by zero does
    // the work, and BlitRotated also marks the source and drops the copies.
    BlitRotated(src, x, y, srcRect, clip, color, mode, 0.0, 0.0f, 0.0f);
}

void DDImage::BlitRotated(Image* src, float x, float y, const Rect& srcRect, const Rect& clip,
                          const Color& color, int mode, double angle, float centerX, float centerY)
{
    if (D3DInterface* renderer = Renderer3D()) {
        // The renderer takes the centre before the angle, while the memory and surface calls below
        // take the angle first.
        renderer->BltRotated(src, x, y, srcRect, clip, color, mode, centerX, centerY, angle);
        return;
    }
    // The source is marked before the mVideoOnly test, so it counts as drawn even when that test
    // ends the call.
    if (src)
        src->mDrawn = true;
    if (mVideoOnly)
        return;
    RefreshAlphaFlags();
    if (!DrawsToSurface(true)) {
        MemoryImage::BlitRotated(src, x, y, srcRect, clip, color, mode, angle, centerX, centerY);
        return;
    }
    // The surface routine needs a MemoryImage. With another kind of source, or null, the cast
    // gives null and nothing is drawn.
    if (auto* memory = dynamic_cast<MemoryImage*>(src))
        BlitRotatedSurface(memory, x, y, srcRect, clip, color, mode, angle, centerX, centerY);
    DropSoftwareCopies();
}

void DDImage::BlitStretched(Image* src, const Rect& destRect, const Rect& srcRect, const Rect& clip,
                            const Color& color, int mode, bool quick)
{
    if (D3DInterface* renderer = Renderer3D()) {
        renderer->BltTransformed(src, destRect, srcRect, clip, color, mode, quick, false);
        return;
    }
    RefreshAlphaFlags();
    if (!DrawsToSurface(true)) {
        MemoryImage::BlitStretched(src, destRect, srcRect, clip, color, mode, quick);
        return;
    }
    // The quick form accepts any Image, and its last argument says that the draw is not mirrored.
    // The smooth form below works only from a MemoryImage and draws nothing for other sources.
    if (quick) {
        BlitStretchedQuick(src, destRect, srcRect, clip, color, mode, false);
        DropSoftwareCopies();
        return;
    }
    if (auto* memory = dynamic_cast<MemoryImage*>(src))
        BlitStretchedSmooth(memory, destRect, srcRect, clip, color, mode);
    DropSoftwareCopies();
}

// The answer comes from mLockDesc, so it is meaningful only while the surface is locked. Any
// 32-bit surface is accepted by depth alone. A 16-bit one must match its masks exactly, since
// 5-6-5 and 5-5-5 layouts have the same depth. Other layouts give 0, which DrawThroughRasterizer
// takes as a reason to skip the draw.
int DDImage::RasterFormatOfLock() const
{
    const Platform::DDPixelFormat& f = mLockDesc.mPixelFormat;
    if (f.mRGBBitCount == 32)
        return TRI_FORMAT_RGB888;
    if (f.mRGBBitCount == 16 && f.mRBitMask == 0xF800 && f.mGBitMask == 0x07E0 && f.mBBitMask == 0x001F)
        return TRI_FORMAT_RGB565;
    if (f.mRGBBitCount == 16 && f.mRBitMask == 0x7C00 && f.mGBitMask == 0x03E0 && f.mBBitMask == 0x001F)
        return TRI_FORMAT_RGB555;
    return 0;
}

// Matrix and triangle draws go straight into the locked surface through the triangle rasterizer.
template <class Draw> void DDImage::DrawThroughRasterizer(Image* src, Draw&& draw)
{
    if (src)
        src->mDrawn = true;
    MemoryImage* memory = src ? src->AsMemoryImage() : nullptr;
    // LockSurface comes last in the chain, so each early return leaves without a lock to undo.
    if (!memory || !GetSurface() || !LockSurface())
        return;
    // An unknown format skips only the callback; UnlockSurface below still runs to match the lock.
    // The rectangle passed along is the whole image, for the callback to clip against.
    if (int format = RasterFormatOfLock())
        draw(memory, mLockDesc.mSurface, static_cast<uint32_t>(mLockDesc.mPitch), format,
             Rect(0, 0, mWidth, mHeight));
    UnlockSurface();
    DropSoftwareCopies();
}

void DDImage::BlitMatrix(Image* src, float x, float y, const Matrix3& matrix, const Rect& clip,
                         const Color& color, int mode, const Rect& srcRect, bool smooth)
{
    // A 2D image that has its surface skips this block and goes straight to the rasterizer. Others
    // ask for the renderer first, then for a surface, and end in memory if both fail.
    if (!HasSurfaceIn2D(*this)) {
        if (D3DInterface* renderer = Renderer3D()) {
            renderer->DrawTexturedQuad(src, &clip, color, mode, srcRect, matrix, smooth, x, y, true);
            return;
        }
        if (!DrawsToSurface(false)) {
            MemoryImage::BlitMatrix(src, x, y, matrix, clip, color, mode, srcRect, smooth);
            return;
        }
    }
    // The callback runs before this call returns, so capturing by reference is sound. Intersecting
    // the clip with the image keeps writes inside the locked pixels: on a 64 by 64 image, a clip
    // of 100 by 50 at (-10, 0) becomes 64 by 50 at (0, 0).
    DrawThroughRasterizer(
        src, [&](MemoryImage* memory, void* pixels, uint32_t pitch, int format, const Rect& all) {
            MemoryImage::BlitMatrixCore(memory, x, y, matrix, srcRect, clip.Intersection(all), color, pixels,
                                        pitch, format, smooth);
        });
}

// On the 3D screen the renderer takes the run whole; elsewhere each draw finds its own road.
void DDImage::BlitMatrixRun(Image* src, const MatrixSprite* sprites, int count, const Rect& clip, int mode,
                            const Rect& srcRect, bool smooth, const Rect* sources)
{
    if (!HasSurfaceIn2D(*this))
        if (D3DInterface* renderer = Renderer3D()) {
            renderer->DrawTexturedQuadRun(src, clip, mode, srcRect, sprites, count, smooth, true, sources);
            return;
        }
    // The qualified name picks the base version; without it this method would call itself without
    // end.
    Image::BlitMatrixRun(src, sprites, count, clip, mode, srcRect, smooth, sources);
}

void DDImage::BlitTriangles(Image* src, const TriVertex* triangles, int count, const Rect& clip,
                            const Color& color, int mode, float offsetX, float offsetY, bool smooth)
{
    if (!HasSurfaceIn2D(*this)) {
        if (D3DInterface* renderer = Renderer3D()) {
            // The flat vertex array is viewed as rows of three: vertices 0 to 2 are the first
            // triangle and 3 to 5 the second. The memory and rasterizer calls take the flat
            // pointer instead.
            renderer->DrawTrianglesTex(color, reinterpret_cast<const TriVertex(*)[3]>(triangles), count, mode,
                                       src, offsetX, offsetY, smooth, &clip);
            return;
        }
        if (!DrawsToSurface(false)) {
            MemoryImage::BlitTriangles(src, triangles, count, clip, color, mode, offsetX, offsetY, smooth);
            return;
        }
    }
    DrawThroughRasterizer(
        src, [&](MemoryImage* memory, void* pixels, uint32_t pitch, int format, const Rect& all) {
            MemoryImage::BlitTrianglesCore(memory, triangles, count, offsetX, offsetY, clip.Intersection(all),
                                           color, pixels, pitch, format, smooth);
        });
}

void DDImage::BlitMirrored(Image* src, int x, int y, const Rect& srcRect, const Color& color, int mode)
{
    if (D3DInterface* renderer = Renderer3D()) {
        renderer->BltMirror(src, static_cast<float>(x), static_cast<float>(y), srcRect, color, mode);
        return;
    }
    RefreshAlphaFlags();
    // Passing false means that transparency in this image does not by itself rule out its surface,
    // unlike in BlitStretchedMirrored, which passes true.
    if (DrawsToSurface(false)) {
        if (src)
            src->mDrawn = true;
        if (mode == 0)
            BlitMirroredNormal(src, x, y, srcRect, color);
        else if (mode == 1)
            BlitMirroredAdditive(src, x, y, srcRect, color);
        DropSoftwareCopies();
        return;
    }
    // In memory the flip happens on the source, after which an ordinary blit gives the mirrored
    // picture. The temporary image lives until the method returns, so it outlasts the draw.
    std::unique_ptr<MemoryImage> mirrored = MirroredCopy(src, srcRect, mApp);
    if (!mirrored)
        return;
    // The copy holds just the selected part of the source and starts at its own origin, so its
    // full size replaces srcRect.
    MemoryImage::Blit(mirrored.get(), x, y, Rect(0, 0, mirrored->mWidth, mirrored->mHeight), color, mode);
}

void DDImage::BlitStretchedMirrored(Image* src, const Rect& destRect, const Rect& srcRect, const Rect& clip,
                                    const Color& color, int mode, bool quick)
{
    if (D3DInterface* renderer = Renderer3D()) {
        renderer->BltTransformed(src, destRect, srcRect, clip, color, mode, quick, true);
        return;
    }
    RefreshAlphaFlags();
    if (DrawsToSurface(true)) {
        // Only the nearest-neighbour form exists on a surface.
        BlitStretchedQuick(src, destRect, srcRect, clip, color, mode, true);
        DropSoftwareCopies();
        return;
    }
    std::unique_ptr<MemoryImage> mirrored = MirroredCopy(src, srcRect, mApp);
    if (!mirrored)
        return;
    Rect whole(0, 0, mirrored->mWidth, mirrored->mHeight);
    // The mirroring is already in the copy, so the ordinary stretch is enough, and quick still
    // chooses its form here.
    MemoryImage::BlitStretched(mirrored.get(), destRect, whole, clip, color, mode, quick);
}

} // namespace Lumo

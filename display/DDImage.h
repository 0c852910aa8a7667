#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "graphics/MemoryImage.h"
#include "graphics/SurfaceLockable.h"
#include "platform/DirectDraw.h"

namespace Lumo {

class D3DInterface;
class DDInterface;

// The image class through which pictures reach the display. It keeps its picture in memory, in a surface of
// the display, or in both; whichever copy was drawn last is the current one.
class DDImage : public MemoryImage, public SurfaceLockable
{
public:
    DDImage(); // on the process-wide application object and its display
    explicit DDImage(DDInterface* display);
    DDImage(const DDImage&) = delete;
    DDImage& operator=(const DDImage&) = delete;
    ~DDImage() override;

    bool FillPolygon(const IntPoint* points, int count, const Rect& clip, const Color& color, int mode,
                     int transX, int transY, bool convex) override;
    void FillRect(const Rect& rect, const Color& color, int mode) override;
    void FillRectRun(const Rect* rects, const Color* colors, int count, int mode) override;
    void DrawLine(double x1, double y1, double x2, double y2, const Color& color, int mode) override;
    void DrawLineSmooth(double x1, double y1, double x2, double y2, const Color& color, int mode) override;
    void FillSpansCoverage(const SpanRecord* spans, int count, const Color& color, int mode,
                           const unsigned char* coverage, int coverageLeft, int coverageTop,
                           int coveragePitch, int unused) override;
    void Blit(Image* src, int x, int y, const Rect& srcRect, const Color& color, int mode) override;
    void BlitF(Image* src, float x, float y, const Rect& srcRect, const Rect& clip, const Color& color,
               int mode) override;
    void BlitRotated(Image* src, float x, float y, const Rect& srcRect, const Rect& clip, const Color& color,
                     int mode, double angle, float centerX, float centerY) override;
    void BlitStretched(Image* src, const Rect& destRect, const Rect& srcRect, const Rect& clip,
                       const Color& color, int mode, bool quick) override;
    void BlitStretchedRun(Image* src, const Rect* destRects, int count, const Rect& srcRect, const Rect& clip,
                          const Color& color, int mode, bool quick) override;
    void HoldSources(Image* const* sources, int count) override;
    void BlitMatrix(Image* src, float x, float y, const Matrix3& matrix, const Rect& clip, const Color& color,
                    int mode, const Rect& srcRect, bool smooth) override;
    void BlitMatrixRun(Image* src, const MatrixSprite* sprites, int count, const Rect& clip, int mode,
                       const Rect& srcRect, bool smooth, const Rect* sources = nullptr) override;
    void BlitTriangles(Image* src, const TriVertex* triangles, int count, const Rect& clip,
                       const Color& color, int mode, float offsetX, float offsetY, bool smooth) override;
    void BlitMirrored(Image* src, int x, int y, const Rect& srcRect, const Color& color, int mode) override;
    void BlitStretchedMirrored(Image* src, const Rect& destRect, const Rect& srcRect, const Rect& clip,
                               const Color& color, int mode, bool quick) override;

    void DropPixels() override;
    void FreeAllCaches() override;
    void ReapplyStorageHints() override;
    void OnPixelsChanged() override;
    void RefreshAlphaFlags() override;
    void FreeNativeData() override;
    void Allocate(int width, int height) override;
    uint32_t* GetPixels() override;
    bool ConvertToPalette() override;

    virtual void SetVideoMemory(bool videoMemory);
    virtual bool CreateKeyedSurface();
    bool LockSurface() override;
    bool UnlockSurface() override;
    virtual void AdoptSurface(Platform::DirectDrawSurface* surface);
    virtual void WriteToCache(const std::string& path, const std::string& tag);
    // A new image from the resource cache's record, or null when there is none (or it does not fit its size).
    static DDImage* ReadFromCache(const std::string& path, const std::string& tag);

    // The surface loops behind the drawing operations; each locks and unlocks the surface itself.
    virtual void FillRectNormal(const Rect& rect, const Color& color);
    virtual void FillRectAdditive(const Rect& rect, const Color& color);
    virtual void DrawLineNormal(double x1, double y1, double x2, double y2, const Color& color);
    virtual void DrawLineAdditive(double x1, double y1, double x2, double y2, const Color& color);
    virtual void DrawLineSmoothNormal(double x1, double y1, double x2, double y2, const Color& color);
    virtual void DrawLineSmoothAdditive(double x1, double y1, double x2, double y2, const Color& color);
    virtual void FillSpansSurface(const SpanRecord* spans, int count, const Color& color,
                                  const unsigned char* coverage, int coverageLeft, int coverageTop,
                                  int coveragePitch);
    virtual void BlitNormal(Image* src, int x, int y, const Rect& srcRect, const Color& color);
    virtual void BlitAdditive(Image* src, int x, int y, const Rect& srcRect, const Color& color);
    virtual void BlitMirroredNormal(Image* src, int x, int y, const Rect& srcRect, const Color& color);
    virtual void BlitMirroredAdditive(Image* src, int x, int y, const Rect& srcRect, const Color& color);

    bool GenerateSurface();
    Platform::DirectDrawSurface* GetSurface();
    void DeleteSurface();
    void DropSoftwareCopies();
    // True for the screen's surface while the display draws through 3D.
    bool IsScreen3D() const;

    DDInterface* mDDInterface;
    Platform::DirectDrawSurface* mSurface = nullptr;
    bool mAdopted;
    bool mVideoOnly;
    bool mWantVideoMemory;
    bool mWantSurface;
    int32_t mLockCount;
    Platform::DDSurfaceDesc mLockDesc;

private:
    void ReleaseSurface();
    void FillSurface();
    uint32_t ToSurfacePixel(uint32_t argb) const;
    uint32_t FromSurfacePixel(uint32_t pixel) const;
    bool Is3DMode() const;
    // The renderer when this image is the 3D screen, else null.
    D3DInterface* Renderer3D() const;
    bool DrawsToSurface(bool needClear);
    void WriteBitsToSurface();
    void BlitSurfaceRuns(Image* src, int x, int y, const Rect& srcRect, const Color& color, bool additive,
                         bool mirrored);
    void BlitFromSurface(DDImage* src, int x, int y, const Rect& srcRect);
    void BlitSurfaceRect(DDImage* src, const Platform::DDRect& destRect, const Platform::DDRect& srcRect);
    void BlitStretchedQuick(Image* src, const Rect& destRect, const Rect& srcRect, const Rect& clip,
                            const Color& color, int mode, bool mirrored);
    void BlitRotatedSurface(MemoryImage* src, float x, float y, const Rect& srcRect, const Rect& clip,
                            const Color& color, int mode, double angle, float centerX, float centerY);
    void BlitStretchedSmooth(MemoryImage* src, const Rect& destRect, const Rect& srcRect, const Rect& clip,
                             const Color& color, int mode);
    // The tinted or additive smooth stretch of bounds to destRect, clipped to clipped, through a fresh
    // stretched copy of the visible part, from its row first down.
    void BlitFreshStretch(MemoryImage* src, const Rect& destRect, const Rect& bounds, const Rect& clipped,
                          int first, const Color& color, int mode);
    // The white straight blit of plain ARGB rows (pitch in pixels) whose top left lands at at's corner, at
    // lies inside the image; false (nothing drawn) where the vector rows do not cover the surface.
    bool BlitPixelsOver(const uint32_t* pixels, int pitch, const Rect& at);
    // The pixel format code of the locked surface for the triangle rasterizer; 0 for a layout it lacks.
    int RasterFormatOfLock() const;
    template <class Draw> void DrawThroughRasterizer(Image* src, Draw&& draw);

    // The small stretched copies that tinted and additive stretches onto the surface blit, kept for the next
    // draw stretched the same way.
    class StretchedParts;
    struct StretchedPartsDeleter
    {
        void operator()(StretchedParts* parts) const;
    };
    std::unique_ptr<StretchedParts, StretchedPartsDeleter> mStretchedParts;
    // The lock taken by a hold of sources, given back when it ends.
    bool mHoldsLock = false;
};

// True when the image is a DDImage standing for the 3D screen surface.
bool IsScreenImage3D(const Image* image);

} // namespace Lumo

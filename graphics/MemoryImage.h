#pragma once
#include <cstdint>
#include <cstring>
#include <memory>
#include <typeinfo>

#include "graphics/Image.h"

namespace Lumo {

class FRect;
class LumoAppBase;
class NativeDisplay;
class TexturePieces;

// A picture held in main memory: ARGB pixels or a 256-colour palette form, with
// caches derived from the pixels for the display, drawn into in software.
class MemoryImage : public Image
{
public:
    explicit MemoryImage(LumoAppBase* app);
    MemoryImage(); // on the process-wide application object
    MemoryImage(const MemoryImage& other);
    MemoryImage& operator=(const MemoryImage&) = delete;
    ~MemoryImage() override;

    // Drawing (software versions).
    void FillRect(const Rect& rect, const Color& color, int mode) override;
    void ClearRect(const Rect& rect) override;
    void DrawLine(double x1, double y1, double x2, double y2, const Color& color, int mode) override;
    void DrawLineSmooth(double x1, double y1, double x2, double y2, const Color& color, int mode) override;
    void FillSpansCoverage(const SpanRecord* spans, int count, const Color& color, int mode,
                           const unsigned char* coverage, int coverageLeft, int coverageTop,
                           int coveragePitch, int unused) override;
    void Blit(Image* src, int x, int y, const Rect& srcRect, const Color& color, int mode) override;
    // Blit of the whole of src (not null), untinted and plain, as a drawing context asks it most. Inline,
    // so that the context's own tests of the same values fold into these.
    [[gnu::always_inline]] void BlitWhole(Image* src, int x, int y)
    {
        MemoryImage* from = src->AsMemoryImage();
        int width = src->mWidth, height = src->mHeight;
        // The whole source always lies inside itself.
        if (from && TakesPlainCopy() && CopiesOpaque(*from) && width != 0 && height != 0 &&
            FitsIn(x, width, mWidth) && FitsIn(y, height, mHeight)) {
            CopyWhole(from, x, y);
            return;
        }
        BlitWholeOther(src, x, y);
    }
    // Blit of src (not null) for a caller that knows the draw is no plain copy, being tinted by a
    // colour other than white or in a mode other than normal; Blit itself would only fail its copy's tests.
    void BlitBlended(Image* src, int x, int y, const Rect& srcRect, const Color& color, int mode)
    {
        src->mDrawn = true;
        BlitOther(src->AsMemoryImage(), x, y, srcRect, color, mode);
    }
    // The same in normal mode, whose colour is not white.
    void BlitTinted(Image* src, int x, int y, const Rect& srcRect, const Color& color);
    void BlitF(Image* src, float x, float y, const Rect& srcRect, const Rect& clip, const Color& color,
               int mode) override;
    void BlitRotated(Image* src, float x, float y, const Rect& srcRect, const Rect& clip, const Color& color,
                     int mode, double angle, float centerX, float centerY) override;
    void BlitStretched(Image* src, const Rect& destRect, const Rect& srcRect, const Rect& clip,
                       const Color& color, int mode, bool quick) override;
    void BlitStretchedRun(Image* src, const Rect* destRects, int count, const Rect& srcRect, const Rect& clip,
                          const Color& color, int mode, bool quick) override;
    void BlitMatrix(Image* src, float x, float y, const Matrix3& matrix, const Rect& clip, const Color& color,
                    int mode, const Rect& srcRect, bool smooth) override;
    void BlitTriangles(Image* src, const TriVertex* triangles, int count, const Rect& clip,
                       const Color& color, int mode, float offsetX, float offsetY, bool smooth) override;

    // Set-up shared with the display's own rotated and stretched blits.
    static bool RotateSetup(double x, double y, const Rect& srcRect, const Rect& clip, double centerX,
                            double centerY, double angle, FRect& destRect);
    static bool StretchSourceRect(const Rect& destRect, const Rect& srcRect, const Rect& clip, Rect& clipped,
                                  FRect& source);
    static bool StretchSourceRectMirrored(const Rect& destRect, const Rect& srcRect, const Rect& clip,
                                          Rect& clipped, FRect& source);
    // Matrix and triangle draws through the triangle rasterizer into any pixel buffer of a rasterizer
    // format (0x8888, 0x888, 0x565, 0x555); window is the destination area that may be written.
    static void BlitMatrixCore(MemoryImage* src, float x, float y, const Matrix3& matrix, const Rect& srcRect,
                               const Rect& window, const Color& color, void* pixels, uint32_t pitch,
                               int format, bool smooth);
    static void BlitTrianglesCore(MemoryImage* src, const TriVertex* triangles, int count, float offsetX,
                                  float offsetY, const Rect& window, const Color& color, void* pixels,
                                  uint32_t pitch, int format, bool smooth);

    // Pixels, caches and flags.
    virtual uint32_t* GetNativeAlphaData(NativeDisplay* display);
    virtual uint8_t* GetRLAlphaData();
    virtual uint8_t* GetRLAdditiveData(NativeDisplay* display);
    virtual void DropPixels();
    virtual void FreeSoftwareCaches();
    virtual void FreeTextureData();
    virtual void FreeAllCaches();
    virtual void ReapplyStorageHints();
    virtual void OnPixelsChanged();
    virtual void RefreshAlphaFlags();
    virtual void FreeNativeData();
    virtual void ClearPixels();
    virtual void SetPixels(const uint32_t* bits, int width, int height, bool refreshAlpha);
    virtual void Allocate(int width, int height);
    virtual uint32_t* GetPixels();
    virtual void ForceAlphaFlags(bool hasTrans, bool hasAlpha);
    virtual void SetVolatile(bool isVolatile);
    virtual bool ConvertToPalette();

    // Number of pixels, computed without int overflow.
    size_t PixelCount() const;

    // Whether at + size <= limit, all three read as unsigned and summed without overflow, so that a
    // negative place or size lies past any image. A subtraction with its borrow keeps it to one register.
    static bool FitsIn(int at, int size, int limit)
    {
        uint32_t room;
        return !__builtin_sub_overflow(uint32_t(limit), uint32_t(size), &room) && uint32_t(at) <= room;
    }

    // The change notice of the software draws. A plain memory image's own caches are known and
    // dropped here, without a call; an image of a derived type may listen, and gets OnPixelsChanged.
    void NotePixelsChanged()
    {
        if (HasPlainNotice())
            MarkPixelsChanged();
        else
            OnPixelsChanged();
    }
    // One type record for this very class; where a build held two, the answer would only be a needless call.
    bool HasPlainNotice() const { return &typeid(*this) == &typeid(MemoryImage); }

    std::unique_ptr<uint32_t[]> mBits;
    int mBitsChangedCount;
    TexturePieces* mTexture;
    int mTextureFlags;
    std::unique_ptr<uint32_t[]> mColorTable;
    std::unique_ptr<uint8_t[]> mColorIndices;
    bool mForcedMode;
    bool mHasTrans;
    bool mHasAlpha;
    // Next to the three above, so that the copy's tests read them as one word.
    bool mAlphaFlagsStale;
    bool mIsVolatile;
    bool mDropBits;
    bool mWantPalette;
    std::unique_ptr<uint32_t[]> mNativeAlphaData;
    std::unique_ptr<uint8_t[]> mRLAlphaData;
    std::unique_ptr<uint8_t[]> mRLAdditiveData;
    LumoAppBase* mApp;

protected:
    // What every change notice does to this image's own state.
    void MarkPixelsChanged()
    {
        CountPixelChange();
        if (HasDerivedData())
            DropDerivedData();
    }
    void CountPixelChange()
    {
        ++mBitsChangedCount;
        mAlphaFlagsStale = true;
    }
    bool HasDerivedData() const
    {
        return mNativeAlphaData != nullptr || mRLAlphaData != nullptr || mRLAdditiveData != nullptr;
    }

private:
    void DropDerivedData();
    void Register();
    void AllocateBits();
    NativeDisplay* AppDisplay() const;
    // A plain image whose change notice has nothing to drop.
    bool TakesPlainCopy() const { return HasPlainNotice() && !HasDerivedData(); }
    // What the full path would copy outright from src, untinted; the copy is the same at every vector
    // level. An image drawn onto itself stays with the full path, whose copies run in order.
    bool CopiesOpaque(const MemoryImage& src) const
    {
        return FlagWord<uint16_t>(&mHasTrans) == 0 && mBits && FlagWord<uint32_t>(&src.mForcedMode) == 0 &&
               src.mBits && !(src.mColorTable && src.mColorIndices) && this != &src;
    }
    // Flags that lie next to each other from first on (mHasTrans and mHasAlpha; mForcedMode to
    // mAlphaFlagsStale), read as one word: zero when all are false.
    template <typename Word> static Word FlagWord(const bool* first)
    {
        Word word;
        std::memcpy(&word, first, sizeof word);
        return word;
    }
    void CopyWhole(MemoryImage* src, int x, int y);
    void BlitWholeOther(Image* src, int x, int y);
    // Rows inside both images, to a plain destination with nothing derived to drop.
    void CopyRect(const MemoryImage* src, int x, int y, int srcX, int srcY, int width, int height);
    void CopyInside(const MemoryImage* src, int x, int y, const Rect& srcRect);
    void BlitOther(MemoryImage* src, int x, int y, const Rect& srcRect, const Color& color, int mode);
    void CopyNoticed(const MemoryImage* src, int x, int y, const Rect& srcRect);
    void BlitClipped(MemoryImage* src, int x, int y, const Rect& srcRect, const Color& color, int mode);
    template <int Mode>
    void DrawArea(MemoryImage* src, int x, int y, const Rect& srcRect, const Color& color);
    void NormalBlit(MemoryImage* src, uint32_t* bits, const Rect& destRect, const Rect& srcRect,
                    const Color& color);
    void AdditiveBlit(MemoryImage* src, uint32_t* bits, const Rect& destRect, const Rect& srcRect,
                      const Color& color);
    void DrawRotated(MemoryImage* src, const Rect& srcRect, double x, double y, const FRect& destRect,
                     const Color& color, int mode, double angle, double centerX, double centerY);
    void QuickStretch(MemoryImage* src, const Rect& clipped, const FRect& source, const Color& color);
    void FilteredStretch(MemoryImage* src, const Rect& clipped, const FRect& source);
    int RasterFormat() const;
    void DrawLineWalk(double x1, double y1, double x2, double y2, const Color& color, bool additive);
};

} // namespace Lumo

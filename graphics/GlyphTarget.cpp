#include "graphics/GlyphTarget.h"

#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "graphics/PixelMath.h"

namespace Lumo {

namespace {

// Negative places read as unsigned lie past any image, so that each side is one test.
bool Fits(int at, int size, int limit)
{
    return size > 0 && uint64_t{uint32_t(at)} + uint32_t(size) <= uint64_t{uint32_t(limit)};
}

} // namespace

bool SourceInside(const Rect& src, int width, int height)
{
    return Fits(src.mX, src.mWidth, width) && Fits(src.mY, src.mHeight, height);
}

bool GlyphTarget::Open(Graphics* g)
{
    MemoryImage* image = g->mDestImage ? g->mDestImage->AsMemoryImage() : nullptr;
    // Only an image already holding its ARGB pixels: fetching them may convert or allocate, which the
    // general draw does only once something lands.
    if (!image || !image->HasPlainNotice() || !image->mBits || g->mScaleX != 1.0f || g->mScaleY != 1.0f)
        return false;
    mRows = ActiveBlitRows();
    if (!mRows)
        return false;
    mImage = image;
    mBits = image->mBits.get();
    mTransX = g->mTransX;
    mTransY = g->mTransY;
    mClip = g->mClipRect;
    // The blit reads the destination's flags as they stand; its own notices leave them alone.
    mOpaque = !image->mHasTrans && !image->mHasAlpha;
    return true;
}

uint32_t* GlyphTarget::At(int dx, int dy, int width, int height) const
{
    const bool inClip = width > 0 && height > 0 && dx >= mClip.mX && dy >= mClip.mY &&
                        int64_t{dx} + width <= int64_t{mClip.mX} + mClip.mWidth &&
                        int64_t{dy} + height <= int64_t{mClip.mY} + mClip.mHeight;
    if (!inClip || !Fits(dx, width, mImage->mWidth) || !Fits(dy, height, mImage->mHeight))
        return nullptr;
    return mBits + size_t(dy) * size_t(mImage->mWidth) + size_t(dx);
}

void GlyphTarget::Over(uint32_t* dest, const uint32_t* src, size_t srcPitch, int width, int height) const
{
    const BlitRect rect{dest, size_t(mImage->mWidth), src, srcPitch, width, height};
    // Onto an opaque image a wholly opaque source is copied, which the opaque rows do pixel for pixel.
    if (mOpaque)
        mRows->mOntoOpaque(rect);
    else
        mRows->mOver(rect);
}

void GlyphTarget::Tint(uint32_t* dest, const uint32_t* src, size_t srcPitch, int width, int height,
                       const Color& color) const
{
    const uint32_t tint = MakePixel(uint32_t(color.GetAlpha()) & 0xFF, uint32_t(color.GetRed()) & 0xFF,
                                    uint32_t(color.GetGreen()) & 0xFF, uint32_t(color.GetBlue()) & 0xFF);
    const bool grey = PixelRed(tint) == PixelGreen(tint) && PixelGreen(tint) == PixelBlue(tint);
    mRows->mTint(BlitRect{dest, size_t(mImage->mWidth), src, srcPitch, width, height}, tint, grey);
}

void GlyphTarget::NoteChanged() const
{
    mImage->NotePixelsChanged();
}

} // namespace Lumo

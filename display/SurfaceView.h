#pragma once
// The locked surface of a DDImage as the surface loops see it.
#include <cstddef>
#include <cstdint>

#include "display/DDImage.h"
#include "display/DDImageRows.h"
#include "display/DDInterface.h"
#include "graphics/BlitRows.h"

namespace Lumo {
namespace SurfaceLoops {

// The locked surface as rows of 16-bit or 32-bit elements, with the channel layout beside it.
struct SurfaceView
{
    uint8_t* mBase = nullptr;
    int mPitch = 0;
    int mDepth = 0;
    int mWidth = 0;
    int mHeight = 0;
    uint32_t mMask[3] = {};
    int mBits[3] = {};
    int mShift[3] = {};
    const int32_t* mAdd[3] = {};

    template <class P> P* Row(int y) const
    {
        // The stride is the pitch in elements, divided as the hardware reports it.
        int stride = mPitch / static_cast<int>(sizeof(P));
        return reinterpret_cast<P*>(mBase) + static_cast<ptrdiff_t>(y) * stride;
    }
};

inline bool MakeView(DDImage& image, SurfaceView& view)
{
    const Platform::DDSurfaceDesc& desc = image.mLockDesc;
    const DDInterface* display = image.mDDInterface;
    view.mBase = static_cast<uint8_t*>(desc.mSurface);
    view.mPitch = desc.mPitch;
    view.mDepth = static_cast<int>(desc.mPixelFormat.mRGBBitCount);
    view.mWidth = image.mWidth;
    view.mHeight = image.mHeight;
    view.mMask[0] = desc.mPixelFormat.mRBitMask;
    view.mMask[1] = desc.mPixelFormat.mGBitMask;
    view.mMask[2] = desc.mPixelFormat.mBBitMask;
    view.mBits[0] = display->mRedBits;
    view.mBits[1] = display->mGreenBits;
    view.mBits[2] = display->mBlueBits;
    view.mShift[0] = display->mRedShift;
    view.mShift[1] = display->mGreenShift;
    view.mShift[2] = display->mBlueShift;
    view.mAdd[0] = display->mRedAddTable.get();
    view.mAdd[1] = display->mGreenAddTable.get();
    view.mAdd[2] = display->mBlueAddTable.get();
    return view.mBase && (view.mDepth == 16 || view.mDepth == 32);
}

inline uint32_t Channel(const Color& color, int c)
{
    return static_cast<uint32_t>(c == 0 ? color.mRed : c == 1 ? color.mGreen : color.mBlue) & 0xFF;
}

inline uint32_t Alpha(const Color& color)
{
    return static_cast<uint32_t>(color.mAlpha) & 0xFF;
}

// Runs draw(view) between LockSurface and UnlockSurface; nothing when the lock fails or the depth is not
// one the loops know.
template <class Draw> void WithSurface(DDImage& image, Draw&& draw)
{
    if (!image.mDDInterface || !image.GetSurface() || !image.LockSurface())
        return;
    SurfaceView view;
    if (MakeView(image, view))
        draw(view);
    image.UnlockSurface();
}

// A 565 or 555 pixel with green moved to the upper half, so one multiplication blends all three channels;
// Fold puts it back.
inline uint32_t Spread(uint32_t v, uint32_t mask)
{
    v &= 0xFFFF;
    return (v | v << 16) & mask;
}

inline uint32_t Fold(uint32_t v)
{
    return (v | v >> 16) & 0xFFFF;
}

// The spread mask of a 565 (0x07E0F81F) or 555 (0x03E07C1F) surface, 0 for any other layout.
inline uint32_t SpreadMaskOf(const SurfaceView& view)
{
    if (view.mDepth == 16 && view.mMask[1] == 0x07E0)
        return 0x07E0F81F;
    if (view.mDepth == 16 && view.mMask[1] == 0x03E0)
        return 0x03E07C1F;
    return 0;
}

inline bool HasAddTables(const SurfaceView& view)
{
    return view.mAdd[0] && view.mAdd[1] && view.mAdd[2];
}

// The vector rows and the layout they take the surface in, when this CPU has them and the surface's
// channels sit in their usual places (where the add tables are min(i, channel maximum)).
inline const BlitRows* VectorRowsFor(const SurfaceView& view, SurfaceLayout& layout)
{
    const uint32_t* m = view.mMask;
    const bool wide = view.mDepth == 32 && m[0] == 0xFF0000 && m[1] == 0xFF00 && m[2] == 0xFF;
    layout = SurfaceLayout::X888;
    if (view.mDepth == 16 && m[0] == 0xF800 && m[1] == 0x07E0 && m[2] == 0x1F)
        layout = SurfaceLayout::R565;
    else if (view.mDepth == 16 && m[0] == 0x7C00 && m[1] == 0x03E0 && m[2] == 0x1F)
        layout = SurfaceLayout::X555;
    else if (!wide)
        return nullptr;
    return ActiveBlitRows();
}

// The surface rows beside the shared ones, under the same conditions.
inline const SurfaceRows* SurfaceRowsFor(const SurfaceView& view, SurfaceLayout& layout)
{
    return VectorRowsFor(view, layout) ? ActiveSurfaceRows() : nullptr;
}

// True when the display's bit counts and the surface's masks are the layout's own, as rows that place
// channels by the layout need them.
inline bool ChannelsAreTheLayouts(const SurfaceView& view, SurfaceLayout layout)
{
    const bool wide = layout == SurfaceLayout::X888;
    const int bits[3] = {wide ? 8 : 5, wide ? 8 : layout == SurfaceLayout::R565 ? 6 : 5, wide ? 8 : 5};
    for (int c = 0; c < 3; ++c)
        if (view.mBits[c] != bits[c] || (view.mMask[c] >> view.mShift[c]) != (1u << bits[c]) - 1)
            return false;
    return true;
}

} // namespace SurfaceLoops
} // namespace Lumo

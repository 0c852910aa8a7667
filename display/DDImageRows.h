#pragma once
// Vector rows of the surface blits that the shared blit rows lack: whole rectangles in one call, sources
// read mirrored, tinted blends and the tinted rotated row. Chosen from the same level as the shared rows
// (SetSimdLevel), so that tests and benchmarks compare each variant with the plain loops.
#include <cstddef>
#include <cstdint>

#include "graphics/BlitRows.h"

namespace Lumo {

// Destination pixels (16 or 32 bits as the layout has them) and native source values of one size; pitches
// in pixels. Mirrored, destination column j takes the source value at mSrc[-j] of its row.
struct SurfaceRect
{
    void* mDest;
    ptrdiff_t mDestPitch;
    const uint32_t* mSrc;
    ptrdiff_t mSrcPitch;
    int mWidth;
    int mHeight;
    bool mMirrored;
};

// A colour's factors k_c = alpha x channel / 255, its alpha, and the form of blend the caller's rules take.
struct TintRule
{
    uint32_t mK[3];
    uint32_t mA;
    // 565 and 555: the grey form, all channels at once in five bits.
    bool mGrey;
    // Opaque pixels under an opaque colour keep nothing of the destination.
    bool mOpaqueTint;
    // Pixels are left alone where (alpha x a) / 255 is 0, instead of where their alpha is.
    bool mSkipByWeight;
    // Additive: pixels whose value & mSkip is 0 are left alone.
    uint32_t mSkip;
};

struct SurfaceRows
{
    // The white over-blend of the straight blit: opaque pixels copied, clear ones left alone, others
    // d (256 - alpha) >> 8 per channel (in five bits, all at once, on 565 and 555) plus the value.
    void (*mOver)(const SurfaceRect& rect, SurfaceLayout layout);
    // The same over plain ARGB pixels, each first made native as a display of the layout makes it.
    void (*mOverPixels)(const SurfaceRect& rect, SurfaceLayout layout);
    // The tinted blend: the destination times 256 - (alpha x a) / 255 plus the value times k, per channel.
    void (*mTint)(const SurfaceRect& rect, SurfaceLayout layout, const TintRule& rule);
    // Each channel plus (k x the value's channel) / 256, capped at the channel's maximum, as the add tables
    // of these layouts give it; k of 256 adds the plain value.
    void (*mAdd)(const SurfaceRect& rect, SurfaceLayout layout, const TintRule& rule);
    // The tinted rotated row (normal mode) into a surface row of the layout at dest: bilinear weights
    // times the tint's alpha a >> 8, each channel's sum >> 8 times (channel + 1) cut to the layout's bits,
    // plus the destination channel times the weight left >> 8. tint is 0xAARRGGBB.
    void (*mRotatedTint)(void* dest, const RotatedSpan& row, SurfaceLayout layout, uint32_t tint);
};

// The rows for the current level, or null at the scalar level.
const SurfaceRows* ActiveSurfaceRows();

// The tables of each variant (null when not built for this CPU family).
const SurfaceRows* SurfaceRowsSse2();
const SurfaceRows* SurfaceRowsAvx2();

} // namespace Lumo

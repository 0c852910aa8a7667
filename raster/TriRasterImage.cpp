/*
 * Wraps a memory image in a stack-held texture description that lasts for one call of the main
 * DrawStrip.
 */
#include "graphics/MemoryImage.h"
#include "raster/TriRaster.h"

namespace Lumo {

void TriRaster::DrawStrip(const Rect& clip, const Color& color, const TriVertex* verts, int count,
                          MemoryImage* texture, void* dest, uint32_t pitch, int format, bool smooth,
                          bool vertexColors)
{
    if (texture == nullptr) {
        // The literal selects the nullptr_t overload; passing texture here would recurse without
        // end.
        DrawStrip(clip, color, verts, count, nullptr, dest, pitch, format, smooth, vertexColors);
        return;
    }
    // Comes first because mHasAlpha and mHasTrans are read just below.
    texture->RefreshAlphaFlags();
    TriTexture block;
    block.mHasAlpha = texture->mHasAlpha || texture->mHasTrans;
    block.mWidth = texture->GetWidth();
    block.mHeight = texture->GetHeight();
    block.mPixels = texture->GetPixels();
    // mDrawn stays null, and the defaults apply: no scissor, last column and row untouched.
    DrawStrip(clip, color, verts, count, &block, dest, pitch, format, smooth, vertexColors);
}

} // namespace Lumo

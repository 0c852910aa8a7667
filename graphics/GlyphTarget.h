#pragma once
#include <cstddef>
#include <cstdint>

#include "foundation/Color.h"
#include "foundation/Rect.h"
#include "graphics/BlitRows.h"

namespace Lumo {

class Graphics;
class MemoryImage;

// Text pieces blended straight into a plain memory image through the vector rows, giving the pixels
// Graphics::DrawImage gives for an unscaled normal-mode draw that lies inside the clip and both images.
// Text draws many small pieces; the general draw spends more on getting to the row than in it.
class GlyphTarget
{
public:
    // False when the context's destination or state needs the general draw: another kind of image, a
    // scale, another draw mode, or no vector rows at this level.
    bool Open(Graphics* g);

    // The destination of a width x height piece placed at (x, y) before translation; null when any of it
    // would fall outside the clip or the image, where the general draw clips.
    uint32_t* Place(int x, int y, int width, int height) const { return At(DestX(x), DestY(y), width, height); }
    // The same at a place already translated.
    uint32_t* At(int dx, int dy, int width, int height) const;
    // A place translated as the positioned draw translates: in double, truncated toward zero.
    int DestX(int x) const { return static_cast<int>(static_cast<double>(x) + mTransX); }
    int DestY(int y) const { return static_cast<int>(static_cast<double>(y) + mTransY); }

    // The untinted blend of an ARGB piece, as the blit chooses it from the destination's flags.
    void Over(uint32_t* dest, const uint32_t* src, size_t srcPitch, int width, int height) const;
    // The tinted blend (color not white) of an ARGB piece.
    void Tint(uint32_t* dest, const uint32_t* src, size_t srcPitch, int width, int height,
              const Color& color) const;

    // The change notice each blit gives.
    void NoteChanged() const;

    MemoryImage* mImage = nullptr;

private:
    uint32_t* mBits = nullptr;
    const BlitRows* mRows = nullptr;
    double mTransX = 0;
    double mTransY = 0;
    Rect mClip;
    bool mOpaque = false;
};

// True when a source rectangle lies wholly inside a width x height image.
bool SourceInside(const Rect& src, int width, int height);

} // namespace Lumo

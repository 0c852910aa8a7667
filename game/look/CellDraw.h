#pragma once
#include "foundation/Color.h"
#include "foundation/Rect.h"
#include "graphics/Graphics.h"

namespace Lumo {

class Image;
class Transform2D;

// The drawing steps the effects, the sparks of the level objects and the board share: the paint of one
// draw, the checked cell lookup and the centred draw through a transform.

// The tint and draw mode of one effect draw. Every draw leaves the draw mode normal and tinting off.
// Inline: thousands of effects a frame take one each.
class EffectPaint
{
public:
    EffectPaint(Graphics& g, bool additive, bool tinted, const Color& color) : mG(g)
    {
        g.SetDrawMode(additive ? DRAWMODE_ADDITIVE : DRAWMODE_NORMAL);
        g.SetTintImages(tinted);
        g.SetColor(color);
    }
    ~EffectPaint()
    {
        mG.SetDrawMode(DRAWMODE_NORMAL);
        mG.SetTintImages(false);
    }
    EffectPaint(const EffectPaint&) = delete;
    EffectPaint& operator=(const EffectPaint&) = delete;

private:
    Graphics& mG;
};

// The cell's rectangle; false for a missing image or a cell outside the image's grid (record fields
// choose cells, so a bad one draws nothing).
bool GetEffectCell(const Image* image, int cell, Rect& out);
// The number of cells in the image's grid; 0 without an image.
int CellCount(const Image* image);

// The source drawn centred on (x, y) through the transform; at a sub-pixel position when subPixel is set.
void DrawCentered(Graphics& g, Image* image, const Transform2D& transform, const Rect& src, float x, float y,
                  bool subPixel);
void DrawCentered(Graphics& g, Image* image, const Transform2D& transform, float x, float y, bool subPixel);

} // namespace Lumo

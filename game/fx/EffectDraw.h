#pragma once
#include "app/LumoAppBase.h" // HSLToRGB
#include "foundation/Color.h"
#include "foundation/Rect.h"
#include <cstdint>

namespace Lumo {

class Graphics;
class Image;
class Transform2D;

// Helpers that every effect type's drawing shares: the paint of one draw, the checked cell lookup, the
// float-to-pixel conversions and the effect colours.

// The tint and draw mode of one effect draw. Every draw leaves the draw mode normal and tinting off.
class EffectPaint
{
public:
    EffectPaint(Graphics& g, bool additive, bool tinted, const Color& color);
    ~EffectPaint();
    EffectPaint(const EffectPaint&) = delete;
    EffectPaint& operator=(const EffectPaint&) = delete;

private:
    Graphics& mG;
};

// Records can hold any float: NaN gives 0 and values beyond the int range give its ends, instead of the
// undefined conversion.
int SaturateInt(double v);
// v mod n in 0..n-1 for any sign of v; 0 when n is not positive.
int PositiveMod(int64_t v, int n);

// Red, green and blue multiplied by f and truncated; alpha kept.
Color ScaleRGB(const Color& color, double f);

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

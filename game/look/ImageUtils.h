#pragma once
#include "foundation/Rect.h"

namespace Lumo {

class Graphics;
class Image;
class MemoryImage;

// Shared pixel work on images and simple figures for screens, effects and portraits.

// The bounding box of the non-opaque pixels in the first band of rows of area that has any.
Rect FindTranslucentBounds(const Rect& area, MemoryImage* image);
// Cuts the area of colour to the alpha of shape, writing rows from targetRow on into target.
void CompositeMasked(MemoryImage* target, const Rect& area, MemoryImage* shape, MemoryImage* colour, int shapeX,
                     int shapeY, int targetRow);
// Cuts colour at (x, y) to shape into target, reallocating target when the cut does not fit it.
void CompositeMaskedClipped(int x, MemoryImage* colour, MemoryImage* shape, MemoryImage* target, int y);
void DrawCircleRings(Graphics* g, int x, int y);
void DrawEllipseRings(int ry, Graphics* g, int x, int y, int rx);
void DrawImageAtRadius(Image* image, Graphics* g, float x, float y, float radius);
// The circle image stretched to the ellipse's box and tinted by the current colour.
void DrawCircleImage(Graphics* g, int x, int y, int rx, int ry);
// The four pieces of the screen frame around the play area.
void DrawFramePieces(Graphics* g);
void MakeGrayscale(MemoryImage* image);

} // namespace Lumo

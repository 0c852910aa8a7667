/*
 * Turns a cell number into its source rect and draws images through a transform, checking the
 * input before Graphics sees it.
 */
#include "game/look/CellDraw.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include <cmath>

namespace Lumo {

int CellCount(const Image* image)
{
    if (image == nullptr || image->mNumRows <= 0 || image->mNumCols <= 0)
        return 0;
    return image->mNumRows * image->mNumCols;
}

bool GetEffectCell(const Image* image, int cell, Rect& out)
{
    // A grid of 4 rows and 5 columns accepts cells 0 to 19; for others out stays untouched.
    if (cell < 0 || cell >= CellCount(image))
        return false;
    out = image->GetCellRect(cell);
    return true;
}

void DrawCentered(Graphics& g, Image* image, const Transform2D& transform, const Rect& src, float x, float y,
                  bool subPixel)
{
    // Drops NaN and infinite positions for both overloads.
    if (image == nullptr || !std::isfinite(x) || !std::isfinite(y))
        return;
    if (subPixel)
        g.DrawImageWithTransformF(image, transform, src, x, y);
    else
        g.DrawImageWithTransform(image, transform, src, x, y);
}

void DrawCentered(Graphics& g, Image* image, const Transform2D& transform, float x, float y, bool subPixel)
{
    // Tested here too, as the size is read before the other overload's check.
    if (image == nullptr)
        return;
    DrawCentered(g, image, transform, Rect(0, 0, image->GetWidth(), image->GetHeight()), x, y, subPixel);
}

} // namespace Lumo

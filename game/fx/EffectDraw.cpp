#include "game/fx/EffectDraw.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include <cmath>
#include <limits>

namespace Lumo {

EffectPaint::EffectPaint(Graphics& g, bool additive, bool tinted, const Color& color) : mG(g)
{
    g.SetDrawMode(additive ? DRAWMODE_ADDITIVE : DRAWMODE_NORMAL);
    g.SetTintImages(tinted);
    g.SetColor(color);
}

EffectPaint::~EffectPaint()
{
    mG.SetDrawMode(DRAWMODE_NORMAL);
    mG.SetTintImages(false);
}

int SaturateInt(double v)
{
    if (std::isnan(v))
        return 0;
    if (v >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (v <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

int PositiveMod(int64_t v, int n)
{
    if (n <= 0)
        return 0;
    int64_t m = v % n;
    return static_cast<int>(m < 0 ? m + n : m);
}

uint32_t HSLToRGB(int hue, int lightness)
{
    int h = hue & 0xFF;
    int l = lightness < 0 ? 0 : (lightness > 255 ? 255 : lightness);
    int max = l < 128 ? 2 * l : 255;
    int min = 2 * l - max;
    int sextant = (h * 6) / 256;
    int f = h - static_cast<int>(sextant * 256 / 6);
    double t = 6.0 * f * (max - min) / 255.0;
    int rise = static_cast<int>(min + t);
    if (rise > 255)
        rise = 255;
    int fall = static_cast<int>(max - t);
    if (fall < 0)
        fall = 0;
    int r = 0, g = 0, b = 0;
    switch (sextant) {
    case 0: r = max, g = rise, b = min; break;
    case 1: r = fall, g = max, b = min; break;
    case 2: r = min, g = max, b = rise; break;
    case 3: r = min, g = fall, b = max; break;
    case 4: r = rise, g = min, b = max; break;
    default: r = max, g = min, b = fall; break;
    }
    return 0xFF000000u | static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b);
}

Color ScaleRGB(const Color& color, double f)
{
    return Color(static_cast<int>(color.mRed * f), static_cast<int>(color.mGreen * f),
                 static_cast<int>(color.mBlue * f), color.mAlpha);
}

int CellCount(const Image* image)
{
    if (image == nullptr || image->mNumRows <= 0 || image->mNumCols <= 0)
        return 0;
    return image->mNumRows * image->mNumCols;
}

bool GetEffectCell(const Image* image, int cell, Rect& out)
{
    if (cell < 0 || cell >= CellCount(image))
        return false;
    out = image->GetCellRect(cell);
    return true;
}

void DrawCentered(Graphics& g, Image* image, const Transform2D& transform, const Rect& src, float x, float y,
                  bool subPixel)
{
    if (image == nullptr || !std::isfinite(x) || !std::isfinite(y))
        return;
    if (subPixel)
        g.DrawImageWithTransformF(image, transform, src, x, y);
    else
        g.DrawImageWithTransform(image, transform, src, x, y);
}

void DrawCentered(Graphics& g, Image* image, const Transform2D& transform, float x, float y, bool subPixel)
{
    if (image == nullptr)
        return;
    DrawCentered(g, image, transform, Rect(0, 0, image->GetWidth(), image->GetHeight()), x, y, subPixel);
}

} // namespace Lumo

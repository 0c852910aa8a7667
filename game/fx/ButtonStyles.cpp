/*
 * Keeps a fixed table of three colours per button style and copies one style's row into a layered
 * image font. GetButtonStyleColor reads a single cell, while BuildPalette walks the font's active
 * layers and writes the colours into the layers themselves. That makes the style state of the
 * font: it stays until another call overwrites it. Both check the style against BUTTON_STYLE_COUNT
 * before indexing, so BUTTON_STYLE_NONE (23) makes BuildPalette return at once.
 */
#include "game/fx/ButtonStyles.h"

#include "game/data/ResourceBindings.h"
#include "graphics/FontData.h"
#include "graphics/ImageFont.h"

namespace Lumo {

namespace {

constexpr Color Hex(uint32_t rgb)
{
    return Color(rgb, 255);
}

// Three colours per style: the outline's multiplier, the body's multiplier and the glow's additive colour.
const Color kStyles[BUTTON_STYLE_COUNT][3] = {
    {Color(0, 38, 76, 204), Hex(0xE7FFF3), Color(25, 178, 76)},
    {Color(0, 51, 102, 204), Hex(0xFFFF00), Color(51, 216, 102)},
    {Color(0, 63, 127, 204), Hex(0xFFFF00), Color(76, 255, 127)},
    {Color(0, 0, 86, 204), Hex(0xDFA0FF), Color(153, 102, 255)},
    {Color(0, 0, 127, 204), Hex(0xEFB0FF), Color(191, 153, 255)},
    {Color(0, 0, 196, 204), Hex(0xFFD0FF), Color(229, 204, 255)},
    {Color(86, 7, 0, 204), Hex(0xFFBA02), Color(252, 94, 0)},
    {Color(76, 0, 12, 204), Hex(0xFAC841), Color(255, 175, 0)},
    {Color(196, 20, 0, 204), Hex(0xF6FD42), Color(244, 178, 20)},
    {Hex(0x821C01), Hex(0xFFF3A3), Hex(0xFFCC00)},
    {Hex(0xB32702), Hex(0xFFFADA), Hex(0xFFE400)},
    {Hex(0xE55E04), Hex(0xFFFFFF), Hex(0xFFFEAC)},
    {Color(15, 94, 20, 204), Hex(0xD3F65C), Color(10, 221, 40)},
    {Color(15, 94, 20, 204), Hex(0xD3F65C), Color(10, 221, 40)},
    {Color(81, 12, 114, 204), Hex(0xF3B1FD), Color(221, 84, 255)},
    {Color(84, 15, 81, 204), Hex(0xF5B3FF), Color(209, 81, 234)},
    {Color(91, 30, 84, 255), Hex(0xFB54EA), Color(204, 43, 183)},
    {Color(96, 2, 86, 255), Hex(0xFE94E7), Color(224, 140, 239)},
    {Color(229, 51, 204, 255), Hex(0xFDB6F7), Color(255, 153, 255)},
    {Hex(0x1333D8), Hex(0x65F3F8), Hex(0x4CC4F7)},
    {Hex(0x1A3BD6), Hex(0xFFFFFF), Hex(0xD2F7FF)},
    {Hex(0x0A5DCC), Hex(0xC2F6FF), Hex(0x7FFAFF)},
    {Hex(0x006A29), Hex(0xFFFDE4), Hex(0xF6FF00)},
};

constexpr int kGlowAlpha = 90;

// Nothing is clamped, and the product is truncated: 204 at 0.5 gives 102, 255 at 0.5 gives 127.
int ScaleAlpha(int alpha, float factor)
{
    return factor == 1.0f ? alpha : static_cast<int>(static_cast<float>(alpha) * factor);
}

} // namespace

Color MakeColor(float red, float green, float blue, float alpha)
{
    return Color(static_cast<int>(red * 255), static_cast<int>(green * 255), static_cast<int>(blue * 255),
                 static_cast<int>(alpha * 255));
}

Color GetButtonStyleColor(int style, int layer)
{
    if (style < 0 || style >= BUTTON_STYLE_COUNT || layer < 0 || layer > 2)
        return Color();
    return kStyles[style][layer];
}

void BuildPalette(int style, float alphaFactor, Font* font)
{
    if (style < 0 || style >= BUTTON_STYLE_COUNT)
        return;
    // The cast gives null for a font that is not an ImageFont, and also when FONT_BUTTON itself is
    // null.
    auto* imageFont = dynamic_cast<ImageFont*>(font != nullptr ? font : FONT_BUTTON);
    if (imageFont == nullptr)
        return;
    imageFont->EnsureLayers();
    int index = 0;
    for (const auto& active : imageFont->mActiveLayerList) {
        if (index > 2)
            break;
        // A skipped entry uses up no colour, as index only advances past layers that got one.
        FontLayer* layer = active->mBaseFontLayer;
        if (layer == nullptr)
            continue;
        Color color = kStyles[style][index];
        if (index < 2) {
            color.mAlpha = ScaleAlpha(color.mAlpha, alphaFactor);
            layer->mColorMult = color;
        } else {
            // The glow shows only through the additive colour, whose table alpha is replaced: a
            // factor of 0.5 gives 45.
            layer->mColorMult.mAlpha = 0;
            color.mAlpha = ScaleAlpha(kGlowAlpha, alphaFactor);
            layer->mColorAdd = color;
        }
        ++index;
    }
}

} // namespace Lumo

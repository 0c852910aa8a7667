#pragma once
#include "foundation/Color.h"

namespace Lumo {

class Font;

// The caption colours of the layered button font. A style picks one colour per layer (outline, body,
// glow); buttons use groups of three (idle, hovered, pressed).
constexpr int BUTTON_STYLE_COUNT = 23;
// The style index that leaves the font untouched.
constexpr int BUTTON_STYLE_NONE = 23;

// A fraction 0..1 per channel, truncated to 0..255.
Color MakeColor(float red, float green, float blue, float alpha = 1.0f);
// Colour layer (0, 1 or 2) of the style; opaque black outside the table.
Color GetButtonStyleColor(int style, int layer);

// Applies the style to the first three active layers of the font (FONT_BUTTON when null), alpha scaled by
// alphaFactor. Every caption in the shared button font must apply its style before drawing.
void BuildPalette(int style, float alphaFactor, Font* font = nullptr);

} // namespace Lumo

#pragma once
#include <string>

namespace Lumo {

class Font;

// The font bound to a font resource id; null for ids of images, sounds or nothing.
Font* GameFontById(int id);
// A line's width in the font, colour tags taken out when asked; 0 without a font.
int MeasureLine(Font* font, const std::string& line, bool colorCodes);

} // namespace Lumo

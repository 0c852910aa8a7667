#pragma once
#include <string>

namespace Lumo {

class Font;
class Image;

// The font bound to a font resource id; null for ids of images, sounds or nothing.
Font* GameFontById(int id);
// The image bound to an image resource id; null for ids of fonts, sounds or nothing.
Image* GameImageById(int id);
// A line's width in the font, colour tags taken out when asked; 0 without a font.
int MeasureLine(Font* font, const std::string& line, bool colorCodes);

} // namespace Lumo

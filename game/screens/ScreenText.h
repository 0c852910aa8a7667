#pragma once
#include <string>

#include "foundation/Color.h"

namespace Lumo {

class Font;
class Graphics;
class Image;
class MemoryImage;

// Text placement shared by the result panel and the full-screen pages; y is the baseline. A missing font
// draws nothing and measures 0.
void DrawTextAt(Graphics* g, Font* font, const Color& color, const std::string& text, int x, int y);
void DrawTextRight(Graphics* g, Font* font, const Color& color, const std::string& text, int right, int y);
void DrawTextCentred(Graphics* g, Font* font, const Color& color, const std::string& text, int centre, int y);
int TextWidth(Font* font, const std::string& text);
// A screen's first step: the whole of it opaque, so that nothing drawn before shows through the parts its
// pictures leave clear (the widget manager redraws only what changed, over the last frame).
void CoverScreen(Graphics* g, int width, int height, const Color& color = Color(0, 0, 0));
int FontHeight(Font* font);
int FontAscent(Font* font);
int FontLineSpacing(Font* font);
// The word of a stage index 0 to 11 ("One" to "Twelve", or lower case); empty outside.
std::string StageWord(int index, bool lowerCase);
// "Stage One" for indexes 0 to 11, "Stage 13" beyond.
std::string StageTitle(int index);
// The level thumbnails the board writes, brightened once when loaded: each channel c becomes
// c + c x 150 / 255, at most 255.
void BrightenThumbnail(MemoryImage* image);
// The adventure portrait of a character number; the four portraits are shared round the cast beyond them.
Image* AdventurePortrait(int character);

} // namespace Lumo

/*
 * Places and measures text, names stages and prepares pictures for the full-screen pages. The
 * right-aligned and centred variants only work out a left x from TextWidth and pass it to
 * DrawTextAt, so the null checks sit in those two. Drawing leaves its font and colour set on the
 * Graphics.
 */
#include "game/screens/ScreenText.h"

#include <algorithm>

#include "game/data/ResourceBindings.h"
#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"

namespace Lumo {

void DrawTextAt(Graphics* g, Font* font, const Color& color, const std::string& text, int x, int y)
{
    if (font == nullptr || g == nullptr)
        return;
    g->SetFont(font);
    g->SetColor(color);
    g->DrawString(text, x, y);
}

void DrawTextRight(Graphics* g, Font* font, const Color& color, const std::string& text, int right, int y)
{
    DrawTextAt(g, font, color, text, right - TextWidth(font, text), y);
}

void DrawTextCentred(Graphics* g, Font* font, const Color& color, const std::string& text, int centre, int y)
{
    // The halving rounds down: text 51 wide centred on 400 starts at 375.
    DrawTextAt(g, font, color, text, centre - TextWidth(font, text) / 2, y);
}

int TextWidth(Font* font, const std::string& text)
{
    return font != nullptr ? font->MeasureString(text) : 0;
}

int FontHeight(Font* font)
{
    return font != nullptr ? font->GetHeight() : 0;
}

int FontAscent(Font* font)
{
    return font != nullptr ? font->GetAscent() : 0;
}

int FontLineSpacing(Font* font)
{
    return font != nullptr ? font->GetLineSpacing() : 0;
}

std::string StageWord(int index, bool lowerCase)
{
    static const char* const kWords[] = {"One", "Two",   "Three", "Four",   "Five",   "Six",
                                         "Seven", "Eight", "Nine",  "Ten", "Eleven", "Twelve"};
    if (index < 0 || index >= 12)
        return {};
    std::string word = kWords[index];
    // The range check above ensures a non-empty word, so its first letter exists and is a capital.
    if (lowerCase)
        word[0] = static_cast<char>(word[0] - 'A' + 'a');
    return word;
}

std::string StageTitle(int index)
{
    const std::string word = StageWord(index, false);
    return std::string("Stage ").append(word.empty() ? std::to_string(index + 1) : word);
}

void BrightenThumbnail(MemoryImage* image)
{
    if (image == nullptr || image->GetPixels() == nullptr)
        return;
    uint32_t* pixels = image->GetPixels();
    const size_t count = static_cast<size_t>(image->GetWidth()) * static_cast<size_t>(image->GetHeight());
    for (size_t i = 0; i < count; ++i) {
        uint32_t p = pixels[i];
        // Alpha is carried over unchanged; the loop below handles only the three lower bytes.
        uint32_t out = p & 0xFF000000u;
        for (int shift = 0; shift < 24; shift += 8) {
            const uint32_t c = (p >> shift) & 0xFF;
            // 100 gives 100 + 58 = 158, while 200 gives 317 and is capped at 255. Without the cap
            // the sum would spill into the next channel.
            out |= std::min<uint32_t>(255, c + c * 150 / 255) << shift;
        }
        pixels[i] = out;
    }
    image->OnPixelsChanged();
}

Image* AdventurePortrait(int character)
{
    Image* const portraits[] = {IMAGE_CHR_CHARACTER_ADV1, IMAGE_CHR_CHARACTER_ADV2, IMAGE_CHR_CHARACTER_ADV3,
                                IMAGE_CHR_CHARACTER_ADV4};
    // The second modulo keeps negative numbers in range: 5 picks index 1, and -1 gives -1 + 4 = 3.
    return portraits[((character % 4) + 4) % 4];
}

void CoverScreen(Graphics* g, int width, int height, const Color& color)
{
    g->SetColor(color);
    g->FillRect(0, 0, width, height);
}

} // namespace Lumo

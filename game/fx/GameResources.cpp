/*
 * Looks up fonts and images by resource id and measures text lines; the ids known to be fonts
 * decide which of the two a shared lookup result is cast to.
 */
#include "game/fx/GameResources.h"
#include "game/data/ResourceBindings.h"
#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include <algorithm>
#include <array>

namespace Lumo {

namespace {

// Only the font macro yields an entry, so the resource table fills this list by itself.
constexpr auto FONT_IDS = std::to_array<int>({
#define RES_IMAGE(id, ...)
#define RES_SOUND(id, ...)
#define RES_FONT(id, ...) id##_ID,
#include "game/data/ResourceTable.inc"
#undef RES_IMAGE
#undef RES_SOUND
#undef RES_FONT
});

bool IsFontId(int id)
{
    return std::find(FONT_IDS.begin(), FONT_IDS.end(), id) != FONT_IDS.end();
}

} // namespace

Font* GameFontById(int id)
{
    return IsFontId(id) ? static_cast<Font*>(GetImageById(id)) : nullptr;
}

Image* GameImageById(int id)
{
    return IsFontId(id) ? nullptr : static_cast<Image*>(GetImageById(id));
}

int MeasureLine(Font* font, const std::string& line, bool colorCodes)
{
    if (font == nullptr)
        return 0;
    if (!colorCodes)
        return font->MeasureString(line);
    // The drawing call serves for its returned width.
    Graphics g;
    g.SetFont(font);
    return g.DrawTaggedString(line, 0, 0, -1, -1, false, 0, -1, -1);
}

} // namespace Lumo

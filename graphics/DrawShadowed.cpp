/*
 * The context's colour is saved and restored around the shadow pass, so the main pass and the
 * caller find it unchanged.
 */
#include "graphics/DrawShadowed.h"

#include "foundation/Color.h"
#include "graphics/Graphics.h"

namespace Lumo {

void DrawShadowed(Graphics* g, const std::string& text, int x, int y, uint32_t shadowColor, int offset)
{
    Color saved = g->GetColor();
    g->SetColor(Color::FromInt(shadowColor));
    g->DrawString(text, x + offset, y + offset);
    g->SetColor(saved);
    g->DrawString(text, x, y);
}

} // namespace Lumo

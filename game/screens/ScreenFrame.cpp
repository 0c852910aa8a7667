/*
 * Draws four border images against the edges of an 800 by 600 screen, skipping any that is not
 * bound.
 */
#include "game/screens/ScreenFrame.h"
#include "game/app/ResourceBindings.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"

namespace Lumo {

void DrawScreenFrame(Graphics* g)
{
    if(IMAGE_SCREENFRAMELEFT)
        g->DrawImage(IMAGE_SCREENFRAMELEFT, 0, 0);
    // The piece's own width is subtracted so that it ends at the edge: 12 wide starts at 788.
    if(IMAGE_SCREENFRAMERIGHT)
        g->DrawImage(IMAGE_SCREENFRAMERIGHT, 800 - IMAGE_SCREENFRAMERIGHT->GetWidth(), 0);
    if(IMAGE_SCREENFRAMETOP)
        g->DrawImage(IMAGE_SCREENFRAMETOP, 10, 0);
    if(IMAGE_SCREENFRAMEBOTTOM)
        g->DrawImage(IMAGE_SCREENFRAMEBOTTOM, 10, 600 - IMAGE_SCREENFRAMEBOTTOM->GetHeight());
}

} // namespace Lumo

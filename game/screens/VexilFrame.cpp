/*
 * Stretches one nine-slice image over the widget's whole area, from its own top left corner, and
 * draws nothing while that image is null.
 */
#include "game/screens/VexilFrame.h"

#include "game/data/ResourceBindings.h"
#include "graphics/Graphics.h"

namespace Lumo {

VexilFrame::VexilFrame()
{
    mHasAlpha = true;
    mHasTransparencies = true;
    mMouseVisible = false;
}

VexilFrame::~VexilFrame() = default;

void VexilFrame::Draw(Graphics* g)
{
    if (IMAGE_DLG_BLUEFRAME != nullptr)
        g->DrawImageNineSlice(Rect(0, 0, mWidth, mHeight), IMAGE_DLG_BLUEFRAME);
}

} // namespace Lumo

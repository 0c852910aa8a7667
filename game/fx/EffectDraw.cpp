/*
 * Fades or brightens a colour channel by channel: 255 at 0.5 becomes 127.
 */
#include "game/fx/EffectDraw.h"

namespace Lumo {

Color ScaleRGB(const Color& color, double f)
{
    return Color(static_cast<int>(color.mRed * f), static_cast<int>(color.mGreen * f),
                 static_cast<int>(color.mBlue * f), color.mAlpha);
}

} // namespace Lumo

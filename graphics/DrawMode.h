#pragma once
#include "graphics/ImageConstants.h"

namespace Lumo {

// How a drawing context writes its pixels: blended over the destination or added to it.
namespace DrawMode {
enum : int
{
    Normal = DRAWMODE_NORMAL,
    Additive = DRAWMODE_ADDITIVE
};
} // namespace DrawMode

} // namespace Lumo

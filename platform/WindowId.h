#pragma once
// How a window is named across the layer: the window code hands it out, the display
// presents into it. It stands where the Parts pass a window handle.
#include <cstdint>

namespace Platform {

using WindowId = std::uint32_t;  // the SDL window id; never a pointer, so it can be recorded
constexpr WindowId kNoWindow = 0;

}  // namespace Platform

#pragma once
#include <cstdint>

namespace Lumo {

class Image;

// Word stored after the last pixel of every ARGB buffer.
inline constexpr uint32_t PIXEL_GUARD_WORD = 0x4BEEFADE;

// Alpha classes of the run-length tables.
enum AlphaClass
{
    ALPHA_TRANSPARENT = 0,
    ALPHA_OPAQUE = 1,
    ALPHA_PARTIAL = 2
};

// Draw modes.
enum
{
    DRAWMODE_NORMAL = 0,
    DRAWMODE_ADDITIVE = 1
};

// Texture hints of a memory image ("minsubdivide", "a4r4g4b4", "a8r8g8b8").
enum
{
    TEXTURE_MIN_SUBDIVIDE = 1,
    TEXTURE_A4R4G4B4 = 4,
    TEXTURE_A8R8G8B8 = 8
};

// The destination of a drawing context made without one: 0 x 0, draws nothing.
extern Image gEmptyImage;

} // namespace Lumo

#pragma once
// The device's own: what one draw hands to the rasterizer, shared by its drawing and its kept frames.
#include <cstdint>

#include "foundation/Color.h"
#include "platform/Direct3D.h"
#include "raster/TriRaster.h"

namespace Platform {

// The white texel an untextured draw in colours per vertex samples.
inline const uint32_t WHITE_TEXEL = 0xFFFFFFFFu;

// What one draw call hands to the rasterizer: the blend, the texture (a white texel when there is none),
// one colour for every vertex or colours per vertex, and the filter.
struct Direct3DDevice::DrawState
{
    Blend mBlend = Blend::Over;
    Lumo::TriTexture mTexture;
    Lumo::Color mTint = Lumo::Color::White;
    bool mVertexColors = false;
    bool mSmooth = false;
    uint64_t mTextureSerial = 0; // the texture copy's, 0 for the white texel or one colour
};

} // namespace Platform

#pragma once
// A headless application with a 32-bit display format, shared by the drawing benchmarks.
#include "app/LumoAppBase.h"
#include "display/DDInterface.h"
#include "graphics/MemoryImage.h"
#include "graphics/NativeDisplay.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace LumoBench {

struct BenchApp
{
    BenchApp()
    {
        mDisplay.SetPixelFormat(32, 0xFF0000, 0xFF00, 0xFF);
        mApp.mNativeDisplay = &mDisplay;
    }
    Lumo::LumoAppBase mApp;
    Lumo::NativeDisplay mDisplay;
};

inline BenchApp& App()
{
    static BenchApp app;
    return app;
}

// A 3D frame ends as presenting it ends it: the draw surface is read, so the device draws what waits.
inline void EndFrame(Lumo::DDInterface& display)
{
    Platform::DDSurfaceDesc desc;
    desc.mSize = Platform::DDSURFACEDESC2_SIZE;
    if (display.mDrawSurface != nullptr &&
        display.mDrawSurface->Lock(nullptr, &desc, Platform::DDLOCK_WAIT | Platform::DDLOCK_READONLY, nullptr) ==
            Platform::DD_OK)
        display.mDrawSurface->Unlock(nullptr);
}

// cells discs side pixels wide in one row, each white fading to its rim: stand-ins for the effects' images.
inline std::unique_ptr<Lumo::MemoryImage> Discs(int cells, int side)
{
    auto image = std::make_unique<Lumo::MemoryImage>(&App().mApp);
    const int w = cells * side;
    std::vector<uint32_t> argb(static_cast<size_t>(w) * static_cast<size_t>(side), 0);
    const int r = side / 2;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < w; ++x) {
            const int dx = x % side - r, dy = y - r, d = dx * dx + dy * dy;
            if (d < r * r)
                argb[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] =
                    static_cast<uint32_t>(255 - 255 * d / (r * r)) << 24 | 0xFFFFFFu;
        }
    image->SetPixels(argb.data(), w, side, true);
    image->mNumCols = cells;
    image->mNumRows = 1;
    return image;
}

} // namespace LumoBench

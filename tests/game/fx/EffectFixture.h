#pragma once
#include "../../graphics/ImageFixture.h"
#include "../DrawCount.h"
#include "foundation/Random.h"
#include "game/data/ResourceBindings.h"
#include "game/fx/EffectMgr.h"
#include "game/look/DrawRandom.h"
#include "game/physics/GameHost.h"
#include "graphics/Graphics.h"
#include "raster/TriRaster.h"
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace LumoTest {

// A host whose 3D acceleration a test switches.
struct AcceleratedHost : Lumo::GameHost
{
    bool Is3DAccelerated() const override { return mAccelerated; }
    bool mAccelerated = false;
};

// Test pictures in place of the game's effect images, a field-sized canvas and seeded generators.
// Cell n of a strip is one opaque colour with red 8 + 12 n, so a probe tells which cell was drawn.
class EffectFixture : public ImageFixture
{
protected:
    EffectFixture()
    {
        // The rasterizer draws nothing until its span routines are in place (the application does this
        // at start-up).
        Lumo::TriRaster::InitSpanTable();
        Lumo::SetGameHost(&mHost);
        Lumo::SeedRandom(1234);
        Lumo::SeedDrawRandom(99);
        Bind(Lumo::IMAGE_STREAK, Streak());
        Bind(Lumo::IMAGE_SPACESTAR, Solid(8, 8, 0xFFFFFFFF));
        Bind(Lumo::IMAGE_CIRCLE, Solid(16, 16, 0xFFFFFFFF));
        Bind(Lumo::IMAGE_CURVE, Solid(8, 8, 0xFFFFFFFF));
        Bind(Lumo::IMAGE_FEVERTRAIL, Solid(8, 8, 0xFFFFFFFF));
        Bind(Lumo::IMAGE_FEVERGLOWSTAR, Solid(20, 20, 0xFFFFFFFF));
        Bind(Lumo::IMAGE_FEVERSTAR_RED, Solid(20, 20, 0xFFFF0000));
        Bind(Lumo::IMAGE_FEVERSTAR_GREEN, Solid(20, 20, 0xFF00FF00));
        Bind(Lumo::IMAGE_FEVERSTAR_BLUE, Solid(20, 20, 0xFF0000FF));
        Bind(Lumo::IMAGE_SMOKE, Strip(20, 1, 8, 8));
        Bind(Lumo::IMAGE_FLECK, Strip(4, 1, 8, 8));
        Bind(Lumo::IMAGE_BUBBLES, Strip(4, 1, 8, 8));
        Bind(Lumo::IMAGE_EMBER, Strip(16, 1, 4, 4));
        Bind(Lumo::IMAGE_FIREBALLFIRE, Strip(1, 30, 8, 8));
        mCanvas.Allocate(WIDTH, HEIGHT);
    }
    ~EffectFixture() override
    {
        for (auto& [handle, old] : mSaved)
            *handle = old;
        Lumo::SetGameHost(nullptr);
    }

    static constexpr int WIDTH = 650;
    static constexpr int HEIGHT = 560;

    std::unique_ptr<Lumo::MemoryImage> Solid(int w, int h, uint32_t argb)
    {
        auto image = std::make_unique<Lumo::MemoryImage>(&mApp);
        Fill(*image, w, h, std::vector<uint32_t>(static_cast<size_t>(w * h), argb));
        return image;
    }

    // columns x rows cells of cw x ch pixels; cell n has red 8 + 12 n.
    std::unique_ptr<Lumo::MemoryImage> Strip(int columns, int rows, int cw, int ch)
    {
        int w = columns * cw, h = rows * ch;
        std::vector<uint32_t> pixels(static_cast<size_t>(w * h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint32_t n = static_cast<uint32_t>((y / ch) * columns + x / cw);
                pixels[static_cast<size_t>(y * w + x)] = 0xFF000000u | (8u + 12u * n) << 16 | 0xA5u;
            }
        auto image = std::make_unique<Lumo::MemoryImage>(&mApp);
        Fill(*image, w, h, pixels);
        image->mNumCols = columns;
        image->mNumRows = rows;
        return image;
    }

    // 4 x 8 white with a red head at the top rows, so the drawn orientation shows.
    std::unique_ptr<Lumo::MemoryImage> Streak()
    {
        std::vector<uint32_t> pixels(32, 0xFFFFFFFF);
        for (int i = 0; i < 8; ++i)
            pixels[static_cast<size_t>(i)] = 0xFFFF0000;
        auto image = std::make_unique<Lumo::MemoryImage>(&mApp);
        Fill(*image, 4, 8, pixels);
        return image;
    }

    void Bind(Lumo::Image*& handle, std::unique_ptr<Lumo::MemoryImage> image)
    {
        mSaved.emplace_back(&handle, handle);
        handle = image.get();
        mImages.push_back(std::move(image));
    }

    void ClearCanvas() { mCanvas.ClearRect(Lumo::Rect(0, 0, WIDTH, HEIGHT)); }
    uint32_t Pixel(int x, int y) { return mCanvas.GetPixels()[y * WIDTH + x]; }
    int Red(int x, int y) { return static_cast<int>((Pixel(x, y) >> 16) & 0xFF); }
    // Pixels with any colour.
    int LitCount()
    {
        int n = 0;
        const uint32_t* bits = mCanvas.GetPixels();
        for (int i = 0; i < WIDTH * HEIGHT; ++i)
            n += (bits[i] & 0xFFFFFF) != 0;
        return n;
    }
    uint64_t Hash()
    {
        uint64_t h = 1469598103934665603ull;
        const uint32_t* bits = mCanvas.GetPixels();
        for (int i = 0; i < WIDTH * HEIGHT; ++i) {
            h = (h ^ bits[i]) * 1099511628211ull;
        }
        return h;
    }

    // Draws one effect alone on a cleared canvas.
    void DrawAlone(Lumo::Effect& effect, bool threeD, const Lumo::EffectContext& context = {})
    {
        ClearCanvas();
        Lumo::Graphics g(&mCanvas);
        g.mIs3D = threeD;
        effect.Draw(g, context);
    }

    // Every layer in the Board's order, 3D or not.
    void DrawAll(Lumo::EffectMgr& mgr, bool threeD)
    {
        ClearCanvas();
        Lumo::Graphics g(&mCanvas);
        g.mIs3D = threeD;
        for (int layer = -1; layer <= 3; ++layer)
            mgr.Draw(layer, g);
    }

    AcceleratedHost mHost;
    Lumo::MemoryImage mCanvas{&mApp};
    std::vector<std::pair<Lumo::Image**, Lumo::Image*>> mSaved;
    std::vector<std::unique_ptr<Lumo::MemoryImage>> mImages;
};

} // namespace LumoTest

// A frame of 300 live board effects (the mix of a ball's fever trail and a peg burst): one update step and
// one draw of every layer onto an opaque field-sized memory image, in 2D and with the 3D flag set, where scaled
// and turned effects go through the software rasterizer. Goal: under 1 ms a frame on one core.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "foundation/Random.h"
#include "game/data/ResourceBindings.h"
#include "game/fx/EffectMgr.h"
#include "game/look/DrawRandom.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "raster/SpanRows.h"
#include "raster/TriRaster.h"

#include "BenchApp.h"

using namespace Lumo;

namespace {

std::unique_ptr<MemoryImage> Picture(int w, int h, int columns)
{
    auto image = std::make_unique<MemoryImage>(&LumoBench::App().mApp);
    std::vector<uint32_t> pixels(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // A soft-edged blob per cell.
            int cw = w / columns, cx = x % cw - cw / 2, cy = y - h / 2;
            int d2 = cx * cx * 4 * 64 / (cw * cw) + cy * cy * 4 * 64 / (h * h);
            uint32_t a = d2 >= 64 ? 0 : uint32_t(255 - d2 * 4);
            pixels[size_t(y) * size_t(w) + size_t(x)] = a << 24 | 0xFFFFFF;
        }
    image->SetPixels(pixels.data(), w, h, true);
    image->mNumCols = columns;
    image->mNumRows = 1;
    return image;
}

struct Scene
{
    Scene()
    {
        TriRaster::InitSpanTable();
        images.push_back(Picture(16, 48, 1));
        IMAGE_STREAK = images.back().get();
        images.push_back(Picture(16, 16, 1));
        IMAGE_SPACESTAR = images.back().get();
        images.push_back(Picture(32, 32, 1));
        IMAGE_FEVERTRAIL = images.back().get();
        IMAGE_CURVE = images.back().get();
        images.push_back(Picture(640, 32, 20));
        IMAGE_SMOKE = images.back().get();
        // The board draws its effects onto the field it has just filled and painted, which is opaque.
        canvas = std::make_unique<MemoryImage>(&LumoBench::App().mApp);
        field.assign(size_t(650) * 560, 0xFF101828);
        canvas->SetPixels(field.data(), 650, 560, true);
    }

    // Frame n of a ball's run: the trail has moved on since frame n - 1, so no two frames draw alike.
    void Fill(int n)
    {
        mgr.Clear();
        SeedRandom(3);
        SeedDrawRandom(3);
        for (int i = 0; i < 75; ++i) {
            // A ball leaves its marks at fractional positions, one a step, so every mark has its own age
            // (which sets its scale in 3D).
            const float shift = float(n % 97) * 0.37f;
            float x = 100.0f + 6.37f * i + shift, y = 150.0f + 3.21f * i + shift * 0.5f;
            Effect& mark = mgr.AddEffect(EFFECT_FEVER_TRAIL, x, y, 0, false);
            mark.mIParam3 = 1;
            mark.mAge = 74 - i;
            mark.mEndTick = 100000;
            Effect& spark = mgr.AddEffect(EFFECT_CURVE_TRAIL, x, y + 4, 0, false);
            spark.mIParam4 = 2;
            spark.mIParam2 = 0xFFFF88;
            spark.mVx = 0.8f;
            spark.mEndTick = 100000;
            Effect& puff = mgr.AddEffect(EFFECT_SMOKE_PUFF, x, y - 4, 0, false);
            puff.mEndTick = 100000;
            puff.mAge = i % 20;
            Effect& streak = mgr.AddEffect(EFFECT_STREAK, 325.0f + i % 9, 280.0f + i % 7, 1, false);
            streak.mIParam3 = 3;
            streak.mIParam2 = 0xFF8844;
            streak.mVx = 0.5f + (i % 5);
            streak.mVy = 1.0f - (i % 3);
            streak.mEndTick = 100000;
        }
    }

    EffectMgr mgr;
    std::vector<std::unique_ptr<MemoryImage>> images;
    std::unique_ptr<MemoryImage> canvas;
    std::vector<uint32_t> field;
};

Scene& TheScene()
{
    static Scene scene;
    return scene;
}

void BM_EffectFrame(benchmark::State& state)
{
    Scene& scene = TheScene();
    const bool threeD = state.range(0) != 0;
    // The rasterizer's plain spans beside its vector ones, for the gain in the same run.
    const bool scalarSpans = state.range(1) != 0;
    Raster::SetSpanSimdLevel(scalarSpans ? SimdLevel::SCALAR : Raster::BestSpanSimdLevel());
    int frame = 0;
    for (auto _ : state) {
        state.PauseTiming();
        scene.Fill(frame++);
        // Every frame starts from a freshly painted field, as the board's does.
        scene.canvas->SetPixels(scene.field.data(), 650, 560, true);
        state.ResumeTiming();
        scene.mgr.Update(false);
        Graphics g(scene.canvas.get());
        g.mIs3D = threeD;
        for (int layer = -1; layer <= 3; ++layer)
            scene.mgr.Draw(layer, g);
    }
    state.counters["effects"] = static_cast<double>(scene.mgr.Count());
    state.SetLabel(!threeD ? "2D" : scalarSpans ? "3D, scalar spans" : "3D through the rasterizer");
    Raster::SetSpanSimdLevel(Raster::BestSpanSimdLevel());
}
BENCHMARK(BM_EffectFrame)->Args({0, 0})->Args({1, 0})->Args({1, 1})->Unit(benchmark::kMicrosecond);

} // namespace

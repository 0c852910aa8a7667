// The idle main menu's swirl, as the game draws it: the lounge's backdrop, then the real MainMenuEffect's three
// emitters (smooth, tinted, additive sprite quads, most of them the third emitter's faint, growing echoes),
// through the layer's Direct3D device and its rasterizer into an 800 x 600 x888 target. The images are the data
// set's own, painted by its generator. The effect steps once a frame, so no frame repeats the last; the scalar
// spans draw the same frames for the vector rows' gain in the same run. The menu's other glows (the turned, shrunk
// flames of the characters) are not drawn here; bench/TriRasterBench's menu_glows case mixes them in.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "display/D3DInterface.h"
#include "display/DDImage.h"
#include "display/DDInterface.h"
#include "foundation/Random.h"
#include "game/data/ResourceBindings.h"
#include "game/fx/MainMenuEffect.h"
#include "game/look/DrawRandom.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "raster/SpanRows.h"
#include "raster/TriRaster.h"
#include "tools/datagen/Painters.h"
#include "tools/datagen/ResourceRows.h"

#include "BenchApp.h"
#include "HiddenDisplay.h"

using namespace Lumo;

namespace {

// A resource's picture as the data set's generator paints it.
std::unique_ptr<MemoryImage> Painted(const char* name)
{
    auto image = std::make_unique<MemoryImage>(&LumoBench::App().mApp);
    for (const DataGen::Row& row : DataGen::GetRows())
        if (std::string(row.mName) == name) {
            const std::vector<uint32_t> argb = DataGen::PaintImage(row, row.mWidth, row.mHeight).ToArgb();
            image->SetPixels(argb.data(), row.mWidth, row.mHeight, true);
            return image;
        }
    return nullptr;
}

struct Menu
{
    Menu()
    {
        TriRaster::InitSpanTable();
        mFlame = Painted("IMAGE_MM_FLAME_PARTICLE");
        mCloud = Painted("IMAGE_MM_CLOUD_PART");
        mBackdrop = Painted("IMAGE_MM_BACKGROUND");
        mOk = mFlame && mCloud && mBackdrop && mScreen.mOk;
        IMAGE_MM_FLAME_PARTICLE = mFlame.get();
        IMAGE_MM_CLOUD_PART = mCloud.get();
    }
    ~Menu() { IMAGE_MM_FLAME_PARTICLE = IMAGE_MM_CLOUD_PART = nullptr; }

    // A swirl run on for ticks steps from a fixed seed: the third emitter's long-lived particles and their
    // echoes take about 2,000 steps to reach their steady number.
    std::unique_ptr<MainMenuEffect> Swirl(int ticks)
    {
        SeedRandom(17);
        SeedDrawRandom(17);
        auto effect = std::make_unique<MainMenuEffect>();
        for (int i = 0; i < ticks; ++i)
            effect->Update();
        return effect;
    }

    void Frame(MainMenuEffect& effect)
    {
        D3DInterface& renderer = *mDisplay->mD3DInterface;
        renderer.BeginScene();
        Graphics g(mDisplay->GetScreenImage());
        // As the widget manager sets up each screen's drawing on a 3D display: sprites drawn through a
        // matrix are then filtered too.
        g.SetQuickStretch(false);
        g.SetSmoothFilter(true);
        g.DrawImage(mBackdrop.get(), 8, 5);
        effect.Draw(g);
        renderer.Flush();
        LumoBench::EndFrame(*mDisplay);
    }

    std::unique_ptr<MemoryImage> mFlame, mCloud, mBackdrop;
    LumoBench::HiddenDisplay mScreen{true};
    DDInterface* const mDisplay = mScreen.mDisplay.get();
    bool mOk = false;
};

Menu& TheMenu()
{
    static Menu menu;
    return menu;
}

constexpr int WARM_TICKS = 3000;
// Frames drawn in turn, each from its own step of the swirl: one cycle is drawn again and again.
constexpr int CYCLE = 200;

void BM_MenuSwirlFrame(benchmark::State& state)
{
    Menu& menu = TheMenu();
    if (!menu.mOk) {
        state.SkipWithError("no 3D display or menu images");
        return;
    }
    const bool scalarSpans = state.range(0) != 0;
    Raster::SetSpanSimdLevel(scalarSpans ? SimdLevel::SCALAR : Raster::BestSpanSimdLevel());
    std::unique_ptr<MainMenuEffect> effect = menu.Swirl(WARM_TICKS);
    // Each particle's copies at the start, drawn or not: an echo's turn may not have come yet.
    size_t quads = 0;
    for (const ParticleEmitter* e : {&effect->mFirst, &effect->mSecond, &effect->mThird})
        quads += e->mParticles.size() * size_t(e->mEchoCount + 1);
    int frame = 0;
    for (auto _ : state) {
        if (++frame % CYCLE == 0) {
            state.PauseTiming();
            effect = menu.Swirl(WARM_TICKS);
            state.ResumeTiming();
        }
        effect->Update();
        menu.Frame(*effect);
    }
    state.counters["sprites"] = double(quads);
    state.SetLabel(scalarSpans ? "scalar spans" : "vector rows");
    Raster::SetSpanSimdLevel(Raster::BestSpanSimdLevel());
}
BENCHMARK(BM_MenuSwirlFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

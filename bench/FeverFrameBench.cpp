// The fever frame: a board in fever with one ball and with five, run until the trails have built up
// (about 650 and 5,400 effects), then played on, every frame's effect layers drawn as the Board draws them
// (translated to the field, clipped to the window) into an 800 x 600 picture: a memory image, the display's
// screen in 2D, and the display's screen in 3D, where every draw goes through the Direct3D layer's device
// into the rasterizer. Beside them the manager's update of the same boards. Goals: the five-ball frame under
// 1 ms on every road, the update under 40 us. No outside library draws these effects: the peer is the build
// before a change, run in turn on the same machine.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <tuple>
#include <vector>

#include "display/D3DInterface.h"
#include "display/DDImage.h"
#include "display/DDInterface.h"
#include "foundation/Random.h"
#include "game/board/Board.h"
#include "game/board/LogicMgr.h"
#include "game/data/ResourceBindings.h"
#include "game/fx/EffectMgr.h"
#include "game/look/DrawRandom.h"
#include "game/physics/Line.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "raster/TriRaster.h"
#include "tests/game/StandIns.h"

#include "BenchApp.h"
#include "GameBench.h"

namespace {

using namespace Lumo;

using LumoBench::FeverGame;

struct EffectImages
{
    EffectImages()
    {
        TriRaster::InitSpanTable();
        for (auto [handle, cells, side] :
             {std::tuple{&IMAGE_FEVERTRAIL, 1, 32}, std::tuple{&IMAGE_SPACESTAR, 1, 16}, std::tuple{&IMAGE_SMOKE, 20, 32},
              std::tuple{&IMAGE_CURVE, 1, 32}, std::tuple{&IMAGE_STREAK, 4, 16}}) {
            images.push_back(LumoBench::Discs(cells, side));
            *handle = images.back().get();
        }
    }
    ~EffectImages() { IMAGE_FEVERTRAIL = IMAGE_SPACESTAR = IMAGE_SMOKE = IMAGE_CURVE = IMAGE_STREAK = nullptr; }
    std::vector<std::unique_ptr<MemoryImage>> images;
};

// The display on a hidden window of the dummy driver, in 2D or 3D.
struct Display
{
    explicit Display(bool threeD)
    {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        SDL_InitSubSystem(SDL_INIT_VIDEO);
        window = SDL_CreateWindow("bench", 0, 0, 800, 600, SDL_WINDOW_HIDDEN);
        LumoBench::App().mApp.mWidth = 800;
        LumoBench::App().mApp.mHeight = 600;
        display = std::make_unique<DDInterface>(&LumoBench::App().mApp);
        display->mIs3D = threeD;
        ok = display->Init(SDL_GetWindowID(window), true) == RESULT_OK && display->GetScreenImage() != nullptr;
    }
    ~Display()
    {
        display.reset();
        SDL_DestroyWindow(window);
    }
    SDL_Window* window;
    std::unique_ptr<DDInterface> display;
    bool ok = false;
};

enum Road
{
    MEMORY_2D,
    SCREEN_2D,
    SCREEN_3D
};

// The effect layers as the Board draws them: at the field's corner, clipped to the window only.
void DrawLayers(EffectMgr& effects, Image* target, bool threeD)
{
    Graphics g(target);
    g.mIs3D = threeD;
    g.Translate(Board::FIELD_X, Board::FIELD_Y);
    for (int layer = -1; layer <= 3; ++layer)
        effects.Draw(layer, g);
}

void Clear(Image* target)
{
    Graphics g(target);
    g.SetColor(Color(16, 24, 40));
    g.FillRect(0, 0, 800, 600);
}

// With LUMO_FEVER_HASH set, every frame's pixels are folded into one hash (outside the timing) and printed,
// so that two builds can be shown to draw the same frames.
uint64_t HashFrame(uint64_t hash, Image* target, DDInterface* display)
{
    auto fold = [&](const uint8_t* row, size_t bytes) {
        for (size_t i = 0; i < bytes; ++i)
            hash = (hash ^ row[i]) * 0x100000001B3ull;
    };
    if (display == nullptr) {
        auto* memory = static_cast<MemoryImage*>(target);
        fold(reinterpret_cast<const uint8_t*>(memory->GetPixels()), 800u * 600u * 4u);
        return hash;
    }
    Platform::DDSurfaceDesc desc;
    desc.mSize = Platform::DDSURFACEDESC2_SIZE;
    if (display->mDrawSurface->Lock(nullptr, &desc, Platform::DDLOCK_WAIT | Platform::DDLOCK_READONLY, nullptr) !=
        Platform::DD_OK)
        return hash;
    for (uint32_t y = 0; y < desc.mHeight; ++y)
        fold(static_cast<const uint8_t*>(desc.mSurface) + static_cast<size_t>(y) * static_cast<size_t>(desc.mPitch),
             static_cast<size_t>(desc.mWidth) * desc.mPixelFormat.mRGBBitCount / 8);
    display->mDrawSurface->Unlock(nullptr);
    return hash;
}

void BM_FeverFrame(benchmark::State& state)
{
    const bool hashing = std::getenv("LUMO_FEVER_HASH") != nullptr;
    uint64_t hash = 0xCBF29CE484222325ull;
    const int balls = static_cast<int>(state.range(0));
    const auto road = static_cast<Road>(state.range(1));
    EffectImages images;
    FeverGame game(balls);
    EffectMgr& effects = game.board->Effects();
    std::unique_ptr<Display> display;
    MemoryImage memory(&LumoBench::App().mApp);
    Image* target = &memory;
    D3DInterface* renderer = nullptr;
    if (road == MEMORY_2D) {
        memory.Allocate(800, 600);
    } else {
        display = std::make_unique<Display>(road == SCREEN_3D);
        if (!display->ok) {
            state.SkipWithError("no display");
            return;
        }
        target = display->display->GetScreenImage();
        renderer = road == SCREEN_3D ? display->display->mD3DInterface.get() : nullptr;
    }
    double drawn = 0;
    for (auto _ : state) {
        // The board plays on between frames, as in the game, so that no frame repeats the last.
        state.PauseTiming();
        game.Fly();
        effects.Update(false);
        drawn += static_cast<double>(effects.Count());
        Clear(target);
        if (renderer != nullptr)
            renderer->Flush();
        state.ResumeTiming();
        DrawLayers(effects, target, road == SCREEN_3D);
        if (renderer != nullptr)
            renderer->Flush();
        if (display != nullptr)
            LumoBench::EndFrame(*display->display);
        if (hashing) {
            state.PauseTiming();
            hash = HashFrame(hash, target, display != nullptr ? display->display.get() : nullptr);
            state.ResumeTiming();
        }
    }
    if (hashing)
        std::fprintf(stderr, "frames of %d balls, road %d: %016llx\n", balls, static_cast<int>(road),
                     static_cast<unsigned long long>(hash));
    state.counters["effects"] = drawn / static_cast<double>(state.iterations());
    state.SetLabel(road == MEMORY_2D ? "2D, memory image" : road == SCREEN_2D ? "2D, screen" : "3D, screen through the rasterizer");
}
// A fixed number of frames, so that every road and every build draws the same ones: the five balls' trails
// thin from about 5,400 effects to about 3,600 over them.
BENCHMARK(BM_FeverFrame)
    ->ArgsProduct({{1, 5}, {MEMORY_2D, SCREEN_2D, SCREEN_3D}})
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(300);

// The manager's own update, the balls' flight and new trails outside the timing.
void BM_FeverUpdate(benchmark::State& state)
{
    FeverGame game(static_cast<int>(state.range(0)));
    game.TimeEffectUpdates(state);
}
BENCHMARK(BM_FeverUpdate)->Arg(1)->Arg(5)->Unit(benchmark::kMicrosecond)->Iterations(2000);

} // namespace

// Showing one 800 x 600 frame in a window, beside a plain copy of its bytes. The window is on the X server
// in DISPLAY when there is one (an Xvfb: the copy to the X server is counted), otherwise on SDL's dummy
// driver. The goal is at most twice the copy.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/DirectDraw.h"

using namespace Platform;

namespace {

constexpr int WIDTH = 800;
constexpr int HEIGHT = 600;

void BM_MemcpyFrame(benchmark::State& state)
{
    std::vector<uint32_t> from(size_t(WIDTH) * HEIGHT, 0x336699u), to(size_t(WIDTH) * HEIGHT);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size() * 4);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(from.size()) * 4);
}
BENCHMARK(BM_MemcpyFrame)->Unit(benchmark::kMicrosecond);

void BM_PresentFrame(benchmark::State& state)
{
    const char* display = std::getenv("DISPLAY");
    SDL_SetHint(SDL_HINT_VIDEODRIVER, display && *display ? "x11" : "dummy");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    SDL_Window* window = SDL_CreateWindow("present", 0, 0, WIDTH, HEIGHT, SDL_WINDOW_SHOWN);
    DirectDraw* dd = nullptr;
    DirectDrawSurface* primary = nullptr;
    DDSurfaceDesc desc;
    desc.mSize = DDSURFACEDESC2_SIZE;
    desc.mFlags = DDSD_CAPS;
    desc.mCaps.mCaps = DDSCAPS_PRIMARYSURFACE;
    if (!window || DirectDrawCreateEx(&dd) != DD_OK ||
        dd->SetCooperativeLevel(SDL_GetWindowID(window), DDSCL_NORMAL) != DD_OK ||
        dd->CreateSurface(&desc, &primary) != DD_OK) {
        state.SkipWithError("no window or primary surface");
    } else {
        for (auto _ : state) {
            // An unlock of the primary shows it in the window.
            DDSurfaceDesc lock;
            lock.mSize = DDSURFACEDESC2_SIZE;
            primary->Lock(nullptr, &lock, DDLOCK_WAIT, nullptr);
            static_cast<uint32_t*>(lock.mSurface)[0] ^= 1;
            primary->Unlock(nullptr);
        }
        state.SetBytesProcessed(int64_t(state.iterations()) * WIDTH * HEIGHT * 4);
        state.SetLabel(SDL_GetCurrentVideoDriver());
    }
    ReleaseRef(primary);
    ReleaseRef(dd);
    if (window)
        SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
BENCHMARK(BM_PresentFrame)->Unit(benchmark::kMicrosecond);

} // namespace

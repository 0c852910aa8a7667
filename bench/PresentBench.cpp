// Showing one 800 x 600 frame in a window, whole or where it changed, beside a plain copy of its bytes. The
// window is on the X server in DISPLAY when there is one (an Xvfb: the copy to the X server is counted),
// otherwise on SDL's dummy driver. The goal is at most twice the copy.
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

// A window on the X server in DISPLAY, or on the dummy driver, with the shown surface and an off-screen
// frame of its size.
struct Window
{
    SDL_Window* mWindow = nullptr;
    DirectDraw* mDD = nullptr;
    DirectDrawSurface* mPrimary = nullptr;
    DirectDrawSurface* mFrame = nullptr;

    bool Open()
    {
        const char* display = std::getenv("DISPLAY");
        SDL_SetHint(SDL_HINT_VIDEODRIVER, display && *display ? "x11" : "dummy");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            return false;
        mWindow = SDL_CreateWindow("present", 0, 0, WIDTH, HEIGHT, SDL_WINDOW_SHOWN);
        DDSurfaceDesc desc;
        desc.mSize = DDSURFACEDESC2_SIZE;
        desc.mFlags = DDSD_CAPS;
        desc.mCaps.mCaps = DDSCAPS_PRIMARYSURFACE;
        return mWindow && DirectDrawCreateEx(&mDD) == DD_OK &&
               mDD->SetCooperativeLevel(SDL_GetWindowID(mWindow), DDSCL_NORMAL) == DD_OK &&
               mDD->CreateSurface(&desc, &mPrimary) == DD_OK && CreateFrame(&mFrame) == DD_OK;
    }
    // An off-screen surface of the window's size.
    int32_t CreateFrame(DirectDrawSurface** out)
    {
        DDSurfaceDesc frame;
        frame.mSize = DDSURFACEDESC2_SIZE;
        frame.mFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
        frame.mCaps.mCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
        frame.mWidth = WIDTH;
        frame.mHeight = HEIGHT;
        return mDD->CreateSurface(&frame, out);
    }
    ~Window()
    {
        ReleaseRef(mFrame);
        ReleaseRef(mPrimary);
        ReleaseRef(mDD);
        if (mWindow)
            SDL_DestroyWindow(mWindow);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    // Fills the area of the frame in one colour.
    void Fill(const DDRect& area, uint32_t color)
    {
        DDBltFX fx;
        fx.mFillColor = color;
        mFrame->Blt(&area, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
    }
    // The frame onto the shown surface, as the display presents it.
    void Present()
    {
        const DDRect all{0, 0, WIDTH, HEIGHT};
        mPrimary->Blt(&all, mFrame, &all, DDBLT_WAIT, nullptr);
    }
};

// The whole frame sent: an unlock of the shown surface.
void BM_PresentFrame(benchmark::State& state)
{
    Window w;
    if (!w.Open()) {
        state.SkipWithError("no window or surfaces");
        return;
    }
    for (auto _ : state) {
        DDSurfaceDesc lock;
        lock.mSize = DDSURFACEDESC2_SIZE;
        w.mPrimary->Lock(nullptr, &lock, DDLOCK_WAIT, nullptr);
        static_cast<uint32_t*>(lock.mSurface)[0] ^= 1;
        w.mPrimary->Unlock(nullptr);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * WIDTH * HEIGHT * 4);
    state.SetLabel(SDL_GetCurrentVideoDriver());
}
BENCHMARK(BM_PresentFrame)->Unit(benchmark::kMicrosecond);

// A frame that changed everywhere, blitted onto the shown surface: compared, copied and sent whole. Two
// frames of different colours take turns.
void BM_PresentFrameChangedAllOver(benchmark::State& state)
{
    Window w;
    DirectDrawSurface* other = nullptr;
    if (!w.Open() || w.CreateFrame(&other) != DD_OK) {
        state.SkipWithError("no window or surfaces");
        ReleaseRef(other);
        return;
    }
    const DDRect all{0, 0, WIDTH, HEIGHT};
    w.Fill(all, 0x336699);
    DDBltFX fx;
    fx.mFillColor = 0x996633;
    other->Blt(&all, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
    bool turn = false;
    for (auto _ : state)
        w.mPrimary->Blt(&all, (turn = !turn) ? other : w.mFrame, &all, DDBLT_WAIT, nullptr);
    ReleaseRef(other);
    state.SetBytesProcessed(int64_t(state.iterations()) * WIDTH * HEIGHT * 4);
    state.SetLabel(SDL_GetCurrentVideoDriver());
}
BENCHMARK(BM_PresentFrameChangedAllOver)->Unit(benchmark::kMicrosecond);

// A frame where a 64 x 64 square and a line of text's worth changed, as on a board at rest: only the tiles
// written are compared, and only what changed is sent.
void BM_PresentFrameChangedInPlaces(benchmark::State& state)
{
    Window w;
    if (!w.Open()) {
        state.SkipWithError("no window or surfaces");
        return;
    }
    uint32_t color = 0x336699;
    int step = 0;
    w.Fill(DDRect{0, 0, WIDTH, HEIGHT}, color);
    w.Present();
    for (auto _ : state) {
        state.PauseTiming();
        const int x = 100 + (step++ % 500);
        w.Fill(DDRect{x, 300, x + 64, 364}, color ^= 0x010101);
        w.Fill(DDRect{40, 560, 240, 576}, color);
        state.ResumeTiming();
        w.Present();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * WIDTH * HEIGHT * 4);
    state.SetLabel(SDL_GetCurrentVideoDriver());
}
BENCHMARK(BM_PresentFrameChangedInPlaces)->Unit(benchmark::kMicrosecond);

// A region drawn again over and over, as the idle menu's swirl is: its tiles are all written each frame, but
// only a band in the middle of each row changes. Each changed row is compared from both ends to that band.
void BM_PresentFrameChangedInTheMiddle(benchmark::State& state)
{
    Window w;
    if (!w.Open()) {
        state.SkipWithError("no window or surfaces");
        return;
    }
    const uint32_t backdrop = 0x203040;
    uint32_t color = 0x336699;
    w.Fill(DDRect{0, 0, WIDTH, HEIGHT}, backdrop);
    w.Present();
    for (auto _ : state) {
        state.PauseTiming();
        w.Fill(DDRect{240, 160, 560, 400}, backdrop);
        w.Fill(DDRect{380, 160, 420, 400}, color ^= 0x010101);
        state.ResumeTiming();
        w.Present();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * WIDTH * HEIGHT * 4);
    state.SetLabel(SDL_GetCurrentVideoDriver());
}
BENCHMARK(BM_PresentFrameChangedInTheMiddle)->Unit(benchmark::kMicrosecond);

} // namespace

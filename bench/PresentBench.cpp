// Showing one 800 x 600 frame in a window, whole or where it changed, beside a plain copy of its bytes. The
// window is on the X server in DISPLAY when there is one (an Xvfb), otherwise on SDL's dummy driver. The goal
// is at most twice the copy. Time is the wall's and CPU this thread's: the X server's own work is counted in
// neither, but in the counter server_us (its CPU time per frame) when LUMO_BENCH_XSERVER_PID names it.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <dirent.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/DirectDraw.h"
#include "platform/DirectDrawState.h" // the row compare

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

// The CPU time, in nanoseconds, of every thread of the X server named by LUMO_BENCH_XSERVER_PID; -1 without.
int64_t ServerCpuNs()
{
    const char* pid = std::getenv("LUMO_BENCH_XSERVER_PID");
    if (!pid || !*pid)
        return -1;
    const std::string tasks = std::string("/proc/") + pid + "/task";
    DIR* folder = opendir(tasks.c_str());
    if (!folder)
        return -1;
    int64_t total = 0;
    while (dirent* entry = readdir(folder)) {
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream stat(tasks + "/" + entry->d_name + "/schedstat");
        int64_t ns = 0;
        if (stat >> ns)
            total += ns;
    }
    closedir(folder);
    return total;
}

// The X server's CPU time per iteration of the state, from a reading taken before its loop.
void CountServer(benchmark::State& state, int64_t before)
{
    const int64_t after = ServerCpuNs();
    if (before >= 0 && after >= 0 && state.iterations() > 0)
        state.counters["server_us"] = static_cast<double>(after - before) / 1000.0 / static_cast<double>(state.iterations());
}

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
        // The X server now and then refuses a connection made just after the last one closed.
        int tries = 0;
        while (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            if (++tries == 20)
                return false;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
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
        state.SkipWithError((std::string("no window or surfaces: ") + SDL_GetError()).c_str());
        return;
    }
    const int64_t server = ServerCpuNs();
    for (auto _ : state) {
        DDSurfaceDesc lock;
        lock.mSize = DDSURFACEDESC2_SIZE;
        w.mPrimary->Lock(nullptr, &lock, DDLOCK_WAIT, nullptr);
        static_cast<uint32_t*>(lock.mSurface)[0] ^= 1;
        w.mPrimary->Unlock(nullptr);
    }
    CountServer(state, server);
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
        state.SkipWithError((std::string("no window or surfaces: ") + SDL_GetError()).c_str());
        ReleaseRef(other);
        return;
    }
    const DDRect all{0, 0, WIDTH, HEIGHT};
    w.Fill(all, 0x336699);
    DDBltFX fx;
    fx.mFillColor = 0x996633;
    other->Blt(&all, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
    bool turn = false;
    const int64_t server = ServerCpuNs();
    for (auto _ : state)
        w.mPrimary->Blt(&all, (turn = !turn) ? other : w.mFrame, &all, DDBLT_WAIT, nullptr);
    ReleaseRef(other);
    CountServer(state, server);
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
        state.SkipWithError((std::string("no window or surfaces: ") + SDL_GetError()).c_str());
        return;
    }
    uint32_t color = 0x336699;
    int step = 0;
    w.Fill(DDRect{0, 0, WIDTH, HEIGHT}, color);
    w.Present();
    const int64_t server = ServerCpuNs();
    for (auto _ : state) {
        state.PauseTiming();
        const int x = 100 + (step++ % 500);
        w.Fill(DDRect{x, 300, x + 64, 364}, color ^= 0x010101);
        w.Fill(DDRect{40, 560, 240, 576}, color);
        state.ResumeTiming();
        w.Present();
    }
    CountServer(state, server);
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
        state.SkipWithError((std::string("no window or surfaces: ") + SDL_GetError()).c_str());
        return;
    }
    const uint32_t backdrop = 0x203040;
    uint32_t color = 0x336699;
    w.Fill(DDRect{0, 0, WIDTH, HEIGHT}, backdrop);
    w.Present();
    const int64_t server = ServerCpuNs();
    for (auto _ : state) {
        state.PauseTiming();
        w.Fill(DDRect{240, 160, 560, 400}, backdrop);
        w.Fill(DDRect{380, 160, 420, 400}, color ^= 0x010101);
        state.ResumeTiming();
        w.Present();
    }
    CountServer(state, server);
    state.SetBytesProcessed(int64_t(state.iterations()) * WIDTH * HEIGHT * 4);
    state.SetLabel(SDL_GetCurrentVideoDriver());
}
BENCHMARK(BM_PresentFrameChangedInTheMiddle)->Unit(benchmark::kMicrosecond);

// Where the present's compare spends its time: rows of the window the X server has just read for the last
// frame, against rows of the same pixels that only this process touches. Each round sends the whole window
// first (untimed), then compares every row with the frame; nothing differs, so every byte is read.
void CompareRows(benchmark::State& state, bool windowRows)
{
    Window w;
    if (!w.Open()) {
        state.SkipWithError((std::string("no window or surfaces: ") + SDL_GetError()).c_str());
        return;
    }
    w.Fill(DDRect{0, 0, WIDTH, HEIGHT}, 0x336699);
    w.Present();
    SDL_Surface* out = SDL_GetWindowSurface(w.mWindow);
    DDSurfaceDesc lock;
    lock.mSize = DDSURFACEDESC2_SIZE;
    w.mFrame->Lock(nullptr, &lock, DDLOCK_WAIT, nullptr);
    const auto* frame = static_cast<const uint8_t*>(lock.mSurface);
    const size_t framePitch = static_cast<size_t>(lock.mPitch);
    std::vector<uint8_t> own(size_t(WIDTH) * HEIGHT * 4);
    for (int y = 0; y < HEIGHT; ++y)
        std::memcpy(own.data() + size_t(y) * WIDTH * 4, frame + y * framePitch, size_t(WIDTH) * 4);
    const uint8_t* rows = windowRows ? static_cast<const uint8_t*>(out->pixels) : own.data();
    const size_t pitch = windowRows ? static_cast<size_t>(out->pitch) : size_t(WIDTH) * 4;
    const int64_t server = ServerCpuNs();
    size_t same = 0;
    for (auto _ : state) {
        state.PauseTiming();
        SDL_UpdateWindowSurface(w.mWindow);
        state.ResumeTiming();
        for (int y = 0; y < HEIGHT; ++y)
            same += DifferingSpan(rows + y * pitch, frame + y * framePitch, size_t(WIDTH) * 4, 4).first;
    }
    benchmark::DoNotOptimize(same);
    w.mFrame->Unlock(nullptr);
    CountServer(state, server);
    state.SetBytesProcessed(int64_t(state.iterations()) * WIDTH * HEIGHT * 4);
    state.SetLabel(SDL_GetCurrentVideoDriver());
}
void BM_CompareWindowRows(benchmark::State& state) { CompareRows(state, true); }
void BM_CompareOwnRows(benchmark::State& state) { CompareRows(state, false); }
BENCHMARK(BM_CompareWindowRows)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CompareOwnRows)->Unit(benchmark::kMicrosecond);

} // namespace

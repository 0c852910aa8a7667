// One frame of 300 textured 32 x 32 quads with alpha into an 800 x 600 target: through the layer's Direct3D
// device (the device alone, and the renderer with its texture pieces on top), beside the framework's
// software path into a memory image. Both draw with the one rasterizer: the 3D path should never be the
// slower. A rotated variant walks the triangles instead of taking the rectangle road. The quads move from
// frame to frame and each 3D frame ends as presenting ends it, so the device draws every frame.
//
// The kept-frame cases draw a screen that mostly stands still, as the idle menu's and a board's do: an
// opaque backdrop, many still sprites, a few dozen that move, and a line of text. The device keeps its
// frames and draws again only where something moved; its peer in the run draws the same frames at once. The
// menu's and the board's cases draw frames shaped like the game's: a swirl of hundreds of additive sprites
// over the middle of a backdrop, and hundreds of still pegs with a ball and its guide moving.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "display/D3DInterface.h"
#include "display/DDInterface.h"
#include "graphics/MemoryImage.h"
#include "platform/Direct3D.h"
#include "platform/FontEngine.h"

#include "BenchApp.h"
#include "HiddenDisplay.h"

using namespace Lumo;
using namespace Platform;

namespace {

constexpr int QUADS = 300;
constexpr int SIZE = 32;

std::vector<uint32_t> SpritePixels()
{
    std::vector<uint32_t> pixels(SIZE * SIZE);
    float r = SIZE * 0.5f;
    for (int y = 0; y < SIZE; ++y)
        for (int x = 0; x < SIZE; ++x) {
            float d = std::sqrt((x + 0.5f - r) * (x + 0.5f - r) + (y + 0.5f - r) * (y + 0.5f - r)) / r;
            uint32_t a = d >= 1.0f ? 0 : uint32_t((1.0f - d) * 255.0f);
            pixels[size_t(y) * SIZE + size_t(x)] = a << 24 | 0x40A0FF;
        }
    return pixels;
}

// Quad i of a frame; the quads move on from frame to frame, as a game's do, so no frame repeats the last.
void Position(int i, int frame, float& x, float& y)
{
    x = float((i * 37 + frame * 7) % (800 - SIZE));
    y = float((i * 53 + frame * 3) % (600 - SIZE));
}

// A display in 3D mode on a hidden window of the dummy driver.
struct Display3D : LumoBench::HiddenDisplay
{
    Display3D() : HiddenDisplay(true) {}
};

void FrameOfDeviceQuads(benchmark::State& state, bool rotated)
{
    Display3D display;
    D3DInterface& renderer = *display.mDisplay->mD3DInterface;
    if (!display.mOk) {
        state.SkipWithError("no 3D display");
        return;
    }
    DirectDrawSurface* texture = renderer.CreateTextureSurface(SIZE, SIZE, 1);
    DDSurfaceDesc desc;
    desc.mSize = DDSURFACEDESC2_SIZE;
    texture->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr);
    std::vector<uint32_t> pixels = SpritePixels();
    for (int y = 0; y < SIZE; ++y)
        std::copy_n(&pixels[size_t(y) * SIZE], SIZE,
                    reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(desc.mSurface) + y * desc.mPitch));
    texture->Unlock(nullptr);
    int frame = 0;
    for (auto _ : state) {
        renderer.BeginScene();
        renderer.mDevice->SetTexture(0, texture);
        for (int i = 0; i < QUADS; ++i) {
            float x, y;
            Position(i, frame, x, y);
            float c = rotated ? std::cos(0.3f + i * 0.01f) : 1.0f;
            float s = rotated ? std::sin(0.3f + i * 0.01f) : 0.0f;
            const float corners[4][4] = {{0, 0, 0, 0}, {0, SIZE, 0, 1}, {SIZE, 0, 1, 0}, {SIZE, SIZE, 1, 1}};
            D3DTLVertex quad[4];
            for (int k = 0; k < 4; ++k) {
                float px = corners[k][0] - SIZE / 2, py = corners[k][1] - SIZE / 2;
                quad[k].mX = x + SIZE / 2 + px * c - py * s - 0.5f;
                quad[k].mY = y + SIZE / 2 + px * s + py * c - 0.5f;
                quad[k].mU = corners[k][2];
                quad[k].mV = corners[k][3];
                quad[k].mColor = 0xFFFFFFFF;
            }
            renderer.mDevice->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, quad, 4, 0);
        }
        renderer.Flush();
        LumoBench::EndFrame(*display.mDisplay);
        ++frame;
    }
    texture->Release();
    state.counters["quads/s"] =
        benchmark::Counter(double(QUADS) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_LayerDeviceQuads(benchmark::State& state)
{
    FrameOfDeviceQuads(state, false);
}
BENCHMARK(BM_LayerDeviceQuads)->Unit(benchmark::kMillisecond);

void BM_LayerDeviceRotatedQuads(benchmark::State& state)
{
    FrameOfDeviceQuads(state, true);
}
BENCHMARK(BM_LayerDeviceRotatedQuads)->Unit(benchmark::kMillisecond);

// An upright quad over the whole texture, its corners on pixel centres.
void UprightQuad(Direct3DDevice& device, float x, float y, float w, float h, uint32_t color)
{
    const float corners[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
    D3DTLVertex v[4];
    for (int k = 0; k < 4; ++k) {
        v[k].mX = x + corners[k][0] * w - 0.5f;
        v[k].mY = y + corners[k][1] * h - 0.5f;
        v[k].mU = corners[k][0];
        v[k].mV = corners[k][1];
        v[k].mColor = color;
    }
    device.DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, v, 4, 0);
}

// One frame of the still screen: the backdrop, QUADS still sprites, moving ones that move on each frame.
void StillScreenFrame(D3DInterface& renderer, DirectDrawSurface* backdrop, DirectDrawSurface* sprite, int frame,
                      int moving)
{
    renderer.BeginScene();
    Direct3DDevice& device = *renderer.mDevice;
    device.SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
    device.SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
    device.SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
    auto quad = [&](float x, float y, float w, float h, uint32_t color) { UprightQuad(device, x, y, w, h, color); };
    device.SetTexture(0, backdrop);
    quad(0, 0, 800, 600, 0xFFFFFFFF);
    device.SetTexture(0, sprite);
    for (int i = 0; i < QUADS; ++i) {
        float x, y;
        Position(i, 0, x, y);
        quad(x, y, SIZE, SIZE, 0xFFFFFFFF);
    }
    device.SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
    for (int i = 0; i < moving; ++i) {
        const float turn = 0.05f * float(frame) + float(i) * 0.7f;
        quad(400 + 120 * std::cos(turn), 300 + 90 * std::sin(turn), SIZE, SIZE, 0x80FFFFFF);
    }
    renderer.Flush();
}

// Frames like the idle menu's: an opaque backdrop, still sprites, a swirl of a few hundred additive sprites
// (some turned) that move every frame over the middle, a frame of still sprites drawn over the swirl and
// still glows after it. Most of what is drawn again stands on the backdrop's kept base.
void MenuFrame(D3DInterface& renderer, DirectDrawSurface* backdrop, DirectDrawSurface* sprite,
               DirectDrawSurface* glow, int frame)
{
    renderer.BeginScene();
    Direct3DDevice& device = *renderer.mDevice;
    auto blend = [&](bool additive, bool linear) {
        device.SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
        device.SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
        device.SetRenderState(D3DRENDERSTATE_DESTBLEND, additive ? D3DBLEND_ONE : D3DBLEND_INVSRCALPHA);
        device.SetTextureStageState(0, D3DTSS_MAGFILTER, linear ? D3DTFG_LINEAR : D3DTFG_POINT);
    };
    auto quad = [&](float x, float y, float w, float h, float turn, uint32_t color) {
        const float c = std::cos(turn), s = std::sin(turn);
        const float corners[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
        D3DTLVertex v[4];
        for (int k = 0; k < 4; ++k) {
            const float dx = (corners[k][0] - 0.5f) * w, dy = (corners[k][1] - 0.5f) * h;
            v[k].mX = x + dx * c - dy * s - 0.5f;
            v[k].mY = y + dx * s + dy * c - 0.5f;
            v[k].mU = corners[k][0];
            v[k].mV = corners[k][1];
            v[k].mColor = color;
        }
        device.DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, v, 4, 0);
    };
    blend(false, false);
    device.SetTexture(0, backdrop);
    quad(400, 300, 800, 600, 0, 0xFFFFFFFF);
    device.SetTexture(0, sprite);
    for (int i = 0; i < 300; ++i)
        quad(float(30 + (i * 131) % 740), float(30 + (i * 89) % 540), 48, 48, 0, 0xFFFFFFFF);
    blend(true, true);
    device.SetTexture(0, glow);
    for (int i = 0; i < 200; ++i) {
        const float turn = 0.02f * float(frame) * (1 + float(i % 3)) + float(i) * 0.37f;
        const float reach = 20 + float((i * 47) % 160);
        const float size = i % 4 ? 24.0f : 48.0f;
        quad(400 + reach * std::cos(turn), 300 + 0.8f * reach * std::sin(turn), size, size,
             i % 6 == 0 ? turn : 0.0f, 0x80FFFFFFu);
    }
    blend(false, false);
    device.SetTexture(0, sprite);
    for (int i = 0; i < 24; ++i) {
        const float turn = float(i) * 6.2832f / 24;
        quad(400 + 190 * std::cos(turn), 300 + 150 * std::sin(turn), 40, 40, 0, 0xFFFFFFFF);
    }
    blend(true, true);
    device.SetTexture(0, glow);
    for (int i = 0; i < 20; ++i)
        quad(float(100 + i * 30), 560, 48, 48, 0, 0x60FFFFFFu);
    renderer.Flush();
}

// Frames like a board's with a ball in flight: a backdrop, a few hundred still pegs, the ball and the
// gun's guide dots, which move every frame.
void BoardFrame(D3DInterface& renderer, DirectDrawSurface* backdrop, DirectDrawSurface* sprite,
                DirectDrawSurface* glow, int frame)
{
    renderer.BeginScene();
    Direct3DDevice& device = *renderer.mDevice;
    device.SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
    device.SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
    device.SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
    auto quad = [&](float x, float y, float w, float h, uint32_t color) { UprightQuad(device, x, y, w, h, color); };
    device.SetTexture(0, backdrop);
    quad(0, 0, 800, 600, 0xFFFFFFFF);
    device.SetTexture(0, sprite);
    for (int i = 0; i < 500; ++i)
        quad(float(60 + (i % 25) * 27), float(100 + (i / 25) * 22), 20, 20, 0xFFFFFFFF);
    const float t = float(frame % 200) / 200;
    for (int k = 0; k < 12; ++k)
        quad(400 + 60 * float(k) * t, 60 + 30 * float(k), 8, 8, 0xC0FFFFFF);
    quad(400 + 300 * t, 60 + 480 * t * t, 20, 20, 0xFFFFFFFF);
    device.SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
    device.SetTexture(0, glow);
    quad(390 + 300 * t, 50 + 480 * t * t, 40, 40, 0x80FFFFFF);
    renderer.Flush();
}

using Scene = std::function<void(D3DInterface&, DirectDrawSurface* backdrop, DirectDrawSurface* sprite,
                                 DirectDrawSurface* glow, int frame)>;

void KeptScenes(benchmark::State& state, Scene scene, bool atOnce)
{
    Display3D display;
    if (!display.mOk) {
        state.SkipWithError("no 3D display");
        return;
    }
    D3DInterface& renderer = *display.mDisplay->mD3DInterface;
    auto texture = [&](int size, uint32_t (*texel)(int, int)) {
        DirectDrawSurface* t = renderer.CreateTextureSurface(size, size, 1);
        DDSurfaceDesc desc;
        desc.mSize = DDSURFACEDESC2_SIZE;
        t->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(desc.mSurface) + y * desc.mPitch)[x] = texel(x, y);
        t->Unlock(nullptr);
        return t;
    };
    DirectDrawSurface* backdrop =
        texture(256, [](int x, int y) { return 0xFF000000u | uint32_t(x) << 16 | uint32_t(y) << 8 | uint32_t(x ^ y); });
    DirectDrawSurface* sprite = texture(SIZE, [](int x, int y) {
        const float r = SIZE * 0.5f, d = std::hypot(x + 0.5f - r, y + 0.5f - r) / r;
        return (d >= 1.0f ? 0u : uint32_t((1.0f - d) * 255.0f)) << 24 | 0x40A0FFu;
    });
    DirectDrawSurface* glow = texture(64, [](int x, int y) {
        const float d = std::hypot(x + 0.5f - 32.0f, y + 0.5f - 32.0f) / 32.0f;
        return (d >= 1.0f ? 0u : uint32_t((1.0f - d) * (1.0f - d) * 255.0f)) << 24 | 0x6080FFu;
    });
    FontRequest request;
    request.mFamily = "Arial";
    request.mHeight = -14;
    const std::unique_ptr<FontFace> font = FontFace::Open(request);
    DirectDrawSurface* target = display.mDisplay->mDrawSurface;
    GetDirect3DFaults().mDrawAtOnce = atOnce;
    int frame = 0;
    for (auto _ : state) {
        scene(renderer, backdrop, sprite, glow, frame++);
        SurfaceDC* dc = nullptr;
        if (font && target && target->GetDC(&dc) == DD_OK) {
            dc->SelectFont(font.get());
            dc->SetTextColor(0xFFE080);
            dc->TextOut(300, 20, "Welcome back: if this is not you, click here.");
            target->ReleaseDC(dc);
        }
        LumoBench::EndFrame(*display.mDisplay);
    }
    if (!font)
        state.SetLabel("no font: no text");
    ResetDirect3DFaults();
    glow->Release();
    sprite->Release();
    backdrop->Release();
}

// The still screen with as many moving sprites as the bench's argument.
Scene StillScene(const benchmark::State& state)
{
    const int moving = int(state.range(0));
    return [moving](D3DInterface& renderer, DirectDrawSurface* backdrop, DirectDrawSurface* sprite,
                    DirectDrawSurface*, int frame) { StillScreenFrame(renderer, backdrop, sprite, frame, moving); };
}

void BM_KeptFramesOfAStillScreen(benchmark::State& state)
{
    KeptScenes(state, StillScene(state), false);
}
BENCHMARK(BM_KeptFramesOfAStillScreen)->Arg(0)->Arg(40)->Unit(benchmark::kMicrosecond);

void BM_StillScreenDrawnAtOnce(benchmark::State& state)
{
    KeptScenes(state, StillScene(state), true);
}
BENCHMARK(BM_StillScreenDrawnAtOnce)->Arg(0)->Arg(40)->Unit(benchmark::kMicrosecond);

void BM_KeptFramesOfAMenu(benchmark::State& state)
{
    KeptScenes(state, MenuFrame, false);
}
BENCHMARK(BM_KeptFramesOfAMenu)->Unit(benchmark::kMicrosecond);

void BM_MenuDrawnAtOnce(benchmark::State& state)
{
    KeptScenes(state, MenuFrame, true);
}
BENCHMARK(BM_MenuDrawnAtOnce)->Unit(benchmark::kMicrosecond);

void BM_KeptFramesOfABoard(benchmark::State& state)
{
    KeptScenes(state, BoardFrame, false);
}
BENCHMARK(BM_KeptFramesOfABoard)->Unit(benchmark::kMicrosecond);

void BM_BoardDrawnAtOnce(benchmark::State& state)
{
    KeptScenes(state, BoardFrame, true);
}
BENCHMARK(BM_BoardDrawnAtOnce)->Unit(benchmark::kMicrosecond);

void BM_RendererBlits(benchmark::State& state)
{
    Display3D display;
    if (!display.mOk) {
        state.SkipWithError("no 3D display");
        return;
    }
    D3DInterface& renderer = *display.mDisplay->mD3DInterface;
    MemoryImage sprite(&LumoBench::App().mApp);
    std::vector<uint32_t> pixels = SpritePixels();
    sprite.SetPixels(pixels.data(), SIZE, SIZE, true);
    int frame = 0;
    for (auto _ : state) {
        for (int i = 0; i < QUADS; ++i) {
            float x, y;
            Position(i, frame, x, y);
            renderer.Blt(&sprite, x, y, Rect(0, 0, SIZE, SIZE), Color(255, 255, 255), 0, false);
        }
        renderer.Flush();
        LumoBench::EndFrame(*display.mDisplay);
        ++frame;
    }
    state.counters["quads/s"] =
        benchmark::Counter(double(QUADS) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RendererBlits)->Unit(benchmark::kMillisecond);

void SoftwareFrame(benchmark::State& state, bool rotated)
{
    MemoryImage target(&LumoBench::App().mApp);
    target.Allocate(800, 600);
    target.GetPixels();
    MemoryImage sprite(&LumoBench::App().mApp);
    std::vector<uint32_t> pixels = SpritePixels();
    sprite.SetPixels(pixels.data(), SIZE, SIZE, true);
    Rect clip(0, 0, 800, 600);
    int frame = 0;
    for (auto _ : state) {
        for (int i = 0; i < QUADS; ++i) {
            float x, y;
            Position(i, frame, x, y);
            if (rotated)
                target.BlitRotated(&sprite, x, y, Rect(0, 0, SIZE, SIZE), clip, Color(255, 255, 255), 0,
                                   0.3 + i * 0.01, SIZE / 2.0f, SIZE / 2.0f);
            else
                target.Blit(&sprite, int(x), int(y), Rect(0, 0, SIZE, SIZE), Color(255, 255, 255), 0);
        }
        benchmark::DoNotOptimize(target.mBits.get());
        ++frame;
    }
    state.counters["quads/s"] =
        benchmark::Counter(double(QUADS) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_SoftwareBlits(benchmark::State& state)
{
    SoftwareFrame(state, false);
}
BENCHMARK(BM_SoftwareBlits)->Unit(benchmark::kMillisecond);

void BM_SoftwareRotatedBlits(benchmark::State& state)
{
    SoftwareFrame(state, true);
}
BENCHMARK(BM_SoftwareRotatedBlits)->Unit(benchmark::kMillisecond);

} // namespace

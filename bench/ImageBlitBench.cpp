// Software blit throughput in pixels per second, beside memcpy, pixman's composites
// and SDL's own software blitters, so that each figure reads as a ratio.
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <pixman.h>

#include <algorithm>
#include <cstring>
#include <immintrin.h>
#include <vector>

#include "app/LumoAppBase.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "graphics/NativeDisplay.h"

#include "BenchApp.h"

using namespace Lumo;

namespace {

using LumoBench::App;

enum SourceKind
{
    OPAQUE,
    GRADIENT_ALPHA,
    KEYED
};

std::vector<uint32_t> SourcePixels(int w, int h, SourceKind kind)
{
    std::vector<uint32_t> pixels(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t rgb =
                uint32_t((x * 7 + y * 13) & 0xFF) << 16 | uint32_t((x * 3) & 0xFF) << 8 | uint32_t(y & 0xFF);
            uint32_t a = 255;
            if (kind == GRADIENT_ALPHA)
                a = uint32_t((x * 255) / (w > 1 ? w - 1 : 1));
            else if (kind == KEYED)
                a = ((x / 8 + y / 8) & 1) ? 255 : 0;
            pixels[size_t(y) * size_t(w) + size_t(x)] = a << 24 | rgb;
        }
    return pixels;
}

void Setup(MemoryImage& image, int w, int h, SourceKind kind)
{
    std::vector<uint32_t> pixels = SourcePixels(w, h, kind);
    image.SetPixels(pixels.data(), w, h, true);
}

void RunBlit(benchmark::State& state, SourceKind srcKind, bool destTransparent, Color color, int mode,
             bool palette = false)
{
    int w = int(state.range(0)), h = int(state.range(1));
    MemoryImage src(&App().mApp), dest(&App().mApp);
    Setup(src, w, h, srcKind);
    if (palette) {
        // 4 levels per channel and alpha: 256 colours, so that the palettizer succeeds.
        std::vector<uint32_t> pixels = SourcePixels(w, h, srcKind);
        for (uint32_t& p : pixels)
            p &= 0xC0C0C0C0;
        src.SetPixels(pixels.data(), w, h, true);
        if (!src.ConvertToPalette())
            state.SkipWithError("palettizer failed");
    }
    Setup(dest, w, h, OPAQUE);
    if (destTransparent) {
        dest.ClearPixels();
        dest.RefreshAlphaFlags();
    }
    src.GetRLAlphaData();
    for (auto _ : state) {
        dest.Blit(&src, 0, 0, Rect(0, 0, w, h), color, mode);
        benchmark::DoNotOptimize(dest.mBits.get());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * w * h);
}

const Color WHITE(255, 255, 255, 255);

// The peer copies between two images made exactly as the blits' are, so both sides' buffers come from the
// same allocations and sit alike (a small copy's speed varies with how its source and destination fall
// against each other in a page).
void BM_Memcpy(benchmark::State& state)
{
    int w = int(state.range(0)), h = int(state.range(1));
    MemoryImage src(&App().mApp), dest(&App().mApp);
    Setup(src, w, h, OPAQUE);
    Setup(dest, w, h, OPAQUE);
    size_t count = size_t(w) * size_t(h);
    for (auto _ : state) {
        std::memcpy(dest.mBits.get(), src.mBits.get(), count * 4);
        benchmark::DoNotOptimize(dest.mBits.get());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(count));
}

void BM_OpaqueFastCopy(benchmark::State& s)
{
    RunBlit(s, OPAQUE, false, WHITE, 0);
}
// The same copy asked of a drawing context, as the game asks it: translation, clip and all.
void BM_OpaqueDrawImage(benchmark::State& state)
{
    int w = int(state.range(0)), h = int(state.range(1));
    MemoryImage src(&App().mApp), dest(&App().mApp);
    Setup(src, w, h, OPAQUE);
    Setup(dest, w, h, OPAQUE);
    Graphics g(&dest);
    for (auto _ : state) {
        g.DrawImage(&src, 0, 0);
        benchmark::DoNotOptimize(dest.mBits.get());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * w * h);
}
std::vector<uint32_t> Premultiplied(std::vector<uint32_t> pixels);

// A small opaque picture copied into a screen-sized image, as sprites and tiles are: rows lying apart.
// pixman's SRC composite of the same rectangle is its peer.
constexpr int SCREEN_W = 800, SCREEN_H = 600, INTO_X = 100, INTO_Y = 100;
void BM_OpaqueIntoScreen(benchmark::State& state)
{
    int w = int(state.range(0)), h = int(state.range(1));
    MemoryImage src(&App().mApp), dest(&App().mApp);
    Setup(src, w, h, OPAQUE);
    Setup(dest, SCREEN_W, SCREEN_H, OPAQUE);
    for (auto _ : state) {
        dest.Blit(&src, INTO_X, INTO_Y, Rect(0, 0, w, h), WHITE, 0);
        benchmark::DoNotOptimize(dest.mBits.get());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * w * h);
}
// The same with a picture of soft edges, blended onto the opaque screen as most sprites are.
void BM_AlphaIntoScreen(benchmark::State& state)
{
    int w = int(state.range(0)), h = int(state.range(1));
    MemoryImage src(&App().mApp), dest(&App().mApp);
    Setup(src, w, h, GRADIENT_ALPHA);
    Setup(dest, SCREEN_W, SCREEN_H, OPAQUE);
    src.GetRLAlphaData();
    for (auto _ : state) {
        dest.Blit(&src, INTO_X, INTO_Y, Rect(0, 0, w, h), WHITE, 0);
        benchmark::DoNotOptimize(dest.mBits.get());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * w * h);
}
void RunPixmanIntoScreen(benchmark::State& state, pixman_op_t op, SourceKind kind)
{
    int w = int(state.range(0)), h = int(state.range(1));
    std::vector<uint32_t> srcPixels =
        kind == OPAQUE ? SourcePixels(w, h, kind) : Premultiplied(SourcePixels(w, h, kind));
    std::vector<uint32_t> destPixels = SourcePixels(SCREEN_W, SCREEN_H, OPAQUE);
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, srcPixels.data(), w * 4);
    pixman_image_t* dest =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, SCREEN_W, SCREEN_H, destPixels.data(), SCREEN_W * 4);
    for (auto _ : state) {
        pixman_image_composite32(op, src, nullptr, dest, 0, 0, 0, 0, INTO_X, INTO_Y, w, h);
        benchmark::DoNotOptimize(destPixels.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * w * h);
    pixman_image_unref(src);
    pixman_image_unref(dest);
}
void BM_Pixman_SrcIntoScreen(benchmark::State& s)
{
    RunPixmanIntoScreen(s, PIXMAN_OP_SRC, OPAQUE);
}
void BM_Pixman_OverIntoScreen(benchmark::State& s)
{
    RunPixmanIntoScreen(s, PIXMAN_OP_OVER, GRADIENT_ALPHA);
}
void BM_KeyedFastCopy(benchmark::State& s)
{
    RunBlit(s, KEYED, false, WHITE, 0);
}
void BM_BlendOntoOpaque(benchmark::State& s)
{
    RunBlit(s, GRADIENT_ALPHA, false, WHITE, 0);
}
void BM_BlendOntoTransparent(benchmark::State& s)
{
    RunBlit(s, GRADIENT_ALPHA, true, WHITE, 0);
}
void BM_TintGrey(benchmark::State& s)
{
    RunBlit(s, GRADIENT_ALPHA, false, Color(128, 128, 128, 200), 0);
}
void BM_TintColour(benchmark::State& s)
{
    RunBlit(s, GRADIENT_ALPHA, false, Color(255, 128, 0, 200), 0);
}
void BM_AdditiveWithAlpha(benchmark::State& s)
{
    RunBlit(s, GRADIENT_ALPHA, false, WHITE, 1);
}
// The floor of any additive blit: the same bytes of the same images read, added with saturation and
// written back, with no work on the source. How far the blit lies above it says whether it is bound by
// its arithmetic or by the memory.
[[gnu::target("avx2")]] void AddSaturatedRows(uint32_t* dest, const uint32_t* src, size_t count)
{
    size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        auto* d = reinterpret_cast<__m256i*>(dest + i);
        _mm256_storeu_si256(d, _mm256_adds_epu8(_mm256_loadu_si256(d),
                                                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i))));
    }
    for (; i < count; ++i) {
        uint32_t sum = 0;
        for (int shift = 0; shift < 32; shift += 8)
            sum |= std::min<uint32_t>(((dest[i] >> shift) & 0xFF) + ((src[i] >> shift) & 0xFF), 255) << shift;
        dest[i] = sum;
    }
}
void BM_PlainAddRmw(benchmark::State& state)
{
    if (!__builtin_cpu_supports("avx2")) {
        state.SkipWithError("no AVX2");
        return;
    }
    int w = int(state.range(0)), h = int(state.range(1));
    MemoryImage src(&App().mApp), dest(&App().mApp);
    Setup(src, w, h, GRADIENT_ALPHA);
    Setup(dest, w, h, OPAQUE);
    for (auto _ : state) {
        AddSaturatedRows(dest.mBits.get(), src.mBits.get(), size_t(w) * size_t(h));
        benchmark::DoNotOptimize(dest.mBits.get());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * w * h);
}
void BM_AdditiveOpaque(benchmark::State& s)
{
    RunBlit(s, OPAQUE, false, WHITE, 1);
}
void BM_AdditiveTinted(benchmark::State& s)
{
    RunBlit(s, GRADIENT_ALPHA, false, Color(255, 128, 0, 200), 1);
}
void BM_PaletteSource(benchmark::State& s)
{
    RunBlit(s, GRADIENT_ALPHA, false, WHITE, 0, true);
}

void BM_FillRectAlpha(benchmark::State& state)
{
    int w = int(state.range(0)), h = int(state.range(1));
    MemoryImage dest(&App().mApp);
    Setup(dest, w, h, OPAQUE);
    for (auto _ : state) {
        dest.FillRect(Rect(0, 0, w, h), Color(40, 80, 160, 100), 0);
        benchmark::DoNotOptimize(dest.mBits.get());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * w * h);
}

void RunSDL(benchmark::State& state, SDL_BlendMode mode, SourceKind kind)
{
    int w = int(state.range(0)), h = int(state.range(1));
    std::vector<uint32_t> srcPixels = SourcePixels(w, h, kind);
    std::vector<uint32_t> destPixels = SourcePixels(w, h, OPAQUE);
    SDL_Surface* src =
        SDL_CreateRGBSurfaceWithFormatFrom(srcPixels.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_ARGB8888);
    SDL_Surface* dest =
        SDL_CreateRGBSurfaceWithFormatFrom(destPixels.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_ARGB8888);
    SDL_SetSurfaceBlendMode(src, mode);
    for (auto _ : state) {
        SDL_BlitSurface(src, nullptr, dest, nullptr);
        benchmark::DoNotOptimize(destPixels.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * w * h);
    SDL_FreeSurface(src);
    SDL_FreeSurface(dest);
}

void BM_SDL_Copy(benchmark::State& s)
{
    RunSDL(s, SDL_BLENDMODE_NONE, OPAQUE);
}
void BM_SDL_Blend(benchmark::State& s)
{
    RunSDL(s, SDL_BLENDMODE_BLEND, GRADIENT_ALPHA);
}
void BM_SDL_Add(benchmark::State& s)
{
    RunSDL(s, SDL_BLENDMODE_ADD, GRADIENT_ALPHA);
}

// pixman over the same pictures, premultiplied as it wants them.
std::vector<uint32_t> Premultiplied(std::vector<uint32_t> pixels)
{
    for (uint32_t& p : pixels) {
        uint32_t a = p >> 24;
        auto pm = [&](int shift) { return (((p >> shift) & 0xFF) * a / 255) << shift; };
        p = (a << 24) | pm(16) | pm(8) | pm(0);
    }
    return pixels;
}

// masked: the straight pixels' colours (read as x8r8g8b8) through their own alpha as the mask.
void RunPixman(benchmark::State& state, pixman_op_t op, SourceKind kind, bool destTransparent, bool masked = false)
{
    int w = int(state.range(0)), h = int(state.range(1));
    std::vector<uint32_t> srcPixels = masked ? SourcePixels(w, h, kind) : Premultiplied(SourcePixels(w, h, kind));
    std::vector<uint32_t> destPixels = SourcePixels(w, h, OPAQUE);
    if (destTransparent)
        std::fill(destPixels.begin(), destPixels.end(), 0u);
    pixman_image_t* src = pixman_image_create_bits(masked ? PIXMAN_x8r8g8b8 : PIXMAN_a8r8g8b8, w, h,
                                                   srcPixels.data(), w * 4);
    pixman_image_t* mask =
        masked ? pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, srcPixels.data(), w * 4) : nullptr;
    pixman_image_t* dest = pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, destPixels.data(), w * 4);
    for (auto _ : state) {
        pixman_image_composite32(op, src, mask, dest, 0, 0, 0, 0, 0, 0, w, h);
        benchmark::DoNotOptimize(destPixels.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * w * h);
    pixman_image_unref(src);
    if (mask)
        pixman_image_unref(mask);
    pixman_image_unref(dest);
}

void BM_Pixman_Src(benchmark::State& s)
{
    RunPixman(s, PIXMAN_OP_SRC, OPAQUE, false);
}
void BM_Pixman_OverOpaque(benchmark::State& s)
{
    RunPixman(s, PIXMAN_OP_OVER, GRADIENT_ALPHA, false);
}
void BM_Pixman_OverTransparent(benchmark::State& s)
{
    RunPixman(s, PIXMAN_OP_OVER, GRADIENT_ALPHA, true);
}
void BM_Pixman_Add(benchmark::State& s)
{
    RunPixman(s, PIXMAN_OP_ADD, GRADIENT_ALPHA, false);
}

// The additive blit's own work in pixman's terms: ours adds each colour scaled by the pixel's alpha, from the
// straight-alpha picture as the game holds it. pixman's premultiplied ADD above has that multiplication done
// ahead of time; the same sum from the same straight pixels is ADD of the colours (read as x8r8g8b8) through
// the picture's own alpha as the mask.
void BM_Pixman_AddMasked(benchmark::State& s)
{
    RunPixman(s, PIXMAN_OP_ADD, GRADIENT_ALPHA, false, true);
}

void Sizes(benchmark::internal::Benchmark* b)
{
    b->Args({16, 16})->Args({64, 64})->Args({256, 256})->Args({800, 600});
}

} // namespace

BENCHMARK(BM_Memcpy)->Apply(Sizes);
BENCHMARK(BM_Pixman_Src)->Apply(Sizes);
BENCHMARK(BM_SDL_Copy)->Apply(Sizes);
BENCHMARK(BM_OpaqueFastCopy)->Apply(Sizes);
BENCHMARK(BM_OpaqueDrawImage)->Apply(Sizes);
BENCHMARK(BM_Pixman_SrcIntoScreen)->Args({16, 16})->Args({24, 24})->Args({32, 32})->Args({64, 64});
BENCHMARK(BM_OpaqueIntoScreen)->Args({16, 16})->Args({24, 24})->Args({32, 32})->Args({64, 64});
BENCHMARK(BM_Pixman_OverIntoScreen)->Args({16, 16})->Args({20, 20})->Args({24, 24})->Args({40, 40});
BENCHMARK(BM_AlphaIntoScreen)->Args({16, 16})->Args({20, 20})->Args({24, 24})->Args({40, 40});
BENCHMARK(BM_KeyedFastCopy)->Apply(Sizes);
BENCHMARK(BM_SDL_Blend)->Apply(Sizes);
BENCHMARK(BM_Pixman_OverOpaque)->Apply(Sizes);
BENCHMARK(BM_BlendOntoOpaque)->Apply(Sizes);
BENCHMARK(BM_Pixman_OverTransparent)->Apply(Sizes);
BENCHMARK(BM_BlendOntoTransparent)->Apply(Sizes);
BENCHMARK(BM_TintGrey)->Apply(Sizes);
BENCHMARK(BM_TintColour)->Apply(Sizes);
BENCHMARK(BM_SDL_Add)->Apply(Sizes);
BENCHMARK(BM_Pixman_Add)->Apply(Sizes);
BENCHMARK(BM_Pixman_AddMasked)->Apply(Sizes);
BENCHMARK(BM_PlainAddRmw)->Apply(Sizes);
BENCHMARK(BM_AdditiveWithAlpha)->Apply(Sizes);
BENCHMARK(BM_AdditiveOpaque)->Apply(Sizes);
BENCHMARK(BM_AdditiveTinted)->Apply(Sizes);
BENCHMARK(BM_PaletteSource)->Apply(Sizes);
BENCHMARK(BM_FillRectAlpha)->Apply(Sizes);

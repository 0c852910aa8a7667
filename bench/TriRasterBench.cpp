// Textured triangles through the span table beside SDL's software renderer (SDL_RenderGeometry on
// an SDL_Surface), in pixels per second, for every destination format.
#include "raster/SpanRows.h"
#include "raster/TriRaster.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

using namespace Lumo;

namespace {

constexpr int DEST_SIZE = 512;
constexpr int TEX_SIZE = 256;

struct Format
{
    const char* mName;
    int mCode;
    Uint32 mSdl;
    int mBytes;
};

constexpr Format FORMATS[4] = {
    {"ARGB8888", TRI_FORMAT_ARGB8888, SDL_PIXELFORMAT_ARGB8888, 4},
    {"RGB888", TRI_FORMAT_RGB888, SDL_PIXELFORMAT_RGB888, 4},
    {"RGB565", TRI_FORMAT_RGB565, SDL_PIXELFORMAT_RGB565, 2},
    {"RGB555", TRI_FORMAT_RGB555, SDL_PIXELFORMAT_RGB555, 2},
};

enum Mode
{
    NEAREST_OPAQUE,
    NEAREST_BLEND,
    SMOOTH_OPAQUE,
    SMOOTH_BLEND
};

std::vector<uint32_t> MakeTexels(bool alpha)
{
    std::mt19937 rng(7);
    std::vector<uint32_t> texels(TEX_SIZE * TEX_SIZE);
    for (uint32_t& t : texels) {
        t = rng() & 0xFFFFFF;
        t |= alpha ? (rng() & 0xFF) << 24 : 0xFF000000u;
    }
    return texels;
}

// A 360 x 360 quad turned by 30 degrees, about 130 000 pixels, inside the destination.
void QuadCorners(float (&x)[4], float (&y)[4])
{
    const float c = std::cos(0.5236f), s = std::sin(0.5236f), h = 180.0f;
    const float cx[4] = {-h, h, -h, h}, cy[4] = {-h, -h, h, h};
    for (int i = 0; i < 4; ++i) {
        x[i] = 256.0f + cx[i] * c - cy[i] * s;
        y[i] = 256.0f + cx[i] * s + cy[i] * c;
    }
}

bool IsSmooth(Mode m)
{
    return m == SMOOTH_OPAQUE || m == SMOOTH_BLEND;
}

bool HasAlpha(Mode m)
{
    return m == NEAREST_BLEND || m == SMOOTH_BLEND;
}

int64_t CoveredPixels()
{
    static int64_t covered = [] {
        TriRaster::InitSpanTable();
        std::vector<uint32_t> dest(DEST_SIZE * DEST_SIZE, 0);
        float x[4], y[4];
        QuadCorners(x, y);
        TriVertex v[4];
        for (int i = 0; i < 4; ++i)
            v[i] = TriVertex{x[i], y[i], 0, 0, 0xFFFFFFFF};
        TriRaster::DrawStrip(Rect(0, 0, DEST_SIZE, DEST_SIZE), Color::White, v, 4, nullptr, dest.data(),
                             DEST_SIZE * 4, TRI_FORMAT_ARGB8888, false, true);
        int64_t n = 0;
        for (uint32_t p : dest)
            n += p != 0;
        return n;
    }();
    return covered;
}

void Ours(benchmark::State& state, int format, Mode mode, bool scalarSpans)
{
    TriRaster::InitSpanTable();
    Raster::SetSpanSimdLevel(scalarSpans ? SimdLevel::SCALAR : Raster::BestSpanSimdLevel());
    const Format& f = FORMATS[format];
    std::vector<uint8_t> dest(DEST_SIZE * DEST_SIZE * f.mBytes, 0x40);
    const std::vector<uint32_t> texels = MakeTexels(HasAlpha(mode));
    const TriTexture texture{texels.data(), TEX_SIZE, TEX_SIZE, HasAlpha(mode)};
    float x[4], y[4];
    QuadCorners(x, y);
    const float u[4] = {0, 1, 0, 1}, v[4] = {0, 0, 1, 1};
    TriVertex verts[4];
    for (int i = 0; i < 4; ++i)
        verts[i] = TriVertex{x[i], y[i], u[i], v[i], 0};
    for (auto _ : state) {
        TriRaster::DrawStrip(Rect(0, 0, DEST_SIZE, DEST_SIZE), Color::White, verts, 4, &texture, dest.data(),
                             DEST_SIZE * f.mBytes, f.mCode, IsSmooth(mode), false);
        benchmark::DoNotOptimize(dest.data());
        benchmark::ClobberMemory();
    }
    state.counters["pixels"] = benchmark::Counter(static_cast<double>(CoveredPixels()),
                                                  benchmark::Counter::kIsIterationInvariantRate);
    Raster::SetSpanSimdLevel(Raster::BestSpanSimdLevel());
}

void Sdl(benchmark::State& state, int format, Mode mode)
{
    const Format& f = FORMATS[format];
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, DEST_SIZE, DEST_SIZE, f.mBytes * 8, f.mSdl);
    SDL_Renderer* renderer = target ? SDL_CreateSoftwareRenderer(target) : nullptr;
    if (!renderer) {
        state.SkipWithError(SDL_GetError());
        if (target)
            SDL_FreeSurface(target);
        return;
    }
    std::vector<uint32_t> texels = MakeTexels(HasAlpha(mode));
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(texels.data(), TEX_SIZE, TEX_SIZE, 32,
                                                             TEX_SIZE * 4, SDL_PIXELFORMAT_ARGB8888);
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, source);
    SDL_SetTextureBlendMode(texture,
                            HasAlpha(mode) || IsSmooth(mode) ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(texture, IsSmooth(mode) ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    float x[4], y[4];
    QuadCorners(x, y);
    const float u[4] = {0, 1, 0, 1}, v[4] = {0, 0, 1, 1};
    SDL_Vertex verts[4];
    for (int i = 0; i < 4; ++i)
        verts[i] = SDL_Vertex{{x[i], y[i]}, {255, 255, 255, 255}, {u[i], v[i]}};
    const int indices[6] = {0, 1, 2, 1, 3, 2};
    for (auto _ : state) {
        SDL_RenderGeometry(renderer, texture, verts, 4, indices, 6);
        SDL_RenderFlush(renderer);
        benchmark::ClobberMemory();
    }
    state.counters["pixels"] = benchmark::Counter(static_cast<double>(CoveredPixels()),
                                                  benchmark::Counter::kIsIterationInvariantRate);
    SDL_DestroyTexture(texture);
    SDL_FreeSurface(source);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(target);
}

const char* MODE_NAMES[4] = {"nearest", "nearest_blend", "bilinear", "bilinear_blend"};

int Register()
{
    for (int f = 0; f < 4; ++f) {
        for (int m = 0; m < 4; ++m) {
            const std::string suffix = std::string(FORMATS[f].mName) + "/" + MODE_NAMES[m];
            benchmark::RegisterBenchmark(("TriRaster/" + suffix).c_str(), Ours, f, static_cast<Mode>(m), false);
            // The plain spans, for the vector rows' gain where they exist (onto ARGB8888).
            if (f == 0)
                benchmark::RegisterBenchmark(("TriRasterScalar/" + suffix).c_str(), Ours, f, static_cast<Mode>(m),
                                             true);
            benchmark::RegisterBenchmark(("SDL_RenderGeometry/" + suffix).c_str(), Sdl, f,
                                         static_cast<Mode>(m));
        }
    }
    return 0;
}

const int gRegistered = Register();

} // namespace

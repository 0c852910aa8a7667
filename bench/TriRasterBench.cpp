// Textured triangles through the span table beside SDL's software renderer (SDL_RenderGeometry on
// an SDL_Surface), in pixels per second, for every destination format.
#include "raster/DrawnColumns.h"
#include "raster/SpanRows.h"
#include "raster/TriRaster.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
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

// SDL's software renderer on target; null after marking the run skipped (and freeing target) where it fails.
SDL_Renderer* RendererOn(benchmark::State& state, SDL_Surface* target)
{
    SDL_Renderer* renderer = target ? SDL_CreateSoftwareRenderer(target) : nullptr;
    if (!renderer) {
        state.SkipWithError(SDL_GetError());
        if (target)
            SDL_FreeSurface(target);
    }
    return renderer;
}

void Sdl(benchmark::State& state, int format, Mode mode)
{
    const Format& f = FORMATS[format];
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, DEST_SIZE, DEST_SIZE, f.mBytes * 8, f.mSdl);
    SDL_Renderer* renderer = RendererOn(state, target);
    if (!renderer)
        return;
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

// Many small turned sprites, as a board's trail and streak effects draw in 3D: soft-edged blobs of 16 x 48
// and 32 x 32 texels, scaled 0.35 to 1.1 and turned, tinted with alphas from faint to full, blended onto an
// opaque field that each iteration starts from afresh.
constexpr int FIELD_W = 320;
constexpr int FIELD_H = 240;
constexpr int SPRITES = 200;
constexpr uint32_t FIELD_COLOUR = 0xFF101828u;

struct Sprite
{
    int mTexture; // 0: 16 x 48, 1: 32 x 32
    float mX[4], mY[4];
    uint8_t mR, mG, mB, mA;
};

// A white blob of w x h texels, clear from reach (of 64 at its edge) out: the menu's glows have wide clear borders.
std::vector<uint32_t> Blob(int w, int h, int reach = 64)
{
    std::vector<uint32_t> pixels(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int cx = x - w / 2, cy = y - h / 2;
            const int d2 = cx * cx * 4 * 64 / (w * w) + cy * cy * 4 * 64 / (h * h);
            const uint32_t a = d2 >= reach ? 0 : uint32_t(255 - d2 * 256 / reach);
            pixels[size_t(y) * size_t(w) + size_t(x)] = a << 24 | 0xFFFFFF;
        }
    return pixels;
}

// A sprite's corners, w x h texels scaled by sx and sy around (px, py) and turned by the angle of cosine c and
// sine sn, and a random colour with one of five alphas.
void Place(Sprite& s, float w, float h, float sx, float sy, float c, float sn, float px, float py,
           std::mt19937& rng, const uint8_t (&alphas)[5])
{
    const float cx[4] = {-w / 2, w / 2, -w / 2, w / 2}, cy[4] = {-h / 2, -h / 2, h / 2, h / 2};
    for (int k = 0; k < 4; ++k) {
        s.mX[k] = px + cx[k] * sx * c - cy[k] * sy * sn;
        s.mY[k] = py + cx[k] * sx * sn + cy[k] * sy * c;
    }
    s.mR = uint8_t(rng());
    s.mG = uint8_t(rng());
    s.mB = uint8_t(rng());
    s.mA = alphas[rng() % 5];
}

// SPRITES sprites at the scales given. Turned ones take a random angle and whole pixels; upright ones land at
// sixteenths of a pixel.
std::vector<Sprite> MakeSprites(uint32_t seed, const float (&scales)[5], bool turned)
{
    std::mt19937 rng(seed);
    std::vector<Sprite> all;
    static const uint8_t ALPHAS[] = {24, 40, 96, 160, 255};
    for (int i = 0; i < SPRITES; ++i) {
        Sprite s{};
        s.mTexture = i % 2;
        const float w = s.mTexture ? 32.0f : 16.0f, h = s.mTexture ? 32.0f : 48.0f;
        const float sx = scales[rng() % 5], sy = scales[rng() % 5];
        const float angle = turned ? float(rng() % 6283) / 1000.0f : 0.0f;
        const float c = std::cos(angle), sn = std::sin(angle);
        const int grid = turned ? 1 : 16;
        const float px = 30.0f + float(rng() % uint32_t((FIELD_W - 60) * grid)) / float(grid),
                    py = 30.0f + float(rng() % uint32_t((FIELD_H - 60) * grid)) / float(grid);
        Place(s, w, h, sx, sy, c, sn, px, py, rng, ALPHAS);
        all.push_back(s);
    }
    return all;
}

const std::vector<Sprite>& Sprites()
{
    static const float SCALES[] = {0.35f, 0.5f, 0.65f, 0.8f, 1.1f};
    static const std::vector<Sprite> sprites = MakeSprites(11, SCALES, true);
    return sprites;
}

// Upright sprites drawn smaller than their texture, as the menu's shrinking particles are: each pixel steps 1.05
// to 2.5 texels.
const std::vector<Sprite>& ShrunkSprites()
{
    static const float SCALES[] = {0.4f, 0.55f, 0.7f, 0.85f, 0.95f};
    static const std::vector<Sprite> sprites = MakeSprites(29, SCALES, false);
    return sprites;
}

// The idle menu's additive glows, as counted in the running game: soft blobs of 64 x 64 and 32 x 32 texels whose
// clear borders the drawn columns know, tinted and bilinear, most 16 to 64 pixels across. The small ones are drawn
// upright at 0.6 to 1.5 times their size, the large ones upright and shrunk to a fifth to four fifths, and a fifth of
// them shrunk and turned.
const std::vector<Sprite>& MenuGlows()
{
    static const std::vector<Sprite> sprites = [] {
        std::mt19937 rng(43);
        std::vector<Sprite> all;
        static const float SMALL[] = {0.6f, 0.8f, 1.0f, 1.25f, 1.5f}, LARGE[] = {0.2f, 0.3f, 0.45f, 0.6f, 0.8f};
        static const uint8_t ALPHAS[] = {12, 24, 51, 96, 200};
        for (int i = 0; i < SPRITES; ++i) {
            Sprite s{};
            const uint32_t kind = rng() % 20;
            s.mTexture = kind < 11 ? 1 : 0;
            const bool turned = kind >= 16;
            const float size = s.mTexture ? 32.0f : 64.0f;
            const float scale = s.mTexture ? SMALL[rng() % 5] : LARGE[rng() % 5];
            const float angle = turned ? float(rng() % 6283) / 1000.0f : 0.0f;
            const float px = 40.0f + float(rng() % uint32_t((FIELD_W - 80) * 16)) / 16.0f,
                        py = 40.0f + float(rng() % uint32_t((FIELD_H - 80) * 16)) / 16.0f;
            Place(s, size, size, scale, scale, std::cos(angle), std::sin(angle), px, py, rng, ALPHAS);
            all.push_back(s);
        }
        return all;
    }();
    return sprites;
}

// Sprite textures 0 and 1: blobs of 16 x 48 and 32 x 32 texels, or for the menu's glows 64 x 64 and 32 x 32 with
// their drawn columns.
struct SpriteTextures
{
    explicit SpriteTextures(bool glows)
    {
        const int w0 = glows ? 64 : 16, h0 = glows ? 64 : 48;
        mTexels[0] = glows ? Blob(w0, h0, 40) : Blob(w0, h0);
        mTexels[1] = glows ? Blob(32, 32, 40) : Blob(32, 32);
        const int sizes[2][2] = {{w0, h0}, {32, 32}};
        for (int t = 0; t < 2; ++t) {
            const int w = sizes[t][0], h = sizes[t][1];
            if (glows) {
                mDrawn[t].resize(Raster::DrawnColumnWords(w, h));
                Raster::MakeDrawnColumns(mTexels[t].data(), w, h, mDrawn[t].data());
            }
            mTextures[t] = TriTexture{mTexels[t].data(), w, h, true, glows ? mDrawn[t].data() : nullptr};
        }
    }
    std::vector<uint32_t> mTexels[2], mDrawn[2];
    TriTexture mTextures[2];
};

void OursSprites(benchmark::State& state, bool scalarSpans, int format, const std::vector<Sprite>& sprites,
                 bool smooth, bool glows)
{
    TriRaster::InitSpanTable();
    Raster::SetSpanSimdLevel(scalarSpans ? SimdLevel::SCALAR : Raster::BestSpanSimdLevel());
    const SpriteTextures set(glows);
    const TriTexture(&textures)[2] = set.mTextures;
    std::vector<uint32_t> field(size_t(FIELD_W) * FIELD_H, FIELD_COLOUR);
    const float u[4] = {0, 1, 0, 1}, v[4] = {0, 0, 1, 1};
    for (auto _ : state) {
        state.PauseTiming();
        std::fill(field.begin(), field.end(), FIELD_COLOUR);
        state.ResumeTiming();
        for (const Sprite& s : sprites) {
            TriVertex verts[4];
            for (int k = 0; k < 4; ++k)
                verts[k] = TriVertex{s.mX[k], s.mY[k], u[k], v[k], 0};
            TriRaster::DrawStrip(Rect(0, 0, FIELD_W, FIELD_H), Color(s.mR, s.mG, s.mB, s.mA), verts, 4,
                                 &textures[s.mTexture], field.data(), FIELD_W * 4, format, smooth, false);
        }
        benchmark::DoNotOptimize(field.data());
        benchmark::ClobberMemory();
    }
    state.counters["sprites"] = benchmark::Counter(SPRITES, benchmark::Counter::kIsIterationInvariantRate);
    Raster::SetSpanSimdLevel(Raster::BestSpanSimdLevel());
}

void SdlSprites(benchmark::State& state)
{
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, FIELD_W, FIELD_H, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = RendererOn(state, target);
    if (!renderer)
        return;
    std::vector<uint32_t> texels[2] = {Blob(16, 48), Blob(32, 32)};
    SDL_Texture* textures[2];
    for (int t = 0; t < 2; ++t) {
        const int w = t ? 32 : 16, h = t ? 32 : 48;
        SDL_Surface* source =
            SDL_CreateRGBSurfaceWithFormatFrom(texels[t].data(), w, h, 32, w * 4, SDL_PIXELFORMAT_ARGB8888);
        textures[t] = SDL_CreateTextureFromSurface(renderer, source);
        SDL_SetTextureBlendMode(textures[t], SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(textures[t], SDL_ScaleModeNearest);
        SDL_FreeSurface(source);
    }
    const float u[4] = {0, 1, 0, 1}, v[4] = {0, 0, 1, 1};
    const int indices[6] = {0, 1, 2, 1, 3, 2};
    for (auto _ : state) {
        state.PauseTiming();
        SDL_FillRect(target, nullptr, FIELD_COLOUR);
        state.ResumeTiming();
        for (const Sprite& s : Sprites()) {
            SDL_Vertex verts[4];
            for (int k = 0; k < 4; ++k)
                verts[k] = SDL_Vertex{{s.mX[k], s.mY[k]}, {s.mR, s.mG, s.mB, s.mA}, {u[k], v[k]}};
            SDL_RenderGeometry(renderer, textures[s.mTexture], verts, 4, indices, 6);
        }
        SDL_RenderFlush(renderer);
        benchmark::ClobberMemory();
    }
    state.counters["sprites"] = benchmark::Counter(SPRITES, benchmark::Counter::kIsIterationInvariantRate);
    SDL_DestroyTexture(textures[0]);
    SDL_DestroyTexture(textures[1]);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(target);
}

const char* MODE_NAMES[4] = {"nearest", "nearest_blend", "bilinear", "bilinear_blend"};

int Register()
{
    for (int f = 0; f < 4; ++f) {
        for (int m = 0; m < 4; ++m) {
            const std::string suffix = std::string(FORMATS[f].mName) + "/" + MODE_NAMES[m];
            benchmark::RegisterBenchmark(("TriRaster/" + suffix).c_str(), Ours, f, static_cast<Mode>(m),
                                         false);
            // The plain spans, for the vector rows' gain where they exist (onto ARGB8888).
            if (f == 0)
                benchmark::RegisterBenchmark(("TriRasterScalar/" + suffix).c_str(), Ours, f,
                                             static_cast<Mode>(m), true);
            benchmark::RegisterBenchmark(("SDL_RenderGeometry/" + suffix).c_str(), Sdl, f,
                                         static_cast<Mode>(m));
        }
    }
    benchmark::RegisterBenchmark("TriRasterSprites/ARGB8888/turned_tinted", OursSprites, false,
                                 TRI_FORMAT_ARGB8888, Sprites(), false, false)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("TriRasterSpritesScalar/ARGB8888/turned_tinted", OursSprites, true,
                                 TRI_FORMAT_ARGB8888, Sprites(), false, false)
        ->Unit(benchmark::kMicrosecond);
    // Added onto the field, as the device draws additive strips straight into its target.
    benchmark::RegisterBenchmark("TriRasterSprites/ADD888/turned_tinted", OursSprites, false,
                                 TRI_FORMAT_ADD888, Sprites(), false, false)
        ->Unit(benchmark::kMicrosecond);
    for (const bool scalar : {false, true})
        benchmark::RegisterBenchmark(scalar ? "TriRasterSpritesScalar/ADD888/upright_shrunk_bilinear"
                                            : "TriRasterSprites/ADD888/upright_shrunk_bilinear",
                                     OursSprites, scalar, TRI_FORMAT_ADD888, ShrunkSprites(), true, false)
            ->Unit(benchmark::kMicrosecond);
    for (const bool scalar : {false, true})
        benchmark::RegisterBenchmark(scalar ? "TriRasterSpritesScalar/ADD888/menu_glows" : "TriRasterSprites/ADD888/menu_glows",
                                     OursSprites, scalar, TRI_FORMAT_ADD888, MenuGlows(), true, true)
            ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("SDL_RenderGeometrySprites/ARGB8888/turned_tinted", SdlSprites)
        ->Unit(benchmark::kMicrosecond);
    return 0;
}

const int gRegistered = Register();

} // namespace

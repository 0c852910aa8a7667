// The display's matrix blit (MemoryImage::BlitMatrixCore into a locked 565 or x888 surface, as DDImage
// draws it) beside pixman compositing the same sprite with the same affine transform and filter in the
// same run. Both count the pixels our draw covers, so a turned sprite, which pixman walks as its whole
// bounding box, is measured on the same picture.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "foundation/Matrix3.h"
#include "graphics/MemoryImage.h"
#include "raster/SpanRows.h"
#include "raster/TriRaster.h"

#include "BenchApp.h"

using namespace Lumo;

namespace {

constexpr int DEST_W = 800;
constexpr int DEST_H = 600;

enum Shape
{
    IDENTITY, // the sprite as it is, on the pixel grid
    SCALED,   // enlarged by 1.25, axis-aligned
    TURNED    // turned by 30 degrees and enlarged by 1.25
};

const char* const SHAPE_NAMES[] = {"identity", "scaled", "turned"};

// A soft disc over a colour gradient, straight alpha.
std::vector<uint32_t> SpritePixels(int size)
{
    std::vector<uint32_t> pixels(size_t(size) * size_t(size));
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float dx = (x + 0.5f) / size - 0.5f, dy = (y + 0.5f) / size - 0.5f;
            const float d = std::sqrt(dx * dx + dy * dy) * 2;
            const uint32_t a = d >= 1 ? 0 : uint32_t((1 - d) * 255);
            pixels[size_t(y) * size + x] = a << 24 | uint32_t(x * 255 / size) << 16 | uint32_t(y * 255 / size) << 8 | 0x40;
        }
    return pixels;
}

Matrix3 ShapeMatrix(Shape shape)
{
    Matrix3 m;
    if (shape != IDENTITY)
        m.Scale(1.25f, 1.25f);
    if (shape == TURNED)
        m.Rotate(0.5235988f);
    return m;
}

// The sprite's centre lands here; the identity draw keeps whole-pixel corners.
void Centre(int size, float& x, float& y)
{
    x = 400.0f + (size % 2 ? 0.5f : 0.0f);
    y = 300.0f + (size % 2 ? 0.5f : 0.0f);
}

int BytesOf(int format)
{
    return format == TRI_FORMAT_RGB565 ? 2 : 4;
}

struct Case
{
    int mFormat;
    Shape mShape;
    bool mSmooth;
    int mSize;
};

Case CaseOf(const benchmark::State& state)
{
    return Case{state.range(0) ? TRI_FORMAT_RGB888 : TRI_FORMAT_RGB565, Shape(state.range(1)), state.range(2) != 0,
                int(state.range(3))};
}

void DrawOurs(MemoryImage& sprite, const Case& c, std::vector<uint8_t>& dest)
{
    float x, y;
    Centre(c.mSize, x, y);
    MemoryImage::BlitMatrixCore(&sprite, x, y, ShapeMatrix(c.mShape), Rect(0, 0, c.mSize, c.mSize),
                                Rect(0, 0, DEST_W, DEST_H), Color::White, dest.data(),
                                uint32_t(DEST_W * BytesOf(c.mFormat)), c.mFormat, c.mSmooth);
}

// The pixels our draw writes, found by drawing once onto two different grounds.
double Covered(const Case& c)
{
    MemoryImage sprite(&LumoBench::App().mApp);
    std::vector<uint32_t> pixels = SpritePixels(c.mSize);
    for (uint32_t& p : pixels)
        p |= 0xFF000000u;
    sprite.SetPixels(pixels.data(), c.mSize, c.mSize, true);
    const size_t bytes = size_t(DEST_W) * DEST_H * size_t(BytesOf(c.mFormat));
    std::vector<uint8_t> a(bytes, 0x00), b(bytes, 0xFF);
    DrawOurs(sprite, c, a);
    DrawOurs(sprite, c, b);
    double n = 0;
    const int bpp = BytesOf(c.mFormat);
    for (size_t i = 0; i < bytes; i += size_t(bpp))
        n += std::memcmp(&a[i], &b[i], size_t(bpp)) == 0;
    return n;
}

void Report(benchmark::State& state, const Case& c, const char* who)
{
    state.counters["Mpixel/s"] =
        benchmark::Counter(Covered(c) * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
    state.SetLabel(std::string(who) + (c.mFormat == TRI_FORMAT_RGB565 ? " 565 " : " x888 ") +
                   SHAPE_NAMES[c.mShape] + (c.mSmooth ? " bilinear" : " nearest"));
}

void BM_OursMatrix(benchmark::State& state)
{
    const Case c = CaseOf(state);
    TriRaster::InitSpanTable();
    MemoryImage sprite(&LumoBench::App().mApp);
    std::vector<uint32_t> pixels = SpritePixels(c.mSize);
    sprite.SetPixels(pixels.data(), c.mSize, c.mSize, true);
    std::vector<uint8_t> dest(size_t(DEST_W) * DEST_H * size_t(BytesOf(c.mFormat)), 0x40);
    for (auto _ : state) {
        DrawOurs(sprite, c, dest);
        benchmark::ClobberMemory();
    }
    Report(state, c, "ours");
}

void BM_PixmanMatrix(benchmark::State& state)
{
    const Case c = CaseOf(state);
    std::vector<uint32_t> pixels = SpritePixels(c.mSize);
    for (uint32_t& p : pixels) {
        const uint32_t a = p >> 24;
        auto pre = [a](uint32_t v) { return v * a / 255; };
        p = a << 24 | pre(p >> 16 & 0xFF) << 16 | pre(p >> 8 & 0xFF) << 8 | pre(p & 0xFF);
    }
    const int bpp = BytesOf(c.mFormat);
    std::vector<uint8_t> destPixels(size_t(DEST_W) * DEST_H * size_t(bpp), 0x40);
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, c.mSize, c.mSize, pixels.data(), c.mSize * 4);
    pixman_image_t* dest =
        pixman_image_create_bits(c.mFormat == TRI_FORMAT_RGB565 ? PIXMAN_r5g6b5 : PIXMAN_x8r8g8b8, DEST_W, DEST_H,
                                 reinterpret_cast<uint32_t*>(destPixels.data()), DEST_W * bpp);
    // pixman maps destination to source: the inverse of our matrix, about the sprite's centre.
    float x, y;
    Centre(c.mSize, x, y);
    const Matrix3 m = ShapeMatrix(c.mShape);
    const double det = double(m.m[0][0]) * m.m[1][1] - double(m.m[0][1]) * m.m[1][0];
    const double i00 = m.m[1][1] / det, i01 = -m.m[0][1] / det, i10 = -m.m[1][0] / det, i11 = m.m[0][0] / det;
    // The destination box the sprite covers.
    const double h = c.mSize / 2.0;
    double left = 1e9, right = -1e9, top = 1e9, bottom = -1e9;
    for (double cx : {-h, h})
        for (double cy : {-h, h}) {
            const double px = m.m[0][0] * cx + m.m[0][1] * cy + x, py = m.m[1][0] * cx + m.m[1][1] * cy + y;
            left = std::min(left, std::floor(px));
            right = std::max(right, std::ceil(px));
            top = std::min(top, std::floor(py));
            bottom = std::max(bottom, std::ceil(py));
        }
    const int bx = int(left), by = int(top), bw = int(right - left), bh = int(bottom - top);
    // Source position of destination pixel (bx, by) relative to the box, mapped to the sprite's corner.
    pixman_transform_t t;
    const double ox = bx - x, oy = by - y;
    pixman_transform_init_identity(&t);
    t.matrix[0][0] = pixman_double_to_fixed(i00);
    t.matrix[0][1] = pixman_double_to_fixed(i01);
    t.matrix[0][2] = pixman_double_to_fixed(i00 * ox + i01 * oy + h);
    t.matrix[1][0] = pixman_double_to_fixed(i10);
    t.matrix[1][1] = pixman_double_to_fixed(i11);
    t.matrix[1][2] = pixman_double_to_fixed(i10 * ox + i11 * oy + h);
    if (c.mShape != IDENTITY)
        pixman_image_set_transform(src, &t);
    pixman_image_set_filter(src, c.mSmooth ? PIXMAN_FILTER_BILINEAR : PIXMAN_FILTER_NEAREST, nullptr, 0);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, dest, 0, 0, 0, 0, bx, by, bw, bh);
        benchmark::ClobberMemory();
    }
    pixman_image_unref(src);
    pixman_image_unref(dest);
    Report(state, c, "pixman");
}

void Cases(benchmark::internal::Benchmark* b)
{
    for (int x888 : {0, 1})
        for (int shape : {IDENTITY, SCALED, TURNED})
            for (int smooth : {0, 1})
                for (int size : {32, 256}) {
                    // The identity draw only samples whole texels, so a filter changes nothing there.
                    if (shape == IDENTITY && smooth)
                        continue;
                    b->Args({x888, shape, smooth, size});
                }
    b->Args({0, IDENTITY, 0, 600});
    b->Args({1, IDENTITY, 0, 600});
}
BENCHMARK(BM_OursMatrix)->Apply(Cases);
BENCHMARK(BM_PixmanMatrix)->Apply(Cases);

} // namespace

// Rotated bilinear blits and the two stretches in Mpixel/s, beside pixman's transformed composites over the
// same pictures (bilinear rotation, nearest and bilinear scaling), so each figure reads as a ratio.
#include <benchmark/benchmark.h>

#include <pixman.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "app/LumoAppBase.h"
#include "graphics/ImageConstants.h"
#include "graphics/MemoryImage.h"
#include "graphics/NativeDisplay.h"

using namespace Lumo;

namespace {

// 256 lets Gradient put x and y straight into byte channels. 512 leaves room for the 480 x 400
// stretch and for the turned picture, whose half diagonal of about 181 around (228, 228) stays
// inside, so neither is clipped.
constexpr int SRC = 256;
constexpr int DEST = 512;
constexpr double ANGLE = 0.3;

// A source and a destination in both libraries' forms: ours straight, pixman's premultiplied.
struct Pictures
{
    Pictures(LumoAppBase* app, const std::vector<uint32_t>& pixels, int srcW, int srcH, int destW, int destH,
             uint32_t destPixel)
        : mSrc(app), mDest(app)
    {
        mSrc.SetPixels(pixels.data(), srcW, srcH, true);
        // The temporary vector lives until the end of this statement, long enough for the call to
        // read its pixels.
        mDest.SetPixels(std::vector<uint32_t>(size_t(destW) * size_t(destH), destPixel).data(), destW, destH,
                        true);
        mPremultiplied.resize(pixels.size());
        for (size_t i = 0; i < pixels.size(); ++i) {
            uint32_t p = pixels[i], a = p >> 24;
            // Scales one channel by alpha and leaves it at its own bit position, rounding down: a
            // channel of 200 at alpha 128 becomes 200 * 128 / 255 = 100.
            auto pm = [&](int shift) { return (((p >> shift) & 0xFF) * a / 255) << shift; };
            mPremultiplied[i] = (a << 24) | pm(16) | pm(8) | pm(0);
        }
        // destPixel goes in as it is, without the multiplication the source gets, so its channels
        // must not exceed its alpha if pixman is to read it as a valid premultiplied colour.
        mPixmanDest.assign(size_t(destW) * size_t(destH), destPixel);
        // pixman draws from and into these vectors' own memory without copying it, so they must
        // not be resized while the images exist. The last argument is the row stride in bytes.
        mPixSrc = pixman_image_create_bits(PIXMAN_a8r8g8b8, srcW, srcH, mPremultiplied.data(), srcW * 4);
        mPixDest = pixman_image_create_bits(PIXMAN_a8r8g8b8, destW, destH, mPixmanDest.data(), destW * 4);
    }
    ~Pictures()
    {
        // The images are released in the destructor's body, before the member vectors that hold
        // their pixels are destroyed.
        pixman_image_unref(mPixSrc);
        pixman_image_unref(mPixDest);
    }

    MemoryImage mSrc;
    MemoryImage mDest;
    std::vector<uint32_t> mPremultiplied;
    std::vector<uint32_t> mPixmanDest;
    pixman_image_t* mPixSrc;
    pixman_image_t* mPixDest;
};

struct BenchDisplay
{
    BenchDisplay()
    {
        // 32 bits a pixel with red, green and blue in the low three bytes, the channel order the
        // test pictures use.
        mDisplay.SetPixelFormat(32, 0xFF0000, 0xFF00, 0xFF);
        mApp.mNativeDisplay = &mDisplay;
    }
    LumoAppBase mApp;
    NativeDisplay mDisplay;
};

std::vector<uint32_t> Gradient()
{
    std::vector<uint32_t> pixels(size_t(SRC) * SRC);
    // Alpha runs along the diagonals and wraps at 256, so each row holds every alpha level once,
    // from clear to opaque. At x = 100, y = 50 the pixel has alpha 150, red 100, green 50.
    for (int y = 0; y < SRC; ++y)
        for (int x = 0; x < SRC; ++x)
            pixels[size_t(y * SRC + x)] =
                uint32_t((x + y) & 0xFF) << 24 | uint32_t(x) << 16 | uint32_t(y) << 8 | 0x40;
    return pixels;
}

// The order of the bases matters: BenchDisplay is built first, so mApp exists and has its display
// before Pictures hands its address to the images.
struct Fixture : BenchDisplay, Pictures
{
    Fixture() : Pictures(&mApp, Gradient(), SRC, SRC, DEST, DEST, 0xFF202020) {}
};

// Built on the first call and then shared by the benchmarks that use it. The destination keeps
// what earlier draws left, and a transform set on mPixSrc stays until it is cleared, so each
// pixman benchmark sets its own filter and removes its transform when done.
Fixture& Get()
{
    static Fixture f;
    return f;
}

void Rate(benchmark::State& state, double pixelsPerIteration)
{
    // kIsRate divides the total by the measured time, so this must run after the loop, when
    // iterations() is final. 1,000 iterations of 65,536 pixels in one second read as about 65.5.
    state.counters["Mpix/s"] = benchmark::Counter(pixelsPerIteration * double(state.iterations()) / 1e6,
                                                  benchmark::Counter::kIsRate);
}

void BM_RotatedBilinear_Lumo(benchmark::State& state)
{
    Fixture& f = Get();
    for (auto _ : state)
        f.mDest.BlitRotated(&f.mSrc, 100, 100, Rect(0, 0, SRC, SRC), Rect(0, 0, DEST, DEST), Color::White,
                            DRAWMODE_NORMAL, ANGLE, SRC / 2.0f, SRC / 2.0f);
    // Turning keeps the area, so the source's pixel count stands for the pixels drawn, clear ones
    // included. The pixman run reports the same count, which makes the two rates comparable.
    Rate(state, double(SRC) * SRC);
}
BENCHMARK(BM_RotatedBilinear_Lumo);

// A streak's picture (16 x 48, a soft blob) turned to each of 16 angles, a draw each, as the fever frame's
// streaks are: short rows, each ending part way into a vector.
constexpr int SMALL_W = 16, SMALL_H = 48, SMALL_TURNS = 16;
std::vector<uint32_t> Blob()
{
    std::vector<uint32_t> pixels(size_t(SMALL_W) * SMALL_H);
    for (int y = 0; y < SMALL_H; ++y)
        for (int x = 0; x < SMALL_W; ++x) {
            // Distances are taken at pixel centres and as a fraction of each side, so the blob is
            // an ellipse filling the 16 x 48 picture. At (8, 24) d is about 0.066 and alpha 238;
            // at the corner (0, 0) d is about 1.36 and alpha 0.
            const double dx = (x + 0.5) / SMALL_W - 0.5, dy = (y + 0.5) / SMALL_H - 0.5;
            const double d = std::sqrt(dx * dx + dy * dy) * 2;
            const uint32_t a = d >= 1 ? 0 : uint32_t((1 - d) * 255);
            // The factors keep the channels within a byte: 15 * 16 = 240 and 47 * 5 = 235.
            pixels[size_t(y * SMALL_W + x)] = a << 24 | uint32_t(x * 16) << 16 | uint32_t(y * 5) << 8 | 0x80;
        }
    return pixels;
}
struct SmallFixture : BenchDisplay, Pictures
{
    // Drawn at (40, 40) the picture turns about (48, 64) with a half diagonal of about 25.3, so no
    // angle reaches the edge of the 128 x 128 destination.
    SmallFixture() : Pictures(&mApp, Blob(), SMALL_W, SMALL_H, 128, 128, 0xFF202020) {}
};
SmallFixture& GetSmall()
{
    static SmallFixture f;
    return f;
}
double SmallAngle(int k)
{
    // The 0.1 start keeps every turn off the axes: k = 4 gives about 1.671, not a quarter turn's
    // 1.571, so no draw is a plain upright copy.
    return 0.1 + k * (6.283185307 / SMALL_TURNS);
}
double SmallPixels()
{
    return double(SMALL_W) * SMALL_H * SMALL_TURNS;
}
void BM_RotatedSmall_Lumo(benchmark::State& state)
{
    SmallFixture& f = GetSmall();
    for (auto _ : state)
        for (int k = 0; k < SMALL_TURNS; ++k)
            f.mDest.BlitRotated(&f.mSrc, 40, 40, Rect(0, 0, SMALL_W, SMALL_H), Rect(0, 0, 128, 128),
                                Color::White, DRAWMODE_NORMAL, SmallAngle(k), SMALL_W / 2.0f, SMALL_H / 2.0f);
    Rate(state, SmallPixels());
}
BENCHMARK(BM_RotatedSmall_Lumo);
// Tinted and additive, as a streak is drawn.
void BM_RotatedSmallAdditive_Lumo(benchmark::State& state)
{
    SmallFixture& f = GetSmall();
    for (auto _ : state)
        for (int k = 0; k < SMALL_TURNS; ++k)
            f.mDest.BlitRotated(&f.mSrc, 40, 40, Rect(0, 0, SMALL_W, SMALL_H), Rect(0, 0, 128, 128),
                                Color(255, 136, 68, 200), DRAWMODE_ADDITIVE, SmallAngle(k), SMALL_W / 2.0f,
                                SMALL_H / 2.0f);
    Rate(state, SmallPixels());
}
BENCHMARK(BM_RotatedSmallAdditive_Lumo);

// The same placement as ours: destination point p shows source point R(-angle) (p - origin - centre) +
// centre.
pixman_transform_t TurnedAbout(double angle, double cx, double cy, double ox, double oy)
{
    // pixman's matrix takes destination points to source points, hence the inverse turn.
    // Multiplying out the formula above gives the constants in the third column; with ANGLE's
    // fixture, destination (228, 228) lands on source (128, 128), and at angle 0 the constants
    // shrink to -ox and -oy. The identity call supplies the bottom row that keeps the transform
    // affine.
    const double c = std::cos(angle), s = std::sin(angle);
    pixman_transform_t t;
    pixman_transform_init_identity(&t);
    t.matrix[0][0] = pixman_double_to_fixed(c);
    t.matrix[0][1] = pixman_double_to_fixed(-s);
    t.matrix[0][2] = pixman_double_to_fixed(cx - c * (ox + cx) + s * (oy + cy));
    t.matrix[1][0] = pixman_double_to_fixed(s);
    t.matrix[1][1] = pixman_double_to_fixed(c);
    t.matrix[1][2] = pixman_double_to_fixed(cy - s * (ox + cx) - c * (oy + cy));
    return t;
}

void BM_RotatedBilinear_Pixman(benchmark::State& state)
{
    Fixture& f = Get();
    double c = std::cos(ANGLE), s = std::sin(ANGLE), cx = SRC / 2.0, cy = SRC / 2.0, ox = 100, oy = 100;
    pixman_transform_t t = TurnedAbout(ANGLE, cx, cy, ox, oy);
    pixman_image_set_transform(f.mPixSrc, &t);
    pixman_image_set_filter(f.mPixSrc, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    // The rotated picture's bounding box.
    int box = int(std::ceil(SRC * (std::fabs(c) + std::fabs(s))));
    int bx = int(ox + cx - box / 2.0), by = int(oy + cy - box / 2.0);
    // The source position repeats the destination position because the transform expects
    // destination coordinates. Box pixels that map outside the picture read as transparent, so
    // OVER leaves them unchanged, yet they still cost time.
    for (auto _ : state)
        pixman_image_composite32(PIXMAN_OP_OVER, f.mPixSrc, nullptr, f.mPixDest, bx, by, 0, 0, bx, by, box,
                                 box);
    pixman_image_set_transform(f.mPixSrc, nullptr);
    // Counts the picture's 256 x 256 pixels, not the 321 x 321 box, to match the other side.
    Rate(state, double(SRC) * SRC);
}
BENCHMARK(BM_RotatedBilinear_Pixman);

void BM_RotatedSmall_Pixman(benchmark::State& state)
{
    SmallFixture& f = GetSmall();
    // Matrices and boxes are worked out before the loop, so the timing holds the transform changes
    // and composites but no trigonometry.
    pixman_transform_t turns[SMALL_TURNS];
    int boxes[SMALL_TURNS][4];
    const double cx = SMALL_W / 2.0, cy = SMALL_H / 2.0, ox = 40, oy = 40;
    for (int k = 0; k < SMALL_TURNS; ++k) {
        const double c = std::cos(SmallAngle(k)), s = std::sin(SmallAngle(k));
        // At k = 0 the angle is 0.1, the turned size about 20.7 x 49.4, and the box 21 x 50 at
        // (37, 39).
        turns[k] = TurnedAbout(SmallAngle(k), cx, cy, ox, oy);
        // Each turned picture's bounding box, which pixman walks whole.
        const double w = SMALL_W * std::fabs(c) + SMALL_H * std::fabs(s),
                     h = SMALL_W * std::fabs(s) + SMALL_H * std::fabs(c);
        boxes[k][0] = int(ox + cx - w / 2.0);
        boxes[k][1] = int(oy + cy - h / 2.0);
        boxes[k][2] = int(std::ceil(w));
        boxes[k][3] = int(std::ceil(h));
    }
    pixman_image_set_filter(f.mPixSrc, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    for (auto _ : state)
        for (int k = 0; k < SMALL_TURNS; ++k) {
            // One source image serves all the angles, so its transform has to change before each
            // composite; that cost is part of the measurement.
            pixman_image_set_transform(f.mPixSrc, &turns[k]);
            pixman_image_composite32(PIXMAN_OP_OVER, f.mPixSrc, nullptr, f.mPixDest, boxes[k][0], boxes[k][1],
                                     0, 0, boxes[k][0], boxes[k][1], boxes[k][2], boxes[k][3]);
        }
    pixman_image_set_transform(f.mPixSrc, nullptr);
    Rate(state, SmallPixels());
}
BENCHMARK(BM_RotatedSmall_Pixman);

void StretchLumo(benchmark::State& state, bool quick)
{
    Fixture& f = Get();
    int w = int(state.range(0)), h = int(state.range(1));
    for (auto _ : state)
        f.mDest.BlitStretched(&f.mSrc, Rect(0, 0, w, h), Rect(0, 0, SRC, SRC), Rect(0, 0, DEST, DEST),
                              Color::White, DRAWMODE_NORMAL, quick);
    // Stretches count destination pixels, 192,000 for 480 x 400, where the rotations count source
    // pixels.
    Rate(state, double(w) * h);
}

// draw() at each step with pixman's source scaled by (sx, sy) under filter.
template <typename Draw>
void ScaledPixman(benchmark::State& state, Pictures& f, double sx, double sy, pixman_filter_t filter,
                  Draw draw)
{
    pixman_transform_t t;
    // The scale is source size over destination size, because pixman maps destination to source:
    // 256 / 480 = 0.53 enlarges and 256 / 100 = 2.56 reduces.
    pixman_transform_init_scale(&t, pixman_double_to_fixed(sx), pixman_double_to_fixed(sy));
    pixman_image_set_transform(f.mPixSrc, &t);
    pixman_image_set_filter(f.mPixSrc, filter, nullptr, 0);
    for (auto _ : state)
        draw();
    // The image outlives this benchmark in its fixture, so the scale is taken off again. The
    // filter stays, and the next user sets its own.
    pixman_image_set_transform(f.mPixSrc, nullptr);
}

void StretchPixman(benchmark::State& state, pixman_filter_t filter)
{
    Fixture& f = Get();
    int w = int(state.range(0)), h = int(state.range(1));
    ScaledPixman(state, f, double(SRC) / w, double(SRC) / h, filter, [&] {
        pixman_image_composite32(PIXMAN_OP_OVER, f.mPixSrc, nullptr, f.mPixDest, 0, 0, 0, 0, 0, 0, w, h);
    });
    Rate(state, double(w) * h);
}

void BM_QuickStretch_Lumo(benchmark::State& state)
{
    StretchLumo(state, true);
}
void BM_NearestStretch_Pixman(benchmark::State& state)
{
    StretchPixman(state, PIXMAN_FILTER_NEAREST);
}
void BM_FilteredStretch_Lumo(benchmark::State& state)
{
    StretchLumo(state, false);
}
void BM_BilinearStretch_Pixman(benchmark::State& state)
{
    StretchPixman(state, PIXMAN_FILTER_BILINEAR);
}

// The filtered reduction averages every source pixel under a destination pixel, where pixman's bilinear
// filter reads four; its separable box filter does the same work, and is the like-for-like peer.
void BM_BoxStretch_Pixman(benchmark::State& state)
{
    Fixture& f = Get();
    int w = int(state.range(0)), h = int(state.range(1));
    pixman_fixed_t sx = pixman_double_to_fixed(double(SRC) / w), sy = pixman_double_to_fixed(double(SRC) / h);
    pixman_transform_t t;
    pixman_transform_init_scale(&t, sx, sy);
    pixman_image_set_transform(f.mPixSrc, &t);
    int count = 0;
    // The box kernels are sized by the scale, 2.56 by 2.84 source pixels for 100 x 90, and the
    // impulse kernels add no smoothing of their own. Zero subsample bits give one filter phase per
    // axis. count receives the length of the array, which set_filter needs.
    pixman_fixed_t* params = pixman_filter_create_separable_convolution(
        &count, sx, sy, PIXMAN_KERNEL_IMPULSE, PIXMAN_KERNEL_IMPULSE, PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, 0,
        0);
    pixman_image_set_filter(f.mPixSrc, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, params, count);
    for (auto _ : state)
        pixman_image_composite32(PIXMAN_OP_OVER, f.mPixSrc, nullptr, f.mPixDest, 0, 0, 0, 0, 0, 0, w, h);
    // Takes the convolution off the shared image. The parameter array belongs to the caller and is
    // released with free() after the timed loop.
    pixman_image_set_filter(f.mPixSrc, PIXMAN_FILTER_NEAREST, nullptr, 0);
    pixman_image_set_transform(f.mPixSrc, nullptr);
    free(params);
    Rate(state, double(w) * h);
}

// The small stretches of an effect frame: a soft 32 x 32 cell enlarged to 35 x 35 and halved to 16 x 16,
// over a destination of partial alpha as effects leave it, side by side across the destination. The
// cells come from a strip of as many, each of its own colour: the same one each time (a trail's marks,
// which a stretched picture kept from the first draw serves) or each its own (a sheet's frames).
constexpr int CELL = 32, CELLS = 12, CELLS_W = CELLS * 40, CELLS_H = 40;

std::vector<uint32_t> Blobs()
{
    const int w = CELL * CELLS;
    std::vector<uint32_t> pixels(size_t(w) * CELL);
    for (int y = 0; y < CELL; ++y)
        for (int x = 0; x < w; ++x) {
            // d2 is the squared distance from the cell's centre, scaled to reach 64 at the radius
            // of 16. Eight pixels out it is 64 * 64 / 256 = 16, which gives alpha 191.
            int cx = x % CELL - CELL / 2, cy = y - CELL / 2,
                d2 = (cx * cx + cy * cy) * 64 / (CELL * CELL / 4);
            // The cut at 64 also guards the subtraction: the largest d2 that gets through, 63,
            // still leaves 3.
            uint32_t a = d2 >= 64 ? 0 : uint32_t(255 - d2 * 4);
            // Red and green restart in each cell, while blue steps by 20 from cell to cell, up to
            // 220, and so tells them apart.
            pixels[size_t(y * w + x)] =
                a << 24 | uint32_t(x % CELL * 8) << 16 | uint32_t(y * 8) << 8 | uint32_t(x / CELL * 20);
        }
    return pixels;
}

struct CellFixture : Pictures
{
    // Uses the app of Get()'s fixture instead of building another. That call completes the other
    // static first, so it is also destroyed after this one.
    CellFixture() : Pictures(&Get().mApp, Blobs(), CELL * CELLS, CELL, CELLS_W, CELLS_H, 0x80402010) {}
};

CellFixture& Cells()
{
    static CellFixture f;
    return f;
}

void BM_FilteredCells_Lumo(benchmark::State& state)
{
    CellFixture& f = Cells();
    const int side = int(state.range(0));
    const bool distinct = state.range(1) != 0;
    for (auto _ : state)
        for (int k = 0; k < CELLS; ++k)
            f.mDest.BlitStretched(&f.mSrc, Rect(k * 40 + k % 3, 1 + k % 2, side, side),
                                  Rect(distinct ? k * CELL : 0, 0, CELL, CELL), Rect(0, 0, CELLS_W, CELLS_H),
                                  Color::White, DRAWMODE_NORMAL, false);
    Rate(state, double(side) * side * CELLS);
    state.SetLabel(distinct ? "cells of a sheet" : "one cell");
}

void BM_BilinearCells_Pixman(benchmark::State& state)
{
    CellFixture& f = Cells();
    const int side = int(state.range(0));
    const bool distinct = state.range(1) != 0;
    ScaledPixman(state, f, double(CELL) / side, double(CELL) / side, PIXMAN_FILTER_BILINEAR, [&] {
        // The source offset is taken in destination units, before the scale.
        for (int k = 0; k < CELLS; ++k)
            pixman_image_composite32(PIXMAN_OP_OVER, f.mPixSrc, nullptr, f.mPixDest, distinct ? k * side : 0,
                                     0, 0, 0, k * 40 + k % 3, 1 + k % 2, side, side);
    });
    Rate(state, double(side) * side * CELLS);
    state.SetLabel(distinct ? "cells of a sheet" : "one cell");
}
// Each pair is the drawn side and whether the cells differ. The text starts after the arrow so
// that it can continue a BENCHMARK chain.
#define CELL_SIZES Args({35, 0})->Args({35, 1})->Args({16, 0})->Args({16, 1})
BENCHMARK(BM_FilteredCells_Lumo)->CELL_SIZES;
BENCHMARK(BM_BilinearCells_Pixman)->CELL_SIZES;

// An enlargement and a reduction of the 256 x 256 picture.
#define STRETCH_SIZES Args({480, 400})->Args({100, 90})
BENCHMARK(BM_QuickStretch_Lumo)->STRETCH_SIZES;
BENCHMARK(BM_NearestStretch_Pixman)->STRETCH_SIZES;
BENCHMARK(BM_FilteredStretch_Lumo)->STRETCH_SIZES;
BENCHMARK(BM_BilinearStretch_Pixman)->STRETCH_SIZES;
// Runs at the reduction alone, where a destination pixel covers several source pixels and the box
// has something to average.
BENCHMARK(BM_BoxStretch_Pixman)->Args({100, 90});

} // namespace

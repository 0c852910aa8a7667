// Blits into display surfaces (565, 555 and x888) in pixels per second at 16 x 16, 64 x 64 and 800 x 600,
// each beside pixman doing the same work on r5g6b5 or x8r8g8b8 in the same run; then a synthetic board
// frame (background copy, 300 alpha sprites, 50 additive particles, 10 rotated sprites, text) both ways.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cmath>
#include <memory>
#include <vector>

#include "display/DDImage.h"
#include "display/DDInterface.h"
#include "foundation/Matrix3.h"
#include "graphics/BlitRows.h"
#include "graphics/MemoryImage.h"
#include "platform/DirectDraw.h"
#include "raster/TriRaster.h"

#include "BenchApp.h"

using namespace Lumo;

namespace {

// The layout travels as a benchmark's first integer argument and is cast back inside it.
// SurfaceDisplay turns it into a desktop depth plus a 555 flag before it builds the display, while
// the pixman runs choose a pixel format and the bytes per pixel from it, so a new layout has to be
// handled in both places.
enum Layout
{
    L565,
    L555,
    L888
};

// The kind of blit, passed as a benchmark's second argument. The values also index PATH_NAMES, and
// registration loops from ALPHA to LAST_PATH, so a path added at the end must move LAST_PATH or it
// is never run.
enum Path
{
    ALPHA,
    ADDITIVE,
    ROTATED,
    QUICK_STRETCH,
    SMOOTH_STRETCH,
    MATRIX,
    MIRRORED,
    TINTED,
    TINTED_ADDITIVE,
    TINTED_ROTATED,
    PALETTE_ROTATED,
    QUICK_REDUCTION,
    SMOOTH_REDUCTION,
    LAST_PATH = SMOOTH_REDUCTION
};

// Indexed by Path, so the names must stay in the enum's order, one for each value.
const char* const PATH_NAMES[] = {"alpha",           "additive",       "rotated",        "quick stretch",
                                  "smooth stretch",  "matrix",         "mirrored",       "tinted",
                                  "tinted additive", "tinted rotated", "palette rotated", "quick reduction",
                                  "smooth reduction"};

// The colour of the tinted paths: neither white nor grey, and not opaque.
const Color TINT(255, 160, 96, 200);

// The blit's size for a size argument: 16, 64, or 800 (which means 800 x 600).
void SizeOf(int arg, int& w, int& h)
{
    w = arg;
    h = arg == 800 ? 600 : arg;
}

// The stretches enlarge the source's top left quarter into w x h; the reductions draw the whole w x h
// source into w / 2 x h / 2, and are counted by the pixels they draw.
bool Reduces(Path path)
{
    return path == QUICK_REDUCTION || path == SMOOTH_REDUCTION;
}

double DrawnPixels(Path path, int w, int h)
{
    // For the 800 argument a reduction counts 400 x 300 = 120000 pixels, where the other paths
    // count 480000. Both sides of the comparison use this count, so their rates can be set against
    // each other.
    return Reduces(path) ? double(w / 2) * (h / 2) : double(w) * h;
}

// Makes a blob of one colour whose alpha falls from the middle to nothing at the edges. The colour
// is not multiplied by the alpha and stays in the fully clear pixels too.
std::vector<uint32_t> SoftPixels(int w, int h, uint32_t rgb)
{
    std::vector<uint32_t> pixels(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Offsets are taken from pixel centres as fractions of the size, so a source that is
            // not square gets an ellipse. At 16 x 16, pixel (0, 8) gives dx = -0.469 and dy =
            // 0.031, hence d = 0.94 and an alpha of 15.
            float dx = (x + 0.5f) / w - 0.5f, dy = (y + 0.5f) / h - 0.5f;
            float d = std::sqrt(dx * dx + dy * dy) * 2;
            // The corners lie beyond d = 1. Without the test, 1 - d would be negative there, and
            // converting a negative float to an unsigned integer is undefined.
            uint32_t a = d >= 1 ? 0 : uint32_t((1 - d) * 255);
            pixels[size_t(y) * size_t(w) + size_t(x)] = a << 24 | rgb;
        }
    return pixels;
}

// A 2D display of the layout on the dummy driver, with an 800 x 600 surface image to draw into.
struct SurfaceDisplay
{
    explicit SurfaceDisplay(Layout layout)
    {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        SDL_InitSubSystem(SDL_INIT_VIDEO);
        TriRaster::InitSpanTable();
        // These settings are global and are made before the display is initialised below. The
        // destructor resets them so that one benchmark's layout does not carry over to the next.
        Platform::GetDirectDrawFaults().mDesktopDepth = layout == L888 ? 32 : 16;
        Platform::GetDirectDrawFaults().mDesktop555 = layout == L555;
        mWindow = SDL_CreateWindow("bench", 0, 0, 800, 600, SDL_WINDOW_HIDDEN);
        LumoBench::App().mApp.mWidth = 800;
        LumoBench::App().mApp.mHeight = 600;
        mDisplay = std::make_unique<DDInterface>(&LumoBench::App().mApp);
        mOk = mDisplay->Init(SDL_GetWindowID(mWindow), true) == RESULT_OK;
        mDest = std::make_unique<DDImage>(mDisplay.get());
        std::vector<uint32_t> pixels(800 * 600, 0xFF203040);
        mDest->SetPixels(pixels.data(), 800, 600, true);
        // The surface is only made if the display came up; either failure leaves mOk false.
        mOk = mOk && mDest->GenerateSurface();
        mDest->DropSoftwareCopies();
    }
    // The image goes before the display it was created from, and both go before the window. Left
    // to the members' own destructors, they would be released only after this body had already
    // destroyed the window.
    ~SurfaceDisplay()
    {
        mDest.reset();
        mDisplay.reset();
        SDL_DestroyWindow(mWindow);
        Platform::ResetDirectDrawFaults();
    }
    SDL_Window* mWindow;
    std::unique_ptr<DDInterface> mDisplay;
    std::unique_ptr<DDImage> mDest;
    // Must be checked before drawing into mDest: the constructor reports failure only through this
    // flag.
    bool mOk = false;
};

// Draws the source once by the chosen path, at or near the destination's top left corner. The
// integer after the colour is 1 for the additive paths and 0 for the others.
void DrawPath(DDImage& dest, MemoryImage& src, Path path, int w, int h)
{
    const Color white(255, 255, 255);
    const Color& colour = path == TINTED || path == TINTED_ADDITIVE || path == TINTED_ROTATED ? TINT : white;
    const Rect all(0, 0, 800, 600);
    switch (path) {
    case ALPHA:
    case TINTED:
        dest.Blit(&src, 0, 0, Rect(0, 0, w, h), colour, 0);
        break;
    case ADDITIVE:
    case TINTED_ADDITIVE:
        dest.Blit(&src, 0, 0, Rect(0, 0, w, h), colour, 1);
        break;
    case ROTATED:
    case PALETTE_ROTATED:
    case TINTED_ROTATED:
        // The angle is tiny but not zero: 400 pixels from the centre it shifts a point by only 0.4
        // of a pixel, so about as many pixels are drawn as in the plain blit while the work is
        // still that of a rotation.
        dest.BlitRotated(&src, 0.25f, 0.25f, Rect(0, 0, w, h), all, colour, 0, 0.001, w / 2.0f, h / 2.0f);
        break;
    case MIRRORED:
        dest.BlitMirrored(&src, 0, 0, Rect(0, 0, w, h), white, 0);
        break;
    case QUICK_STRETCH:
        dest.BlitStretched(&src, Rect(0, 0, w, h), Rect(0, 0, w / 2, h / 2), all, white, 0, true);
        break;
    case SMOOTH_STRETCH:
        dest.BlitStretched(&src, Rect(0, 0, w, h), Rect(0, 0, w / 2, h / 2), all, white, 0, false);
        break;
    case QUICK_REDUCTION:
    case SMOOTH_REDUCTION:
        dest.BlitStretched(&src, Rect(0, 0, w / 2, h / 2), Rect(0, 0, w, h), all, white, 0,
                           path == QUICK_REDUCTION);
        break;
    case MATRIX: {
        Matrix3 identity;
        dest.BlitMatrix(&src, w / 2.0f, h / 2.0f, identity, all, white, 0, Rect(0, 0, w, h), false);
        break;
    }
    }
}

// The arguments are layout, path, size and plain. The destination is not cleared between
// iterations, so each blit blends onto the result of the one before.
void BM_Surface(benchmark::State& state)
{
    Layout layout = Layout(state.range(0));
    Path path = Path(state.range(1));
    int w, h;
    SizeOf(int(state.range(2)), w, h);
    SurfaceDisplay display(layout);
    if (!display.mOk) {
        state.SkipWithError("no display");
        return;
    }
    MemoryImage src(&LumoBench::App().mApp);
    std::vector<uint32_t> pixels = SoftPixels(w, h, 0xC08040);
    src.SetPixels(pixels.data(), w, h, true);
    // The source has one colour and differs only in alpha, so it holds at most 256 distinct
    // values.
    if (path == PALETTE_ROTATED && !src.ConvertToPalette()) {
        state.SkipWithError("no palette");
        return;
    }
    // The fourth argument asks for the plain loops instead of the vector rows.
    const bool plain = state.range(3) != 0;
    // The level is shared by the whole process, so it is saved here and put back after the loop;
    // otherwise a plain run would slow every benchmark after it. Both early returns come before
    // the change.
    SimdLevel level = CurrentSimdLevel();
    if (plain)
        SetSimdLevel(SimdLevel::SCALAR);
    for (auto _ : state)
        DrawPath(*display.mDest, src, path, w, h);
    SetSimdLevel(level);
    state.SetLabel(std::string(plain ? "plain " : "") + PATH_NAMES[path]);
    state.counters["Mpixel/s"] = benchmark::Counter(DrawnPixels(path, w, h) * double(state.iterations()) / 1e6,
                                                    benchmark::Counter::kIsRate);
}

// pixman's composite of the same work: over, add, a bilinear transform, nearest and bilinear scaling by a
// half (enlarging) and by two (reducing), a nearest mirroring transform; tinted paths through a solid mask of component alpha. The palette source
// is given to pixman as its plain pixels.
void BM_Pixman(benchmark::State& state)
{
    Layout layout = Layout(state.range(0));
    Path path = Path(state.range(1));
    int w, h;
    SizeOf(int(state.range(2)), w, h);
    std::vector<uint32_t> srcPixels = SoftPixels(w, h, 0xC08040);
    // pixman expects colours already multiplied by their alpha, unlike the pixels SoftPixels
    // makes. For example, a red of 192 at alpha 15 becomes 192 * 15 / 255 = 11.
    for (uint32_t& p : srcPixels) {
        uint32_t a = p >> 24;
        auto pre = [a](uint32_t c) { return c * a / 255; };
        p = a << 24 | pre(p >> 16 & 0xFF) << 16 | pre(p >> 8 & 0xFF) << 8 | pre(p & 0xFF);
    }
    pixman_format_code_t format = layout == L888   ? PIXMAN_x8r8g8b8
                                  : layout == L565 ? PIXMAN_r5g6b5
                                                   : PIXMAN_x1r5g5b5;
    int bpp = layout == L888 ? 4 : 2;
    std::vector<uint8_t> destPixels(size_t(800) * 600 * size_t(bpp), 0x40);
    // pixman works on these pixels in place, without a copy, so both vectors must outlive the
    // images made over them.
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, srcPixels.data(), w * 4);
    pixman_image_t* dest =
        pixman_image_create_bits(format, 800, 600, reinterpret_cast<uint32_t*>(destPixels.data()), 800 * bpp);
    pixman_op_t op = path == ADDITIVE || path == TINTED_ADDITIVE ? PIXMAN_OP_ADD : PIXMAN_OP_OVER;
    pixman_image_t* mask = nullptr;
    if (path == TINTED || path == TINTED_ADDITIVE || path == TINTED_ROTATED) {
        // Widens 8 bits to 16 so that full scale stays full scale: 255 * 257 = 65535, and 96
        // becomes 24672.
        auto wide = [](int c) { return uint16_t(c * 257); };
        pixman_color_t tint{wide(TINT.mRed), wide(TINT.mGreen), wide(TINT.mBlue), wide(TINT.mAlpha)};
        mask = pixman_image_create_solid_fill(&tint);
        // Makes each channel of the mask scale the same channel of the source. Without it only the
        // mask's alpha would count and the tint's colour would be lost.
        pixman_image_set_component_alpha(mask, 1);
    }
    if (path == MIRRORED) {
        pixman_transform_t t;
        pixman_transform_init_identity(&t);
        // The transform maps destination to source, here x to w - x. At a width of 16, the first
        // pixel's centre 0.5 reads from 15.5, the last source column, and 15.5 reads from 0.5.
        t.matrix[0][0] = pixman_int_to_fixed(-1);
        t.matrix[0][2] = pixman_int_to_fixed(w);
        pixman_image_set_transform(src, &t);
        pixman_image_set_filter(src, PIXMAN_FILTER_NEAREST, nullptr, 0);
    } else if (path == ROTATED || path == TINTED_ROTATED || path == PALETTE_ROTATED) {
        pixman_transform_t t;
        // In pixman's 16.16 fixed point the sine of 0.001 is still 65, not zero, so this does not
        // collapse into an unrotated copy.
        pixman_transform_init_rotate(&t, pixman_double_to_fixed(std::cos(0.001)),
                                     pixman_double_to_fixed(std::sin(0.001)));
        pixman_image_set_transform(src, &t);
        pixman_image_set_filter(src, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    } else if (path == QUICK_STRETCH || path == SMOOTH_STRETCH) {
        pixman_transform_t t;
        // Scaling by a half enlarges, because the transform leads from destination to source: the
        // destination's w x h area reads just the top left w / 2 x h / 2.
        pixman_transform_init_scale(&t, pixman_double_to_fixed(0.5), pixman_double_to_fixed(0.5));
        pixman_image_set_transform(src, &t);
        pixman_image_set_filter(src, path == QUICK_STRETCH ? PIXMAN_FILTER_NEAREST : PIXMAN_FILTER_BILINEAR,
                                nullptr, 0);
    } else if (Reduces(path)) {
        // Each destination pixel's centre falls on the corner its 2 x 2 source pixels share, so the bilinear
        // filter averages them evenly, as the smooth stretch's averaging does at this scale.
        pixman_transform_t t;
        pixman_transform_init_scale(&t, pixman_int_to_fixed(2), pixman_int_to_fixed(2));
        pixman_image_set_transform(src, &t);
        pixman_image_set_filter(src, path == QUICK_REDUCTION ? PIXMAN_FILTER_NEAREST : PIXMAN_FILTER_BILINEAR,
                                nullptr, 0);
    }
    const int drawnW = Reduces(path) ? w / 2 : w, drawnH = Reduces(path) ? h / 2 : h;
    for (auto _ : state)
        pixman_image_composite32(op, src, mask, dest, 0, 0, 0, 0, 0, 0, drawnW, drawnH);
    if (mask)
        pixman_image_unref(mask);
    pixman_image_unref(src);
    pixman_image_unref(dest);
    state.SetLabel(std::string("pixman ") + PATH_NAMES[path]);
    state.counters["Mpixel/s"] = benchmark::Counter(DrawnPixels(path, w, h) * double(state.iterations()) / 1e6,
                                                    benchmark::Counter::kIsRate);
}

// Every layout, path and size, ours and pixman's taking turns case by case, so that each ratio compares
// runs moments apart on a shared machine; then the plain loops of every path, to show what the vector rows
// give.
const bool PATHS_REGISTERED = [] {
    // Runs during static initialisation, so the cases exist before the benchmarks are started; the
    // bool is there only to hold the call. Each pass of this loop covers 3 layouts, 13 paths and 3
    // sizes, which is 117 cases of BM_Surface.
    for (int plain : {0, 1})
        for (int layout : {L565, L555, L888})
            for (int path = ALPHA; path <= LAST_PATH; ++path)
                for (int size : {16, 64, 800}) {
                    benchmark::RegisterBenchmark("BM_Surface", BM_Surface)->Args({layout, path, size, plain});
                    // The plain switch has no meaning for pixman, so its cases are registered in
                    // the first pass only.
                    if (!plain)
                        benchmark::RegisterBenchmark("BM_Pixman", BM_Pixman)->Args({layout, path, size, 0});
                }
    return true;
}();

// The synthetic board frame.
struct FrameSprites
{
    // Builds the images that both board frames draw from, so that the two work on the same pixels.
    FrameSprites()
        : mBackground(&LumoBench::App().mApp), mSprite(&LumoBench::App().mApp),
          mParticle(&LumoBench::App().mApp), mBig(&LumoBench::App().mApp), mGlyph(&LumoBench::App().mApp)
    {
        std::vector<uint32_t> back(800 * 600);
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 800; ++x)
                back[size_t(y) * 800 + size_t(x)] =
                    0xFF000000u | uint32_t(x & 0xFF) << 16 | uint32_t(y & 0xFF) << 8;
        mBackground.SetPixels(back.data(), 800, 600, true);
        auto sprite = SoftPixels(24, 24, 0x80C0FF);
        mSprite.SetPixels(sprite.data(), 24, 24, true);
        auto particle = SoftPixels(16, 16, 0xFFC040);
        mParticle.SetPixels(particle.data(), 16, 16, true);
        auto big = SoftPixels(64, 64, 0x40FF80);
        mBig.SetPixels(big.data(), 64, 64, true);
        auto glyph = SoftPixels(8, 12, 0xFFFFFF);
        mGlyph.SetPixels(glyph.data(), 8, 12, true);
    }
    MemoryImage mBackground, mSprite, mParticle, mBig, mGlyph;
};

// The opaque background covers the whole destination first, so every iteration starts from the
// same picture and the additive particles do not pile up from frame to frame.
void BM_BoardFrame(benchmark::State& state)
{
    SurfaceDisplay display(Layout(state.range(0)));
    if (!display.mOk) {
        state.SkipWithError("no display");
        return;
    }
    // The background gets a surface of its own from the same display, unlike the sprites, which
    // stay in memory. It is declared after the display and is therefore destroyed before it.
    auto background = std::make_unique<DDImage>(display.mDisplay.get());
    FrameSprites sprites;
    background->SetPixels(sprites.mBackground.GetPixels(), 800, 600, true);
    background->GenerateSurface();
    const Color white(255, 255, 255);
    const Rect all(0, 0, 800, 600);
    DDImage& dest = *display.mDest;
    for (auto _ : state) {
        dest.Blit(background.get(), 0, 0, all, white, 0);
        // The multipliers scatter the sprites the same way in every run. The remainders are 800 -
        // 24 and 600 - 24, so each sprite lies wholly inside the frame: number 21 lands at x = 777
        // % 776 = 1 and y = 1113 % 576 = 537.
        for (int i = 0; i < 300; ++i)
            dest.Blit(&sprites.mSprite, (i * 37) % 776, (i * 53) % 576, Rect(0, 0, 24, 24), white, 0);
        for (int i = 0; i < 50; ++i)
            dest.Blit(&sprites.mParticle, (i * 71) % 784, (i * 29) % 584, Rect(0, 0, 16, 16), white, 1);
        // Ten angles from 0 to 1.8 radians, each about the middle of the 64 x 64 image, with x
        // running from 100 to 640.
        for (int i = 0; i < 10; ++i)
            dest.BlitRotated(&sprites.mBig, float(100 + i * 60), 300.5f, Rect(0, 0, 64, 64), all, white, 0,
                             0.2 * i, 32, 32);
        for (int i = 0; i < 60; ++i)
            dest.Blit(&sprites.mGlyph, 20 + i * 9, 20, Rect(0, 0, 8, 12), Color(255, 230, 120), 0);
    }
    state.SetLabel(state.range(0) == L888 ? "x888" : "565");
}
BENCHMARK(BM_BoardFrame)->Arg(L565)->Arg(L888)->Unit(benchmark::kMillisecond);

// Repeats the counts, positions and drawing order of BM_BoardFrame, so a change to one frame has
// to be made in the other as well. It needs no display, only a block of memory in the same pixel
// format.
void BM_PixmanBoardFrame(benchmark::State& state)
{
    bool x888 = state.range(0) == L888;
    int bpp = x888 ? 4 : 2;
    FrameSprites sprites;
    std::vector<uint8_t> destPixels(size_t(800) * 600 * size_t(bpp));
    pixman_image_t* dest =
        pixman_image_create_bits(x888 ? PIXMAN_x8r8g8b8 : PIXMAN_r5g6b5, 800, 600,
                                 reinterpret_cast<uint32_t*>(destPixels.data()), 800 * bpp);
    // The image made here refers to the sprite's own pixels, so the sprites must stay alive until
    // the images are released at the end.
    auto wrap = [](MemoryImage& image) {
        return pixman_image_create_bits(PIXMAN_a8r8g8b8, image.mWidth, image.mHeight, image.GetPixels(),
                                        image.mWidth * 4);
    };
    pixman_image_t* back = wrap(sprites.mBackground);
    pixman_image_t* sprite = wrap(sprites.mSprite);
    pixman_image_t* particle = wrap(sprites.mParticle);
    pixman_image_t* big = wrap(sprites.mBig);
    pixman_image_t* glyph = wrap(sprites.mGlyph);
    // The text colour of the other frame (255, 230, 120) in 16 bits per channel: 230 is 0xE6 and
    // becomes 0xE6E6.
    pixman_color_t tint{0xFFFF, 0xE6E6, 0x7878, 0xFFFF};
    pixman_image_t* tintImage = pixman_image_create_solid_fill(&tint);
    pixman_image_set_filter(big, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_SRC, back, nullptr, dest, 0, 0, 0, 0, 0, 0, 800, 600);
        for (int i = 0; i < 300; ++i)
            pixman_image_composite32(PIXMAN_OP_OVER, sprite, nullptr, dest, 0, 0, 0, 0, (i * 37) % 776,
                                     (i * 53) % 576, 24, 24);
        for (int i = 0; i < 50; ++i)
            pixman_image_composite32(PIXMAN_OP_ADD, particle, nullptr, dest, 0, 0, 0, 0, (i * 71) % 784,
                                     (i * 29) % 584, 16, 16);
        for (int i = 0; i < 10; ++i) {
            pixman_transform_t t;
            pixman_transform_init_rotate(&t, pixman_double_to_fixed(std::cos(0.2 * i)),
                                         pixman_double_to_fixed(std::sin(0.2 * i)));
            // The transform stays on the image until it is replaced, so it is set anew for each
            // angle; the filter set before the loop holds for them all.
            pixman_image_set_transform(big, &t);
            pixman_image_composite32(PIXMAN_OP_OVER, big, nullptr, dest, 0, 0, 0, 0, 100 + i * 60, 300, 64,
                                     64);
        }
        // The colour is the source and the glyph the mask, so the glyph's alpha decides how much
        // of the colour reaches each pixel.
        for (int i = 0; i < 60; ++i)
            pixman_image_composite32(PIXMAN_OP_OVER, tintImage, glyph, dest, 0, 0, 0, 0, 20 + i * 9, 20, 8,
                                     12);
    }
    // Frees only pixman's image objects; the pixels belong to the sprites and to destPixels.
    for (pixman_image_t* image : {dest, back, sprite, particle, big, glyph, tintImage})
        pixman_image_unref(image);
    state.SetLabel(x888 ? "pixman x888" : "pixman 565");
}
BENCHMARK(BM_PixmanBoardFrame)->Arg(L565)->Arg(L888)->Unit(benchmark::kMillisecond);

} // namespace

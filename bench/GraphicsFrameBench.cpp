// One composite frame drawn through the drawing context into an 800 x 600 memory image, so the cost of a
// whole frame (and of each layer of it) can be read in milliseconds.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/LumoAppBase.h"
#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "graphics/NativeDisplay.h"

#include "BenchApp.h"

using namespace Lumo;

namespace {

using LumoBench::App;

// A soft round sprite: alpha falls off from the centre.
void MakeSprite(MemoryImage& image, int size, uint32_t rgb)
{
    std::vector<uint32_t> pixels(size_t(size) * size_t(size));
    float r = size * 0.5f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Distance is measured from the pixel's centre and divided by the radius, so 0 is the
            // middle and 1 the rim. For size 32, r is 16: pixel (16, 16) gives d of about 0.044
            // and alpha 243, while corner (0, 0) gives about 1.37.
            float d = std::sqrt((x + 0.5f - r) * (x + 0.5f - r) + (y + 0.5f - r) * (y + 0.5f - r)) / r;
            // Corners lie beyond the rim, where 1 - d is negative. They must be caught first,
            // since converting a negative float to unsigned is undefined.
            uint32_t a = d >= 1.0f ? 0 : uint32_t((1.0f - d) * 255.0f);
            // The colour is stored at full strength whatever the alpha, and rgb must leave its top
            // byte zero or it would corrupt the alpha.
            pixels[size_t(y) * size_t(size) + size_t(x)] = a << 24 | rgb;
        }
    image.SetPixels(pixels.data(), size, size, true);
}

void MakeBackground(MemoryImage& image, int w, int h)
{
    std::vector<uint32_t> pixels(size_t(w) * size_t(h));
    // Red and green repeat every 256 pixels and blue mixes both coordinates, so neighbouring
    // pixels differ; alpha is always 255.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pixels[size_t(y) * size_t(w) + size_t(x)] =
                0xFF000000u | uint32_t(x & 0xFF) << 16 | uint32_t(y & 0xFF) << 8 | uint32_t((x ^ y) & 0xFF);
    image.SetPixels(pixels.data(), w, h, true);
}

// Glyphs of 8 x 12 pixels cut from one sheet and drawn tinted, one blit each, the way a one-layer
// bitmap font draws.
class SheetFont : public Font
{
public:
    // The sheet is borrowed, so it must outlive this font and its clones.
    explicit SheetFont(MemoryImage* sheet) : mSheet(sheet)
    {
        mAscent = 10;
        mHeight = 12;
    }
    int MeasureString(const std::string& text) override { return int(text.size()) * 8; }
    int CharAdvance(char) override { return 8; }
    int CharAdvanceKerned(char, char) override { return 8; }
    void DrawString(Graphics* g, int x, int y, const std::string& text, const Color& color,
                    const Rect&) override
    {
        // Colour and tint flag belong to the caller's context, so both are saved here and put back
        // after the last glyph.
        Color saved = g->GetColor();
        bool tint = g->GetTintImages();
        g->SetColor(color);
        g->SetTintImages(true);
        for (char c : text) {
            // The sheet holds 16 x 6 = 96 cells, and codes from 96 up wrap round: 'A' (65) takes
            // column 1, row 4, at (8, 48), and 'a' (97) takes cell 1. The unsigned cast keeps
            // bytes above 127 from giving a negative cell.
            int cell = static_cast<unsigned char>(c) % 96;
            // y is the baseline, so the cell's top lies mAscent pixels above it.
            g->DrawImage(mSheet, x, y - mAscent, Rect((cell % 16) * 8, (cell / 16) * 12, 8, 12));
            x += 8;
        }
        g->SetTintImages(tint);
        g->SetColor(saved);
    }
    Font* Clone() override { return new SheetFont(*this); }

private:
    MemoryImage* mSheet;
};

void MakeGlyphSheet(MemoryImage& image)
{
    const int w = 128, h = 72;
    std::vector<uint32_t> pixels(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Columns 0 and 7 and rows 0, 1 and 11 of each cell stay clear. The speckle inside
            // runs on sheet coordinates, not cell coordinates, so it varies from cell to cell.
            bool on =
                ((x % 8) > 0 && (x % 8) < 7 && (y % 12) > 1 && (y % 12) < 11 && ((x * 5 + y * 3) % 7) < 4);
            pixels[size_t(y) * size_t(w) + size_t(x)] = on ? 0xFFFFFFFFu : 0x00FFFFFFu;
        }
    image.SetPixels(pixels.data(), w, h, true);
}

struct Frame
{
    Frame()
        : mScreen(&App().mApp), mBackground(&App().mApp), mSprite(&App().mApp), mParticle(&App().mApp),
          mRotated(&App().mApp), mSheet(&App().mApp), mFont(&mSheet)
    {
        // The screen is opaque, as a display's draw surface is.
        std::vector<uint32_t> black(800 * 600, 0xFF000000u);
        mScreen.SetPixels(black.data(), 800, 600, true);
        MakeBackground(mBackground, 800, 600);
        MakeSprite(mSprite, 32, 0x40A0FF);
        MakeSprite(mParticle, 16, 0xFF8020);
        MakeSprite(mRotated, 64, 0x80FF40);
        MakeGlyphSheet(mSheet);
        // 300 glyphs: 10 lines of 30 characters, one colour tag each.
        for (int i = 0; i < 10; ++i)
            mLines.push_back("^FFD040^Score " + std::to_string(123456 + i * 7) + " orange pegs: 25!");
    }

    void Background(Graphics& g) { g.DrawImage(&mBackground, 0, 0); }
    void Sprites(Graphics& g, int frame)
    {
        g.SetDrawMode(DrawMode::Normal);
        // Each frame moves the sprites one pixel right, wrapping at 780. Being 32 wide, those
        // starting past x = 768 hang over the right edge and need clipping.
        for (int i = 0; i < 150; ++i)
            g.DrawImage(&mSprite, (i * 53 + frame) % 780, (i * 97) % 580);
    }
    void Particles(Graphics& g, int frame)
    {
        g.SetDrawMode(DrawMode::Additive);
        g.SetTintImages(true);
        // With white as the tint, only the alpha of 180 weakens the particles.
        g.SetColor(Color(255, 255, 255, 180));
        for (int i = 0; i < 50; ++i)
            g.DrawImage(&mParticle, (i * 131 + frame) % 790, (i * 71) % 590);
        // Rotated comes next on the same context in the composite frame and sets neither state
        // itself, so both are put back here.
        g.SetTintImages(false);
        g.SetDrawMode(DrawMode::Normal);
    }
    void Rotated(Graphics& g, int frame)
    {
        // Sprites start 72 pixels apart, from x = 40 to 688, each turned 0.1 further than the one
        // before.
        for (int i = 0; i < 10; ++i)
            g.DrawImageRotatedF(&mRotated, 40.0f + i * 72.0f, 260.0f, 0.1 * (i + frame));
    }
    void Text(Graphics& g)
    {
        g.SetFont(&mFont);
        g.SetColor(Color::White);
        for (size_t i = 0; i < mLines.size(); ++i)
            g.DrawTaggedString(mLines[i], 20, 40 + int(i) * 14);
    }

    MemoryImage mScreen;
    MemoryImage mBackground;
    MemoryImage mSprite;
    MemoryImage mParticle;
    MemoryImage mRotated;
    MemoryImage mSheet;
    // Holds the address of this object's own mSheet, so a copied Frame would have a font still
    // pointing into the original.
    SheetFont mFont;
    std::vector<std::string> mLines;
};

// Built on the first call and shared by the benchmarks here, including mScreen, whose pixels carry
// over from one to the next.
Frame& TheFrame()
{
    static Frame frame;
    return frame;
}

template <typename Layer> void RunLayer(benchmark::State& state, Layer layer)
{
    Frame& f = TheFrame();
    int n = 0;
    for (auto _ : state) {
        // A new context for each iteration starts every frame from default drawing state; its
        // construction is part of the measured time.
        Graphics g(&f.mScreen);
        layer(f, g, n++);
        benchmark::DoNotOptimize(f.mScreen.mBits.get());
    }
}

void BM_CompositeFrame(benchmark::State& state)
{
    RunLayer(state, [](Frame& f, Graphics& g, int n) {
        // The opaque background goes first and covers the previous frame, so blending does not
        // build up between iterations.
        f.Background(g);
        f.Sprites(g, n);
        f.Particles(g, n);
        f.Rotated(g, n);
        f.Text(g);
    });
}
BENCHMARK(BM_CompositeFrame)->Unit(benchmark::kMillisecond);

void BM_FrameBackground(benchmark::State& state)
{
    RunLayer(state, [](Frame& f, Graphics& g, int) { f.Background(g); });
}
BENCHMARK(BM_FrameBackground)->Unit(benchmark::kMillisecond);

void BM_Frame150AlphaSprites(benchmark::State& state)
{
    // No background is drawn here, so sprites blend over what earlier iterations left on the
    // screen.
    RunLayer(state, [](Frame& f, Graphics& g, int n) { f.Sprites(g, n); });
}
BENCHMARK(BM_Frame150AlphaSprites)->Unit(benchmark::kMillisecond);

void BM_Frame50AdditiveParticles(benchmark::State& state)
{
    RunLayer(state, [](Frame& f, Graphics& g, int n) { f.Particles(g, n); });
}
BENCHMARK(BM_Frame50AdditiveParticles)->Unit(benchmark::kMillisecond);

void BM_Frame10Rotated(benchmark::State& state)
{
    RunLayer(state, [](Frame& f, Graphics& g, int n) { f.Rotated(g, n); });
}
BENCHMARK(BM_Frame10Rotated)->Unit(benchmark::kMillisecond);

void BM_Frame300Glyphs(benchmark::State& state)
{
    RunLayer(state, [](Frame& f, Graphics& g, int) { f.Text(g); });
}
BENCHMARK(BM_Frame300Glyphs)->Unit(benchmark::kMillisecond);

// The drawing context's own cost: a polygon of many rows handed to the image as spans.
void BM_PolygonFill(benchmark::State& state)
{
    Frame& f = TheFrame();
    // The outline is concave: below y = 470 the notch at (400, 470) parts the two lower points, so
    // a row there crosses two separate stretches.
    const IntPoint star[] = {{400, 20},  {480, 260}, {740, 260}, {530, 400}, {610, 580},
                             {400, 470}, {190, 580}, {270, 400}, {60, 260},  {320, 260}};
    for (auto _ : state) {
        Graphics g(&f.mScreen);
        g.SetColor(Color(255, 255, 0, 128));
        g.FillPolygon(star, 10, false);
        benchmark::DoNotOptimize(f.mScreen.mBits.get());
    }
}
BENCHMARK(BM_PolygonFill)->Unit(benchmark::kMicrosecond);

} // namespace

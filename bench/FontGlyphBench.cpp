// Glyph throughput of the two font kinds: a 40-character string of a two-layer image font and a
// 20-character system font string (the same one each time, and two in turn), each drawn into an
// 800 x 600 memory image; beside them pixman compositing the same glyph masks with a solid colour, and
// FreeType's cached masks of the system font's face composited by pixman.
#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <pixman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/LumoAppBase.h"
#include "display/DDImage.h"
#include "graphics/Graphics.h"
#include "graphics/ImageFont.h"
#include "graphics/MemoryImage.h"
#include "graphics/NativeDisplay.h"
#include "graphics/SysFont.h"
#include "platform/FontEngine.h"

using namespace Lumo;

namespace {

// Serves one glyph sheet: 96 cells of 8 x 12 with soft edges.
class SheetApp : public LumoAppBase
{
public:
    // The display object is a member, so the pointer handed to the base stays good as long as the
    // app does. The masks describe 32-bit pixels with red in the high colour byte and blue in the
    // low one.
    SheetApp()
    {
        mDisplay.SetPixelFormat(32, 0xFF0000, 0xFF00, 0xFF);
        mNativeDisplay = &mDisplay;
    }
    // Ignores the name and the flag and draws the sheet in memory, so the 'sheet.png' of the
    // description need not exist. Each call makes a new image with the same contents.
    DDImage* GetImage(const std::string&, bool) override
    {
        const int w = 96 * 8;
        const int h = 12;
        std::vector<uint32_t> pixels(size_t(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                int cx = x % 8;
                // The one-pixel rim of a cell is part transparent and the inner 6 x 10 pixels are
                // opaque. Even the space's cell has ink, so each character of a string costs a
                // blend.
                uint32_t a = (cx == 0 || cx == 7 || y == 0 || y == 11) ? 0x60 : 0xFF;
                pixels[size_t(y) * w + x] = a << 24 | 0xFFFFFF;
            }
        auto* image = new DDImage();
        image->SetPixels(pixels.data(), w, h, true);
        return image;
    }
    NativeDisplay mDisplay;
};

// Writes a font description into a fresh temporary folder and returns the file's path. The caller
// has to remove the folder.
std::string WriteDescription()
{
    // A writable array, because mkdtemp puts the folder's real name over the X's.
    char folder[] = "/tmp/lumo-fontbench-XXXXXX";
    if (!mkdtemp(folder))
        std::abort();
    std::string chars;
    std::string rects;
    std::string widths;
    // Codes 32 to 127 in sheet order: 'A' is 65, so i is 33 and its rectangle is (264 0 8 12).
    for (int i = 0; i < 96; ++i) {
        char c = static_cast<char>(32 + i);
        chars += '\'';
        // The quote and the backslash get a backslash in front, since each character stands
        // between single quotes: the quote's own entry is '\''.
        if (c == '\'' || c == '\\')
            chars += '\\';
        chars.push_back(c);
        chars += "' ";
        rects += "(";
        rects += std::to_string(i * 8);
        rects += " 0 8 12) ";
        widths += "8 ";
    }
    std::string text;
    for (const char* layer : {"Outline", "Main"}) {
        text += std::string("CreateLayer ") + layer + ";\nLayerSetImage " + layer + " 'sheet.png';\n";
        text += std::string("LayerSetAscent ") + layer + " 10;\n";
        text += std::string("LayerSetImageMap ") + layer + " (" + chars + ") (" + rects + ");\n";
        text += std::string("LayerSetCharWidths ") + layer + " (" + chars + ") (" + widths + ");\n";
    }
    // This is all that sets the layers apart: the outline is multiplied to black with its alpha
    // kept, moved one pixel right and down, and ordered beneath the main layer.
    text += "LayerSetColorMult Outline (0 0 0 1);\nLayerSetOffset Outline (1 1);\nLayerSetBaseOrder Outline "
            "-1;\n";
    std::string path = std::string(folder) + "/font.txt";
    // The temporary stream closes at the end of this statement, so the file is complete before its
    // path is returned.
    std::ofstream(path) << text;
    return path;
}

struct Fixture
{
    Fixture() : mPath(WriteDescription()), mFont(&mApp, mPath), mTarget(&mApp)
    {
        mTarget.Allocate(800, 600);
        // The description is read at construction; leave nothing behind.
        std::filesystem::remove_all(std::filesystem::path(mPath).parent_path());
    }
    // The order of these members matters: the font's constructor takes the path and the app, so
    // both must be declared, and so built, before it.
    std::string mPath;
    SheetApp mApp;
    ImageFont mFont;
    MemoryImage mTarget;
};

// Built on the first call and shared from then on. Callers fetch it before their timed loop, which
// keeps the set-up out of the figures.
Fixture& Get()
{
    static Fixture fixture;
    return fixture;
}

void BM_ImageFontTwoLayers40(benchmark::State& state)
{
    Fixture& f = Get();
    Graphics g(&f.mTarget);
    // Exactly 40 characters with the spaces; the item count below depends on it.
    const std::string text = "The quick brown fox jumps over a lazy do";
    for (auto _ : state) {
        f.mFont.DrawString(&g, 20, 300, text, Color(255, 220, 40), Rect());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 40 * 2);
}
BENCHMARK(BM_ImageFontTwoLayers40);

// The system font keeps the last string it made; the varied case draws two strings in turn, so each
// draw makes its string anew.
const std::vector<std::string> SAME = {"Score: 1,234,567 pts"};
// Both strings have 20 characters and use the same set of them in another order, so only the
// change of string sets this case apart from SAME.
const std::vector<std::string> VARIED = {"Score: 1,234,567 pts", "Score: 7,654,321 pts"};

// The font is made anew for each run, outside the timing. With one text the index stays 0; with
// two it goes 0, 1, 0, 1.
void SysFontText(benchmark::State& state, const std::vector<std::string>& texts)
{
    Fixture& f = Get();
    SysFont font("Arial", 12);
    Graphics g(&f.mTarget);
    size_t n = 0;
    for (auto _ : state) {
        font.DrawString(&g, 20, 300, texts[n++ % texts.size()], Color(255, 255, 255), Rect());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 20);
}

void BM_SysFont20(benchmark::State& state)
{
    SysFontText(state, SAME);
}
BENCHMARK(BM_SysFont20);

void BM_SysFont20Varied(benchmark::State& state)
{
    SysFontText(state, VARIED);
}
BENCHMARK(BM_SysFont20Varied);

// The image font's two layers as pixman draws them: per glyph, a solid colour through the glyph's
// 8 x 12 alpha mask, outline first.
void BM_Pixman_SolidMaskGlyphs40x2(benchmark::State& state)
{
    const int sheetW = 96 * 8, sheetH = 12;
    std::vector<uint8_t> mask(size_t(sheetW) * sheetH);
    for (int y = 0; y < sheetH; ++y)
        for (int x = 0; x < sheetW; ++x) {
            int cx = x % 8;
            mask[size_t(y) * sheetW + size_t(x)] = (cx == 0 || cx == 7 || y == 0 || y == 11) ? 0x60 : 0xFF;
        }
    std::vector<uint32_t> target(800 * 600, 0xFF000000);
    // pixman draws from the vector's own memory and wants a stride in bytes that is a multiple of
    // four; 768 is one.
    pixman_image_t* maskImage =
        pixman_image_create_bits(PIXMAN_a8, sheetW, sheetH, reinterpret_cast<uint32_t*>(mask.data()), sheetW);
    pixman_image_t* dest = pixman_image_create_bits(PIXMAN_a8r8g8b8, 800, 600, target.data(), 800 * 4);
    // pixman's channels have 16 bits, so each byte is doubled: 220 is 0xDC and becomes 0xDCDC.
    // This is the colour the image font draws with.
    pixman_color_t main = {0xFFFF, 0xDCDC, 0x2828, 0xFFFF}, outline = {0, 0, 0, 0xFFFF};
    pixman_image_t* mainFill = pixman_image_create_solid_fill(&main);
    pixman_image_t* outlineFill = pixman_image_create_solid_fill(&outline);
    const std::string text = "The quick brown fox jumps over a lazy do";
    for (auto _ : state) {
        for (int layer = 0; layer < 2; ++layer) {
            // The baseline of 300 less the ascent of 10 gives the top at 290; the outline goes to
            // (21, 291), as the description's offset has it.
            int x = 20 + (layer == 0 ? 1 : 0), y = 290 + (layer == 0 ? 1 : 0);
            for (char c : text) {
                // The glyph's left edge in the mask: 'T' is 84, so (84 - 32) * 8 = 416.
                int cell = (static_cast<unsigned char>(c) - 32) * 8;
                pixman_image_composite32(PIXMAN_OP_OVER, layer == 0 ? outlineFill : mainFill, maskImage, dest,
                                         0, 0, cell, 0, x, y, 8, 12);
                x += 8;
            }
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 40 * 2);
    pixman_image_unref(mainFill);
    pixman_image_unref(outlineFill);
    pixman_image_unref(maskImage);
    pixman_image_unref(dest);
}
BENCHMARK(BM_Pixman_SolidMaskGlyphs40x2);

// The system font's face through FreeType: masks rendered once per character and cached, then each
// string composited from them by pixman.
void FreeTypePixmanText(benchmark::State& state, const std::vector<std::string>& texts)
{
    // Made only to find the font file, so that FreeType opens the same face as the system font
    // uses.
    SysFont font("Arial", 12);
    if (!font.mFace) {
        state.SkipWithError("no face");
        return;
    }
    FT_Library library;
    FT_Face face;
    if (FT_Init_FreeType(&library) != 0 ||
        FT_New_Face(library, font.mFace->GetFilePath().c_str(), 0, &face) != 0) {
        state.SkipWithError("FreeType could not open the face");
        return;
    }
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(SysFont::PointsToPixels(12, 96)));
    // One cached character. mImage draws from mBits, so the bits must neither move nor go while
    // the image lives; the cache keeps its 256 slots from start to end.
    struct Glyph
    {
        std::vector<uint8_t> mBits;
        pixman_image_t* mImage = nullptr;
        int mLeft = 0, mTop = 0, mWidth = 0, mHeight = 0, mAdvance = 0;
    };
    std::vector<Glyph> cache(256);
    auto glyph = [&](unsigned char c) -> Glyph& {
        Glyph& g = cache[c];
        // A space has an advance but no image, so both are tested. A character that failed to load
        // has neither: it is tried again next time, draws nothing and leaves the pen where it is.
        if (g.mAdvance != 0 || g.mImage)
            return g;
        if (FT_Load_Char(face, c, FT_LOAD_RENDER) != 0)
            return g;
        FT_Bitmap& bm = face->glyph->bitmap;
        // Rounds the row up to a multiple of four bytes for pixman: a width of 7 gives 8, and 9
        // gives 12.
        int stride = (int(bm.width) + 3) & ~3;
        g.mBits.assign(size_t(stride) * bm.rows + 4, 0);
        // The next load overwrites FreeType's bitmap, so the mask is copied out, row by row
        // because its pitch can differ from the stride here.
        for (unsigned y = 0; y < bm.rows; ++y)
            std::memcpy(&g.mBits[size_t(y) * size_t(stride)], bm.buffer + ptrdiff_t(y) * bm.pitch, bm.width);
        g.mWidth = int(bm.width);
        g.mHeight = int(bm.rows);
        g.mLeft = face->glyph->bitmap_left;
        g.mTop = face->glyph->bitmap_top;
        // The advance comes in 64ths of a pixel: 576 becomes 9.
        g.mAdvance = int(face->glyph->advance.x >> 6);
        if (g.mWidth > 0 && g.mHeight > 0)
            g.mImage = pixman_image_create_bits(PIXMAN_a8, g.mWidth, g.mHeight,
                                                reinterpret_cast<uint32_t*>(g.mBits.data()), stride);
        return g;
    };
    std::vector<uint32_t> target(800 * 600, 0xFF000000);
    pixman_image_t* dest = pixman_image_create_bits(PIXMAN_a8r8g8b8, 800, 600, target.data(), 800 * 4);
    pixman_color_t white = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    pixman_image_t* fill = pixman_image_create_solid_fill(&white);
    size_t n = 0;
    for (auto _ : state) {
        int x = 20;
        for (char c : texts[n++ % texts.size()]) {
            // A character is rendered on its first use, inside the timing; later passes find it in
            // the cache.
            Glyph& g = glyph(static_cast<unsigned char>(c));
            // The top is counted upwards from the baseline while y grows downwards, hence the
            // subtraction: a top of 12 starts the mask at row 288.
            if (g.mImage)
                pixman_image_composite32(PIXMAN_OP_OVER, fill, g.mImage, dest, 0, 0, 0, 0, x + g.mLeft,
                                         300 - g.mTop, g.mWidth, g.mHeight);
            x += g.mAdvance;
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 20);
    for (Glyph& g : cache)
        if (g.mImage)
            pixman_image_unref(g.mImage);
    pixman_image_unref(fill);
    pixman_image_unref(dest);
    // The face goes before the library, which would otherwise destroy it first and leave this
    // handle dangling.
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}

void BM_FreeTypePixman20(benchmark::State& state)
{
    FreeTypePixmanText(state, SAME);
}
BENCHMARK(BM_FreeTypePixman20);

// Masks are kept per character and nothing per string, so changing the text saves or costs no
// extra step here, unlike with the system font.
void BM_FreeTypePixman20Varied(benchmark::State& state)
{
    FreeTypePixmanText(state, VARIED);
}
BENCHMARK(BM_FreeTypePixman20Varied);

} // namespace

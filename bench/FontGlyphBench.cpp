// Glyph throughput of the two font kinds: a 40-character string of a two-layer image font and a
// 20-character system font string, each drawn into an 800 x 600 memory image.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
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

using namespace Lumo;

namespace {

// Serves one glyph sheet: 96 cells of 8 x 12 with soft edges.
class SheetApp : public LumoAppBase
{
public:
    SheetApp()
    {
        mDisplay.SetPixelFormat(32, 0xFF0000, 0xFF00, 0xFF);
        mNativeDisplay = &mDisplay;
    }
    DDImage* GetImage(const std::string&, bool) override
    {
        const int w = 96 * 8;
        const int h = 12;
        std::vector<uint32_t> pixels(size_t(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                int cx = x % 8;
                uint32_t a = (cx == 0 || cx == 7 || y == 0 || y == 11) ? 0x60 : 0xFF;
                pixels[size_t(y) * w + x] = a << 24 | 0xFFFFFF;
            }
        auto* image = new DDImage();
        image->SetPixels(pixels.data(), w, h, true);
        return image;
    }
    NativeDisplay mDisplay;
};

std::string WriteDescription()
{
    char folder[] = "/tmp/lumo-fontbench-XXXXXX";
    if (!mkdtemp(folder))
        std::abort();
    std::string chars;
    std::string rects;
    std::string widths;
    for (int i = 0; i < 96; ++i) {
        char c = static_cast<char>(32 + i);
        chars += '\'';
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
    text += "LayerSetColorMult Outline (0 0 0 1);\nLayerSetOffset Outline (1 1);\nLayerSetBaseOrder Outline "
            "-1;\n";
    std::string path = std::string(folder) + "/font.txt";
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
    std::string mPath;
    SheetApp mApp;
    ImageFont mFont;
    MemoryImage mTarget;
};

Fixture& Get()
{
    static Fixture fixture;
    return fixture;
}

void BM_ImageFontTwoLayers40(benchmark::State& state)
{
    Fixture& f = Get();
    Graphics g(&f.mTarget);
    const std::string text = "The quick brown fox jumps over a lazy do";
    for (auto _ : state) {
        f.mFont.DrawString(&g, 20, 300, text, Color(255, 220, 40), Rect());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 40 * 2);
}
BENCHMARK(BM_ImageFontTwoLayers40);

void BM_SysFont20(benchmark::State& state)
{
    Fixture& f = Get();
    SysFont font("Arial", 12);
    Graphics g(&f.mTarget);
    const std::string text = "Score: 1,234,567 pts";
    for (auto _ : state) {
        font.DrawString(&g, 20, 300, text, Color(255, 255, 255), Rect());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 20);
}
BENCHMARK(BM_SysFont20);

} // namespace

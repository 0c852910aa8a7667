#include "graphics/ImageFont.h"
#include "foundation/PathHelpers.h"
#include "graphics/FontData.h"
#include "graphics/FontTestSupport.h"
#include "graphics/Graphics.h"
#include "graphics/BlitRows.h"
#include "graphics/ImageLib.h"
#include "graphics/MemoryImage.h"
#include "graphics/RecordingImage.h"
#include "platform/MessageBox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace Lumo;
using LumoTest::GlyphSheetApp;
using LumoTest::RecordingImage;
using LumoTest::WriteDescription;

namespace {

// Two layers over one 16 x 8 sheet: "Main" with kerning and spacing, and "Shadow", drawn one pixel
// right and down, below the main layer, half-transparent black and additive, only with the tag SHADOW.
const char* const TWO_LAYERS = "SetDefaultPointSize 10;\n"
                               "CreateLayer Main;\n"
                               "LayerSetImage Main 'sheet.png';\n"
                               "LayerSetAscent Main 6;\n"
                               "LayerSetImageMap Main ('A' 'V' 'b') ((0 0 4 6) (4 0 4 6) (8 0 3 7));\n"
                               "LayerSetCharWidths Main ('A' 'V' 'b') (5 5 4);\n"
                               "LayerSetKerningPairs Main ('AV') (-2);\n"
                               "LayerSetSpacing Main 1;\n"
                               "CreateLayer Shadow;\n"
                               "LayerSetImage Shadow 'sheet.png';\n"
                               "LayerSetAscent Shadow 6;\n"
                               "LayerSetOffset Shadow (1 1);\n"
                               "LayerSetImageMap Shadow ('A' 'V') ((0 0 4 6) (4 0 4 6));\n"
                               "LayerSetCharWidths Shadow ('A' 'V') (5 5);\n"
                               "LayerSetBaseOrder Shadow -1;\n"
                               "LayerSetColorMult Shadow (0 0 0 0.5);\n"
                               "LayerSetDrawMode Shadow 1;\n"
                               "LayerRequireTags Shadow ('shadow');\n";

class ImageFontTest : public ::testing::Test
{
protected:
    void SetUp() override { mApp.AddCoordinateSheet("sheet.png", 16, 8); }

    std::unique_ptr<ImageFont> MakeFont(const std::string& name, const std::string& text)
    {
        Platform::MessageBoxScript script;
        auto font = std::make_unique<ImageFont>(&mApp, WriteDescription(name, text));
        mBoxes = script.GetShown().size();
        return font;
    }

    // The blits of one draw, in drawing order.
    std::vector<std::string> Draw(ImageFont& font, const std::string& text, int x, int y, int* advance,
                                  std::vector<Rect>* rects = nullptr, Color color = Color::White,
                                  int targetWidth = 100)
    {
        RecordingImage target(targetWidth, 100);
        Graphics g(&target);
        font.DrawStringLayered(&g, x, y, text, color, Rect(), rects, advance);
        EXPECT_FALSE(g.GetTintImages()); // put back as it was
        EXPECT_EQ(g.GetColor(), Color(0, 0, 0, 255));
        return target.mCalls;
    }

    GlyphSheetApp mApp;
    size_t mBoxes = 0;
};

} // namespace

TEST_F(ImageFontTest, TwoLayersWithKerningAndATagFilter)
{
    auto font = MakeFont("two.txt", TWO_LAYERS);
    EXPECT_EQ(mBoxes, 0u);
    EXPECT_EQ(font->GetAscent(), 6);
    EXPECT_EQ(font->GetHeight(), 7); // the tallest rectangle

    // Untagged: the main layer alone. A advances 5, then kerning -2 and spacing 1 under V; V then b
    // with spacing only.
    int advance = -1;
    std::vector<Rect> rects;
    std::vector<std::string> plain = Draw(*font, "AVb", 10, 20, &advance, &rects);
    EXPECT_EQ(plain, (std::vector<std::string>{
                         "Blit 10,14 (0,0,4,6) ffffffff m0",
                         "Blit 14,14 (4,0,4,6) ffffffff m0",
                         "Blit 20,14 (8,0,3,7) ffffffff m0",
                     }));
    EXPECT_EQ(rects, (std::vector<Rect>{{10, 14, 4, 6}, {14, 14, 4, 6}, {20, 14, 3, 7}}));
    EXPECT_EQ(advance, 14);
    EXPECT_EQ(font->MeasureString("AVb"), 14);

    // Tagged: the shadow layer joins. Its A advances 5 without kerning, so V starts where the wider layer
    // ends; the shadow pieces draw first (lower order), black at half alpha, additive.
    EXPECT_TRUE(font->AddTag("Shadow"));
    EXPECT_FALSE(font->AddTag("SHADOW"));
    std::vector<std::string> shadowed = Draw(*font, "AVb", 10, 20, &advance, &rects);
    EXPECT_EQ(shadowed, (std::vector<std::string>{
                            "Blit 11,15 (0,0,4,6) 7f000000 m1",
                            "Blit 16,15 (4,0,4,6) 7f000000 m1",
                            "Blit 10,14 (0,0,4,6) ffffffff m0",
                            "Blit 15,14 (4,0,4,6) ffffffff m0",
                            "Blit 21,14 (8,0,3,7) ffffffff m0",
                        }));
    EXPECT_EQ(rects.size(), 6u); // the shadow's b has an empty piece
    EXPECT_EQ(advance, 15);
    EXPECT_EQ(font->MeasureString("AVb"), 15);

    EXPECT_TRUE(font->RemoveTag("shadow"));
    EXPECT_FALSE(font->RemoveTag("shadow"));
    EXPECT_EQ(font->MeasureString("AVb"), 14);
}

// A font keeps the widths of the strings it measured last. Whatever changes in between (tags, point size,
// scale, set through the calls or straight into the members), a width it gives is the one adding up the
// string's kerned advances gives at that moment.
TEST_F(ImageFontTest, KeptMeasuresAreTheAdvancesAddedUp)
{
    auto font = MakeFont("kept.txt", "SetDefaultPointSize 10;\n"
                                     "CreateLayer Main;\n"
                                     "LayerSetPointSize Main 10;\n"
                                     "LayerSetImage Main 'sheet.png';\n"
                                     "LayerSetAscent Main 6;\n"
                                     "LayerSetImageMap Main ('A' 'V' 'b') ((0 0 4 6) (4 0 4 6) (8 0 3 7));\n"
                                     "LayerSetCharWidths Main ('A' 'V' 'b') (5 5 4);\n"
                                     "LayerSetKerningPairs Main ('AV' 'bA') (-2 3);\n"
                                     "LayerSetSpacing Main 1;\n"
                                     "CreateLayer Wide;\n"
                                     "LayerSetImage Wide 'sheet.png';\n"
                                     "LayerSetAscent Wide 6;\n"
                                     "LayerSetImageMap Wide ('A' 'V') ((0 0 4 6) (4 0 4 6));\n"
                                     "LayerSetCharWidths Wide ('A' 'V') (7 6);\n"
                                     "LayerRequireTags Wide ('wide');\n");
    ASSERT_EQ(mBoxes, 0u);
    auto addedUp = [&font](const std::string& text) {
        int width = 0;
        char previous = 0;
        for (char c : text) {
            width += font->CharAdvanceKerned(c, previous);
            previous = c;
        }
        return width;
    };
    std::mt19937 random(54);
    const std::string letters = "AVb";
    std::vector<int> widths;
    for (int step = 0; step < 4000; ++step) {
        switch (random() % 48) {
        case 0:
            font->SetPointSize(8 + static_cast<int>(random() % 12));
            break;
        case 1:
            font->SetScale(0.5 * static_cast<double>(1 + random() % 4));
            break;
        case 2:
            font->AddTag("wide");
            break;
        case 3:
            font->RemoveTag("wide");
            break;
        case 4:
            font->mPointSize = 8 + static_cast<int>(random() % 12);
            break;
        case 5:
            font->mScale = 0.75 * static_cast<double>(1 + random() % 3);
            break;
        default: {
            std::string text;
            for (size_t n = random() % 4; n > 0; --n)
                text += letters[random() % letters.size()];
            const int width = font->MeasureString(text);
            ASSERT_EQ(width, addedUp(text)) << '"' << text << "\" at step " << step;
            widths.push_back(width);
        }
        }
    }
    std::sort(widths.begin(), widths.end());
    EXPECT_GT(std::unique(widths.begin(), widths.end()) - widths.begin(), 20); // the changes told
}

TEST_F(ImageFontTest, LayerColoursAndDrawOrderBuckets)
{
    auto font =
        MakeFont("order.txt", "CreateLayer Main;\n"
                              "LayerSetImage Main 'sheet.png';\n"
                              "LayerSetImageMap Main ('a' 'b' 'c' 'd') ((0 0 1 1) (1 0 1 1) (2 0 1 1) "
                              "(3 0 1 1));\n"
                              "LayerSetCharWidths Main ('a' 'b' 'c' 'd') (2 2 2 2);\n"
                              "LayerSetCharOrders Main ('a' 'b' 'c' 'd') (100 300 200 -300);\n"
                              "LayerSetColorMult Main (1 0 0 1);\n");
    int advance = 0;
    // Orders 300 and 200 both clamp to the last bucket and keep their string order; -300 draws first.
    std::vector<std::string> calls = Draw(*font, "abcd", 0, 0, &advance, nullptr, Color(255, 255, 255, 128));
    EXPECT_EQ(calls, (std::vector<std::string>{
                         "Blit 6,0 (3,0,1,1) 80ff0000 m0",
                         "Blit 0,0 (0,0,1,1) 80ff0000 m0",
                         "Blit 2,0 (1,0,1,1) 80ff0000 m0",
                         "Blit 4,0 (2,0,1,1) 80ff0000 m0",
                     }));
    EXPECT_EQ(advance, 8);
}

TEST_F(ImageFontTest, PointRangesPickLayers)
{
    auto font = MakeFont("range.txt", "SetDefaultPointSize 12;\n"
                                      "CreateLayer Small;\n"
                                      "LayerPointRange Small 10 14;\n"
                                      "LayerSetCharWidths Small ('a') (3);\n"
                                      "CreateLayer Large;\n"
                                      "LayerPointRange Large 16 -1;\n"
                                      "LayerSetCharWidths Large ('a') (9);\n");
    struct Case
    {
        int pointSize;
        int width;
    };
    for (Case c :
         {Case{12, 3}, Case{10, 3}, Case{14, 3}, Case{15, 0}, Case{16, 9}, Case{200, 9}, Case{9, 0}}) {
        font->SetPointSize(c.pointSize);
        EXPECT_EQ(font->MeasureString("a"), c.width) << c.pointSize;
    }
    EXPECT_EQ(font->GetDefaultPointSize(), 12);
}

TEST_F(ImageFontTest, ExcludedTagsTurnLayersOff)
{
    auto font = MakeFont("exclude.txt", "CreateLayer Plain;\n"
                                        "LayerExcludeTags Plain ('bold');\n"
                                        "LayerSetCharWidths Plain ('a') (3);\n"
                                        "CreateLayer Bold;\n"
                                        "LayerRequireTags Bold ('BOLD');\n"
                                        "LayerSetCharWidths Bold ('a') (4);\n");
    EXPECT_EQ(font->MeasureString("a"), 3);
    EXPECT_TRUE(font->AddTag("bold"));
    EXPECT_TRUE(font->HasTag("Bold"));
    EXPECT_EQ(font->MeasureString("a"), 4);
    ASSERT_EQ(font->mActiveLayerList.size(), 1u);
    EXPECT_EQ(font->mActiveLayerList[0]->mBaseFontLayer, font->mFontData->FindLayer("bold"));
}

// A layer made for 12 points used at 18 scales by 1.5: the ascent 9 becomes 14 (13.5 + 0.501 truncated).
// Measuring rounds a scaled advance (7.5 gives 8) where drawing truncates it (7); both are kept, since
// layouts depend on the measured widths.
TEST_F(ImageFontTest, ScaledLayerMeasuresAndDrawsWithTheirOwnRounding)
{
    auto font = MakeFont("scaled.txt", "SetDefaultPointSize 12;\n"
                                       "CreateLayer Main;\n"
                                       "LayerSetPointSize Main 12;\n"
                                       "LayerSetImage Main 'sheet.png';\n"
                                       "LayerSetAscent Main 9;\n"
                                       "LayerSetImageMap Main ('a' 'b') ((0 0 4 6) (4 0 2 6));\n"
                                       "LayerSetCharWidths Main ('a' 'b') (5 3);\n");
    EXPECT_EQ(font->GetAscent(), 9);
    font->SetPointSize(18);
    EXPECT_EQ(font->MeasureString("a"), 8);
    EXPECT_EQ(font->GetAscent(), 14);
    EXPECT_EQ(font->GetHeight(), 9);

    int advance = 0;
    std::vector<Rect> rects;
    std::vector<std::string> calls = Draw(*font, "ab", 0, 20, &advance, &rects);
    EXPECT_EQ(advance, 7 + 4); // trunc(7.5) + trunc(4.5)
    EXPECT_EQ(font->MeasureString("ab"), 8 + 5);
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(rects[0], Rect(0, 7, 6, 9)); // ceil(4 x 1.5) by ceil(6 x 1.5), baseline 20 - floor(13.5)
    EXPECT_EQ(rects[1], Rect(7, 7, 3, 9));

    // A clone copies the prepared layers, scaled image included.
    std::unique_ptr<Font> clone(font->Clone());
    auto* copy = static_cast<ImageFont*>(clone.get());
    ASSERT_EQ(copy->mActiveLayerList.size(), 1u);
    EXPECT_TRUE(copy->mActiveLayerList[0]->mOwnsImage);
    EXPECT_NE(copy->mActiveLayerList[0]->mScaledImage, font->mActiveLayerList[0]->mScaledImage);
    EXPECT_EQ(copy->mFontData, font->mFontData);
    EXPECT_EQ(copy->mFontData->mRefCount, 2);
    EXPECT_EQ(copy->MeasureString("ab"), 13);
    EXPECT_EQ(copy->GetPointSize(), 18);
}

TEST_F(ImageFontTest, UnevenGlyphsAreRepackedBeforeScaling)
{
    auto font = MakeFont("repack.txt", "CreateLayer Main;\n"
                                       "LayerSetImage Main 'sheet.png';\n"
                                       "LayerSetImageMap Main ('a' 'b') ((0 0 2 3) (2 0 2 4));\n"
                                       "LayerSetCharOffsets Main ('a' 'b') ((0 -2) (0 0));\n"
                                       "LayerSetCharWidths Main ('a' 'b') (2 2);\n");
    font->SetScale(2.0);
    font->EnsureLayers();
    FontLayer* layer = font->mFontData->FindLayer("MAIN");
    MemoryImage* packed = layer->mImage.GetImage();
    ASSERT_NE(packed, nullptr);
    EXPECT_EQ(packed->mWidth, 4);
    EXPECT_EQ(packed->mHeight, 6); // from the highest top (-2) to the lowest bottom (4)
    EXPECT_EQ(layer->GetCharData('a')->mImageRect, Rect(0, 0, 2, 6));
    EXPECT_EQ(layer->GetCharData('b')->mImageRect, Rect(2, 0, 2, 6));
    EXPECT_EQ(layer->GetCharData('a')->mOffsetY, -2);
    EXPECT_EQ(layer->GetCharData('b')->mOffsetY, -2);
    // b's top-left pixel (sheet 2, 0) now sits two rows down its cell.
    // a keeps its rows 0-2; b's rows start two rows down its cell. (The blit onto the empty sheet may round
    // colour channels down a step, so only coverage is compared.)
    uint32_t* pixels = packed->GetPixels();
    auto opaque = [&](int x, int y) { return (pixels[y * 4 + x] >> 24) == 0xFF; };
    EXPECT_TRUE(opaque(0, 0) && opaque(1, 2));
    EXPECT_FALSE(opaque(0, 3));
    EXPECT_FALSE(opaque(2, 1));
    EXPECT_TRUE(opaque(2, 2) && opaque(3, 5));
    EXPECT_EQ(font->MeasureString("ab"), 8);
}

TEST_F(ImageFontTest, GlyphPoolStopsTheString)
{
    auto font = MakeFont("pool.txt", "CreateLayer Main;\n"
                                     "LayerSetImage Main 'sheet.png';\n"
                                     "LayerSetImageMap Main ('x') ((0 0 1 1));\n"
                                     "LayerSetCharWidths Main ('x') (1);\n");
    int advance = 0;
    std::vector<std::string> calls =
        Draw(*font, std::string(5000, 'x'), 0, 50, &advance, nullptr, Color::White, 5000);
    EXPECT_EQ(calls.size(), static_cast<size_t>(ImageFont::MAX_GLYPH_RECORDS));
    EXPECT_EQ(advance, ImageFont::MAX_GLYPH_RECORDS);
}

TEST_F(ImageFontTest, NothingToDraw)
{
    // A description that failed draws nothing, measures nothing and reports advance 0.
    auto broken = MakeFont("broken.txt", "CreateLayer Main;\nLayerSetCharWidths Main ('x') (3);\nBogus;\n");
    EXPECT_EQ(mBoxes, 1u);
    int advance = -1;
    EXPECT_TRUE(Draw(*broken, "xx", 0, 10, &advance).empty());
    EXPECT_EQ(advance, 0);
    EXPECT_EQ(broken->MeasureString("xx"), 0);

    // An empty string measures 0 and draws nothing.
    auto font = MakeFont("two.txt", TWO_LAYERS);
    EXPECT_EQ(font->MeasureString(""), 0);
    EXPECT_TRUE(Draw(*font, "", 3, 10, &advance).empty());
    EXPECT_EQ(advance, 0);
    EXPECT_EQ(font->GetDefine("nothing"), "");
}

TEST_F(ImageFontTest, LegacyFontMapsMissingCapitals)
{
    MemoryImage image;
    image.Allocate(8, 5);
    std::string path = WriteDescription("legacy.txt", "3 4\na 3\nb 5\n");
    ImageFont font(&image, path);
    EXPECT_EQ(font.GetAscent(), 4);
    EXPECT_EQ(font.GetHeight(), 5);
    EXPECT_EQ(font.MeasureString("A"), 3);
    EXPECT_EQ(font.MeasureString("ab "), 11);
    int advance = 0;
    std::vector<std::string> calls = Draw(font, "B", 1, 10, &advance);
    EXPECT_EQ(calls, (std::vector<std::string>{"Blit 1,6 (3,0,5,5) ffffffff m0"}));
}

// Scales and offsets come from the description: glyph images too large to build are not built, and the
// layer still measures.
TEST_F(ImageFontTest, OversizedScalingBuildsNoImage)
{
    auto font = MakeFont("huge.txt", "CreateLayer Main;\n"
                                     "LayerSetPointSize Main 1;\n"
                                     "LayerSetImage Main 'sheet.png';\n"
                                     "LayerSetImageMap Main ('a' 'b') ((0 0 4 6) (4 0 4 6));\n"
                                     "LayerSetCharOffsets Main ('a') ((0 2000000000));\n"
                                     "LayerSetCharWidths Main ('a' 'b') (5 5);\n");
    EXPECT_EQ(mBoxes, 0u);
    font->SetPointSize(60000);
    EXPECT_EQ(font->MeasureString("b"), 300000);
    ASSERT_EQ(font->mActiveLayerList.size(), 1u);
    EXPECT_EQ(font->mActiveLayerList[0]->mScaledImage->mWidth, 0);
    int advance = 0;
    Draw(*font, "ab", 0, 10, &advance);
    EXPECT_EQ(advance, 600000);
    // The uneven glyphs were not repacked either.
    EXPECT_EQ(font->mFontData->FindLayer("main")->GetCharData('a')->mOffsetY, 2000000000);
}

// A clone prepared at another scale repacks the shared description's sheet; the unscaled font still draws
// from the sheet it prepared with, which must outlive the purge of shared images.
TEST_F(ImageFontTest, RepackingKeepsTheOldSheetForOtherFonts)
{
    auto font = MakeFont("shared.txt", "CreateLayer Main;\n"
                                       "LayerSetImage Main 'sheet.png';\n"
                                       "LayerSetImageMap Main ('a' 'b') ((0 0 2 3) (2 0 2 4));\n"
                                       "LayerSetCharOffsets Main ('a') ((0 -2));\n"
                                       "LayerSetCharWidths Main ('a' 'b') (2 2);\n");
    std::unique_ptr<Font> clone(font->Clone());
    static_cast<ImageFont*>(clone.get())->SetScale(2.0);
    clone->MeasureString("a");
    mApp.PurgeSharedImages();

    MemoryImage target;
    target.Allocate(20, 20);
    Graphics g(&target);
    font->DrawString(&g, 0, 10, "ab", Color::White, Rect());
    EXPECT_NE(target.GetPixels()[8 * 20 + 0] >> 24, 0u); // a's top row lands at 10 + (-2) - 0
}

// The whole road: a PNG sheet on disk, a description beside it, the application's own image loader.
TEST(ImageFontFileTest, LoadsItsSheetThroughTheApplication)
{
    auto sheet = ImageLib::NewPicture(6, 4);
    ASSERT_NE(sheet, nullptr);
    for (int i = 0; i < 24; ++i)
        sheet->GetBits()[i] = (i % 6) < 3 ? 0xFFFF0000u : 0xFF0000FFu; // A red, B blue
    std::string path = WriteDescription("disk.txt", "CreateLayer Main;\n"
                                                    "LayerSetImage Main 'disksheet.png';\n"
                                                    "LayerSetAscent Main 4;\n"
                                                    "LayerSetImageMap Main ('A' 'B') ((0 0 3 4) (3 0 3 4));\n"
                                                    "LayerSetCharWidths Main ('A' 'B') (3 3);\n");
    ASSERT_TRUE(ImageLib::WritePNG(GetFileDir(path) + "/disksheet.png", *sheet));

    LumoAppBase app;
    Platform::MessageBoxScript script;
    ImageFont font(&app, path);
    EXPECT_TRUE(script.GetShown().empty());
    EXPECT_EQ(font.MeasureString("AB"), 6);
    MemoryImage target(&app);
    target.Allocate(10, 10);
    Graphics g(&target);
    font.DrawString(&g, 1, 5, "BA", Color::White, Rect());
    uint32_t* pixels = target.GetPixels();
    // The blend onto the empty target may round a channel down one step.
    auto near = [](uint32_t p, uint32_t rgb) {
        for (int shift = 0; shift <= 24; shift += 8) {
            int want = shift == 24 ? 255 : static_cast<int>((rgb >> shift) & 0xFF);
            if (std::abs(static_cast<int>((p >> shift) & 0xFF) - want) > 1)
                return false;
        }
        return true;
    };
    EXPECT_TRUE(near(pixels[1 * 10 + 1], 0x0000FF)); // B's corner at (1, 1)
    EXPECT_TRUE(near(pixels[4 * 10 + 6], 0xFF0000)); // A's last pixel at (6, 4)
    EXPECT_EQ(pixels[0] >> 24, 0u);
}

namespace {

// A destination of another type than the plain memory image, which text draws through the general blit.
class ListenedImage : public MemoryImage
{
public:
    using MemoryImage::MemoryImage;
    void OnPixelsChanged() override { MemoryImage::OnPixelsChanged(); }
};

} // namespace

TEST_F(ImageFontTest, DirectGlyphsDrawWhatTheGeneralBlitDraws)
{
    // Soft edges in few colours (kept as a palette) and one sheet of many (kept as ARGB).
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    const uint32_t alphas[] = {0, 0x30, 0x80, 0xC0, 0xFF};
    for (const char* name : {"soft.png", "rich.png"}) {
        GlyphSheetApp::Sheet sheet{64, 16, std::vector<uint32_t>(64 * 16)};
        const bool few = name[0] == 's';
        for (uint32_t& p : sheet.mPixels)
            p = alphas[next() % 5] << 24 | (few ? (next() % 40) * 0x050307 : next() & 0xFFFFFF);
        mApp.mSheets[name] = sheet;
    }
    // Glyphs of one height side by side: touching, a column apart, overlapping by one or two columns,
    // and too far apart to share a strip.
    std::string map = "('a' 'b' 'c' 'd' 'e' 'f' 'g' 'h') ((0 0 3 10) (3 0 8 10) (11 0 11 10) (22 0 9 16) "
                      "(31 2 4 10) (35 0 16 10) (51 0 13 13) (0 10 1 1))";
    std::string widths = "('a' 'b' 'c' 'd' 'e' 'f' 'g' 'h') (3 8 12 9 4 30 11 1)";
    auto layer = [&](const char* layerName, const char* sheet) {
        return std::string("CreateLayer ") + layerName + ";\nLayerSetImage " + layerName + " '" + sheet +
               "';\nLayerSetAscent " + layerName + " 12;\nLayerSetImageMap " + layerName + " " + map +
               ";\nLayerSetCharWidths " + layerName + " " + widths + ";\nLayerSetKerningPairs " + layerName +
               " ('ab' 'fa' 'ea' 'bc') (-1 -2 17 -3);\n";
    };
    auto font = MakeFont("direct.txt", layer("Main", "soft.png") + layer("Rim", "rich.png") +
                                           layer("Glow", "soft.png") +
                                           "LayerSetCharOffsets Rim ('e') ((0 -1));\n"
                                           "LayerSetOffset Rim (1 1);\nLayerSetBaseOrder Rim -1;\n"
                                           "LayerSetColorMult Rim (0.2 0.4 1 0.7);\n"
                                           "LayerSetOffset Glow (-1 2);\nLayerSetDrawMode Glow 1;\n"
                                           "LayerSetColorMult Glow (1 1 1 0.5);\n");
    ASSERT_EQ(mBoxes, 0u);
    ASSERT_EQ(font->mActiveLayerList.size(), 3u);
    MemoryImage* soft = font->mActiveLayerList[0]->mScaledImage;
    ASSERT_TRUE(soft->mColorTable && soft->mColorIndices);
    ASSERT_FALSE(font->mActiveLayerList[1]->mScaledImage->mColorTable);

    const Color colours[] = {Color::White, Color(255, 220, 40), Color(90, 90, 90, 200), Color(10, 200, 30, 100),
                             Color(255, 255, 255, 0)};
    std::vector<SimdLevel> levels;
    for (SimdLevel level : {SimdLevel::SCALAR, SimdLevel::SSE2, SimdLevel::AVX2})
        if (SetSimdLevel(level) == level)
            levels.push_back(level);
    for (int round = 0; round < 2; ++round) {
        if (round == 1) {
            // The palette sheet changes: glyphs looked up before must not be drawn from the old colours.
            for (int i = 0; i < 256; ++i)
                soft->mColorTable[size_t(i)] ^= 0x00FF00FFu;
            soft->OnPixelsChanged();
        }
        for (SimdLevel level : levels) {
            SetSimdLevel(level);
            for (int ground = 0; ground < 3; ++ground) {
                for (const Color& colour : colours) {
                    for (int setup = 0; setup < 3; ++setup) {
                        std::string text;
                        for (size_t n = next() % 24; n > 0; --n)
                            text.push_back(static_cast<char>("abcdefghzabe"[next() % 12]));
                        const int x = int(next() % 100) - 10, y = int(next() % 50);
                        SCOPED_TRACE(testing::Message() << "round " << round << " level " << int(level) << " ground "
                                                        << ground << " colour " << colour.ToInt() << " setup "
                                                        << setup << " '" << text << "' at " << x << "," << y);
                        MemoryImage plain(&mApp);
                        ListenedImage listened(&mApp);
                        const uint32_t groundSeed = next();
                        for (MemoryImage* image : {static_cast<MemoryImage*>(&plain), static_cast<MemoryImage*>(&listened)}) {
                            image->Allocate(96, 40);
                            uint32_t s = groundSeed;
                            for (uint32_t* p = image->GetPixels(); p != image->GetPixels() + 96 * 40; ++p) {
                                s = s * 1664525u + 1013904223u;
                                *p = ground == 0 ? 0 : ground == 1 ? (s | 0xFF000000u) : s;
                            }
                            image->OnPixelsChanged();
                            image->RefreshAlphaFlags();
                        }
                        const int before = plain.mBitsChangedCount;
                        ASSERT_EQ(before, listened.mBitsChangedCount);
                        for (MemoryImage* image : {static_cast<MemoryImage*>(&plain), static_cast<MemoryImage*>(&listened)}) {
                            Graphics g(image);
                            // Glyphs crossing a clip's edges, and a translation that is not whole.
                            if (setup == 1)
                                g.SetClipRect(Rect(9, 4, 61, 27));
                            if (setup == 2) {
                                g.mTransX = 2.5f;
                                g.mTransY = -1.75f;
                            }
                            font->DrawString(&g, x, y, text, colour, Rect());
                        }
                        ASSERT_EQ(0, std::memcmp(plain.GetPixels(), listened.GetPixels(), 96 * 40 * 4));
                        // One change notice per glyph piece, as each blit gives.
                        EXPECT_EQ(plain.mBitsChangedCount, listened.mBitsChangedCount);
                    }
                }
            }
        }
    }
    SetSimdLevel(BestSimdLevel());
}

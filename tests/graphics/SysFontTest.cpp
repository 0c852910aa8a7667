#include "graphics/SysFont.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "platform/FontEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

using namespace Lumo;

namespace {

constexpr const char* DEJAVU_FILE = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* PINNED = "Pinned DejaVu";

// Metrics are checked against one font file, whatever else the machine has installed.
class SysFontTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!std::filesystem::exists(DEJAVU_FILE))
            GTEST_SKIP() << DEJAVU_FILE << " is not installed";
        Platform::PinFontFamily(PINNED, DEJAVU_FILE);
    }
    void TearDown() override { Platform::PinFontFamily(PINNED, ""); }
};

} // namespace

TEST(SysFontSizeTest, PointsBecomePixelsAt96Dpi)
{
    struct Case
    {
        int points;
        int pixels;
    };
    const Case cases[] = {{12, 16}, {9, 12}, {10, 13}, {11, 15}, {0, 0}, {-12, -16}, {8, 11}};
    for (const Case& c : cases)
        EXPECT_EQ(SysFont::PointsToPixels(c.points, 96), c.pixels) << c.points;
}

// DejaVu Sans at 12 points (16 pixels to the em): its Windows ascent and descent, rounded, and the rounded
// hinted advances H 12, e 10, l 4, o 10, A 11, V 11.
TEST_F(SysFontTest, PinnedFaceMetricsStayPut)
{
    SysFont font(PINNED, 12);
    ASSERT_NE(font.mFace, nullptr);
    EXPECT_EQ(font.GetAscent(), 15);
    EXPECT_EQ(font.GetHeight(), 19);
    EXPECT_EQ(font.GetDescent(), 4);
    EXPECT_EQ(font.GetAscentPadding(), 0);
    EXPECT_EQ(font.GetLineSpacingOffset(), 0);

    struct Case
    {
        const char* text;
        int width;
    };
    const Case cases[] = {
        {"Hello", 40},   {"A", 11},           {"V", 11}, {"AV", 22}, // no kerning: AV is A plus V
        {"", 0},         {"\xE9", 10},        // e acute through Windows-1252, as wide as e
        {"He\nllo", 22}, {"He\r\nHello", 40}, // the widest line
    };
    for (const Case& c : cases)
        EXPECT_EQ(font.MeasureString(c.text), c.width) << c.text;
    EXPECT_EQ(font.CharAdvanceKerned('V', 'A'), font.CharAdvance('V'));
}

TEST_F(SysFontTest, BoldWidensAndItalicKeepsTheAdvances)
{
    SysFont regular(PINNED, 12);
    SysFont bold(PINNED, 12, true);
    SysFont italic(PINNED, 12, false, true);
    ASSERT_NE(bold.mFace, nullptr);
    ASSERT_NE(italic.mFace, nullptr);
    // The pinned file is the upright regular face, so both styles are synthesised: bold adds a pixel to
    // every advance, the slant adds nothing.
    EXPECT_TRUE(bold.mFace->IsBoldSynthesised());
    EXPECT_TRUE(italic.mFace->IsItalicSynthesised());
    EXPECT_EQ(bold.MeasureString("Hello"), regular.MeasureString("Hello") + 5);
    EXPECT_EQ(italic.MeasureString("Hello"), regular.MeasureString("Hello"));
    EXPECT_EQ(bold.GetHeight(), regular.GetHeight());

    // By name the installed bold face is used, wider than the regular one.
    SysFont realBold("DejaVu Sans", 12, true);
    ASSERT_NE(realBold.mFace, nullptr);
    EXPECT_FALSE(realBold.mFace->IsBoldSynthesised());
    EXPECT_GT(realBold.MeasureString("Hello"), regular.MeasureString("Hello"));
}

TEST_F(SysFontTest, CloneKeepsTheFaceButNotTheEffects)
{
    SysFont font(PINNED, 12, false, false, true);
    font.mShadow = true;
    font.mSimulateBold = true;
    std::unique_ptr<Font> copy(font.Clone());
    auto* sys = dynamic_cast<SysFont*>(copy.get());
    ASSERT_NE(sys, nullptr);
    EXPECT_FALSE(sys->mShadow);
    EXPECT_FALSE(sys->mSimulateBold);
    EXPECT_EQ(sys->GetAscent(), 15);
    EXPECT_EQ(sys->GetHeight(), 19);
    EXPECT_EQ(sys->MeasureString("Hello"), 40);
    EXPECT_TRUE(sys->mFace->GetRequest().mUnderline);
}

namespace {

struct Box
{
    int mLeft = 1 << 30, mTop = 1 << 30, mRight = -1, mBottom = -1; // inclusive; empty when mRight < 0
};

// The area of pixels whose alpha is not 0, and how many are opaque in (about) the colour drawn.
Box Covered(MemoryImage& image, uint32_t rgb, int* solid)
{
    Box box;
    *solid = 0;
    uint32_t* pixels = image.GetPixels();
    for (int y = 0; y < image.mHeight; ++y) {
        for (int x = 0; x < image.mWidth; ++x) {
            uint32_t p = pixels[y * image.mWidth + x];
            if ((p >> 24) == 0)
                continue;
            box.mLeft = std::min(box.mLeft, x);
            box.mTop = std::min(box.mTop, y);
            box.mRight = std::max(box.mRight, x);
            box.mBottom = std::max(box.mBottom, y);
            // The blend onto an empty image may round a channel down one step.
            bool near = (p >> 24) == 0xFF;
            for (int shift = 0; shift <= 16; shift += 8)
                near = near && std::abs(static_cast<int>((p >> shift) & 0xFF) -
                                        static_cast<int>((rgb >> shift) & 0xFF)) <= 1;
            *solid += near;
        }
    }
    return box;
}

} // namespace

TEST_F(SysFontTest, DrawsCoverageIntoMemoryImages)
{
    SysFont font(PINNED, 12);
    struct Case
    {
        const char* name;
        bool shadow;
        uint32_t rgb;
        int expectedRight; // the last column the text may touch, from x = 10
    };
    // "H" is 12 pixels wide; with the shadow the black copy is cut at the bitmap's edge.
    for (Case c :
         {Case{"plain", false, 0x00FF00, 10 + 12 - 1}, Case{"shadow", true, 0xFFFFFF, 10 + 12 - 1}}) {
        SCOPED_TRACE(c.name);
        font.mShadow = c.shadow;
        MemoryImage image;
        image.Allocate(40, 30);
        Graphics g(&image);
        font.DrawString(&g, 10, 20, "H", Color::FromInt(c.rgb), Rect());
        int solid = 0;
        Box box = Covered(image, c.rgb, &solid);
        // The cell's top is the baseline minus the ascent; the stems are fully covered.
        EXPECT_GE(box.mLeft, 10);
        EXPECT_GE(box.mTop, 20 - 15);
        EXPECT_LE(box.mRight, c.expectedRight);
        EXPECT_LE(box.mBottom, 20 - 15 + 19 - 1);
        EXPECT_GT(solid, 20);
        if (c.shadow) {
            // Black shows right of the right stem.
            uint32_t* pixels = image.GetPixels();
            int black = 0;
            for (int i = 0; i < 40 * 30; ++i)
                black += (pixels[i] >> 24) == 0xFF && (pixels[i] & 0xFFFFFF) <= 0x010101;
            EXPECT_GT(black, 5);
        }
    }

    // Nothing is drawn for an empty text, nor into the empty image.
    MemoryImage image;
    image.Allocate(40, 30);
    Graphics g(&image);
    font.DrawString(&g, 10, 20, "", Color::White, Rect());
    int solid = 0;
    EXPECT_LT(Covered(image, 0xFFFFFF, &solid).mRight, 0);
    Graphics nowhere(nullptr);
    font.DrawString(&nowhere, 0, 10, "H", Color::White, Rect());
}

TEST_F(SysFontTest, SimulatedBoldAndUnderlineWidenTheInk)
{
    auto ink = [](SysFont& font) {
        MemoryImage image;
        image.Allocate(40, 30);
        Graphics g(&image);
        font.DrawString(&g, 10, 20, "l", Color::White, Rect());
        int solid = 0;
        return Covered(image, 0xFFFFFF, &solid);
    };
    SysFont plain(PINNED, 12);
    Box plainBox = ink(plain);
    ASSERT_GE(plainBox.mRight, 0);

    // The second copy one pixel right stays inside the measured width (no extra column is made for it).
    SysFont bold(PINNED, 12);
    bold.mSimulateBold = true;
    Box boldBox = ink(bold);
    EXPECT_EQ(boldBox.mLeft, plainBox.mLeft);
    EXPECT_EQ(boldBox.mRight, std::min(plainBox.mRight + 1, 10 + plain.MeasureString("l") - 1));

    // The underline runs below the baseline over the whole advance.
    SysFont underlined(PINNED, 12, false, false, true);
    Box lineBox = ink(underlined);
    EXPECT_GT(lineBox.mBottom, 20);
    EXPECT_EQ(lineBox.mLeft, 10);
    EXPECT_EQ(lineBox.mRight, 10 + underlined.MeasureString("l") - 1);
}

// The one-pass image from the cached masks must be the reference rendering pixel for pixel, whatever the
// colour, the destination's alpha, the clip, the tint and the draw mode; where glyphs share a pixel the
// pixels are made again from every glyph over them.
TEST_F(SysFontTest, CachedMasksDrawTheReferencePixels)
{
    struct Style
    {
        const char* name;
        bool italic;
    };
    // Underscores, "ts" and slanted letters share pixels between neighbouring glyphs. The first two are
    // as wide as each other, and follow each other in one colour: the string kept from the last draw is
    // not taken for the next.
    const char* const texts[] = {"Score: 1,234,567 pts", "Score: 7,654,321 pts", "Hello", "\xE9l\xE8ve", "",
                                 "a___b fly", "ts"};
    const uint32_t colours[] = {0xFFFFFF, 0x000000, 0x80FF10, 0x0000FF};
    const uint32_t grounds[] = {0x00000000, 0xFF203040, 0x80A0B0C0};
    for (Style style : {Style{"upright", false}, Style{"slanted", true}}) {
        SysFont font(PINNED, 12, false, style.italic);
        ASSERT_NE(font.mFace, nullptr);
        for (uint32_t rgb : colours) {
            for (const char* text : texts) {
                for (uint32_t ground : grounds) {
                    // Variants 3 and 4 (a translation that is not whole, a clip holding the text) keep the
                    // whole text inside, where it is blended straight in; the others cut it.
                    for (int variant = 0; variant < 5; ++variant) {
                        SCOPED_TRACE(testing::Message() << style.name << " '" << text << "' " << std::hex << rgb
                                                        << " on " << ground << " variant " << variant);
                        MemoryImage expected, actual;
                        for (MemoryImage* image : {&expected, &actual}) {
                            image->Allocate(160, 24);
                            std::fill(image->GetPixels(), image->GetPixels() + 160 * 24, ground);
                            image->OnPixelsChanged();
                            image->RefreshAlphaFlags();
                        }
                        auto setUp = [&](Graphics& g) {
                            // A clip cutting the text, a tint, the additive mode.
                            if (variant == 1)
                                g.SetClipRect(Rect(7, 3, 40, 12));
                            if (variant == 2) {
                                g.SetTintImages(true);
                                g.SetColor(Color(200, 100, 50, 160));
                                g.SetDrawMode(DRAWMODE_ADDITIVE);
                            }
                            if (variant == 3) {
                                g.mTransX = 3.5f;
                                g.mTransY = 0.25f;
                            }
                            if (variant == 4)
                                g.SetClipRect(Rect(1, 0, 150, 22));
                        };
                        const int at = variant >= 3 ? 4 : -3;
                        const int w = font.MeasureString(text), h = font.GetHeight();
                        Graphics ge(&expected), ga(&actual);
                        setUp(ge);
                        setUp(ga);
                        if (w > 0) {
                            font.DrawStringRendered(&ge, at, 16, text, rgb, w, h);
                            EXPECT_TRUE(font.DrawStringFromMasks(&ga, at, 16, text, rgb, w, h));
                        }
                        ASSERT_EQ(0, std::memcmp(expected.GetPixels(), actual.GetPixels(), 160 * 24 * 4));
                        EXPECT_EQ(expected.mBitsChangedCount, actual.mBitsChangedCount);
                    }
                }
            }
        }
    }

    // Copies of the text (shadow, simulated bold) are left to the reference.
    MemoryImage image;
    image.Allocate(64, 24);
    Graphics g(&image);
    SysFont shadowed(PINNED, 12);
    shadowed.mShadow = true;
    EXPECT_FALSE(shadowed.DrawStringFromMasks(&g, 0, 16, "Hi", 0xFFFFFF, 20, 19));
    SysFont bold(PINNED, 12);
    bold.mSimulateBold = true;
    EXPECT_FALSE(bold.DrawStringFromMasks(&g, 0, 16, "Hi", 0xFFFFFF, 20, 19));
}

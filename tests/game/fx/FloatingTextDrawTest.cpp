#include "EffectFixture.h"
#include "game/fx/FloatingTextMgr.h"
#include "graphics/Font.h"
#include <gtest/gtest.h>

using namespace Lumo;

namespace {

// Every glyph 6 pixels wide, a solid block from the baseline up by the ascent.
class BlockFont : public Font
{
public:
    static constexpr int ADVANCE = 6;
    BlockFont()
    {
        mAscent = 10;
        mHeight = 14;
    }
    int GetAscent() override { return 10; }
    int GetLineSpacing() override { return 14; }
    int MeasureString(const std::string& text) override { return ADVANCE * static_cast<int>(text.size()); }
    void DrawString(Graphics* g, int x, int y, const std::string& text, const Color& color, const Rect&) override
    {
        Color old = g->GetColor();
        g->SetColor(color);
        g->FillRect(x, y - 10, MeasureString(text), 10);
        g->SetColor(old);
    }
    Font* Clone() override { return new BlockFont(); }
};

class FloatingTextDrawTest : public LumoTest::EffectFixture
{
protected:
    FloatingTextDrawTest()
    {
        mOldFont = FloatingText::gFont;
        FloatingText::gFont = [this](int) { return &mFont; };
        Bind(IMAGE_DLG_TEXTRECT, Solid(6, 6, 0xFFFFFFFF));
        Bind(IMAGE_TIPARROW, Strip(2, 1, 8, 8));
        Bind(IMAGE_CURSOR_POINTER, Solid(4, 4, 0xFF00FF00));
    }
    ~FloatingTextDrawTest() override { FloatingText::gFont = mOldFont; }

    FloatingText& Make(const std::string& s, float x, float y, int hAlign = 0, int vAlign = 0)
    {
        FloatingText& t = mMgr.AddText();
        t.mFontId = 66;
        t.mColor = 0xFFFFFF;
        t.mX = x;
        t.mY = y;
        t.mHAlign = hAlign;
        t.mVAlign = vAlign;
        t.mLayer = 1;
        t.SetText(s);
        return t;
    }
    // Opaque black, so translucent text blends onto it instead of replacing a transparent pixel.
    void Clear() { mCanvas.FillRect(Rect(0, 0, WIDTH, HEIGHT), Color(0, 0, 0, 255), 0); }
    void Draw()
    {
        Graphics g(&mCanvas);
        mMgr.Draw(g, 1);
    }
    bool Lit(int x, int y) { return (Pixel(x, y) & 0xFFFFFF) != 0; }

    BlockFont mFont;
    FloatingText::FontLookup mOldFont;
    FloatingTextMgr mMgr;
};

TEST_F(FloatingTextDrawTest, LinesSitByTheirAlignment)
{
    // "abc" is 18 wide, one line 14 high; the first baseline is y + 10, less 7 when centred vertically.
    const struct
    {
        int hAlign, vAlign;
        int left, top;
    } rows[] = {{0, 0, 191, 93}, {-1, 0, 200, 93}, {1, 0, 182, 93}, {0, -1, 191, 100}, {0, 1, 191, 100}};
    for (const auto& row : rows) {
        mMgr.Clear();
        Make("abc", 200, 100, row.hAlign, row.vAlign);
        ClearCanvas();
        Draw();
        EXPECT_EQ(LitCount(), 18 * 10) << row.hAlign << " " << row.vAlign;
        EXPECT_TRUE(Lit(row.left, row.top)) << row.hAlign << " " << row.vAlign;
        EXPECT_FALSE(Lit(row.left - 1, row.top));
        EXPECT_FALSE(Lit(row.left, row.top - 1));
        EXPECT_TRUE(Lit(row.left + 17, row.top + 9));
    }
    // Two lines, each centred on its own width, the second one line spacing lower.
    mMgr.Clear();
    Make("abcd\nab", 200, 100, 0, -1);
    ClearCanvas();
    Draw();
    EXPECT_TRUE(Lit(188, 100));
    EXPECT_FALSE(Lit(187, 100));
    EXPECT_TRUE(Lit(194, 114));
    EXPECT_FALSE(Lit(193, 114));
}

TEST_F(FloatingTextDrawTest, BoxAndMarkersFrameTheBlock)
{
    FloatingText& t = Make("abc", 200, 100);
    t.mBox = true;
    t.mMarker = 1;
    mCanvas.FillRect(Rect(0, 0, WIDTH, HEIGHT), Color(0xFFFFFF, 255), 0);
    Draw();
    // The box: (left - 7, baseline - ascent - 7), (text width + 14) x (text height + 9), dark at alpha 100.
    auto dark = [&](int x, int y) { return Red(x, y) < 255; };
    EXPECT_TRUE(dark(184, 86));
    EXPECT_FALSE(dark(183, 86));
    EXPECT_FALSE(dark(184, 85));
    EXPECT_TRUE(dark(215, 108));
    EXPECT_FALSE(dark(216, 108));
    EXPECT_FALSE(dark(215, 109));
    // Arrow above: cell 0 with its corner at (left - 30, top - 15).
    EXPECT_NEAR(Red(161, 78), 8, 1);
    EXPECT_EQ(Red(160, 78), 255);

    t.mBox = false;
    t.mMarker = 2;
    ClearCanvas();
    Draw();
    EXPECT_NEAR(Red(161, 92), 20, 1) << "cell 1 below: top + text height - 15";

    t.mMarker = 3;
    t.mMarkerFromX = 10;
    t.mMarkerToX = 50;
    t.mMarkerY = 24;
    auto green = [&](int x, int y) { return (Pixel(x, y) & 0xFF00FF) == 0 && ((Pixel(x, y) >> 8) & 0xFF) > 250; };
    ClearCanvas();
    Draw();
    // Age 0: the hand stands at the first offset, centred on (left + 10, top + 24).
    EXPECT_TRUE(green(191 + 10 - 2, 93 + 24 - 2));
    EXPECT_FALSE(green(191 + 10 - 3, 93 + 24 - 2));
    EXPECT_TRUE(green(191 + 10 + 1, 93 + 24 + 1));
    EXPECT_FALSE(green(191 + 10 + 2, 93 + 24 + 1));
    t.mAge = 209; // sin(209 x 0.015 - pi/2) is about 1: the far end
    ClearCanvas();
    Draw();
    EXPECT_TRUE(green(191 + 50 - 2, 93 + 24 - 2));
}

// Blink 120: hidden while the countdown, after the tick's decrement, is 89-60 or 29-1.
TEST_F(FloatingTextDrawTest, BlinkAndFadeTables)
{
    FloatingText& t = Make("a", 100, 100);
    t.mBlink = 120;
    t.mEndTick = 0;
    for (int tick = 1; tick <= 125; ++tick) {
        t.Update();
        ClearCanvas();
        Draw();
        int b = t.mBlink;
        bool hidden = (b >= 60 && b <= 89) || (b >= 1 && b <= 29);
        EXPECT_EQ(LitCount() == 0, hidden) << "countdown " << b;
    }

    // End tick 100, fade-out 30: full until 70, falling after, not drawn at 100, gone at 101.
    mMgr.Clear();
    FloatingText& f = Make("a", 100, 100);
    f.mEndTick = 100;
    f.mFadeOut = 30;
    f.mFadeIn = 10;
    const struct
    {
        int age, alpha;
    } rows[] = {{0, 0}, {5, 127}, {10, 255}, {70, 255}, {71, 246}, {85, 127}, {99, 8}, {100, 0}};
    for (const auto& row : rows) {
        f.mAge = row.age;
        Clear();
        Draw();
        EXPECT_NEAR(Red(100, 100), row.alpha, 1 + row.alpha / 50) << row.age;
    }
    f.mAge = 100;
    mMgr.Update();
    EXPECT_TRUE(mMgr.mTexts.empty());
}

TEST_F(FloatingTextDrawTest, ColourCodesCarryToTheNextLineAndShadowsSitTwoDown)
{
    FloatingText& t = Make("a^FF0000^b\nc", 100, 100, -1, -1);
    EXPECT_TRUE(t.mColorCodes);
    EXPECT_EQ(t.mTextWidth, 12);
    t.mShadowColor = 0x0000FF;
    Draw();
    EXPECT_EQ(Pixel(100, 100) & 0xFFFFFF, 0xFFFFFFu) << "first glyph in the text colour";
    EXPECT_EQ(Pixel(106, 100) & 0xFFFFFF, 0xFF0000u) << "after the tag";
    EXPECT_EQ(Pixel(100, 114) & 0xFFFFFF, 0xFF0000u) << "the next line goes on in red";
    EXPECT_EQ(Pixel(103, 111) & 0xFFFFFF, 0x0000FFu) << "the shadow, 2 right and 2 down";
    EXPECT_EQ(Pixel(113, 111) & 0xFFFFFF, 0xFF0000u) << "the shadow takes the tags too";
}

TEST_F(FloatingTextDrawTest, ScaledTextDrawsThroughItsPrerenderedImage)
{
    FloatingText& t = Make("abc", 300, 300);
    t.mScale = 2.0f;
    Draw();
    ASSERT_NE(t.mImage, nullptr);
    EXPECT_EQ(t.mImage->GetWidth(), 23);
    EXPECT_EQ(t.mImage->GetHeight(), 20); // 14 + 5, made even
    EXPECT_NEAR(LitCount(), 2 * 18 * 2 * 10, 2 * (2 * 18 + 2 * 10) + 4);
    // Scaled and turned, the text turns only through the 3D renderer (here the rasterizer).
    t.mAngle = 1.5707964f;
    for (bool threeD : {false, true}) {
        ClearCanvas();
        Graphics g(&mCanvas);
        g.mIs3D = threeD;
        mMgr.Draw(g, 1);
        int minX = WIDTH, maxX = -1, minY = HEIGHT, maxY = -1;
        for (int y = 0; y < HEIGHT; ++y)
            for (int x = 0; x < WIDTH; ++x)
                if (Lit(x, y))
                    minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y),
                    maxY = std::max(maxY, y);
        EXPECT_EQ(maxX - minX > maxY - minY, !threeD) << threeD;
    }
    t.mAngle = 0.0f;
    // A stored width no image could hold leaves the text undrawn instead of allocating it.
    mMgr.Clear();
    FloatingText& big = Make("abc", 300, 300);
    big.mTextWidth = 2000000000;
    big.mScale = 2.0f;
    ClearCanvas();
    Draw();
    EXPECT_EQ(big.mImage, nullptr);
    EXPECT_EQ(LitCount(), 0);
}

} // namespace

/*
 * Checks text drawing through Graphics with a BoxFont, which records each drawn piece with its
 * position and colour, and a RecordingImage below it. Tagged strings are split at colour tags into
 * pieces that go to the font one by one; wrapped text breaks into lines first and places each on
 * its own baseline. The expected widths rest on the box font's measures: 10 for a letter or digit,
 * 6 for a caret, 5 for a space, and 2 less for the pair AV. Tests that draw repeatedly clear
 * font.mCalls between runs.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BoxFont.h"
#include "RecordingImage.h"
#include "graphics/DrawShadowed.h"
#include "graphics/Graphics.h"

using namespace Lumo;
using LumoTest::BoxFont;
using LumoTest::RecordingImage;

namespace {

// Alpha 200 is neither 0 nor 255, so a tag that failed to keep the context's alpha would show up
// in Drawn.
const Color Blue(0, 0, 255, 200);

struct TextDraw : ::testing::Test
{
    TextDraw()
    {
        g.SetFont(&font);
        g.SetColor(Blue);
    }

    // Each drawn piece as text@x,y:rrggbb (alpha shown only when it is not the start colour's).
    std::string Drawn() const
    {
        std::string out;
        for (const BoxFont::Call& c : font.mCalls) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "@%d,%d:%02x%02x%02x", c.mX, c.mY, c.mColor.mRed, c.mColor.mGreen,
                          c.mColor.mBlue);
            out += (out.empty() ? "" : " ") + c.mText + buf;
            if (c.mColor.mAlpha != Blue.mAlpha)
                out += "/" + std::to_string(c.mColor.mAlpha);
        }
        return out;
    }

    // Members are built in this order, and g takes its first clip rectangle from dest's size, so
    // dest must stay ahead of g.
    RecordingImage dest{400, 400};
    BoxFont font;
    Graphics g{&dest};
};

TEST_F(TextDraw, ColourTags)
{
    struct Case
    {
        const char* name;
        const char* text;
        int width;
        const char* drawn;
    };
    // A tag is a caret, six characters and a closing character, eight in all. A caret with fewer
    // characters left ends the text, so "abc^12345" draws only abc. Hex digits are read one by
    // one: in 1G2h3F the G and h count as 0, giving 10, 20, 3f. AV measures 18 through kerning,
    // but 20 once a tag splits the pair.
    const Case cases[] = {
        {"tag switches colour, keeps alpha", "A^FF0000^B", 20, "A@0,50:0000ff B@10,50:ff0000"},
        {"double caret is one caret", "^^", 6, "^@0,50:0000ff"},
        {"double caret inside text", "a^^b", 26, "a^b@0,50:0000ff"},
        {"trailing caret is dropped", "a^", 10, "a@0,50:0000ff"},
        {"short tag stops the text", "abc^12345", 30, "abc@0,50:0000ff"},
        {"oldclr restores the old colour", "^FF0000^x^oldclr^y", 20, "x@0,50:ff0000 y@10,50:0000ff"},
        {"other o-tags are black", "^ozzzzz^x", 10, "x@0,50:000000"},
        {"non-hex digits count as 0", "^GG0000^x", 10, "x@0,50:000000"},
        {"mixed digits", "^1G2h3F^x", 10, "x@0,50:10203f"},
        {"closing caret is not checked", "^00FF00Zx", 10, "x@0,50:00ff00"},
        {"tag at the end draws nothing after it", "ab^00FF00^", 20, "ab@0,50:0000ff"},
        {"kerning does not reach across a tag", "A^00FF00^V", 20, "A@0,50:0000ff V@10,50:00ff00"},
        {"kerning inside a segment", "AV", 18, "AV@0,50:0000ff"},
    };
    for (const Case& c : cases) {
        font.mCalls.clear();
        // A tag's colour stays in the context after DrawTaggedString, so without this reset one
        // row would change the starting colour of the next.
        g.SetColor(Blue);
        EXPECT_EQ(g.DrawTaggedString(c.text, 0, 50), c.width) << c.name;
        EXPECT_EQ(Drawn(), c.drawn) << c.name;
        // The false turns drawing off; the measured width must equal the drawn one, or justified
        // text would be misplaced.
        EXPECT_EQ(g.DrawTaggedString(c.text, 0, 50, -1, -1, false, 0, -1, -1), c.width)
            << c.name << " measured";
    }
}

TEST_F(TextDraw, TagsOffDrawsCaretsAsText)
{
    g.mColorTags = false;
    // With tags off both carets are ordinary glyphs of width 6 and the six digits take 60, so the
    // total is 82.
    EXPECT_EQ(g.DrawTaggedString("^FF0000^x", 0, 0), 6 + 60 + 6 + 10);
    EXPECT_EQ(font.Texts(), "^FF0000^x");
}

TEST_F(TextDraw, ColourOfTheLastTagStaysAfterTheCall)
{
    g.DrawTaggedString("^00FF00^x", 0, 0);
    EXPECT_EQ(g.GetColor(), Color(0, 255, 0, 200));

    g.SetColor(Blue);
    g.DrawWrappedText("^00FF00^x", Rect(0, 0, 100, 100));
    // DrawWrappedText puts the colour back, while DrawTaggedString leaves the last tag's colour
    // with the context's alpha. Callers of the latter have to restore it themselves.
    EXPECT_EQ(g.GetColor(), Blue);
    EXPECT_EQ(Drawn(), "x@0,0:00ff00 x@0,7:00ff00");
}

TEST_F(TextDraw, ExplicitOldColour)
{
    // The fourth argument replaces the context's colour as the one that oldclr returns to, so b is
    // green and not blue.
    g.DrawTaggedString("^FF0000^a^oldclr^b", 0, 0, 0x00FF00);
    EXPECT_EQ(Drawn(), "a@0,0:ff0000 b@10,0:00ff00");
}

TEST_F(TextDraw, Justification)
{
    struct Case
    {
        int width;
        int justification;
        int x;
    };
    // "AAA ^^" is 41 pixels wide.
    const Case cases[] = {{100, 0, 29}, {10, 0, -15}, {100, 1, 59}, {100, -1, 0}, {100, 7, 0}};
    for (const Case& c : cases) {
        font.mCalls.clear();
        EXPECT_EQ(g.DrawTaggedString("AAA ^^", 0, 5, c.width, c.justification, true, 0, -1, -1), 41);
        ASSERT_EQ(font.mCalls.size(), 1u);
        EXPECT_EQ(font.mCalls[0].mX, c.x) << c.width << " " << c.justification;
    }
}

TEST_F(TextDraw, Substrings)
{
    struct Case
    {
        const char* name;
        int start, length;
        const char* texts;
        int width;
        const char* text = "hello";
    };
    // Start and length count raw characters, tags included: in "hel^FF0000^lo" the tag fills
    // indices 3 to 10, so 11 is the first letter after it. A negative start still uses up length,
    // so -4 with length 6 ends at index 2 and yields "he".
    const Case cases[] = {
        {"middle", 1, 3, "ell", 30},
        {"runs past the end", 3, 50, "lo", 20},
        {"negative length means to the end", 2, -1, "llo", 30},
        {"start past the end", 9, -1, "", 0},
        {"negative start reads nothing before the text", -4, 6, "he", 20},
        {"a tag after the end is not read", 0, 2, "he", 20, "hel^FF0000^lo"},
        {"a tag cut by the end stops the text", 0, 9, "hel", 30, "hel^FF0000^lo"},
        {"starting after a tag", 11, -1, "lo", 20, "hel^FF0000^lo"},
        {"a double caret cut by the end is dropped", 1, 2, "e", 10, "he^^llo"},
    };
    for (const Case& c : cases) {
        font.mCalls.clear();
        EXPECT_EQ(g.DrawTaggedString(c.text, 0, 0, -1, -1, true, c.start, c.length, -1), c.width) << c.name;
        EXPECT_EQ(font.Texts(), c.texts) << c.name;
    }
}

TEST_F(TextDraw, SubstringLimit)
{
    // The first three arguments act as length, limit and start, the limit being an index into the
    // text. Length 5 from 0 is cut at 3 to "hel"; a start of 3 has already reached that limit and
    // returns -1; length 2 from 3 under limit 8 gives "lo".
    EXPECT_EQ(g.DrawTaggedSubstring(5, 3, 0, "hello", 0, 0, -1, -1, -1), 30);
    EXPECT_EQ(font.Texts(), "hel");
    font.mCalls.clear();
    EXPECT_EQ(g.DrawTaggedSubstring(5, 3, 3, "hello", 0, 0, -1, -1, -1), -1);
    EXPECT_EQ(g.DrawTaggedSubstring(2, 8, 3, "hello", 0, 0, -1, -1, -1), 20);
    EXPECT_EQ(font.Texts(), "lo");
}

TEST_F(TextDraw, EmptyTextDrawsAndMeasuresNothing)
{
    EXPECT_EQ(g.MeasureString(""), 0);
    g.DrawString("", 0, 0);
    EXPECT_EQ(g.DrawTaggedString("", 0, 0), 0);
    EXPECT_EQ(g.DrawTaggedString("^FF0000^", 0, 0), 0);
    EXPECT_TRUE(font.mCalls.empty());
    // Empty pieces must not even be measured, so the font sees no call of either kind.
    EXPECT_EQ(font.mMeasures, 0);
    EXPECT_TRUE(dest.mCalls.empty());
    // ascent - ascent padding + descent - line spacing
    EXPECT_EQ(g.DrawWrappedText("", Rect(0, 0, 100, 100)), 8 - 1 + 3 - 13);
    EXPECT_TRUE(font.mCalls.empty());
}

TEST_F(TextDraw, WithoutAFontNothingHappens)
{
    Graphics bare(&dest);
    bare.DrawString("abc", 0, 0);
    EXPECT_EQ(bare.MeasureString("abc"), 0);
    EXPECT_EQ(bare.DrawWrappedText("abc", Rect(0, 0, 10, 10)), 0);
    EXPECT_TRUE(dest.mCalls.empty());
}

TEST_F(TextDraw, DrawStringGoesThroughTheFontWithTheContextsState)
{
    g.Translate(5, 6);
    g.DrawString("ab", 1, 20);
    EXPECT_EQ(Drawn(), "ab@1,20:0000ff"); // untranslated: the font draws through the context
    ASSERT_EQ(dest.mCalls.size(), 2u);
    // The context adds its offset when the font fills its boxes: x = 1 + 5 and y = 20 - 8 + 6, as
    // a glyph's box rises 8 above the baseline. The box is 9 wide though the letter advances 10,
    // and c8 is alpha 200.
    EXPECT_EQ(dest.mCalls[0], "FillRect (6,18,9,8) c80000ff m0");
}

// Line heights of the box font: ascent 8, padding 1, descent 3, spacing 13; first baseline at 7.
int Lines(int n)
{
    // Two lines give 7 + 3 + 13 = 23: the spacing counts between baselines only, not after the
    // last line.
    return 7 + 3 + (n - 1) * 13;
}

TEST_F(TextDraw, WrapTable)
{
    struct Case
    {
        const char* name;
        const char* text;
        int width;
        int limit;
        const char* drawn; // pieces with their baselines
        int height;
    };
    // A line breaks at its last space that fits, and that space is dropped: "hi   there" keeps two
    // of its three. A word too long for the width is cut before the letter that overflows, yet one
    // letter is taken even if it is too wide, so the text always advances. The limit counts
    // characters: 4 of "abcdefgh" puts d alone on the second line.
    const Case cases[] = {
        {"one line", "ab", 100, -1, "ab@0,7", Lines(1)},
        {"break at a space", "hello world", 60, -1, "hello@0,7 world@0,20", Lines(2)},
        {"spaces after a break are skipped", "hello   world", 52, -1, "hello@0,7 world@0,20", Lines(2)},
        {"spaces before the last break stay", "hi   there", 60, -1, "hi  @0,7 there@0,20", Lines(2)},
        {"blank line between newlines", "a\n\nb", 100, -1, "a@0,7 b@0,33", Lines(3)},
        {"text ending in a newline counts one more line", "a\n", 100, -1, "a@0,7", Lines(2)},
        {"long word broken where it overflows", "abcdefgh", 35, -1, "abc@0,7 def@0,20 gh@0,33", Lines(3)},
        {"character wider than the area, one per line", "ab", 5, -1, "a@0,7 b@0,20", Lines(2)},
        {"limit stops inside the first line's words", "hello world", 60, 5, "hello@0,7", Lines(1)},
        {"limit cuts a line", "hello world", 60, 3, "hel@0,7", Lines(1)},
        {"limit in a broken word", "abcdefgh", 35, 3, "abc@0,7", Lines(1)},
        {"limit part way into the second piece", "abcdefgh", 35, 4, "abc@0,7 d@0,20", Lines(2)},
        {"tags take no room", "^FF0000^ab cd", 25, -1, "ab@0,7 cd@0,20", Lines(2)},
        {"double caret measured once", "a^^b", 26, -1, "a^b@0,7", Lines(1)},
    };
    for (const Case& c : cases) {
        font.mCalls.clear();
        g.SetColor(Blue);
        int height = g.DrawWrappedText(c.text, Rect(0, 0, c.width, 100), -1, -1, c.limit);
        std::string drawn;
        for (const BoxFont::Call& call : font.mCalls)
            drawn += (drawn.empty() ? "" : " ") + call.mText + "@" + std::to_string(call.mX) + "," +
                     std::to_string(call.mY);
        EXPECT_EQ(drawn, c.drawn) << c.name;
        EXPECT_EQ(height, c.height) << c.name;
        // MeasureWrappedText has no limit argument here, so only the rows without one can be
        // compared.
        if (c.limit < 0) {
            EXPECT_EQ(g.MeasureWrappedText(c.text, c.width), c.height) << c.name;
        }
    }
}

TEST_F(TextDraw, WrappedLinesKeepTagColoursAndJustify)
{
    // A spacing of 20 replaces the font's 13, so baselines are 107 and 127. Centring a 20-wide
    // line in 25 adds 2 to x = 10, and the red carries over the line break.
    g.DrawWrappedText("^FF0000^ab cd", Rect(10, 100, 25, 50), 20, 0);
    EXPECT_EQ(Drawn(), "ab@12,107:ff0000 cd@12,127:ff0000");
    EXPECT_EQ(g.GetColor(), Blue);
}

TEST_F(TextDraw, OpaqueWhiteIsNotMistakenForTheCurrentColour)
{
    // Opaque white has the bits 0xFFFFFFFF, the same as -1, which stands for "no explicit old
    // colour" in these calls. The second line must still return to white.
    g.SetColor(Color::White);
    g.DrawWrappedText("^FF0000^a ^oldclr^b", Rect(0, 0, 10, 100));
    EXPECT_EQ(Drawn(), "a@0,7:ff0000/255 b@0,20:ffffff/255");
}

TEST_F(TextDraw, LinesOutsideTheClipAreNotDrawn)
{
    // The baselines are 7, 20, 33 and 46, so aa falls above the range. Skipped lines still count
    // in the returned height.
    g.SetClipRect(0, 15, 400, 10); // baselines 15 .. 37 are drawn
    int height = g.DrawWrappedText("aa bb cc dd", Rect(0, 0, 25, 100));
    // The last line is drawn whatever its place, as every line that ends without a break.
    EXPECT_EQ(font.Texts(), "bb|cc|dd");
    EXPECT_EQ(height, Lines(4));

    // The test is made on translated baselines: moved down one line, the first two are the visible ones.
    font.mCalls.clear();
    g.Translate(0, 13);
    // Set directly so that the clip stays at 15; after the move the baselines are 20, 33, 46 and
    // 59, and cc is the one skipped.
    g.mClipRect = Rect(0, 15, 400, 10);
    g.DrawWrappedText("aa bb cc dd", Rect(0, 0, 25, 100));
    EXPECT_EQ(font.Texts(), "aa|bb|dd");
}

TEST_F(TextDraw, MeasureWrappedTextDrawsNothing)
{
    g.MeasureWrappedText("abcdefgh", 35);
    EXPECT_TRUE(dest.mCalls.empty());
    g.mColorTags = false; // measured as this context would draw it
    // With tags off the carets and digits take room: "^FF00" is 46 wide, one more digit would make
    // 56, and "00^ab" fills the second line.
    EXPECT_EQ(g.MeasureWrappedText("^FF0000^ab", 50), Lines(2));
}

TEST_F(TextDraw, DrawShadowed)
{
    // The shadow is drawn first, offset by 2 both ways, so that the text covers it. Its top byte
    // 0x80 becomes alpha 128, while a top byte of 0 is read as opaque below.
    DrawShadowed(&g, "hi", 10, 20, 0x80112233, 2);
    EXPECT_EQ(Drawn(), "hi@12,22:112233/128 hi@10,20:0000ff");
    EXPECT_EQ(g.GetColor(), Blue);
    font.mCalls.clear();
    DrawShadowed(&g, "hi", 0, 0, 0x112233, 1); // plain 0xRRGGBB is opaque
    EXPECT_EQ(font.mCalls[0].mColor, Color(0x11, 0x22, 0x33, 255));
}

} // namespace

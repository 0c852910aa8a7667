/*
 * Checks the metrics that the Font base class works out from its four stored values and from
 * MeasureString.
 */
#include "graphics/Font.h"

#include <gtest/gtest.h>
#include <memory>

using namespace Lumo;

namespace {

// Measures every character as 3 pixels, so the base operations can be seen deriving from it.
class FixedFont : public Font
{
public:
    int MeasureString(const std::string& text) override { return 3 * static_cast<int>(text.size()); }
    Font* Clone() override { return new FixedFont(*this); }
};

} // namespace

TEST(FontTest, BaseMetricsDeriveFromTheFourValues)
{
    FixedFont font;
    EXPECT_EQ(font.GetAscent(), 0);
    EXPECT_EQ(font.GetLineSpacing(), 0);
    font.mAscent = 12;
    font.mAscentPadding = 2;
    font.mHeight = 16;
    font.mLineSpacingOffset = -3;
    // 16 - 12 = 4; the ascent padding takes no part. The line spacing is 16 - 3 = 13.
    EXPECT_EQ(font.GetDescent(), 4);
    EXPECT_EQ(font.GetLineSpacing(), 13);
    // FixedFont does not override the advances, so 3 comes from measuring one character.
    EXPECT_EQ(font.CharAdvance('x'), 3);
    EXPECT_EQ(font.CharAdvanceKerned('x', 'A'), 3);

    std::unique_ptr<Font> copy(font.Clone());
    EXPECT_EQ(copy->GetAscent(), 12);
    EXPECT_EQ(copy->GetAscentPadding(), 2);
    EXPECT_EQ(copy->GetHeight(), 16);
    EXPECT_EQ(copy->GetLineSpacingOffset(), -3);
}

/*
 * Supplies the default behaviour that fonts fall back on, built from four stored metrics. The base
 * measures all text as 0 wide; overriding MeasureString is enough to give CharAdvance and, through
 * it, CharAdvanceKerned real widths.
 */
#include "graphics/Font.h"

namespace Lumo {

Font::Font(const Font& other)
    : mAscent(other.mAscent), mAscentPadding(other.mAscentPadding), mHeight(other.mHeight),
      mLineSpacingOffset(other.mLineSpacingOffset)
{}

Font::~Font() = default;

int Font::GetAscent()
{
    return mAscent;
}

int Font::GetAscentPadding()
{
    return mAscentPadding;
}

// The part below the baseline: height 20 with ascent 15 gives 5.
int Font::GetDescent()
{
    return mHeight - mAscent;
}

int Font::GetHeight()
{
    return mHeight;
}

int Font::GetLineSpacingOffset()
{
    return mLineSpacingOffset;
}

int Font::GetLineSpacing()
{
    return mHeight + mLineSpacingOffset;
}

int Font::MeasureString(const std::string&)
{
    return 0;
}

int Font::CharAdvance(char c)
{
    return MeasureString(std::string(1, c));
}

int Font::CharAdvanceKerned(char c, char)
{
    return CharAdvance(c);
}

void Font::DrawString(Graphics*, int, int, const std::string&, const Color&, const Rect&) {}

} // namespace Lumo

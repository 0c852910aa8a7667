/*
 * Measures and draws text through the current font, handling inline colour tags such as ^FF8000^
 * and wrapping to a width. DrawWrappedText finds the line breaks and passes each line to
 * DrawTaggedSubstring, which applies the character limit and calls DrawTaggedString. That method
 * cuts the line at its tags and gives the plain pieces to DrawString and MeasureString. The pieces
 * share mColor: a tag met while drawing changes it for whatever is drawn next, and only
 * DrawWrappedText puts it back.
 */
#include <algorithm>
#include <cstdint>

#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/ImageConstants.h"

namespace Lumo {

namespace {

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return 0; // anything else counts as 0
}

// The colour of the eight-character tag at text[at] (the caret); the closing caret is not checked.
uint32_t TagColor(const std::string& text, size_t at, int oldColor)
{
    // No hex digit is an 'o', so this letter alone separates the two kinds of tag; a misspelt name
    // gives black.
    if (text[at + 1] == 'o')
        return text.compare(at + 1, 6, "oldclr") == 0 ? static_cast<uint32_t>(oldColor) : 0;
    uint32_t rgb = 0;
    for (size_t i = at + 1; i < at + 7; ++i)
        rgb = (rgb << 4) | HexDigit(text[i]);
    return rgb;
}

} // namespace

void Graphics::DrawString(const std::string& text, int x, int y)
{
    if (!mFont || text.empty())
        return;
    mFont->DrawString(this, x, y, text, mColor, mClipRect);
}

int Graphics::MeasureString(const std::string& text)
{
    if (!mFont || text.empty())
        return 0;
    return mFont->MeasureString(text);
}

int Graphics::DrawTaggedString(const std::string& text, int x, int y, int oldColor)
{
    return DrawTaggedString(text, x, y, -1, -1, true, 0, -1, oldColor);
}

// Returns the width in pixels, without tags. After drawing, mColor keeps the last tag's colour and
// its own alpha.
int Graphics::DrawTaggedString(const std::string& text, int x, int y, int width, int justification, bool draw,
                               int start, int length, int oldColor)
{
    // Resolved before the loop, since a tag may overwrite mColor there.
    if (oldColor == -1)
        oldColor = static_cast<int>(mColor.ToInt());
    // Centring (0) and right alignment (1) need the width first, so the call repeats itself with
    // draw off, which skips this branch. With width 100 and text 40 wide, x moves by 30 or 60.
    if (draw && (justification == 0 || justification == 1)) {
        int w = DrawTaggedString(text, x, y, width, justification, false, start, length, oldColor);
        x += justification == 0 ? (width - w) / 2 : width - w;
    }

    // Positions outside the text select nothing rather than reading past it.
    int64_t size = static_cast<int64_t>(text.size());
    int64_t begin = start < 0 ? 0 : (start > size ? size : start);
    int64_t end = (length < 0 || int64_t{start} + length > size) ? size : int64_t{start} + length;

    std::string pending;
    int total = 0;
    for (int64_t i = begin; i < end;) {
        // The text up to the next caret goes over in one piece.
        size_t found = mColorTags ? text.find('^', size_t(i)) : std::string::npos;
        // A caret beyond the selected range must not be acted on, hence the clamp to end.
        int64_t caret = found == std::string::npos ? end : std::min(static_cast<int64_t>(found), end);
        pending.append(text, size_t(i), size_t(caret - i));
        i = caret;
        if (i == end)
            break;
        // A doubled caret stands for one literal caret.
        if (i + 1 < end && text[i + 1] == '^') {
            pending += '^';
            i += 2;
            continue;
        }
        // A tag needs eight characters inside the range, which also keeps TagColor within the
        // text. A shorter one ends the string: what precedes it is still drawn, the rest is
        // dropped.
        if (i > end - 8)
            break;
        uint32_t tag = TagColor(text, static_cast<size_t>(i), oldColor);
        if (draw) {
            // The pending piece belongs to the old colour, so it must be drawn before mColor
            // changes.
            DrawString(pending, x + total, y);
            mColor = Color(static_cast<int>((tag >> 16) & 0xFF), static_cast<int>((tag >> 8) & 0xFF),
                           static_cast<int>(tag & 0xFF), mColor.mAlpha);
        }
        total += MeasureString(pending);
        pending.clear();
        i += 8;
    }
    if (draw)
        DrawString(pending, x + total, y);
    return total + MeasureString(pending);
}

int Graphics::DrawTaggedSubstring(int length, int limit, int start, const std::string& text, int x, int y,
                                  int width, int justification, int oldColor)
{
    // The limit is a position in the whole text, tags included, not a count per line. With limit
    // 10, a line at 8 of length 5 is cut to 2, and one at 10 returns -1 undrawn.
    if (int64_t{start} + length > limit) {
        length = limit - start;
        if (length <= 0)
            return -1;
    }
    return DrawTaggedString(text, x, y, width, justification, true, start, length, oldColor);
}

int Graphics::DrawWrappedText(const std::string& text, const Rect& area, int lineSpacing, int justification,
                              int limit)
{
    if (!mFont)
        return 0;
    // Tags in the lines change mColor, so the caller's colour is kept for restoring at the end.
    Color saved = mColor;
    uint32_t packed = mColor.ToInt();
    if (mColor.mAlpha == 255)
        packed &= 0xFFFFFF; // opaque white must not turn into -1, "the current colour"
    int oldColor = static_cast<int>(packed);

    int length = static_cast<int>(text.size());
    if (limit < 0)
        limit = length;
    if (lineSpacing == -1)
        lineSpacing = mFont->GetLineSpacing();

    int baseline = mFont->GetAscent() - mFont->GetAscentPadding();
    int lineStart = 0;
    // Index of the latest space or newline in the current line, or -1 if it has none yet.
    int breakAt = -1;
    int64_t width = 0; // a newline pushes it past any area width
    char previous = 0;
    char last = 0;

    for (int i = 0; i < length;) {
        char c = text[i];
        last = c;
        if (c == ' ') {
            breakAt = i;
        } else if (c == '\n') {
            breakAt = i;
            // The sum is 64-bit so that adding 1 to the largest int width cannot overflow.
            width = int64_t{area.mWidth} + 1;
        } else if (c == '^' && mColorTags && i + 1 < length) {
            if (text[i + 1] != '^') {
                i += 8; // a tag takes no room and is not a previous character for kerning
                continue;
            }
            ++i;
        }
        width += mFont->CharAdvanceKerned(c, previous);
        previous = c;

        if (width <= area.mWidth) {
            ++i;
            continue;
        }
        // With no space to break at, the line ends before character i, which is then measured
        // again as the start of the next line.
        if (breakAt == -1) {
            if (i == lineStart)
                ++i; // a line holds at least one character
            if (DrawTaggedSubstring(i - lineStart, limit, lineStart, text, area.mX, area.mY + baseline,
                                    area.mWidth, justification, oldColor) == -1)
                break; // the character limit is reached
        } else {
            // Lines whose baseline is outside the clip are laid out but not drawn.
            int lineY = static_cast<int>(mTransY + static_cast<double>(area.mY + baseline));
            // The extra lineSpacing admits a line whose baseline is just below the clip but whose
            // upper part may reach into it.
            if (lineY >= mClipRect.mY && lineY < mClipRect.mY + mClipRect.mHeight + lineSpacing)
                DrawTaggedSubstring(breakAt - lineStart, limit, lineStart, text, area.mX, area.mY + baseline,
                                    area.mWidth, justification, oldColor);
            bool newline = text[breakAt] == '\n';
            // Scanning goes back to just after the break. Spaces following a broken space are
            // swallowed, while those following a newline stay as indentation.
            i = breakAt + 1;
            if (!newline)
                while (i < length && text[i] == ' ')
                    ++i;
        }
        baseline += lineSpacing;
        breakAt = -1;
        width = 0;
        previous = 0;
        lineStart = i;
    }

    int height;
    if (lineStart < length) {
        int drawn = DrawTaggedSubstring(length - lineStart, limit, lineStart, text, area.mX,
                                        area.mY + baseline, area.mWidth, justification, oldColor);
        height = drawn == -1 ? baseline : baseline + lineSpacing;
    } else {
        if (last == '\n')
            baseline += lineSpacing;
        height = baseline;
    }
    mColor = saved;
    // The baseline has already moved one line past the last, so one spacing comes off. With a
    // first baseline of 10, descent 3 and spacing 20, one line gives 30 + 3 - 20 = 13.
    return height + mFont->GetDescent() - lineSpacing;
}

int Graphics::MeasureWrappedText(const std::string& text, int width, int lineSpacing)
{
    // Running the real layout on a separate context keeps the measured height in step with
    // drawing. The area's zero height does not matter, because DrawWrappedText reads only its
    // position and width.
    Graphics layout(&gEmptyImage);
    layout.mFont = mFont;
    layout.mColorTags = mColorTags; // so the height matches what this context would draw
    return layout.DrawWrappedText(text, Rect(0, 0, width, 0), lineSpacing, -1, -1);
}

} // namespace Lumo

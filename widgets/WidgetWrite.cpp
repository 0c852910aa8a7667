/*
 * Text, number and placement helpers for widgets. The writing methods compute positions in the
 * widget's own coordinates and hand the drawing to the given Graphics, while Layout turns a set of
 * flags into one rectangle and applies it through Resize. The tagged text calls change a setting
 * on the caller's Graphics only for their own duration.
 */
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "widgets/Widget.h"

namespace Lumo {

namespace {

// Switches colour tags on for one call and puts the caller's setting back.
class ColorTagsOn
{
public:
    explicit ColorTagsOn(Graphics* g) : mG(g), mOld(g->mColorTags) { g->mColorTags = true; }
    ColorTagsOn(const ColorTagsOn&) = delete;
    ColorTagsOn& operator=(const ColorTagsOn&) = delete;
    ~ColorTagsOn() { mG->mColorTags = mOld; }

private:
    // Not owned; the Graphics must outlive this object, because the destructor writes the old
    // setting back to it.
    Graphics* mG;
    bool mOld;
};

} // namespace

// Centres the line across mWidth and returns the box it covers, or an empty Rect without drawing
// when no font is set. y is the baseline, so the box starts one ascent above it. Text wider than
// the widget gets a negative x and overhangs on both sides.
Rect Widget::WriteCenteredLine(Graphics* g, int y, const std::string& text)
{
    Font* font = g->GetFont();
    if (font == nullptr)
        return Rect();
    const int w = font->MeasureString(text);
    const int x = (mWidth - w) / 2;
    g->DrawString(text, x, y);
    return Rect(x, y - font->GetAscent(), w, font->GetHeight());
}

Rect Widget::WriteCenteredLine(Graphics* g, int y, const std::string& text, Color textColor,
                               Color shadowColor, const IntPoint& shadowOffset)
{
    Font* font = g->GetFont();
    if (font == nullptr)
        return Rect();
    const int w = font->MeasureString(text);
    const int x = (mWidth - w) / 2;
    // The shadow goes first so that the text covers it where they overlap; g is left with
    // textColor set.
    g->SetColor(shadowColor);
    g->DrawString(text, x + shadowOffset.mX, y + shadowOffset.mY);
    g->SetColor(textColor);
    g->DrawString(text, x, y);
    // The box is widened to hold both copies. With x = 50, w = 100 and a shadow offset of -2 it
    // starts at 48 and is 102 wide; with +2 it starts at 50 and is also 102 wide.
    return Rect(x + std::min(shadowOffset.mX, 0), y - font->GetAscent() + std::min(shadowOffset.mY, 0),
                w + std::abs(shadowOffset.mX), font->GetHeight() + std::abs(shadowOffset.mY));
}

int Widget::WriteString(Graphics* g, const std::string& text, int x, int y, int width, int justification,
                        bool draw, int offset, int length)
{
    // Lives until the return value has been computed, so the tags are on for the whole call and
    // the caller's setting is back afterwards.
    ColorTagsOn tags(g);
    return g->DrawTaggedString(text, x, y, width, justification, draw, offset, length, -1);
}

int Widget::WriteWordWrapped(Graphics* g, const Rect& rect, const std::string& text, int lineSpacing,
                             int justification)
{
    ColorTagsOn tags(g);
    return g->DrawWrappedText(text, rect, lineSpacing, justification, -1);
}

int Widget::GetWordWrappedHeight(Graphics* g, int width, const std::string& text, int lineSpacing)
{
    return g->MeasureWrappedText(text, width, lineSpacing);
}

// Counts the powers of ten that fit in the number: 305 passes 10 and 100 and gives 3. Zero and
// negative numbers give 1.
int Widget::GetNumDigits(int number)
{
    int digits = 1;
    // The power is 64-bit because a ten-digit int pushes it to 10000000000, which an int can't
    // hold.
    for (int64_t power = 10; power <= number; power *= 10)
        digits++;
    return digits;
}

// Draws the number from an image holding the digits 0 to 9 side by side in ten cells of equal
// width. Nothing is drawn without a strip.
void Widget::WriteNumberFromStrip(Graphics* g, int number, int x, int y, Image* strip, int spacing)
{
    if (strip == nullptr)
        return;
    const int digitWidth = strip->GetWidth() / 10;
    const int digits = GetNumDigits(number);
    // Starts one power too high because the loop divides before use: for 305 it goes from 1000 to
    // 100, 10 and 1, giving the digits 3, 0 and 5.
    int64_t divisor = 1;
    for (int i = 0; i < digits; i++)
        divisor *= 10;
    int s = 0;
    for (int i = 0; i < digits; i++) {
        std::unique_ptr<Graphics> cell(g->Create());
        // The clip leaves one cell visible and the whole strip is shifted left under it. For digit
        // 3 with cells 12 wide at x = 100, the strip is drawn at 64, which puts cell 3 at 100.
        cell->ClipRect(x + s, y, digitWidth, strip->GetHeight());
        divisor /= 10;
        const int digit = static_cast<int>((number / divisor) % 10);
        cell->DrawImage(strip, x + s - digitWidth * digit, y);
        s += digitWidth + spacing;
    }
}

// Starts from the current rectangle and lets each set flag replace one value, so sides that no
// flag names stay as they are. left, top, width and height are absolute for the LAY_SET flags and
// adjustments to the edges or size of relativeTo for the others.
void Widget::Layout(int layoutFlags, Widget* relativeTo, int left, int top, int width, int height)
{
    Rect r;
    if (relativeTo != nullptr) {
        r = relativeTo->GetRect();
        // Children are placed relative to their parent's corner, so the parent's own position must
        // not be added in.
        if (relativeTo == mParent)
            r.mX = r.mY = 0;
    }
    int x = mX;
    int y = mY;
    int w = mWidth;
    int h = mHeight;
    // Flags apply in ascending bit value, whatever the order of the cases, and later ones read the
    // x, y, w and h that earlier ones left. Renumbering the flags would change the results.
    for (int bit = 1; bit <= LAY_V_CENTER; bit <<= 1) {
        if (!(layoutFlags & bit))
            continue;
        switch (bit) {
        case LAY_SAME_WIDTH:
            w = r.mWidth + width;
            break;
        case LAY_SAME_HEIGHT:
            h = r.mHeight + height;
            break;
        case LAY_SET_LEFT:
            x = left;
            break;
        case LAY_SET_TOP:
            y = top;
            break;
        case LAY_SET_WIDTH:
            w = width;
            break;
        case LAY_SET_HEIGHT:
            h = height;
            break;
        case LAY_ABOVE:
            // Uses the height as set so far: with r.mY = 100, top = -5 and h = 20, y becomes 75.
            y = r.mY + top - h;
            break;
        case LAY_BELOW:
            y = r.mY + r.mHeight + top;
            break;
        case LAY_RIGHT:
            x = r.mX + r.mWidth + left;
            break;
        case LAY_LEFT:
            x = r.mX + left - w;
            break;
        case LAY_SAME_LEFT:
            x = r.mX + left;
            break;
        case LAY_SAME_RIGHT:
            x = r.mX + r.mWidth + left - w;
            break;
        case LAY_SAME_TOP:
            y = r.mY + top;
            break;
        case LAY_SAME_BOTTOM:
            y = r.mY + r.mHeight + top - h;
            break;
        case LAY_GROW_TO_RIGHT:
            // Keeps x and moves the right edge: with r from 10 to 210, width = -10 and x = 60, w
            // becomes 140 and the edge lands at 200.
            w = r.mX + r.mWidth + width - x;
            break;
        case LAY_GROW_TO_LEFT:
            w = r.mX + width - x;
            break;
        case LAY_GROW_TO_TOP:
            h = r.mY + height - y;
            break;
        case LAY_GROW_TO_BOTTOM:
            h = r.mY + r.mHeight + height - y;
            break;
        case LAY_H_CENTER:
            // With r.mX = 0, r.mWidth = 200, w = 50 and left = 0, x becomes 75; left then shifts
            // it off centre.
            x = r.mX + left + (r.mWidth - w) / 2;
            break;
        case LAY_V_CENTER:
            y = r.mY + top + (r.mHeight - h) / 2;
            break;
        default:
            break;
        }
    }
    // Applied once at the end, so Resize never sees a half-computed rectangle.
    Resize(x, y, w, h);
}

} // namespace Lumo

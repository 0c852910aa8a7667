#pragma once
#include <string>
#include <vector>

#include "graphics/Font.h"
#include "graphics/Graphics.h"

namespace LumoTest {

// A test font: every character is a box 10 pixels wide ('i' 4, '^' 6, ' ' 5), "AV" kerns by -2.
// Ascent 8, ascent padding 1, height 11, line spacing 13. Draw calls are written down.
class BoxFont : public Lumo::Font
{
public:
    struct Call
    {
        std::string mText;
        int mX;
        int mY;
        Lumo::Color mColor;
    };

    BoxFont()
    {
        mAscent = 8;
        mAscentPadding = 1;
        mHeight = 11;
        mLineSpacingOffset = 2;
    }

    static int Width(char c)
    {
        switch (c) {
        case 'i':
            return 4;
        case '^':
            return 6;
        case ' ':
            return 5;
        default:
            return 10;
        }
    }

    int MeasureString(const std::string& text) override
    {
        ++mMeasures;
        int w = 0;
        char previous = 0;
        for (char c : text) {
            w += CharAdvanceKerned(c, previous);
            previous = c;
        }
        return w;
    }
    int CharAdvance(char c) override { return Width(c); }
    int CharAdvanceKerned(char c, char previous) override
    {
        return Width(c) + (previous == 'A' && c == 'V' ? -2 : 0);
    }
    void DrawString(Lumo::Graphics* g, int x, int y, const std::string& text, const Lumo::Color& color,
                    const Lumo::Rect&) override
    {
        mCalls.push_back({text, x, y, color});
        // Boxes on the baseline, so pixel tests can see where text went.
        Lumo::Color saved = g->GetColor();
        g->SetColor(color);
        int cx = x;
        for (char c : text) {
            g->FillRect(cx, y - mAscent, Width(c) - 1, mAscent);
            cx += Width(c);
        }
        g->SetColor(saved);
    }
    Lumo::Font* Clone() override { return new BoxFont(*this); }

    std::string Texts() const
    {
        std::string all;
        for (const Call& call : mCalls)
            all += (all.empty() ? "" : "|") + call.mText;
        return all;
    }

    std::vector<Call> mCalls;
    int mMeasures = 0;
};

} // namespace LumoTest

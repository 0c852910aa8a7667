#pragma once
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "graphics/Font.h"
#include "graphics/Graphics.h"

namespace LumoTest {

// A tiny font for dialog tests: every character advances 6 pixels; ascent 10, ascent padding 2,
// height 14, line spacing 15. Each drawn string is written down (with the context's translation
// applied) in a log that clones share, so a dialog's own copies report into the test's log.
class DialogTestFont : public Lumo::Font
{
public:
    struct Call
    {
        std::string mText;
        int mX;
        int mY;
        Lumo::Color mColor;
        std::string mFont;
    };

    explicit DialogTestFont(std::string name)
        : mName(std::move(name)), mCalls(std::make_shared<std::vector<Call>>())
    {
        mAscent = 10;
        mAscentPadding = 2;
        mHeight = 14;
        mLineSpacingOffset = 1;
    }

    static constexpr int Advance = 6;

    int MeasureString(const std::string& text) override { return Advance * static_cast<int>(text.size()); }
    int CharAdvance(char) override { return Advance; }
    void DrawString(Lumo::Graphics* g, int x, int y, const std::string& text, const Lumo::Color& color,
                    const Lumo::Rect&) override
    {
        mCalls->push_back({text, x + static_cast<int>(std::trunc(g->mTransX)),
                           y + static_cast<int>(std::trunc(g->mTransY)), color, mName});
    }
    Lumo::Font* Clone() override { return new DialogTestFont(*this); }

    std::string mName;
    std::shared_ptr<std::vector<Call>> mCalls;
};

} // namespace LumoTest

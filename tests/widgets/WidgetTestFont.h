#pragma once
#include <string>

#include "graphics/Font.h"
#include "graphics/Graphics.h"

namespace LumoTest {

// Every character 5 pixels wide, except '~', which the font cannot draw; ascent 8, height 10.
// With mDraw set each character is drawn as a block one pixel narrower than its advance.
class TestFont : public Lumo::Font
{
public:
    explicit TestFont(int advance = 5) : mAdvance(advance)
    {
        mAscent = 8;
        mHeight = 10;
    }
    int MeasureString(const std::string& text) override
    {
        int width = 0;
        for (char c : text)
            width += c == '~' ? 0 : mAdvance;
        return width;
    }
    void DrawString(Lumo::Graphics* g, int x, int y, const std::string& text, const Lumo::Color& color,
                    const Lumo::Rect&) override
    {
        if (!mDraw)
            return;
        Lumo::Color old = g->GetColor();
        g->SetColor(color);
        for (char c : text) {
            if (c != '~')
                g->FillRect(x, y - mAscent, mAdvance - 1, mHeight);
            x += MeasureString(std::string(1, c));
        }
        g->SetColor(old);
    }
    Lumo::Font* Clone() override { return new TestFont(*this); }

    int mAdvance;
    bool mDraw = false;
};

} // namespace LumoTest

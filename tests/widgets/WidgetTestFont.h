#pragma once
#include <string>

#include "graphics/Font.h"

namespace LumoTest {

// Every character 5 pixels wide, except '~', which the font cannot draw; ascent 8, height 10.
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
    Lumo::Font* Clone() override { return new TestFont(*this); }

    int mAdvance;
};

} // namespace LumoTest

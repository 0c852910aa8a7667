#pragma once
#include "foundation/Color.h"
#include "foundation/Rect.h"

#include <string>

namespace Lumo {

class Graphics;

// The interface text is measured and drawn through; metrics in pixels, y of DrawString is the baseline.
class Font
{
public:
    Font() = default;
    Font(const Font& other);
    Font& operator=(const Font&) = delete;
    virtual ~Font();

    virtual int GetAscent();
    virtual int GetAscentPadding();
    virtual int GetDescent();
    virtual int GetHeight();
    virtual int GetLineSpacingOffset();
    virtual int GetLineSpacing();
    virtual int MeasureString(const std::string& text);
    virtual int CharAdvance(char c);
    // Fonts without kerning ignore the previous character.
    virtual int CharAdvanceKerned(char c, char previous);
    virtual void DrawString(Graphics* g, int x, int y, const std::string& text, const Color& color,
                            const Rect& clip);
    virtual Font* Clone() = 0;

    int mAscent = 0;
    int mAscentPadding = 0;
    int mHeight = 0;
    int mLineSpacingOffset = 0;
};

} // namespace Lumo

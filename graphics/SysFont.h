#pragma once
#include "graphics/Font.h"

#include <memory>
#include <string>

namespace Platform {
class FontFace;
}

namespace Lumo {

class LumoAppBase;

// A font the system renders from an installed TrueType face.
class SysFont : public Font
{
public:
    static constexpr int ANSI_CHARSET = 0;

    // Points at 96 dots per inch, on the process-wide application.
    SysFont(const std::string& faceName, int pointSize, bool bold = false, bool italic = false,
            bool underline = false);
    // Normal weight at the vertical resolution of the application window (96 dpi without a window).
    SysFont(LumoAppBase* app, const std::string& faceName, int pointSize, int charSet);
    SysFont(const SysFont& other);
    ~SysFont() override;

    int MeasureString(const std::string& text) override;
    void DrawString(Graphics* g, int x, int y, const std::string& text, const Color& color,
                    const Rect& clip) override;
    Font* Clone() override;

    // Pixel height for a point size: points x dpi / 72, rounded as MulDiv rounds.
    static int PointsToPixels(int pointSize, int dpi);

    LumoAppBase* mApp;
    std::unique_ptr<Platform::FontFace> mFace; // null when no face could be opened: measures 0, draws nothing
    bool mShadow = false;
    bool mSimulateBold = false;

private:
    // Text straight onto a display image's surface; false when the image has no surface to take it.
    bool DrawStringOnSurface(Graphics* g, int x, int y, const std::string& text, const Color& color,
                             const Rect& clip);
    void Create(const std::string& faceName, int pixelHeight, bool bold, bool italic, bool underline);
};

} // namespace Lumo

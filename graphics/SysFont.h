#pragma once
#include "graphics/Font.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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

    // The memory path's reference: the string rendered onto white and onto black and the two compared,
    // into a w x h image drawn with its cell's top-left corner at (x, y - ascent).
    void DrawStringRendered(Graphics* g, int x, int y, const std::string& text, uint32_t rgb, int w, int h);

    // The string image made from the face's cached coverage masks in one pass; false (nothing drawn) when
    // glyphs share a pixel or the font adds copies, which only the two renderings give exactly.
    bool DrawStringFromMasks(Graphics* g, int x, int y, const std::string& text, uint32_t rgb, int w, int h);

    LumoAppBase* mApp;
    std::unique_ptr<Platform::FontFace> mFace; // null when no face could be opened: measures 0, draws nothing
    bool mShadow = false;
    bool mSimulateBold = false;

private:
    // Text straight onto a display image's surface; false when the image has no surface to take it.
    bool DrawStringOnSurface(Graphics* g, int x, int y, const std::string& text, const Color& color,
                             const Rect& clip);
    const uint32_t* TexelsFor(unsigned char c, const uint8_t* coverage, size_t count);
    void Create(const std::string& faceName, int pixelHeight, bool bold, bool italic, bool underline);

    // The string image's pixel for each coverage in the colour last drawn.
    std::array<uint32_t, 256> mCoverageColors{};
    uint32_t mCoverageRgb = 0;
    bool mCoverageValid = false;
    // The part of the last string image its bitmaps cover (mBandRect within mBandSize), kept for the
    // next draw of the same string in the same colour.
    bool MakeBand(const std::string& text, uint32_t rgb, int w, int h);
    std::vector<uint32_t> mBand;
    Rect mBandRect;
    Rect mBandSize;
    std::string mBandText;
    uint32_t mBandRgb = 0;
    bool mBandValid = false;
    // Each character's bitmap as string-image pixels in that colour, made on its first draw.
    std::array<int64_t, 256> mTexelStarts{};
    std::vector<uint32_t> mTexels;
};

} // namespace Lumo

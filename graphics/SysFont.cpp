#include "graphics/SysFont.h"

#include "app/LumoAppBase.h"
#include "graphics/Graphics.h"
#include "graphics/ImageConstants.h"
#include "graphics/MemoryImage.h"
#include "platform/FontEngine.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace Lumo {

namespace {

// The resolution of a window's device context; the font layer has no other.
constexpr int SCREEN_DPI = 96;

} // namespace

int SysFont::PointsToPixels(int pointSize, int dpi)
{
    int64_t product = static_cast<int64_t>(pointSize) * dpi;
    int64_t half = 72 / 2;
    return static_cast<int>(product >= 0 ? (product + half) / 72 : (product - half) / 72);
}

SysFont::SysFont(const std::string& faceName, int pointSize, bool bold, bool italic, bool underline)
    : mApp(gLumoAppBase)
{
    Create(faceName, PointsToPixels(pointSize, SCREEN_DPI), bold, italic, underline);
}

SysFont::SysFont(LumoAppBase* app, const std::string& faceName, int pointSize, int) : mApp(app)
{
    // Text bytes are Windows-1252 whatever character set is asked for.
    Create(faceName, PointsToPixels(pointSize, SCREEN_DPI), false, false, false);
}

SysFont::SysFont(const SysFont& other) : Font(other), mApp(other.mApp)
{
    if (other.mFace)
        mFace = Platform::FontFace::Open(other.mFace->GetRequest());
}

SysFont::~SysFont() = default;

void SysFont::Create(const std::string& faceName, int pixelHeight, bool bold, bool italic, bool underline)
{
    Platform::FontRequest request;
    request.mFamily = faceName;
    request.mHeight = -pixelHeight;
    request.mBold = bold;
    request.mItalic = italic;
    request.mUnderline = underline;
    mFace = Platform::FontFace::Open(request);
    if (mFace) {
        mAscent = mFace->GetAscent();
        mHeight = mFace->GetHeight();
    }
}

int SysFont::MeasureString(const std::string& text)
{
    return mFace ? mFace->MeasureText(text) : 0;
}

Font* SysFont::Clone()
{
    return new SysFont(*this);
}

void SysFont::DrawString(Graphics* g, int x, int y, const std::string& text, const Color& color,
                         const Rect& clip)
{
    if (!mFace || g->mDestImage == &gEmptyImage)
        return;
    // A display image that cannot have a surface (partial alpha, no display) takes the memory path.
    if (DrawStringOnSurface(g, x, y, text, color, clip))
        return;
    int w = MeasureString(text);
    int h = mHeight;
    if (w <= 0 || h <= 0)
        return;

    size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
    std::vector<uint32_t> onWhite(count, 0x00FFFFFF);
    std::vector<uint32_t> onBlack(count, 0x00000000);
    uint32_t rgb = color.ToInt() & 0x00FFFFFF;
    for (std::vector<uint32_t>* bits : {&onWhite, &onBlack}) {
        if (mShadow) {
            mFace->DrawText(bits->data(), w, h, w, 1, 1, text, 0);
            if (mSimulateBold)
                mFace->DrawText(bits->data(), w, h, w, 2, 1, text, 0);
        }
        mFace->DrawText(bits->data(), w, h, w, 0, 0, text, rgb);
        if (mSimulateBold)
            mFace->DrawText(bits->data(), w, h, w, 1, 0, text, rgb);
    }

    // Coverage is what separates the two renderings; the colour is recovered from the one on black.
    std::vector<uint32_t> argb(count);
    for (size_t i = 0; i < count; ++i) {
        uint32_t gp = onWhite[i];
        uint32_t hp = onBlack[i];
        if (gp == hp) {
            argb[i] = 0xFF000000u | gp;
        } else if (gp != 0x00FFFFFF || (gp & hp) != 0) {
            uint32_t out = 0;
            int alpha = 255;
            for (int shift = 16; shift >= 0; shift -= 8) {
                int gc = static_cast<int>((gp >> shift) & 0xFF);
                int hc = static_cast<int>((hp >> shift) & 0xFF);
                int coverage = hc - gc + 255;
                // Greyscale coverage never leaves a channel uncovered while the pixel changed; keep it black.
                int value = coverage > 0 ? std::min(255, hc * 255 / coverage) : 0;
                out |= static_cast<uint32_t>(value) << shift;
                alpha = std::min(alpha, coverage);
            }
            argb[i] = (static_cast<uint32_t>(std::max(alpha, 0)) << 24) | out;
        } else {
            argb[i] = 0;
        }
    }

    MemoryImage image(mApp);
    image.SetPixels(argb.data(), w, h, true);
    g->DrawImage(&image, x, y - mAscent);
}

} // namespace Lumo

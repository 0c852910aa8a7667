#pragma once
#include <string>
#include <vector>

#include "tools/datagen/Canvas.h"
#include "tools/datagen/ResourceRows.h"

// Lines of text rendered from the DejaVu faces through the platform's font layer, as coverage masks.
namespace Lumo::DataGen {

struct TextMask
{
    int mWidth = 0;
    int mHeight = 0;
    int mAscent = 0;
    std::vector<float> mCoverage;
    float At(int x, int y) const
    {
        return x < 0 || y < 0 || x >= mWidth || y >= mHeight ? 0.0f : mCoverage[size_t(y) * mWidth + x];
    }
};

// The folder of the DejaVu files (Debian's by default); the faces are pinned to files there so that the
// result does not depend on the machine's font configuration.
void SetFontFolder(const std::string& folder);
const std::string& GetFontFolder();
std::string FontFilePath(Face face);

// One line; an empty mask when the face cannot be opened.
TextMask RenderLine(Face face, int pixels, const std::string& text);
int FaceAscent(Face face, int pixels);
int FaceHeight(Face face, int pixels);
int CharAdvance(Face face, int pixels, unsigned char c);

// Text centred on (cx, cy) with a dark outline of the given width and a soft drop shadow; the fill runs from
// top colour to bottom colour.
void DrawLabel(Canvas& canvas, const std::string& text, Face face, int pixels, float cx, float cy,
               const Rgba& top, const Rgba& bottom, float outline);
// The largest pixel size at which the text fits the box.
int FitPixels(Face face, const std::string& text, int maxWidth, int maxHeight);

} // namespace Lumo::DataGen

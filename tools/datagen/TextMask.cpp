/*
 * Renders single lines of text into coverage masks through the platform's font layer, and builds
 * outlined, shadowed labels from them. The measuring and drawing functions get their faces from
 * OpenFace, which keeps one per face and pixel size for the life of the program. The font folder
 * is shared state read when a face is first opened, so it has to be set before any text is
 * measured or drawn; sizes already opened keep their old file.
 */
#include "tools/datagen/TextMask.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>

#include "platform/FontEngine.h"

namespace Lumo::DataGen {

namespace {

// A local static is built on first use, so the folder is ready even for a caller that runs during
// static initialisation.
std::string& FontFolder()
{
    static std::string folder = "/usr/share/fonts/truetype/dejavu";
    return folder;
}

// The name that OpenFace pins to the file from FontFilePath, so both switches have to sort the
// faces alike. Sys shares the sans face in both.
const char* FamilyOf(Face face)
{
    switch (face) {
    case Face::Serif:
        return "Vexil Data Serif";
    case Face::Mono:
        return "Vexil Data Mono";
    default:
        return "Vexil Data Sans";
    }
}

// The map owns the faces and its entries are not removed, so the returned pointer stays valid
// until the program ends. A failed open is stored as null too: later calls for that key return
// null without trying again.
Platform::FontFace* OpenFace(Face face, int pixels)
{
    static std::mutex lock;
    static std::map<std::pair<int, int>, std::unique_ptr<Platform::FontFace>> faces;
    std::lock_guard<std::mutex> guard(lock);
    auto key = std::make_pair(int(face), pixels);
    auto it = faces.find(key);
    if (it != faces.end())
        return it->second.get();
    Platform::PinFontFamily(FamilyOf(face), FontFilePath(face));
    Platform::FontRequest request;
    request.mFamily = FamilyOf(face);
    request.mHeight = -pixels;
    auto opened = Platform::FontFace::Open(request);
    Platform::FontFace* raw = opened.get();
    faces[key] = std::move(opened);
    return raw;
}

} // namespace

void SetFontFolder(const std::string& folder)
{
    FontFolder() = folder;
}

const std::string& GetFontFolder()
{
    return FontFolder();
}

std::string FontFilePath(Face face)
{
    switch (face) {
    case Face::Serif:
        return FontFolder() + "/DejaVuSerif-Bold.ttf";
    case Face::Mono:
        return FontFolder() + "/DejaVuSansMono-Bold.ttf";
    default:
        return FontFolder() + "/DejaVuSans-Bold.ttf";
    }
}

TextMask RenderLine(Face face, int pixels, const std::string& text)
{
    TextMask mask;
    Platform::FontFace* font = OpenFace(face, pixels);
    if (!font || text.empty())
        return mask;
    // The text is drawn from x = 2, so the 4 extra pixels leave 2 on each side for glyphs that
    // reach past their advance.
    mask.mWidth = std::max(1, font->MeasureText(text) + 4);
    mask.mHeight = std::max(1, font->GetHeight());
    mask.mAscent = font->GetAscent();
    std::vector<uint32_t> pixelsOut(size_t(mask.mWidth) * mask.mHeight, 0);
    font->DrawText(pixelsOut.data(), mask.mWidth, mask.mHeight, mask.mWidth, 2, 0, text, 0xFFFFFF);
    mask.mCoverage.resize(pixelsOut.size());
    // White text on a zeroed buffer makes the colour channels equal to the coverage, so the lowest
    // byte alone is enough.
    for (size_t i = 0; i < pixelsOut.size(); ++i)
        mask.mCoverage[i] = (pixelsOut[i] & 0xFF) / 255.0f;
    return mask;
}

int FaceAscent(Face face, int pixels)
{
    Platform::FontFace* font = OpenFace(face, pixels);
    return font ? font->GetAscent() : 0;
}

int FaceHeight(Face face, int pixels)
{
    Platform::FontFace* font = OpenFace(face, pixels);
    return font ? font->GetHeight() : 0;
}

int CharAdvance(Face face, int pixels, unsigned char c)
{
    Platform::FontFace* font = OpenFace(face, pixels);
    return font ? font->GetCharAdvance(c) : 0;
}

// Steps down from maxHeight one pixel at a time until the text, with RenderLine's 4 pixel margin,
// fits the width and the line is at most 2 pixels over the height. The result is at least 6, even
// if the text does not fit at that size. If a face cannot be opened, the search ends at the
// current size.
int FitPixels(Face face, const std::string& text, int maxWidth, int maxHeight)
{
    int pixels = std::max(6, maxHeight);
    while (pixels > 6) {
        Platform::FontFace* font = OpenFace(face, pixels);
        if (!font || (font->MeasureText(text) + 4 <= maxWidth && font->GetHeight() <= maxHeight + 2))
            break;
        --pixels;
    }
    return pixels;
}

void DrawLabel(Canvas& canvas, const std::string& text, Face face, int pixels, float cx, float cy,
               const Rgba& top, const Rgba& bottom, float outline)
{
    TextMask mask = RenderLine(face, pixels, text);
    if (mask.mWidth == 0)
        return;
    int ox = int(std::lround(cx - mask.mWidth / 2.0f));
    int oy = int(std::lround(cy - mask.mHeight / 2.0f));
    // Room around the text for the outline to grow into. An outline of 1.5 gives a reach of 2 and
    // a pad of 5.
    int pad = int(std::ceil(outline)) + 3;
    Canvas layer(mask.mWidth + 2 * pad, mask.mHeight + 2 * pad);
    // The outline: the coverage grown by the outline width.
    int reach = int(std::ceil(outline));
    for (int y = 0; y < layer.Height(); ++y)
        for (int x = 0; x < layer.Width(); ++x) {
            float best = 0;
            for (int dy = -reach; dy <= reach; ++dy)
                for (int dx = -reach; dx <= reach; ++dx) {
                    float d = std::hypot(float(dx), float(dy));
                    if (d > outline + 0.5f)
                        continue;
                    // The weight is 1 up to half a pixel inside the outline's edge and falls to 0
                    // half a pixel outside it, which smooths the rim. For outline 1.5, a distance
                    // of 1 weighs 1, 1.41 weighs about 0.59 and 2 weighs 0.
                    float w = Clamp01(outline + 0.5f - d);
                    // Taking the largest value rather than a sum keeps neighbouring strokes from
                    // adding up. At gives 0 outside the mask, so the search needs no clipping.
                    best = std::max(best, mask.At(x - pad + dx, y - pad + dy) * w);
                }
            if (outline > 0)
                layer.Blend(x, y, Rgba{0.08f, 0.05f, 0.15f, 1}, best);
        }
    Canvas shadow = layer.ShadowOf(3, 0.5f);
    for (int y = 0; y < layer.Height(); ++y)
        for (int x = 0; x < layer.Width(); ++x) {
            float c = mask.At(x - pad, y - pad);
            if (c <= 0)
                continue;
            // Runs from 0 on the mask's first row to 1 on its last: in a mask 21 rows high, row 10
            // gets an even mix. A single row takes the top colour, avoiding a division by zero.
            float t = mask.mHeight > 1 ? float(y - pad) / (mask.mHeight - 1) : 0;
            layer.Blend(x, y, Mix(top, bottom, Clamp01(t)), c);
        }
    // The shadow goes down first, one pixel right and two down, so that the label covers it.
    canvas.Composite(shadow, ox - pad + 1, oy - pad + 2);
    canvas.Composite(layer, ox - pad, oy - pad);
}

} // namespace Lumo::DataGen

/*
 * Renders the characters of an image font, packs them into a sheet and composes the text that
 * tells where each one lies. BuildFont renders every glyph once, gives it a cell, and then paints
 * one sheet per layer over the same cells, so one set of rectangles, offsets and widths serves all
 * layers. The lists in the description are matched by position, which is why one pass fills them
 * in the order of FontCharacters. The style decides which layers exist and how they are coloured.
 * The results stay in memory.
 */
#include "tools/datagen/FontSheets.h"

#include <algorithm>
#include <cmath>

#include "tools/datagen/Canvas.h"
#include "tools/datagen/TextMask.h"

namespace Lumo::DataGen {

// Codes 32 to 126 less the backslash make 94 characters, the space first. The string is built on
// the first call and shared afterwards, so the reference stays valid while the program runs.
const std::string& FontCharacters()
{
    static const std::string chars = [] {
        std::string s;
        for (int c = 32; c < 127; ++c)
            if (c != '\\')
                s += char(c);
        return s;
    }();
    return chars;
}

namespace {

// How much lower an OutlineLow font's boxed text hangs: three rows clear of the descenders of a 24-pixel title whose
// baseline is the box's top.
constexpr int kLowTextDrop = 9;

struct Glyph
{
    char mChar;
    TextMask mMask;
    int mAdvance;
    int mX = 0, mY = 0, mW = 0, mH = 0; // cell in the sheet
};

// Wraps a character in single quotes, except the single quote itself, which would end its own
// token and so goes in double quotes.
std::string CharToken(char c)
{
    if (c == '\'')
        return "\"'\"";
    return std::string("'") + c + "'";
}

enum class LayerKind
{
    Main,
    Outline,
    Shadow,
    Hilite
};

// Spreads the mask outwards by taking the strongest cover near a pixel. Cover counts in full up to
// radius - 0.5 and fades to nothing at radius + 0.5: with radius 2, a solid pixel 1 away gives 1
// and one 2 away gives 0.5. It is called for the margin too, so it relies on At taking coordinates
// outside the mask.
float Grown(const TextMask& m, int x, int y, float radius)
{
    int reach = int(std::ceil(radius));
    float best = 0;
    for (int dy = -reach; dy <= reach; ++dy)
        for (int dx = -reach; dx <= reach; ++dx) {
            float d = std::hypot(float(dx), float(dy));
            if (d <= radius + 0.5f)
                best = std::max(best, m.At(x + dx, y + dy) * Clamp01(radius + 0.5f - d));
        }
    return best;
}

} // namespace

FontFiles BuildFont(const Row& row)
{
    FontFiles files;
    const Face face = row.mFace == Face::Sys ? Face::Sans : row.mFace;
    const int px = row.mPixels;
    const FontStyle style = row.mStyle;
    float outline = style == FontStyle::Outline2 ? 2.0f : (px >= 18 ? 2.0f : 1.0f);
    // Room for the spread outline and three pixels more: a 24-pixel font has outline 2 and pad 5.
    // Styles without an outline get the same margin.
    int pad = int(std::ceil(outline)) + 3;

    std::vector<Glyph> glyphs;
    for (char c : FontCharacters())
        glyphs.push_back(
            Glyph{c, RenderLine(face, px, std::string(1, c)), CharAdvance(face, px, uint8_t(c))});

    // Pack the cells in rows no wider than 512.
    int x = 0, y = 0, rowH = 0, sheetW = 0;
    for (Glyph& g : glyphs) {
        g.mW = g.mMask.mWidth + 2 * pad;
        g.mH = g.mMask.mHeight + 2 * pad;
        // A glyph that would cross 512 starts a new row below the tallest cell of the last. One
        // wider than 512 by itself is still placed, and widens the sheet.
        if (x + g.mW > 512) {
            x = 0;
            y += rowH;
            rowH = 0;
        }
        g.mX = x;
        g.mY = y;
        x += g.mW;
        rowH = std::max(rowH, g.mH);
        sheetW = std::max(sheetW, x);
    }
    // y moves only when a row wraps, so the last row's height is added here.
    int sheetH = y + rowH;

    std::vector<LayerKind> kinds;
    switch (style) {
    case FontStyle::Plain:
    case FontStyle::Spaced:
        kinds = {LayerKind::Main};
        break;
    case FontStyle::Shadow:
        kinds = {LayerKind::Shadow, LayerKind::Main};
        break;
    case FontStyle::Button:
        kinds = {LayerKind::Outline, LayerKind::Main, LayerKind::Hilite};
        break;
    default:
        kinds = {LayerKind::Outline, LayerKind::Main};
        break;
    }

    int ascent = FaceAscent(face, px), height = FaceHeight(face, px);
    // Glyphs hang from the line's top by the ascent; the offsets keep them on the baseline when the
    // ascent grows by the leading above.
    const int leading = style == FontStyle::Spaced ? height / 2 : 0;
    // A Spaced font of height 20 gets a leading of 10, half of it above: the ascent grows by 5 and
    // the height becomes 30.
    ascent += leading / 2;
    height += leading;
    // Captions stand 5 pixels below their button's middle, a place meant for glyphs that sit high on their
    // line; the button font's glyphs stand 4 pixels higher on theirs, so that a caption is in the middle.
    const int raise = style == FontStyle::Button ? 4 : 0;
    const std::string stem = FileStem(row);
    std::string chars, rects, offsets, widths;
    for (const Glyph& g : glyphs) {
        chars += CharToken(g.mChar) + " ";
        // Appended piece by piece: "(" + std::string warns falsely (-Wrestrict) under GCC 12 in Release.
        rects.append("(").append(std::to_string(g.mX)).append(" ").append(std::to_string(g.mY)).append(" ");
        rects.append(std::to_string(g.mW)).append(" ").append(std::to_string(g.mH)).append(") ");
        // Takes the cell's margin back. With pad 5 the pair is (-7 -5), and (-7 -9) in a Button
        // font.
        offsets.append("(").append(std::to_string(-(pad + 2))).append(" ");
        offsets.append(std::to_string(leading / 2 - pad - raise)).append(") ");
        widths += std::to_string(g.mAdvance) + " ";
    }

    std::string& d = files.mDescription;
    d += "# " + std::string(row.mName) + ": glyphs rendered by the data-set builder\n";
    d += "SetDefaultPointSize " + std::to_string(px) + ";\n";
    d += "Define Chars (" + chars + ");\n";
    d += "Define Rects (" + rects + ");\n";
    d += "Define Offsets (" + offsets + ");\n";
    d += "Define Widths (" + widths + ");\n";

    for (LayerKind kind : kinds) {
        const char* name = kind == LayerKind::Main      ? "Main"
                           : kind == LayerKind::Outline ? "Outline"
                           : kind == LayerKind::Shadow  ? "Shadow"
                                                        : "Hilite";
        Canvas sheet(sheetW, sheetH);
        for (const Glyph& g : glyphs)
            for (int gy = 0; gy < g.mH; ++gy)
                for (int gx = 0; gx < g.mW; ++gx) {
                    int mx = gx - pad, my = gy - pad;
                    float cover = 0;
                    Rgba colour{1, 1, 1, 1};
                    // Runs from 0 at the mask's top row to 1 at its bottom row, clamped in the
                    // margin. A mask one row high takes 0, which avoids a division by zero.
                    float t = g.mMask.mHeight > 1 ? Clamp01(float(my) / (g.mMask.mHeight - 1)) : 0;
                    switch (kind) {
                    case LayerKind::Main:
                    case LayerKind::Hilite:
                        cover = g.mMask.At(mx, my);
                        if (style == FontStyle::Grad1)
                            colour = Mix(Rgba{1, 1, 1, 1}, Rgba{0.55f, 0.75f, 1.0f, 1}, t);
                        else if (style == FontStyle::Grad2)
                            colour = Mix(Rgba{1, 0.97f, 0.6f, 1}, Rgba{1, 0.5f, 0.1f, 1}, t);
                        else if (kind == LayerKind::Hilite)
                            colour = Rgba{1, 1, 1, 1 - t};
                        break;
                    case LayerKind::Outline:
                        cover = Grown(g.mMask, mx, my, outline);
                        colour = Rgba{0.06f, 0.04f, 0.12f, 1};
                        break;
                    case LayerKind::Shadow:
                        cover = Grown(g.mMask, mx, my, 1.0f) * 0.6f;
                        colour = Rgba{0, 0, 0, 1};
                        break;
                    }
                    if (cover > 0)
                        sheet.Blend(g.mX + gx, g.mY + gy, colour, cover);
                }
        FontFiles::Sheet out;
        // The initials M, O, S and H differ, which keeps the sheets' names apart; a new kind needs
        // an initial of its own.
        out.mFileName = stem + "_" + std::string(name).substr(0, 1) + ".png";
        for (char& ch : out.mFileName)
            ch = char(std::tolower(uint8_t(ch)));
        out.mWidth = sheetW;
        out.mHeight = sheetH;
        out.mPixels = sheet.ToArgb();
        files.mSheets.push_back(std::move(out));
        files.mLayers.push_back(name);

        d += "CreateLayer " + std::string(name) + ";\n";
        // The name is read back from the list because out has been moved into it.
        d += "LayerSetImage " + std::string(name) + " '" + files.mSheets.back().mFileName + "';\n";
        d += "LayerSetAscent " + std::string(name) + " " + std::to_string(ascent) + ";\n";
        if (style == FontStyle::OutlineLow)
            d += "LayerSetAscentPadding " + std::string(name) + " " + std::to_string(-kLowTextDrop) + ";\n";
        d += "LayerSetHeight " + std::string(name) + " " + std::to_string(height) + ";\n";
        d += "LayerSetImageMap " + std::string(name) + " Chars Rects;\n";
        d += "LayerSetCharOffsets " + std::string(name) + " Chars Offsets;\n";
        d += "LayerSetCharWidths " + std::string(name) + " Chars Widths;\n";
        if (kind == LayerKind::Outline || kind == LayerKind::Shadow)
            d += "LayerSetBaseOrder " + std::string(name) + " -1;\n";
        if (kind == LayerKind::Shadow)
            d += "LayerSetOffset " + std::string(name) + " (1 2);\n";
        if (kind == LayerKind::Hilite)
            d += "LayerSetBaseOrder Hilite 1;\n";
    }
    return files;
}

} // namespace Lumo::DataGen

#include "tools/datagen/Painters.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>

#include "tools/datagen/PaintShapes.h"
#include "tools/datagen/TextMask.h"

namespace Lumo::DataGen {

namespace {

constexpr float PI = 3.14159265f;

struct Cell
{
    const Row& mRow;
    Canvas& mCanvas;
    Box mBox;
    int mIndex;
    int mCount;
    uint32_t mSeed;
    Rgba mColour;
    std::string mText;
    bool Is(const char* text) const { return mText == text; }
    float Frac() const { return mCount > 1 ? float(mIndex) / (mCount - 1) : 0.0f; }
};

const Rgba SPEECH_FILL{0.04f, 0.04f, 0.125f, 1};

Rgba White(float a = 1)
{
    return {1, 1, 1, a};
}

// A window cut through the picture (soft-edged, fully clear inside) with a gold rim around it.
void CutRimmedWindow(Canvas& cv, const Box& w, float radius, float rim)
{
    for (int y = std::max(0, int(w.y0)); y < std::min(cv.Height(), int(w.y1)); ++y)
        for (int x = std::max(0, int(w.x0)); x < std::min(cv.Width(), int(w.x1)); ++x) {
            float d = SdRoundRect(x + 0.5f, y + 0.5f, w.x0, w.y0, w.x1, w.y1, radius);
            if (d < 0) {
                Rgba& p = cv.At(x, y);
                float keep = Clamp01(d + 1.0f);
                p = {p.r * keep, p.g * keep, p.b * keep, p.a * keep};
            }
        }
    cv.Fill(
        [=](float x, float y) {
            float d = SdRoundRect(x, y, w.x0, w.y0, w.x1, w.y1, radius);
            return std::fabs(d) - rim;
        },
        [](float, float, float) { return GOLD; });
}

void Frame(Cell& c)
{
    Box b = c.mBox;
    auto& cv = c.mCanvas;
    float h = b.H();
    uint32_t seed = c.mSeed;
    cv.Fill([=](float x, float y) { return SdRoundRect(x, y, b.x0, b.y0, b.x1, b.y1, 0.01f); },
            [=](float x, float y, float d) {
                float n = Fbm(x / 24, y / 24, seed, 3);
                Rgba col = Mix(Scale(c.mColour, 1.25f), Scale(c.mColour, 0.75f),
                               Clamp01((y - b.y0) / std::max(1.0f, h)));
                col = Scale(col, 0.85f + 0.3f * n);
                if (d > -1.5f)
                    col = Mix(col, GOLD, 0.7f);
                return col;
            });
    // Gold rivets in the corners of the larger pieces.
    if (b.W() > 40 && b.H() > 40)
        for (float rx : {b.x0 + 7, b.x1 - 7})
            for (float ry : {b.y0 + 7, b.y1 - 7})
                DrawSphere(cv, rx, ry, 2.5f, GOLD);
    if (c.Is("slot")) {
        // The ball tube: a window the balls show through.
        CutRimmedWindow(cv, Box{b.x0 + 22, b.y0 + 8, b.x0 + 52, b.y1 - 8}, 12, 1.2f);
    } else if (c.Is("orb")) {
        // The launcher's window: the piece stands at (312, 0) over the launcher, whose head sits on
        // (400, 70) of the screen, so the head shows through a round opening in its lower middle.
        CutRimmedWindow(cv, Box{b.Cx() - 38, b.y1 - 40, b.Cx() + 38, b.y1 + 36}, 38, 1.5f);
    }
    if (c.Is("fever")) {
        // The fever meter's tube, whose segments the display stacks at x 737 from y 509 up to y 173: a dark
        // glass trough run through the right frame piece (at (722, 147)) into the corner below it (at
        // (707, 499)), in window coordinates less the piece's place.
        const bool corner = b.H() < 200;
        const float ox = corner ? 707 : 722, oy = corner ? 499 : 147;
        const Box tube{735 - ox, 171 - oy, 765 - ox, 525 - oy};
        cv.Fill([=](float x, float y) { return SdRoundRect(x, y, tube.x0, tube.y0, tube.x1, tube.y1, 10); },
                [=](float x, float, float d) {
                    float t = (x - tube.x0) / tube.W();
                    Rgba glass = Mix(Scale(DARK, 1.5f), Scale(DARK, 0.6f), std::fabs(t - 0.35f) * 2);
                    return d > -2.5f ? GOLD : glass;
                });
    }
}

// A rounded button face in a gold rim; brightness k, shifted down by shift pixels.
void ButtonFace(Canvas& cv, Box b, Rgba colour, const std::string& text, float k, float shift, Rgba rim = GOLD)
{
    b.y0 += shift;
    b.y1 += shift;
    float r = std::min(12.0f, b.H() / 2.5f);
    DrawDropShadow(
        cv, [=](float x, float y) { return SdRoundRect(x, y, b.x0, b.y0, b.x1, b.y1, r); }, 1, 2, 3, 0.4f);
    cv.Fill([=](float x, float y) { return SdRoundRect(x, y, b.x0, b.y0, b.x1, b.y1, r); },
            [rim](float, float, float) { return rim; });
    DrawGloss(cv, b.Inset(2), std::max(2.0f, r - 2), Scale(colour, k));
    if (!text.empty()) {
        int px = FitPixels(Face::Sans, text, int(b.W()) - 12, int(b.H() * 0.55f));
        DrawLabel(cv, text, Face::Sans, px, b.Cx(), b.Cy(), White(), Rgba{1, 0.93f, 0.7f, 1}, 1.5f);
    }
}

void Backdrop(Cell& c)
{
    Box b = c.mBox;
    auto& cv = c.mCanvas;
    Rgba sky = c.mColour;
    Rgba horizon = c.Is("dawn") ? Rgba{1.0f, 0.82f, 0.55f, 1} : Mix(sky, Rgba{0.35f, 0.6f, 0.7f, 1}, 0.6f);
    Rgba top = Scale(sky, 0.55f);
    uint32_t seed = c.mSeed;
    const float quiet = c.Is("field") ? 0.75f : 1.0f;
    for (int y = int(b.y0); y < int(b.y1); ++y)
        for (int x = int(b.x0); x < int(b.x1); ++x) {
            float t = (y - b.y0) / b.H();
            float n = Fbm(x / 90.0f, y / 60.0f, seed, 4);
            Rgba col = t < 0.65f ? Mix(top, horizon, SmoothStep(0, 0.65f, t))
                                 : Mix(horizon, Scale(sky, 0.5f), SmoothStep(0.65f, 1, t));
            col = Scale(col, 0.88f + 0.24f * n);
            float vx = (x - b.Cx()) / b.W(), vy = (y - b.Cy()) / b.H();
            col = Scale(col, (1.0f - 0.5f * (vx * vx + vy * vy)) * quiet);
            cv.Blend(x, y, col, 1);
        }
    if (c.Is("field")) {
        // Behind a level's pegs: a few faint stars and low hills, nothing that reads as a peg.
        for (int i = 0; i < 40; ++i) {
            float sx = b.x0 + Noise(float(i), 1.5f, seed) * b.W();
            float sy = b.y0 + Noise(float(i), 7.5f, seed) * b.H() * 0.4f;
            DrawGlow(cv, sx, sy, 1.5f, 1.5f, White(0.2f + 0.15f * Noise(float(i), 3.3f, seed)), 1.5f);
        }
    } else if (!c.Is("lounge")) {
        // Stars in the upper sky.
        for (int i = 0; i < 90; ++i) {
            float sx = b.x0 + Noise(float(i), 1.5f, seed) * b.W();
            float sy = b.y0 + Noise(float(i), 7.5f, seed) * b.H() * 0.55f;
            DrawGlow(cv, sx, sy, 2.2f, 2.2f, White(0.55f + 0.4f * Noise(float(i), 3.3f, seed)), 1.5f);
        }
    }
    // Far silhouettes: rolling hills and a few columns.
    for (int layer = 0; layer < 3; ++layer) {
        float base = b.y0 + b.H() * (0.62f + 0.12f * layer);
        Rgba col = Scale(Mix(sky, Rgba{0.1f, 0.25f, 0.3f, 1}, 0.5f), (0.55f - 0.12f * layer) * quiet);
        uint32_t s = seed + 31u * layer;
        cv.Fill(
            [=](float x, float y) {
                float top =
                    base - 40 * Fbm(x / 140.0f, float(layer), s, 3) - 20 * std::sin(x / 97.0f + layer);
                return top - y;
            },
            [=](float, float, float) { return col; }, int(b.x0), int(b.y0), int(b.x1), int(b.y1));
    }
    if (c.Is("lounge")) {
        for (int i = 0; i < 4; ++i) {
            float x = b.x0 + b.W() * (0.12f + 0.25f * i);
            DrawPanel(cv, Box{x - 14, b.y0 + b.H() * 0.15f, x + 14, b.y1 - 20}, 6,
                      Rgba{0.35f, 0.28f, 0.45f, 1}, false);
        }
        // The portal window: the lounge shows its portal picture and the sun through this opening
        // (the menu draws the room at (8, 5), the portal at (295, 219) in a 210 x 160 frame).
        // In the full-size picture: (290, 217) to (494, 371).
        const float k = b.W() / 784.0f;
        CutRimmedWindow(cv, Box{b.x0 + 290 * k, b.y0 + b.H() * 217 / 590, b.x0 + 494 * k, b.y0 + b.H() * 371 / 590},
                        70 * k, 3.0f * k);
        // The menu's four mode buttons draw only while hovered or pressed; their resting faces are part
        // of the room, at the buttons' places less the room's own offset.
        struct Rest
        {
            float x, y, w;
            uint32_t colour;
            const char* label;
        };
        for (const Rest& r : {Rest{580, 22, 160, 0xE07020, "Adventure"}, Rest{569, 167, 172, 0x3A70D0, "Quick Play"},
                              Rest{569, 309, 172, 0xB040B0, "Duel"}, Rest{580, 451, 160, 0x30A050, "Challenge"}})
            ButtonFace(cv, Box{b.x0 + r.x * k, b.y0 + r.y * k, b.x0 + (r.x + r.w) * k, b.y0 + (r.y + 64) * k}.Inset(3 * k),
                       FromRgb(r.colour), r.label, 0.85f, 0);
    }
}

void Hill(Cell& c)
{
    Box b = c.mBox;
    uint32_t seed = c.mSeed;
    Rgba col = c.mColour;
    float phase = c.Is("2") ? 1.7f : 0.3f;
    c.mCanvas.Fill(
        [=](float x, float y) {
            float top = b.y0 + b.H() * 0.35f -
                        b.H() * 0.25f * std::sin((x - b.x0) / b.W() * PI * 1.3f + phase) -
                        18 * Fbm(x / 60.0f, 0.5f, seed, 3);
            return top - y;
        },
        [=](float x, float y, float) {
            float t = Clamp01((y - b.y0) / b.H());
            Rgba shade = Mix(Scale(col, 1.3f), Scale(col, 0.6f), t);
            return Scale(shade, 0.9f + 0.2f * Fbm(x / 20.0f, y / 20.0f, seed + 5, 2));
        });
}

void Panel(Cell& c)
{
    float r = std::min(10.0f, std::min(c.mBox.W(), c.mBox.H()) / 3);
    // The help page of the game modes: its text rows run 138 pixels in from this picture's left, one every
    // 90 pixels, so the picture is the four modes' buttons in a column beside them and clear elsewhere.
    if (c.Is("modes")) {
        const std::pair<uint32_t, const char*> modes[4] = {
            {0xE07020, "Adventure"}, {0x3A70D0, "Quick Play"}, {0xB040B0, "Duel"}, {0x30A050, "Challenge"}};
        for (int i = 0; i < 4; ++i)
            ButtonFace(c.mCanvas, Box{8, 90.0f * i + 12, 128, 90.0f * i + 58}, FromRgb(modes[i].first), modes[i].second,
                       1.0f, 0);
        return;
    }
    // A column drawn as a top piece and segments stacked under it, 2 pixels overlapping: the top is open
    // at its bottom edge and a segment at both, so that the stack reads as one panel.
    if (c.Is("top") || c.Is("segment")) {
        Box b = c.mBox.Inset(2);
        b.y1 += 24;
        if (c.Is("segment"))
            b.y0 -= 24;
        DrawPanel(c.mCanvas, b, r, c.mColour, true, false);
        // The column's Replay button (at (10, 10), its frame 56 x 52) draws only under the pointer; its
        // resting face is part of the top piece.
        if (c.Is("top"))
            ButtonFace(c.mCanvas, Box{10, 10, 66, 62}.Inset(3), FromRgb(0x5A3A9A), ">>", 0.85f, 0);
        return;
    }
    DrawPanel(c.mCanvas, c.mBox.Inset(2), r, c.mColour, c.mBox.W() > 24 && c.mBox.H() > 16);
}

void Nine(Cell& c)
{
    // Nine-slice pieces: corners of 12 px, straight edges that tile, a flat centre.
    Box b = c.mBox.Inset(1);
    bool frameOnly = c.Is("frame");
    Rgba base = c.mColour;
    c.mCanvas.Fill([=](float x, float y) { return SdRoundRect(x, y, b.x0, b.y0, b.x1, b.y1, 11); },
                   [=](float, float, float d) {
                       if (d > -2.5f)
                           return GOLD;
                       if (d > -3.5f)
                           return Scale(base, 0.5f);
                       if (frameOnly)
                           return Rgba{0, 0, 0, 0};
                       return Mix(Scale(base, 1.15f), base, Clamp01(-d / 12.0f));
                   });
}

void Button(Cell& c)
{
    // Frames stacked: idle, hover (brighter, a light rim), pressed (darker, shifted down a pixel). An
    // image button's sheet holds only the hover and pressed frames (its idle face belongs to the
    // picture behind it); the loading screen's Play Now and the board's two buttons keep their normal
    // face over their hover face.
    bool hoverFirst = c.mRow.mRows == 2 && c.mRow.mCols == 1;
    for (const char* restFirst : {"IMAGE_LOAD_PLAYNOW", "IMAGE_DLG_MENU", "IMAGE_DLG_INSTANTREPLAY"})
        hoverFirst = hoverFirst && std::strcmp(c.mRow.mName, restFirst) != 0;
    int state = hoverFirst ? c.mIndex + 1 : c.mIndex;
    // The promotion's download buttons stand with their bottom 15 pixels below the window's: their face
    // is the upper part of the picture, the rest clear (the buttons take the mouse only where opaque).
    if (std::strstr(c.mRow.mName, "_DEMO_BTN") != nullptr) {
        ButtonFace(c.mCanvas, Box{c.mBox.x0, c.mBox.y0, c.mBox.x1, c.mBox.y1 - 26}.Inset(3), c.mColour, c.mText, 1.0f, 0);
        return;
    }
    float k = state == 1 ? 1.3f : (state == 2 ? 0.8f : 1.0f);
    ButtonFace(c.mCanvas, c.mBox.Inset(3), c.mColour, c.mText, k, state == 2 ? 1.0f : 0.0f,
               state == 1 ? Rgba{1, 0.97f, 0.8f, 1} : GOLD);
}

void Check(Cell& c)
{
    // Check box frames, drawn as nine-slices over the whole control. "box" (four frames: unchecked,
    // hover, checked, hover checked): the square sits in the left third, which the nine-slice keeps as
    // it is, and the label runs over the clear middle. "pill" (three frames: unchecked, hover, checked): a
    // toggle face whose thirds stretch into a button with the label centred on it.
    const bool ticked = c.Is("pill") ? c.mIndex == 2 : c.mIndex >= 2;
    const bool hover = c.Is("pill") ? c.mIndex == 1 : c.mIndex % 2 == 1;
    const Rgba rim = hover ? Rgba{1, 0.97f, 0.8f, 1} : GOLD;
    if (c.Is("pill")) {
        Box b = c.mBox.Inset(2);
        c.mCanvas.Fill([=](float x, float y) { return SdRoundRect(x, y, b.x0, b.y0, b.x1, b.y1, 8); },
                       [rim](float, float, float) { return rim; });
        DrawGloss(c.mCanvas, b.Inset(2), 6, Scale(ticked ? FromRgb(0x30A050) : c.mColour, hover ? 1.25f : 0.9f));
        return;
    }
    const float s = c.mBox.H();
    Box b{c.mBox.x0 + 4, c.mBox.y0 + 4, c.mBox.x0 + s - 4, c.mBox.y1 - 4};
    if (hover)
        DrawGlow(c.mCanvas, b.Cx(), b.Cy(), b.W() / 2 + 3, b.H() / 2 + 3, Rgba{1, 0.9f, 0.5f, 0.7f}, 1.2f);
    c.mCanvas.Fill([=](float x, float y) { return SdRoundRect(x, y, b.x0, b.y0, b.x1, b.y1, 5); },
                   [=](float, float, float d) { return d > -1.6f ? rim : Rgba{0.95f, 0.92f, 0.82f, 1}; });
    if (ticked) {
        float cx = b.Cx(), cy = b.Cy(), r = b.W() / 2.4f;
        c.mCanvas.FillColour(
            [=](float x, float y) {
                return std::min(SdSegment(x, y, cx - r, cy, cx - r * 0.2f, cy + r * 0.8f, r * 0.24f),
                                SdSegment(x, y, cx - r * 0.2f, cy + r * 0.8f, cx + r, cy - r, r * 0.24f));
            },
            Rgba{0.1f, 0.6f, 0.2f, 1});
    }
}

void Ball(Cell& c)
{
    float r = std::min(c.mBox.W(), c.mBox.H()) / 2 - 0.5f;
    DrawSphere(c.mCanvas, c.mBox.Cx(), c.mBox.Cy(), r, c.mColour);
}

void Peg(Cell& c)
{
    int type = c.mIndex % 4;
    bool lit = c.mIndex >= 4;
    Rgba base = PegColour(type);
    float cx = c.mBox.Cx(), cy = c.mBox.Cy(), r = std::min(c.mBox.W(), c.mBox.H()) / 2 - 1.0f;
    if (lit)
        DrawGlow(c.mCanvas, cx, cy, r + 1, r + 1, Scale(base, 1.5f), 1.0f);
    DrawSphere(c.mCanvas, cx, cy, lit ? r - 1 : r, base, lit ? 1.45f : 0.95f);
    if (c.Is("cb") && type != 0) {
        // Colour-blind sheet: a mark per kind that does not rely on hue.
        Rgba mark{1, 1, 1, 0.9f};
        float s = r * 0.35f;
        if (type == 1)
            c.mCanvas.FillColour(
                [=](float x, float y) { return SdRoundRect(x, y, cx - s, cy - s, cx + s, cy + s, 0.5f); },
                mark);
        else if (type == 2)
            c.mCanvas.FillColour(
                [=](float x, float y) { return SdStar(x, y, cx, cy, s * 1.5f, s * 0.6f, 5, 0); }, mark);
        else
            c.mCanvas.FillColour(
                [=](float x, float y) {
                    return std::min(SdSegment(x, y, cx - s, cy, cx + s, cy, 1),
                                    SdSegment(x, y, cx, cy - s, cx, cy + s, 1));
                },
                mark);
    }
}

void Brick(Cell& c)
{
    int type = c.mIndex % 4;
    bool lit = c.mIndex >= 4;
    Rgba base = Scale(PegColour(type), lit ? 1.45f : 0.95f);
    Box b = c.mBox.Inset(1);
    c.mCanvas.Fill([=](float x, float y) { return SdRoundRect(x, y, b.x0, b.y0, b.x1, b.y1, 3); },
                   [=](float x, float y, float d) {
                       // A bevel: lighter top-left rim, darker bottom-right rim.
                       float rim = Clamp01(-d / 3.0f);
                       float side = (x - b.x0) / b.W() + (y - b.y0) / b.H() - 1.0f;
                       Rgba col = Scale(base, 1.0f - 0.35f * side * (1 - rim));
                       float t = (y - b.y0) / b.H();
                       if (t < 0.4f)
                           col = Mix(col, White(), 0.25f * (1 - t / 0.4f) * rim);
                       return col;
                   });
    if (c.Is("cb") && type != 0)
        c.mCanvas.FillColour(
            [=](float x, float y) { return SdCircle(x, y, b.Cx(), b.Cy(), std::min(b.W(), b.H()) * 0.2f); },
            Rgba{1, 1, 1, 0.85f});
}

void Figure(Cell& c);

void Shadow(Cell& c)
{
    Box b = c.mBox;
    if (c.Is("cells")) {
        // A character not yet met, as the choice shows it locked: its figure in one dark shade.
        Figure(c);
        const Rgba shade{0.03f, 0.04f, 0.12f, 1};
        for (int y = std::max(0, int(b.y0)); y < std::min(c.mCanvas.Height(), int(std::ceil(b.y1))); ++y)
            for (int x = std::max(0, int(b.x0)); x < std::min(c.mCanvas.Width(), int(std::ceil(b.x1))); ++x) {
                Rgba& p = c.mCanvas.At(x, y);
                const float a = p.a * 0.9f;
                p = {shade.r * a, shade.g * a, shade.b * a, a};
            }
        return;
    }
    DrawGlow(c.mCanvas, b.Cx(), b.Cy(), b.W() / 2, b.H() / 2, Rgba{0, 0, 0, 0.55f}, 1.3f);
}

void Glow(Cell& c)
{
    Rgba col = c.mColour;
    col.a = 0.9f;
    float k = c.mCount > 1 ? 0.55f + 0.45f * c.Frac() : 1.0f;
    DrawGlow(c.mCanvas, c.mBox.Cx(), c.mBox.Cy(), c.mBox.W() / 2 * k, c.mBox.H() / 2 * k, col, 1.8f);
}

void Disc(Cell& c)
{
    float r = std::min(c.mBox.W(), c.mBox.H()) / 2 - 0.5f;
    float cx = c.mBox.Cx(), cy = c.mBox.Cy();
    c.mCanvas.FillColour([=](float x, float y) { return SdCircle(x, y, cx, cy, r); }, c.mColour);
}

// The fever camera's badge in the window's top-left corner while the camera is zoomed in: a lens in a
// gold rim with a red light that says it is rolling.
void FeverCamBadge(Cell& c)
{
    const Box b = c.mBox;
    const float cx = b.Cx(), cy = b.Cy(), r = std::min(b.W(), b.H()) / 2 - 4;
    DrawGlow(c.mCanvas, cx, cy, r + 4, r + 4, Rgba{1.0f, 0.75f, 0.2f, 0.35f}, 1.2f);
    c.mCanvas.FillColour([=](float x, float y) { return SdCircle(x, y, cx, cy, r); }, GOLD);
    c.mCanvas.FillColour([=](float x, float y) { return SdCircle(x, y, cx, cy, r - 4); },
                         Rgba{0.08f, 0.07f, 0.16f, 1});
    DrawSphere(c.mCanvas, cx, cy, r * 0.55f, Rgba{0.25f, 0.35f, 0.75f, 1}, 1.1f);
    DrawSphere(c.mCanvas, cx - r * 0.18f, cy - r * 0.18f, r * 0.14f, Rgba{0.9f, 0.95f, 1, 1}, 1.4f);
    DrawSphere(c.mCanvas, cx + r * 0.62f, cy - r * 0.62f, r * 0.2f, Rgba{0.95f, 0.15f, 0.12f, 1}, 1.3f);
}

void Ring(Cell& c)
{
    if (std::strcmp(c.mRow.mName, "IMAGE_FEVERCAM") == 0) {
        FeverCamBadge(c);
        return;
    }
    Box b = c.mBox;
    // A strip of cells is a pulse: the ring spreads out and fades.
    float grow = c.mCount > 1 ? 0.35f + 0.65f * c.Frac() : 1.0f;
    float cx = b.Cx(), cy = b.Cy(), rx = (b.W() / 2 - 3) * grow, ry = (b.H() / 2 - 3) * grow;
    Rgba col = c.mColour;
    if (c.mCount > 1)
        col.a *= 1.0f - 0.6f * c.Frac();
    bool back = c.Is("back");
    c.mCanvas.Fill(
        [=](float x, float y) {
            float nx = (x - cx) / rx, ny = (y - cy) / ry;
            float d = (std::sqrt(nx * nx + ny * ny) - 1) * std::min(rx, ry);
            if (back && y > cy)
                return 1.0f;
            return std::fabs(d) - std::max(1.5f, std::min(rx, ry) * 0.12f);
        },
        [=](float, float, float d) { return Mix(White(), col, Clamp01(-d)); });
    DrawGlow(c.mCanvas, cx, cy, rx + 3, ry + 3, Rgba{col.r, col.g, col.b, 0.25f}, 0.8f);
}

void Star(Cell& c)
{
    float r = std::min(c.mBox.W(), c.mBox.H()) / 2;
    float k = c.mCount > 1 ? 0.4f + 0.6f * std::sin(PI * (c.mIndex + 1) / (c.mCount + 1)) : 1.0f;
    DrawStar(c.mCanvas, c.mBox.Cx(), c.mBox.Cy(), r * 0.95f * k, r * 0.32f * k, 4, c.mColour);
}

void Spark(Cell& c)
{
    float r = std::min(c.mBox.W(), c.mBox.H()) / 2;
    float k = c.mCount > 1 ? 1.0f - 0.7f * c.Frac() : 1.0f;
    Rgba col = c.mColour;
    DrawGlow(c.mCanvas, c.mBox.Cx(), c.mBox.Cy(), r * k, r * k, Rgba{col.r, col.g, col.b, 0.8f}, 2.5f);
    DrawStar(c.mCanvas, c.mBox.Cx(), c.mBox.Cy(), r * 0.95f * k, r * 0.12f * k + 0.6f, 4, col, false);
}

void Flame(Cell& c)
{
    Box b = c.mBox;
    uint32_t seed = c.mSeed + uint32_t(c.mIndex) * 101u;
    float life = c.mCount > 4 ? 1.0f - c.Frac() * 0.8f : 1.0f;
    float cx = b.Cx(), base = b.y1 - b.H() * 0.12f, w = b.W() * 0.36f * life, h = b.H() * 0.8f * life;
    Rgba col = c.mColour;
    for (int y = int(b.y0); y < int(b.y1); ++y)
        for (int x = int(b.x0); x < int(b.x1); ++x) {
            float fy = (base - (y + 0.5f)) / h; // 0 at the base, 1 at the tip
            if (fy < -0.25f || fy > 1.05f)
                continue;
            float wobble = (Fbm(x / 9.0f, y / 7.0f, seed, 3) - 0.5f) * w * 0.8f;
            float half = w * std::sqrt(Clamp01(1 - fy)) * (fy < 0 ? std::sqrt(Clamp01(1 + fy * 4)) : 1);
            float dx = std::fabs(x + 0.5f - cx - wobble * fy);
            float inside = Clamp01((half - dx) / std::max(1.5f, half * 0.5f));
            if (inside <= 0)
                continue;
            Rgba hot{1, 0.95f, 0.7f, 1};
            Rgba colour = Mix(hot, col, Clamp01(fy * 1.3f + dx / std::max(1.0f, half) * 0.5f));
            colour = Mix(colour, Rgba{0.7f, 0.1f, 0.05f, 1}, Clamp01((fy - 0.6f) * 1.5f));
            c.mCanvas.Blend(x, y, colour, inside * Clamp01(1.2f - fy));
        }
}

void Smoke(Cell& c)
{
    Box b = c.mBox;
    uint32_t seed = c.mSeed + uint32_t(c.mIndex) * 17u;
    float grow = c.mCount > 1 ? 0.45f + 0.55f * c.Frac() : 1.0f;
    float fade = c.mCount > 1 ? 1.0f - 0.85f * c.Frac() : 1.0f;
    float r = std::min(b.W(), b.H()) / 2 * grow;
    Rgba col = c.mColour;
    for (int y = int(b.y0); y < int(b.y1); ++y)
        for (int x = int(b.x0); x < int(b.x1); ++x) {
            float d = std::hypot(x + 0.5f - b.Cx(), y + 0.5f - b.Cy()) / std::max(1.0f, r);
            float n = Fbm(x / 8.0f, y / 8.0f, seed, 3);
            float a = Clamp01((1.0f - d) * 1.6f + (n - 0.5f) * 0.9f) * 0.75f * fade;
            if (a > 0)
                c.mCanvas.Blend(x, y, Scale(col, 0.8f + 0.3f * n), a);
        }
}

void Bubble(Cell& c)
{
    float r = std::min(c.mBox.W(), c.mBox.H()) / 2 - 1;
    float k = c.mCount > 1 ? 0.5f + 0.5f * c.Frac() : 1.0f;
    float cx = c.mBox.Cx(), cy = c.mBox.Cy();
    r *= k;
    Rgba col = c.mColour;
    c.mCanvas.Fill([=](float x, float y) { return SdCircle(x, y, cx, cy, r); },
                   [=](float, float, float d) {
                       return Rgba{col.r, col.g, col.b, Clamp01(0.2f + 0.7f * Clamp01(1 + d / 3))};
                   });
    c.mCanvas.FillColour(
        [=](float x, float y) { return SdCircle(x, y, cx - r * 0.35f, cy - r * 0.35f, r * 0.22f); },
        White(0.85f));
}

void Text(Cell& c)
{
    Box b = c.mBox;
    int px = FitPixels(Face::Serif, c.mText, int(b.W()) - 6, int(b.H()) - 6);
    Rgba col = c.mColour;
    DrawLabel(c.mCanvas, c.mText, Face::Serif, px, b.Cx(), b.Cy(), Scale(col, 1.2f), Scale(col, 0.75f),
              px > 14 ? 2.0f : 1.0f);
}

void Logo(Cell& c)
{
    Box b = c.mBox;
    Rgba col = c.mColour;
    DrawGlow(c.mCanvas, b.Cx(), b.Cy(), b.W() / 2, b.H() / 2.2f, Rgba{col.r, col.g, col.b, 0.45f}, 1.5f);
    if (std::strcmp(c.mRow.mName, "IMAGE_LOAD_LOGO") == 0) {
        // The title: the loading screen sets its trademark sign at (406, 172) of the logo, so the name
        // ends just left of it and stands on that line.
        int px = FitPixels(Face::Serif, c.mText, int(b.W() * 0.9f), int(b.H() * 0.8f));
        TextMask mask = RenderLine(Face::Serif, px, c.mText);
        float cx = 400 - mask.mWidth / 2.0f, cy = 174 - mask.mAscent + mask.mHeight / 2.0f;
        DrawLabel(c.mCanvas, c.mText, Face::Serif, px, cx, cy, Rgba{1, 0.97f, 0.8f, 1}, col, 3.0f);
        return;
    }
    int px = FitPixels(Face::Serif, c.mText, int(b.W() * 0.86f), int(b.H() * 0.55f));
    DrawLabel(c.mCanvas, c.mText, Face::Serif, px, b.Cx(), b.Cy(), Rgba{1, 0.97f, 0.8f, 1}, col, 3.0f);
}

void Label(Cell& c)
{
    bool lit = c.mIndex % 2 == 1 || c.mCount == 1;
    Box b = c.mBox.Inset(1);
    Rgba base = lit ? c.mColour : Scale(c.mColour, 0.4f);
    DrawGloss(c.mCanvas, b, std::min(6.0f, b.H() / 2), base);
    static const char* const POWERS[11] = {"Super Guide", "Multiball",   "Pyramid",      "Space Blast",
                                           "Flippers",    "Spooky Ball", "Flower Power", "Lucky Spin",
                                           "Fireball",    "Zen Ball",    "Electrobolt"};
    std::string text = c.mText;
    if (c.mRow.mRows == 11)
        text = POWERS[c.mIndex / 2];
    else if (c.mRow.mRows > 3)
        text.append(1, ' ').append(std::to_string(c.mIndex / 2 + 1));
    else if (c.mRow.mRows == 3)
        text = std::string(size_t(c.mIndex / 2 + 1), '*') + text;
    int px = FitPixels(Face::Sans, text, int(b.W()) - 4, int(b.H()) - 4);
    DrawLabel(c.mCanvas, text, Face::Sans, px, b.Cx(), b.Cy(), lit ? White() : White(0.5f),
              lit ? White() : White(0.5f), 1);
}

void Lights(Cell& c)
{
    // Cell 0 dark, later cells ever brighter.
    float k = c.mCount > 1 ? c.Frac() : 1.0f;
    float r = std::min(c.mBox.W(), c.mBox.H() - 1) / 2 - 0.5f;
    float cx = c.mBox.Cx(), cy = c.mBox.y0 + r + 0.5f;
    Rgba col = Mix(Scale(c.mColour, 0.25f), Scale(c.mColour, 1.3f), k);
    if (k > 0.5f)
        DrawGlow(c.mCanvas, cx, cy, r + 1, r + 1, Rgba{col.r, col.g, col.b, 0.6f}, 1.2f);
    DrawSphere(c.mCanvas, cx, cy, r * 0.8f, col, 0.8f + 0.5f * k);
}

// A link of the chain a dialog hangs on: an upright gold ring. The link that holds the dialog (the
// connector) ends this far above its picture's bottom edge, the part that would lie on the dialog.
constexpr float CONNECTOR_OVERLAP = 6.0f;

void ChainLink(Cell& c, bool holdsDialog)
{
    Box b = c.mBox.Inset(1);
    if (holdsDialog)
        b.y1 = c.mBox.y1 - CONNECTOR_OVERLAP;
    const float r = std::min(b.W(), b.H()) / 2, thickness = std::max(2.5f, b.W() * 0.2f);
    const Rgba col = c.mColour;
    c.mCanvas.Fill(
        [=](float x, float y) {
            return std::fabs(SdRoundRect(x, y, b.x0 + thickness / 2, b.y0 + thickness / 2, b.x1 - thickness / 2,
                                         b.y1 - thickness / 2, r - thickness / 2)) -
                   thickness / 2;
        },
        [=](float x, float, float d) {
            const float t = (x - b.x0) / b.W();
            const Rgba v = Mix(Scale(col, 1.35f), Scale(col, 0.65f), t);
            return d > -0.8f ? Scale(col, 0.45f) : v;
        });
}

void Bar(Cell& c)
{
    if (std::strcmp(c.mRow.mName, "IMAGE_DLG_SEGMENT") == 0 || std::strcmp(c.mRow.mName, "IMAGE_DLG_CONNECTOR") == 0) {
        ChainLink(c, std::strcmp(c.mRow.mName, "IMAGE_DLG_CONNECTOR") == 0);
        return;
    }
    Box b = c.mBox.Inset(1);
    float k = c.mCount > 1 ? 0.6f + 0.5f * c.Frac() : 1.0f;
    bool tall = b.H() > b.W();
    float r = std::min(b.W(), b.H()) / 2.2f;
    Rgba col = Scale(c.mColour, k);
    if (tall) {
        // Vertical pieces get their gloss from the side.
        c.mCanvas.Fill([=](float x, float y) { return SdRoundRect(x, y, b.x0, b.y0, b.x1, b.y1, r); },
                       [=](float x, float, float d) {
                           float t = (x - b.x0) / b.W();
                           Rgba v = Mix(Scale(col, 1.3f), Scale(col, 0.6f), t);
                           return d > -1 ? Scale(col, 0.4f) : v;
                       });
    } else {
        DrawGloss(c.mCanvas, b, r, col);
    }
}

void Tube(Cell& c)
{
    if (c.Is("slider")) {
        // The slider's back: a plate for its label on the left (the label's baseline 2 pixels below the
        // plate's middle line of text) and the groove the filled bar runs in, visible at any value.
        Box plate{4, 6, 164, 38};
        DrawPanel(c.mCanvas, plate, 8, FromRgb(0x2A2466), true, false);
        Box groove{170, 8, 348, 30};
        c.mCanvas.Fill(
            [=](float x, float y) { return SdRoundRect(x, y, groove.x0, groove.y0, groove.x1, groove.y1, 8); },
            [=](float, float y, float d) {
                if (d > -1.2f)
                    return GOLD;
                return Mix(Scale(c.mColour, 0.6f), Scale(c.mColour, 2.2f), Clamp01((y - groove.y0) / groove.H()));
            });
        return;
    }
    Box b = c.mBox.Inset(1);
    float r = std::min(b.W(), b.H()) / 2.2f;
    c.mCanvas.Fill([=](float x, float y) { return SdRoundRect(x, y, b.x0, b.y0, b.x1, b.y1, r); },
                   [=](float x, float y, float d) {
                       float inner = Clamp01(-d / 4.0f);
                       Rgba col = Mix(Scale(c.mColour, 0.5f), Scale(c.mColour, 1.4f), inner);
                       if (d > -1.2f)
                           return GOLD;
                       (void)x;
                       (void)y;
                       return col;
                   });
}

void Glass(Cell& c)
{
    Box b = c.mBox;
    c.mCanvas.Fill(
        [=](float x, float y) { return SdRoundRect(x, y, b.x0 + 20, b.y0 + 6, b.x0 + 56, b.y1 - 6, 14); },
        [=](float x, float, float) {
            float t = (x - (b.x0 + 20)) / 36.0f;
            float a = 0.08f + 0.35f * std::exp(-std::pow((t - 0.25f) / 0.08f, 2.0f));
            return White(a);
        });
}

void FrameShadow(Cell& c)
{
    Box b = c.mBox;
    for (int y = 0; y < int(b.H()); ++y)
        for (int x = 0; x < int(b.W()); ++x) {
            float d = std::min({float(x), float(y), b.W() - 1 - x, b.H() - 1 - y});
            float a = 0.55f * std::pow(Clamp01(1 - d / 28.0f), 2.0f);
            c.mCanvas.Blend(x, y, Rgba{0, 0, 0, 1}, a);
        }
}

void Mask(Cell& c)
{
    // An alpha mask: opaque in one corner quadrant, rounded toward the tube.
    Box b = c.mBox;
    float cx = c.Is("bl") || c.Is("tl") ? b.x1 : b.x0;
    float cy = c.Is("tl") || c.Is("tr") ? b.y1 : b.y0;
    c.mCanvas.FillColour([=](float x, float y) { return -(SdCircle(x, y, cx, cy, b.W() - 2)); }, White());
}

void Seams(Cell& c)
{
    Box b = c.mBox;
    Rgba col = FromRgb(CharacterHue(c.mIndex));
    DrawPanel(c.mCanvas, b.Inset(2), 8, Mix(c.mColour, col, 0.35f), true, false);
    for (int i = 0; i < 3; ++i) {
        float y = b.y0 + b.H() * (0.3f + 0.2f * i);
        c.mCanvas.FillColour(
            [=](float x, float yy) { return SdSegment(x, yy, b.x0 + 10, y, b.x1 - 10, y, 0.8f); },
            Scale(GOLD, 0.8f));
    }
}

void Cannon(Cell& c)
{
    Box b = c.mBox;
    float cx = b.Cx(), cy = b.Cy();
    Rgba col = c.mColour;
    if (c.mCount > 1)
        col = Mix(col, FromRgb(CharacterHue(c.mIndex)), 0.5f);
    float barrel = std::min(b.W(), b.H()) * 0.2f;
    c.mCanvas.Fill([=](float x, float y) { return SdSegment(x, y, cx, cy, cx, b.y1 - 3, barrel); },
                   [=](float x, float, float) {
                       return Scale(col, 1.3f - 0.7f * Clamp01((x - cx + barrel) / (2 * barrel)));
                   });
    DrawSphere(c.mCanvas, cx, cy, std::min(b.W(), b.H()) * 0.32f, col);
}

void Bolt(Cell& c)
{
    Box b = c.mBox;
    uint32_t seed = c.mSeed + uint32_t(c.mIndex) * 13u;
    bool vertical = b.H() >= b.W();
    float len = vertical ? b.H() : b.W();
    int steps = 7;
    float px = vertical ? b.Cx() : b.x0 + 2, py = vertical ? b.y0 + 2 : b.Cy();
    Rgba col = c.mColour;
    Canvas glow(c.mCanvas.Width(), c.mCanvas.Height());
    for (int i = 0; i < steps; ++i) {
        float t = float(i + 1) / steps;
        float jitter = (Noise(float(i), 0.5f, seed) - 0.5f) * (vertical ? b.W() : b.H()) * 0.7f;
        float nx = vertical ? b.Cx() + jitter : b.x0 + 2 + t * (len - 4);
        float ny = vertical ? b.y0 + 2 + t * (len - 4) : b.Cy() + jitter;
        float ax = px, ay = py;
        glow.FillColour([=](float x, float y) { return SdSegment(x, y, ax, ay, nx, ny, 3.5f); },
                        Rgba{col.r, col.g, col.b, 0.7f});
        c.mCanvas.FillColour([=](float x, float y) { return SdSegment(x, y, ax, ay, nx, ny, 1.1f); },
                             White());
        px = nx;
        py = ny;
    }
    glow.Blur(4);
    Canvas core = c.mCanvas;
    c.mCanvas = glow;
    c.mCanvas.Composite(core, 0, 0);
}

void Figure(Cell& c)
{
    Box b = c.mBox;
    uint32_t hue = c.mRow.mColour;
    if (c.Is("cells"))
        hue = CharacterHue(c.mIndex);
    else if (c.Is("portrait"))
        hue = CharacterHue(int(c.mRow.mColour));
    Rgba col = FromRgb(hue);
    auto& cv = c.mCanvas;
    if (c.Is("portrait"))
        DrawGlow(cv, b.Cx(), b.Cy(), b.W() / 2, b.H() / 2, Rgba{col.r, col.g, col.b, 0.35f}, 1.2f);
    bool dragon = c.Is("dragon") || c.Is("head");
    float s = std::min(b.W(), b.H() * 0.8f);
    float cx = b.Cx();
    float headR = s * (c.Is("head") ? 0.38f : 0.22f);
    float headY = c.Is("head") ? b.Cy() : b.y0 + b.H() * 0.3f;
    float bodyTop = headY + headR * 0.6f, bodyBottom = b.y1 - b.H() * 0.06f;
    if (!c.Is("head")) {
        if (dragon) {
            // Wings behind the body.
            for (int side = -1; side <= 1; side += 2)
                cv.FillColour(
                    [=](float x, float y) {
                        return SdStar(x, y, cx + side * s * 0.3f, b.Cy(), s * 0.42f, s * 0.15f, 3,
                                      side * 0.9f);
                    },
                    Scale(col, 0.7f));
        }
        Box body{cx - s * 0.28f, bodyTop, cx + s * 0.28f, bodyBottom};
        DrawDropShadow(
            cv,
            [=](float x, float y) {
                return SdRoundRect(x, y, body.x0, body.y0, body.x1, body.y1, s * 0.22f);
            },
            2, 3, 4, 0.4f);
        DrawGloss(cv, body, s * 0.22f, c.Is("scorched") ? Rgba{0.3f, 0.25f, 0.22f, 1} : Scale(col, 0.9f));
        // An emblem that tells the character apart.
        DrawStar(cv, cx, (bodyTop + bodyBottom) / 2, s * 0.1f, s * 0.04f, 5, GOLD, false);
    }
    DrawSphere(cv, cx, headY, headR,
               c.Is("scorched") ? Rgba{0.35f, 0.3f, 0.28f, 1}
                                : Mix(col, Rgba{1, 0.85f, 0.7f, 1}, dragon ? 0.1f : 0.55f));
    // Eyes.
    float ey = headY - headR * 0.05f, ex = headR * 0.38f, er = std::max(1.2f, headR * 0.17f);
    bool closed = c.Is("sad");
    for (int side = -1; side <= 1; side += 2) {
        float x0 = cx + side * ex;
        if (closed) {
            cv.FillColour(
                [=](float x, float y) {
                    return SdSegment(x, y, x0 - er, ey, x0 + er, ey + er * 0.5f, er * 0.3f);
                },
                DARK);
        } else {
            cv.FillColour([=](float x, float y) { return SdCircle(x, y, x0, ey, er); }, White());
            cv.FillColour(
                [=](float x, float y) { return SdCircle(x, y, x0 + er * 0.2f, ey + er * 0.1f, er * 0.55f); },
                DARK);
        }
    }
    // A hat: a little cone in a deeper shade of the hue.
    if (!dragon && !c.Is("scorched")) {
        float hy = headY - headR * 0.8f;
        cv.FillColour(
            [=](float x, float y) {
                return SdStar(x, y, cx, hy - headR * 0.3f, headR * 0.9f, headR * 0.55f, 3, 0);
            },
            Scale(col, 0.6f));
    }
    if (dragon)
        for (int side = -1; side <= 1; side += 2)
            cv.FillColour(
                [=](float x, float y) {
                    return SdSegment(x, y, cx + side * headR * 0.5f, headY - headR * 0.8f,
                                     cx + side * headR * 0.8f, headY - headR * 1.4f, headR * 0.1f);
                },
                GOLD);
}

void Eyes(Cell& c)
{
    Box b = c.mBox;
    float r = std::min(b.W() / 5, b.H() / 2 - 1);
    for (int side = -1; side <= 1; side += 2) {
        float x0 = b.Cx() + side * b.W() * 0.25f, y0 = b.Cy();
        if (c.Is("closed"))
            c.mCanvas.FillColour(
                [=](float x, float y) { return SdSegment(x, y, x0 - r, y0, x0 + r, y0, 1.2f); },
                FromRgb(c.mRow.mColour));
        else if (c.Is("glow"))
            DrawGlow(c.mCanvas, x0, y0, r * 1.6f, r * 1.6f, Rgba{1, 1, 0.8f, 1}, 1.5f);
        else {
            c.mCanvas.FillColour([=](float x, float y) { return SdCircle(x, y, x0, y0, r); }, White());
            c.mCanvas.FillColour([=](float x, float y) { return SdCircle(x, y, x0, y0, r * 0.5f); },
                                 FromRgb(c.mRow.mColour));
        }
    }
}

void HelpIcon(Cell& c);

void Icon(Cell& c)
{
    if (std::strcmp(c.mRow.mName, "IMAGE_HELP_ICONS") == 0) {
        HelpIcon(c);
        return;
    }
    Box b = c.mBox.Inset(1);
    Rgba col = c.mColour;
    if (c.mRow.mRows * c.mRow.mCols > 2)
        col = FromRgb(CharacterHue(c.mIndex));
    if (c.mCount == 2 && c.mIndex == 1)
        col = Scale(col, 1.5f);
    float r = std::min(b.W(), b.H()) / 2;
    DrawSphere(c.mCanvas, b.Cx(), b.Cy(), r - 1, col, 1.0f);
    std::string symbol = c.mText.empty() ? std::string(1, char('A' + c.mIndex % 26)) : c.mText;
    int px = FitPixels(Face::Sans, symbol, int(r * 1.5f), int(r * 1.3f));
    DrawLabel(c.mCanvas, symbol, Face::Sans, px, b.Cx(), b.Cy(), White(), White(), 1);
}

void Sun(Cell& c)
{
    Box b = c.mBox;
    DrawGlow(c.mCanvas, b.Cx(), b.Cy(), b.W() / 2, b.H() / 2, Rgba{1, 0.85f, 0.4f, 0.8f}, 1.5f);
    DrawSphere(c.mCanvas, b.Cx(), b.Cy(), b.W() * 0.3f, c.mColour, 1.3f);
}

void Cursor(Cell& c)
{
    auto& cv = c.mCanvas;
    Box b = c.mBox;
    Canvas::Shape shape;
    // The display draws a cursor centred on the mouse, so a pointing cursor's point is the picture's
    // centre: the arrow's tip and the hand's fingertip stand there, the shape below and right of it.
    const float cx = b.Cx(), cy = b.Cy();
    if (c.Is("pointer"))
        shape = [cx, cy](float x, float y) {
            // Its dark rim, a pixel and a half out at the tip, is the point.
            const float u = x - cx - 1.5f, v = y - cy - 1.5f;
            const float d = std::max({-u, (u - v) * 0.7071f, (v - 16.0f + u * 0.4545f) * 0.91f});
            return std::min(d, SdSegment(u, v, 5, 12, 7, 16, 2));
        };
    else if (c.Is("text"))
        shape = [b](float x, float y) {
            float cx = b.Cx();
            return std::min({SdSegment(x, y, cx, 3, cx, b.y1 - 3, 1),
                             SdSegment(x, y, cx - 3, 2.5f, cx + 3, 2.5f, 1),
                             SdSegment(x, y, cx - 3, b.y1 - 2.5f, cx + 3, b.y1 - 2.5f, 1)});
        };
    else {
        bool closed = c.Is("drag");
        // The open hand's fingertip at the centre; the closed one, which drags, holds with its middle.
        const float dx = closed ? 0.0f : cx - 7, dy = closed ? 0.0f : cy + 0.6f;
        shape = [closed, dx, dy](float x, float y) {
            x -= dx;
            y -= dy;
            float palm = SdRoundRect(x, y, 5, 11, 19, 22, 4);
            float fingers = 1e9f;
            for (int i = 0; i < 4; ++i) {
                float fx = 7 + i * 3.6f, top = closed ? 9.0f : (i == 0 ? 2.0f : 5.0f);
                fingers = std::min(fingers, SdSegment(x, y, fx, top, fx, 13, 1.6f));
            }
            return std::min(palm, fingers);
        };
    }
    DrawDropShadow(cv, shape, 1, 2, 2, 0.45f);
    cv.Fill([&](float x, float y) { return shape(x, y) - 1.0f; }, [](float, float, float) { return DARK; });
    cv.Fill(shape, [](float, float y, float) {
        return Mix(Rgba{1, 1, 1, 1}, Rgba{0.85f, 0.88f, 0.95f, 1}, y / 24);
    });
}

void Screen(Cell& c)
{
    // A full-screen frame with transparent windows (slots, pages, a map).
    Box b = c.mBox;
    Backdrop(c);
    auto& cv = c.mCanvas;
    std::vector<Box> windows;
    if (c.Is("slots")) {
        // The thumbnails' places: 200 x 177 centred in the slot buttons of 250 x 215, three above and two
        // below with the info panel between them. The screen fills each slot black first, 10 pixels
        // beyond its button, so a window never shows what was drawn before.
        const float slotX[5] = {14, 276, 540, 13, 539}, slotY[5] = {62, 62, 62, 312, 312};
        for (int i = 0; i < 5; ++i) {
            float x = slotX[i] + 25, y = slotY[i] + 19;
            windows.push_back(Box{x, y, x + 200, y + 177});
        }
        DrawPanel(cv, Box{292, 340, 508, 492}, 12, Scale(c.mColour, 0.8f), true, true);
        // The page buttons draw only while hovered or pressed: their resting faces, one button cell
        // (110 x 40) each at the buttons' places, are part of the frame.
        for (const auto& [x, label] : {std::pair<float, const char*>{284, "Back"}, {399, "Next"}})
            ButtonFace(cv, Box{x, 546, x + 110, 586}.Inset(3), FromRgb(0x3A70D0), label, 0.85f, 0);
    } else if (c.Is("help")) {
        // The pages are drawn on a panel of their own: the help screen lies over the menu it was opened
        // from, so nothing of it may be see-through.
        DrawPanel(cv, Box{20, 60, 780, 530}, 14, c.mColour, true, true);
        // The OK button draws only while hovered or pressed; its resting face is part of the screen.
        ButtonFace(cv, Box{741, 541, 797, 589}.Inset(3), FromRgb(0x30A050), "OK", 0.85f, 0);
    } else {
        // The statistics page: its panels and their frames reach down to y 518.
        windows.push_back(Box{40, 60, 760, 530});
    }
    for (const Box& w : windows) {
        DrawPanel(cv, w.Inset(-10), 14, c.mColour, true, true);
        for (int y = std::max(0, int(w.y0)); y < std::min(cv.Height(), int(w.y1)); ++y)
            for (int x = std::max(0, int(w.x0)); x < std::min(cv.Width(), int(w.x1)); ++x) {
                float d = SdRoundRect(x + 0.5f, y + 0.5f, w.x0, w.y0, w.x1, w.y1, 8);
                float keep = Clamp01(d + 0.5f);
                Rgba& p = cv.At(x, y);
                p = {p.r * keep, p.g * keep, p.b * keep, p.a * keep};
            }
    }
    if (c.Is("map")) {
        // The statistics page lays four panels of text over the window: its pegs stand in the margins
        // beside them, where they do not show through the text.
        for (int i = 0; i < 10; ++i) {
            float x = i < 5 ? 66.0f : 734.0f, y = 110 + (i % 5) * 90.0f;
            DrawSphere(cv, x, y, 12, i % 5 == 2 ? PegColour(1) : PegColour(0));
        }
    }
    (void)b;
}

void Thumbnail(Cell& c)
{
    // A small board: a backdrop with a few pegs in the board colours.
    Box b = c.mBox.Inset(2);
    uint32_t seed = c.mSeed + uint32_t(c.mIndex) * 7u;
    Rgba base = c.mColour;
    c.mCanvas.Fill([=](float x, float y) { return SdRoundRect(x, y, b.x0, b.y0, b.x1, b.y1, 6); },
                   [=](float x, float y, float d) {
                       if (d > -1.5f)
                           return GOLD;
                       return Scale(Mix(Scale(base, 1.3f), Scale(base, 0.7f), (y - b.y0) / b.H()),
                                    0.9f + 0.2f * Fbm(x / 30, y / 30, seed, 2));
                   });
    int count = c.mCount > 1 ? (c.mIndex < 6 ? c.mIndex + 1 : 10) : 12;
    for (int i = 0; i < count * 3; ++i) {
        float px = b.x0 + 14 + Noise(float(i), 0.3f, seed) * (b.W() - 28);
        float py = b.y0 + 14 + Noise(float(i), 9.1f, seed) * (b.H() - 28);
        DrawSphere(c.mCanvas, px, py, std::max(3.0f, b.W() / 40), PegColour(i % 7 == 0 ? 1 : 0));
    }
    if (c.mCount > 1) {
        std::string n = std::to_string(count);
        DrawLabel(c.mCanvas, n, Face::Serif, int(b.H() / 3), b.Cx(), b.Cy(), White(), GOLD, 2);
    }
}

void Parchment(Cell& c)
{
    Box b = c.mBox.Inset(4);
    uint32_t seed = c.mSeed;
    Rgba base = c.mColour;
    DrawDropShadow(
        c.mCanvas, [=](float x, float y) { return SdRoundRect(x, y, b.x0, b.y0, b.x1, b.y1, 6); }, 2, 3, 4,
        0.4f);
    c.mCanvas.Fill([=](float x, float y) { return SdRoundRect(x, y, b.x0, b.y0, b.x1, b.y1, 6); },
                   [=](float x, float y, float d) {
                       Rgba col = Scale(base, 0.9f + 0.15f * Fbm(x / 40, y / 40, seed, 3));
                       if (d > -3 && d < -1.5f)
                           return Scale(GOLD, 0.8f);
                       if (d > -10 && d < -9)
                           return Scale(GOLD, 0.9f);
                       return col;
                   });
    const Rgba ink{0.3f, 0.15f, 0.05f, 1};
    DrawLabel(c.mCanvas, c.mText, Face::Serif, 34, b.Cx(), b.y0 + 50, Rgba{0.5f, 0.3f, 0.1f, 1}, ink, 0);
    auto line = [&](float x0, float x1, float y) {
        c.mCanvas.FillColour([=](float x, float yy) { return SdSegment(x, yy, x0, y, x1, y, 0.6f); },
                             Rgba{0.5f, 0.4f, 0.3f, 0.8f});
    };
    // The new player's certificate: the dialog puts its name field at (145, 180) 300 x 32, its OK button
    // at (210, 263), the date centred on x 134 over baseline 388 and the stamp on (250, 305).
    if (std::strcmp(c.mRow.mName, "IMAGE_MM_CERTIFICATE") == 0) {
        DrawLabel(c.mCanvas, "Please enter your name.", Face::Sans, 17, c.mBox.Cx(), 128, ink, ink, 0);
        DrawLabel(c.mCanvas, "Name:", Face::Sans, 17, 104, 196, ink, ink, 0);
        Box field{139, 175, 451, 217};
        c.mCanvas.Fill(
            [=](float x, float y) { return SdRoundRect(x, y, field.x0, field.y0, field.x1, field.y1, 6); },
            [=](float, float, float d) { return d > -1.5f ? Scale(GOLD, 0.8f) : Rgba{1, 0.99f, 0.95f, 1}; });
        ButtonFace(c.mCanvas, Box{210, 263, 330, 307}.Inset(3), FromRgb(0x3AA040), "OK", 0.85f, 0);
        line(64, 204, 393);
        DrawLabel(c.mCanvas, "Date", Face::Sans, 12, 134, 404, ink, ink, 0);
        // The signature box, in the very colour of the patch the dialog paints over it when its Cancel
        // button stands there (307, 356, 136 x 50; the button 150 wide from 310, 365): round the patch
        // and the button by a pixel or more, so their edges meet the box's plain colour and not its soft
        // edge, and above the frame's gold line, which runs on whole below it.
        const Box signature{306, 355, 463, 406};
        c.mCanvas.FillColour(
            [=](float x, float y) {
                return SdRoundRect(x, y, signature.x0, signature.y0, signature.x1, signature.y1, 0);
            },
            FromRgb(0xD6CFC0));
        line(318, 432, 383);
        DrawLabel(c.mCanvas, "Signature", Face::Sans, 12, 375, 395, ink, ink, 0);
        return;
    }
    for (int i = 0; i < 4; ++i)
        line(b.x0 + 60, b.x1 - 60, b.y0 + 150 + i * 50.0f);
}

void Stamp(Cell& c)
{
    Box b = c.mBox;
    float r = b.W() / 2 - 6;
    Rgba col = c.mColour;
    c.mCanvas.FillColour([=](float x, float y) { return std::fabs(SdCircle(x, y, b.Cx(), b.Cy(), r)) - 4; },
                         Rgba{col.r, col.g, col.b, 0.85f});
    c.mCanvas.FillColour(
        [=](float x, float y) { return std::fabs(SdCircle(x, y, b.Cx(), b.Cy(), r - 10)) - 1.5f; },
        Rgba{col.r, col.g, col.b, 0.85f});
    int px = FitPixels(Face::Sans, c.mText, int(r * 1.5f), int(r * 0.5f));
    DrawLabel(c.mCanvas, c.mText, Face::Sans, px, b.Cx(), b.Cy(), col, col, 0);
}

void Trophy(Cell& c)
{
    Box b = c.mBox;
    Rgba col = c.mColour;
    float cx = b.Cx();
    DrawGloss(c.mCanvas, Box{cx - 30, b.y1 - 22, cx + 30, b.y1 - 4}, 4, Rgba{0.35f, 0.22f, 0.15f, 1});
    DrawGloss(c.mCanvas, Box{cx - 6, b.y1 - 50, cx + 6, b.y1 - 20}, 3, col);
    c.mCanvas.Fill(
        [=](float x, float y) {
            float cup = SdCircle(x, y, cx, b.y0 + 30, 34);
            return std::max(cup, (b.y0 + 22) - y);
        },
        [=](float x, float, float) {
            return Mix(Scale(col, 1.4f), Scale(col, 0.6f), Clamp01((x - cx + 34) / 68));
        });
    for (int side = -1; side <= 1; side += 2)
        c.mCanvas.FillColour(
            [=](float x, float y) { return std::fabs(SdCircle(x, y, cx + side * 36, b.y0 + 38, 10)) - 2.5f; },
            col);
    DrawStar(c.mCanvas, cx, b.y0 + 44, 10, 4, 5, White(), false);
}

void Portal(Cell& c)
{
    Box b = c.mBox;
    Rgba col = c.mColour;
    // The whole picture is opaque: the room's window frames it with the one gold rim, and nothing drawn
    // before the room may show through its corners.
    c.mCanvas.Fill([=](float x, float y) { return SdRoundRect(x, y, b.x0, b.y0, b.x1, b.y1, 0.01f); },
                   [=](float x, float y, float) {
                       float swirl = std::sin(std::atan2(y - b.Cy(), x - b.Cx()) * 3 +
                                              std::hypot(x - b.Cx(), y - b.Cy()) / 9);
                       return Mix(Scale(col, 0.5f), Scale(col, 1.5f), 0.5f + 0.5f * swirl);
                   });
}

void Selector(Cell& c)
{
    // The slot pages draw this 4 pixels in from their 250 x 215 slot button, over the frame whose panel
    // around the thumbnail stands 11 pixels in from this picture's sides and 9 from its top and bottom: the
    // ring hugs that panel, 2 pixels outside its rim.
    Box b{c.mBox.x0 + 9, c.mBox.y0 + 7, c.mBox.x1 - 9, c.mBox.y1 - 7};
    Rgba col = c.mColour;
    Canvas glow(c.mCanvas.Width(), c.mCanvas.Height());
    glow.FillColour(
        [=](float x, float y) { return std::fabs(SdRoundRect(x, y, b.x0, b.y0, b.x1, b.y1, 16)) - 3; }, col);
    glow.Blur(4);
    c.mCanvas.Composite(glow, 0, 0);
    c.mCanvas.FillColour(
        [=](float x, float y) { return std::fabs(SdRoundRect(x, y, b.x0, b.y0, b.x1, b.y1, 16)) - 1.2f; },
        White());
}

void Lock(Cell& c)
{
    Box b = c.mBox;
    float w = b.W();
    Rgba col = c.mColour;
    c.mCanvas.FillColour(
        [=](float x, float y) {
            return std::fabs(SdRoundRect(x, y, b.x0 + w * 0.25f, b.y0 + w * 0.05f, b.x1 - w * 0.25f,
                                         b.y0 + b.H() * 0.7f, w * 0.25f)) -
                   w * 0.07f;
        },
        Rgba{0.7f, 0.72f, 0.78f, 1});
    Box body{b.x0 + w * 0.1f, b.y0 + b.H() * 0.42f, b.x1 - w * 0.1f, b.y1 - 1};
    DrawGloss(c.mCanvas, body, w * 0.12f, col);
    c.mCanvas.FillColour(
        [=](float x, float y) { return SdCircle(x, y, body.Cx(), body.Cy() - 1, w * 0.08f); }, DARK);
}

void Badge(Cell& c)
{
    Box b = c.mBox;
    float r = std::min(b.W(), b.H()) / 2 - 2;
    DrawStar(c.mCanvas, b.Cx(), b.Cy(), r, r * 0.78f, 12, Scale(c.mColour, 0.8f), false);
    DrawSphere(c.mCanvas, b.Cx(), b.Cy(), r * 0.66f, c.mColour);
    DrawStar(c.mCanvas, b.Cx(), b.Cy(), r * 0.4f, r * 0.17f, 5, White(), false);
}

// The five levels of a stage as the segments of a bar. The end-of-level page cuts the lit bar at the
// segments' ends (38, 74, 111 and 148 pixels; all of it for the fifth) over the plate, whose empty slots
// lie 8 pixels in from its corner, where the page puts the bar.
void StageBar(Cell& c)
{
    static const float ENDS[] = {0, 38, 74, 111, 148, 185};
    const bool plate = c.Is("plate");
    const float inset = plate ? 8.0f : 0.0f;
    const Box bar{c.mBox.x0 + inset, c.mBox.y0 + inset, c.mBox.x0 + inset + ENDS[5], c.mBox.y1 - inset};
    if (plate)
        DrawPanel(c.mCanvas, c.mBox, 8, Scale(c.mColour, 0.35f), true, false);
    for (int i = 0; i < 5; ++i) {
        const Box slot{bar.x0 + ENDS[i] + 1, bar.y0 + 1, bar.x0 + ENDS[i + 1] - 1, bar.y1 - 1};
        if (plate)
            c.mCanvas.FillColour(
                [=](float x, float y) { return SdRoundRect(x, y, slot.x0, slot.y0, slot.x1, slot.y1, 4); }, DARK);
        else
            DrawGloss(c.mCanvas, slot, 5, Scale(c.mColour, 0.8f + 0.1f * float(i)));
    }
}

void Ribbon(Cell& c)
{
    Box b = c.mBox;
    Rgba col = c.mColour;
    float r = b.W() * 0.4f;
    for (int side = -1; side <= 1; side += 2)
        c.mCanvas.FillColour(
            [=](float x, float y) {
                return SdSegment(x, y, b.Cx() + side * r * 0.3f, b.y0 + r, b.Cx() + side * r * 0.8f, b.y1 - 2,
                                 b.W() * 0.12f);
            },
            Scale(col, 0.8f));
    DrawStar(c.mCanvas, b.Cx(), b.y0 + r + 1, r, r * 0.8f, 10, Scale(col, 0.9f), false);
    DrawSphere(c.mCanvas, b.Cx(), b.y0 + r + 1, r * 0.62f, col);
}

void Hat(Cell& c)
{
    Box b = c.mBox;
    Rgba col = c.mColour;
    DrawGloss(c.mCanvas, Box{b.x0 + 2, b.y1 - 12, b.x1 - 2, b.y1 - 3}, 4, col);
    DrawGloss(c.mCanvas, Box{b.x0 + b.W() * 0.22f, b.y0 + 3, b.x1 - b.W() * 0.22f, b.y1 - 8}, 5, col);
    DrawGloss(c.mCanvas, Box{b.x0 + b.W() * 0.22f, b.y1 - 20, b.x1 - b.W() * 0.22f, b.y1 - 14}, 1,
              c.Is("magic") ? GOLD : Rgba{0.7f, 0.1f, 0.1f, 1});
    if (c.Is("magic"))
        DrawStar(c.mCanvas, b.Cx(), b.Cy() - 4, 7, 3, 5, GOLD, false);
}

void Streak(Cell& c)
{
    Box b = c.mBox;
    Rgba col = c.mColour;
    for (int y = 0; y < int(b.H()); ++y)
        for (int x = 0; x < int(b.W()); ++x) {
            float t = (x + 0.5f) / b.W();
            float v = std::fabs((y + 0.5f) / b.H() - 0.5f) * 2;
            c.mCanvas.Blend(x, y, col, t * t * std::pow(Clamp01(1 - v), 1.5f));
        }
}

void Ray(Cell& c)
{
    Box b = c.mBox;
    for (int y = 0; y < int(b.H()); ++y)
        for (int x = 0; x < int(b.W()); ++x) {
            float t = (y + 0.5f) / b.H();
            float half = 0.15f + 0.85f * t;
            float v = std::fabs((x + 0.5f) / b.W() - 0.5f) * 2 / half;
            c.mCanvas.Blend(x, y, c.mColour, Clamp01(1 - v) * (1 - t) * 0.9f);
        }
}

void Rainbow(Cell& c)
{
    Box b = c.mBox;
    for (int y = 0; y < int(b.H()); ++y)
        for (int x = 0; x < int(b.W()); ++x) {
            int column = int((x + 0.5f) / b.W() * 50);
            float hue = column / 50.0f * 6;
            float r = Clamp01(std::fabs(hue - 3) - 1), g = Clamp01(2 - std::fabs(hue - 2)),
                  bl = Clamp01(2 - std::fabs(hue - 4));
            float v = (y + 0.5f) / b.H();
            c.mCanvas.Blend(x, y, Rgba{r, g, bl, 1}, 0.4f + 0.6f * std::sin(v * PI));
        }
}

void Sunburst(Cell& c)
{
    Box b = c.mBox;
    float cx = b.Cx(), cy = c.mRow.mHeight >= 420 ? 420.0f * b.H() / c.mRow.mHeight : b.Cy();
    Rgba col = c.mColour;
    bool top = c.Is("top");
    for (int y = 0; y < int(b.H()); ++y)
        for (int x = 0; x < int(b.W()); ++x) {
            float dx = x + 0.5f - cx, dy = y + 0.5f - cy;
            float d = std::hypot(dx, dy) / (b.W() / 2);
            float a = std::atan2(dy, dx);
            float rays = 0.5f + 0.5f * std::cos(a * 16);
            float alpha = Clamp01(1 - d) * (top ? 0.6f * std::pow(rays, 6.0f) : 0.35f + 0.5f * rays);
            c.mCanvas.Blend(x, y, col, alpha);
        }
}

// The signed distance to a triangle, as far as the rim needs it: the largest distance past one of its sides.
float Triangle(float x, float y, float ax, float ay, float bx, float by, float cx, float cy)
{
    const float area = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
    auto side = [&](float px, float py, float qx, float qy) {
        const float dx = qx - px, dy = qy - py, length = std::sqrt(dx * dx + dy * dy);
        const float cross = dx * (y - py) - dy * (x - px);
        return (area > 0 ? -cross : cross) / length;
    };
    return std::max({side(ax, ay, bx, by), side(bx, by, cx, cy), side(cx, cy, ax, ay)});
}

void Speech(Cell& c)
{
    // Speech-bubble pieces: a deep navy fill, opaque, in a gold rim; corners, edges, centre and pointers.
    // The bubbles' texts are light (warm yellow and orange), so the fill is dark enough for all of them to
    // stand out by 4.5:1 or more. Each corner or edge is a window on one large rounded box.
    Box b = c.mBox;
    auto& cv = c.mCanvas;
    const Rgba fill = SPEECH_FILL;
    const Rgba rim = GOLD;
    float w = b.W(), h = b.H();
    if (c.mRow.mWidth > 40) {
        DrawPanel(cv, b.Inset(2), 14, fill, true, true);
        return;
    }
    const std::string t = c.mText;
    constexpr float BIG = 1000, r = 14;
    Canvas::Shape shape;
    auto boxShape = [](float x0, float y0, float x1, float y1) {
        return Canvas::Shape([=](float x, float y) { return SdRoundRect(x, y, x0, y0, x1, y1, r); });
    };
    if (t == "tl")
        shape = boxShape(0.5f, 0.5f, BIG, BIG);
    else if (t == "tr")
        shape = boxShape(-BIG, 0.5f, w - 0.5f, BIG);
    else if (t == "bl")
        shape = boxShape(0.5f, -BIG, BIG, h - 0.5f);
    else if (t == "br")
        shape = boxShape(-BIG, -BIG, w - 0.5f, h - 0.5f);
    else if (t == "t" || t == "tp")
        shape = boxShape(-BIG, 0.5f, BIG, BIG);
    else if (t == "b")
        shape = boxShape(-BIG, -BIG, BIG, h - 0.5f);
    else if (t == "l")
        shape = boxShape(0.5f, -BIG, BIG, BIG);
    else if (t == "r")
        shape = boxShape(-BIG, -BIG, w - 0.5f, BIG);
    else if (t == "bpl" || t == "bpr") {
        // A pointer below the bottom edge. The piece starts 10 pixels into the 16-pixel bottom band, so its
        // top 6 rows lie over the band and hide the rim where the pointer leaves it; the tip is the piece's
        // bottom-left corner, the point the bubble's tail is placed on.
        shape = [=](float x, float y) {
            const float band = y - 5.5f;
            return std::min(band, Triangle(x, y, 4, -6, 22, -6, 1.5f, h - 1.5f));
        };
    } else if (t == "lp" || t == "rp") {
        // A pointer out of a side: the left one overlaps the frame's left edge by its 5 right columns, the
        // right one (as a lower tail) the right edge by its 10 left ones; the tip is the bottom corner away
        // from the bubble.
        const bool left = t == "lp";
        const float edge = left ? w - 5 : 10;
        shape = [=](float x, float y) {
            const float band = left ? edge - x : x - edge;
            const float base = left ? edge + 6 : edge - 6;
            return std::min(band, Triangle(x, y, base, 3, base, 19, left ? 1.5f : w - 1.5f, h - 1.5f));
        };
    } else
        shape = [](float, float) { return -100.0f; };
    cv.Fill([&](float x, float y) { return shape(x, y); },
            [&](float, float, float d) { return d > -2.0f ? rim : fill; });
}

void Glyphs(Cell& c)
{
    // One capital letter per cell, with real alpha shapes for the letter emitters.
    Box b = c.mBox;
    std::string letter(1, char(std::toupper(c.mText[size_t(c.mIndex) % c.mText.size()])));
    int px = FitPixels(Face::Serif, letter, int(b.W()) - 4, int(b.H()) - 6);
    DrawLabel(c.mCanvas, letter, Face::Serif, px, b.Cx(), b.Cy(), Rgba{1, 1, 0.85f, 1},
              Rgba{1, 0.55f, 0.1f, 1}, 2);
}

void Ghost(Cell& c)
{
    Box b = c.mBox;
    Rgba col = c.mColour;
    c.mCanvas.Fill(
        [=](float x, float y) {
            float head = SdCircle(x, y, b.Cx(), b.y0 + b.W() * 0.45f, b.W() * 0.42f);
            float body = SdRoundRect(x, y, b.x0 + b.W() * 0.08f, b.y0 + b.W() * 0.45f, b.x1 - b.W() * 0.08f,
                                     b.y1 - 4 + 3 * std::sin(x / 3), 2);
            return std::min(head, body);
        },
        [=](float, float y, float) {
            return Rgba{col.r, col.g, col.b, 0.85f - 0.5f * Clamp01((y - b.y0) / b.H() - 0.5f)};
        });
    for (int side = -1; side <= 1; side += 2)
        c.mCanvas.FillColour(
            [=](float x, float y) {
                return SdCircle(x, y, b.Cx() + side * b.W() * 0.16f, b.y0 + b.W() * 0.42f, b.W() * 0.08f);
            },
            DARK);
}

void Coin(Cell& c)
{
    Box b = c.mBox;
    float r = std::min(b.W(), b.H()) / 2 - 2;
    DrawSphere(c.mCanvas, b.Cx(), b.Cy(), r, c.mColour, 1.05f);
    c.mCanvas.FillColour(
        [=](float x, float y) { return std::fabs(SdCircle(x, y, b.Cx(), b.Cy(), r * 0.8f)) - 1.2f; },
        Scale(c.mColour, 0.6f));
    if (c.Is("heads"))
        DrawStar(c.mCanvas, b.Cx(), b.Cy(), r * 0.5f, r * 0.22f, 5, Scale(c.mColour, 1.3f), false);
    else
        DrawLabel(c.mCanvas, "V", Face::Serif, int(r), b.Cx(), b.Cy(), Scale(c.mColour, 1.3f),
                  Scale(c.mColour, 0.8f), 1);
}

void Bucket(Cell& c)
{
    Box b = c.mBox;
    Rgba col = c.mColour;
    c.mCanvas.Fill(
        [=](float x, float y) {
            float t = (y - b.y0) / b.H();
            float inset = 4 + 10 * t;
            return std::max({b.x0 + inset - x, x - (b.x1 - inset), b.y0 + 4 - y, y - (b.y1 - 2)});
        },
        [=](float x, float y, float) {
            float t = (x - b.x0) / b.W();
            return Scale(col, 1.3f - 0.6f * t + 0.1f * std::sin(y));
        });
    DrawGloss(c.mCanvas, Box{b.x0 + 1, b.y0 + 1, b.x1 - 1, b.y0 + 8}, 3, GOLD);
}

void Rod(Cell& c)
{
    Box b = c.mBox;
    DrawGloss(c.mCanvas, Box{b.Cx() - 4, b.y0 + 10, b.Cx() + 4, b.y1 - 2}, 3, c.mColour);
    DrawSphere(c.mCanvas, b.Cx(), b.y0 + 9, 8, c.Is("on") ? Rgba{0.8f, 0.9f, 1, 1} : c.mColour,
               c.Is("on") ? 1.5f : 1.0f);
}

void YinYang(Cell& c)
{
    Box b = c.mBox;
    float r = b.W() / 2 - 2, cx = b.Cx(), cy = b.Cy();
    c.mCanvas.Fill([=](float x, float y) { return SdCircle(x, y, cx, cy, r); },
                   [=](float x, float y, float) {
                       bool dark = x > cx;
                       if (SdCircle(x, y, cx, cy - r / 2, r / 2) < 0)
                           dark = false;
                       if (SdCircle(x, y, cx, cy + r / 2, r / 2) < 0)
                           dark = true;
                       if (SdCircle(x, y, cx, cy - r / 2, r / 7) < 0)
                           dark = true;
                       if (SdCircle(x, y, cx, cy + r / 2, r / 7) < 0)
                           dark = false;
                       return dark ? DARK : Rgba{1, 1, 1, 1};
                   });
}

void Arrow(Cell& c)
{
    Box b = c.mBox.Inset(2);
    Rgba col = c.mCount == 2 && c.mIndex == 1 ? Scale(c.mColour, 1.4f) : c.mColour;
    float cx = b.Cx();
    c.mCanvas.FillColour(
        [=](float x, float y) {
            float head = std::max({y - b.Cy(), std::fabs(x - cx) - (y - b.y0) * 0.9f});
            float shaft = SdRoundRect(x, y, cx - b.W() * 0.15f, b.Cy() - 1, cx + b.W() * 0.15f, b.y1, 1);
            return std::min(head, shaft);
        },
        col);
}

void Swirl(Cell& c)
{
    Box b = c.mBox;
    for (int y = 0; y < int(b.H()); ++y)
        for (int x = 0; x < int(b.W()); ++x) {
            float dx = x + 0.5f - b.Cx(), dy = y + 0.5f - b.Cy();
            float d = std::hypot(dx, dy) / (b.W() / 2);
            float a = std::atan2(dy, dx);
            float arm = 0.5f + 0.5f * std::sin(a * 3 + d * 9);
            c.mCanvas.Blend(x, y, c.mColour, Clamp01(1 - d) * arm);
        }
}

void Flower(Cell& c)
{
    Box b = c.mBox;
    float r = b.W() / 2 - 2;
    for (int i = 0; i < 6; ++i) {
        float a = i * PI / 3;
        DrawSphere(c.mCanvas, b.Cx() + std::cos(a) * r * 0.5f, b.Cy() + std::sin(a) * r * 0.5f, r * 0.42f,
                   c.mColour);
    }
    DrawSphere(c.mCanvas, b.Cx(), b.Cy(), r * 0.35f, GOLD);
}

void Pot(Cell& c)
{
    Box b = c.mBox;
    DrawGloss(c.mCanvas, Box{b.x0 + 6, b.y0 + b.H() * 0.35f, b.x1 - 6, b.y1 - 2}, 10, c.mColour);
    DrawGloss(c.mCanvas, Box{b.x0 + 2, b.y0 + b.H() * 0.3f, b.x1 - 2, b.y0 + b.H() * 0.42f}, 4,
              Scale(c.mColour, 1.3f));
}

void Tree(Cell& c)
{
    Box b = c.mBox;
    uint32_t seed = c.mSeed;
    Rgba col = c.mColour;
    c.mCanvas.Fill(
        [=](float x, float y) {
            float trunk = SdRoundRect(x, y, b.Cx() - 10, b.Cy(), b.Cx() + 10, b.y1 + 10, 4);
            float crown = SdCircle(x, y, b.Cx(), b.y0 + b.H() * 0.4f, b.W() * 0.42f) +
                          14 * (Fbm(x / 14, y / 14, seed, 3) - 0.5f);
            return std::min(trunk, crown);
        },
        [=](float x, float y, float) { return Scale(col, 0.8f + 0.5f * Fbm(x / 10, y / 10, seed + 1, 2)); });
}

void Window(Cell& c)
{
    Box b = c.mBox.Inset(4);
    DrawPanel(c.mCanvas, b, 30, Rgba{0.45f, 0.32f, 0.22f, 1}, false);
    Box glass = b.Inset(8);
    c.mCanvas.Fill(
        [=](float x, float y) { return SdRoundRect(x, y, glass.x0, glass.y0, glass.x1, glass.y1, 24); },
        [=](float, float y, float) {
            return Mix(Rgba{0.3f, 0.4f, 0.8f, 1}, c.mColour, (y - glass.y0) / glass.H());
        });
    c.mCanvas.FillColour(
        [=](float x, float y) {
            return std::min(SdSegment(x, y, glass.Cx(), glass.y0, glass.Cx(), glass.y1, 2),
                            SdSegment(x, y, glass.x0, glass.Cy(), glass.x1, glass.Cy(), 2));
        },
        Rgba{0.45f, 0.32f, 0.22f, 1});
}

void Banner(Cell& c)
{
    // A banner that unrolls over the cells of a strip.
    Box b = c.mBox.Inset(4);
    float unroll = c.mCount > 1 ? (c.mIndex + 1.0f) / c.mCount : 1.0f;
    float bottom = b.y0 + 10 + (b.H() - 10) * unroll;
    Rgba col = c.mColour;
    c.mCanvas.Fill(
        [=](float x, float y) {
            float notch = bottom - 12 * (1 - std::fabs(x - b.Cx()) / (b.W() / 2));
            return std::max({b.x0 + 6 - x, x - (b.x1 - 6), b.y0 + 6 - y, y - notch});
        },
        [=](float x, float, float) { return Scale(col, 1.2f - 0.4f * std::fabs(x - b.Cx()) / b.W()); });
    DrawGloss(c.mCanvas, Box{b.x0, b.y0, b.x1, b.y0 + 10}, 4, GOLD);
    if (unroll > 0.6f)
        DrawStar(c.mCanvas, b.Cx(), b.y0 + (bottom - b.y0) * 0.45f, b.W() * 0.18f, b.W() * 0.08f, 5, GOLD,
                 false);
}

// The help pages' pictures: one column per page (pages 1-4, then 6-11), one row per line of the page,
// each showing what its line speaks of with the game's own shapes: the pegs in their colours, the
// free-ball bucket, the ball, the characters, a coin, a ribbon, a trophy.
// A mouse seen from above, its left (-1) or right (1) button lit, or its wheel (0).
void DrawMouse(Canvas& cv, float cx, float cy, float r, int lit)
{
    const Box body{cx - r * 0.5f, cy - r * 0.85f, cx + r * 0.5f, cy + r * 0.85f};
    const float radius = r * 0.48f, split = cy - r * 0.1f;
    auto shape = [=](float x, float y) { return SdRoundRect(x, y, body.x0, body.y0, body.x1, body.y1, radius); };
    DrawDropShadow(cv, shape, 2, 3, 3, 0.4f);
    DrawGloss(cv, body, radius, Rgba{0.85f, 0.87f, 0.9f, 1});
    if (lit != 0)
        cv.FillColour(
            [=](float x, float y) {
                return std::max({shape(x, y) + 2.0f, lit * (cx - x) + 1.5f, y - split + 1.5f});
            },
            GOLD);
    cv.FillColour([=](float x, float y) { return SdSegment(x, y, cx, body.y0, cx, split, 0.8f); }, DARK);
    cv.FillColour([=](float x, float y) { return SdSegment(x, y, body.x0 + 1, split, body.x1 - 1, split, 0.8f); },
                  DARK);
    cv.FillColour(
        [=](float x, float y) {
            return SdRoundRect(x, y, cx - r * 0.1f, cy - r * 0.6f, cx + r * 0.1f, cy - r * 0.25f, r * 0.08f);
        },
        lit == 0 ? GOLD : Rgba{0.4f, 0.42f, 0.48f, 1});
}

void HelpIcon(Cell& c)
{
    enum Kind {
        BLUE, ORANGE, PURPLE, GREEN, BRICK, BUCKET, BALL, FIGURE, TWO, COIN, RIBBON, TROPHY, STAR, REPLAY,
        LEFT_BUTTON, RIGHT_BUTTON, WHEEL, ARROW_KEYS
    };
    static const Kind PAGES[10][4] = {
        {LEFT_BUTTON, RIGHT_BUTTON, WHEEL, ARROW_KEYS}, // controls
        {BRICK, ORANGE, PURPLE, GREEN},     // pegs
        {BLUE, ORANGE, STAR, BUCKET},       // scoring
        {BUCKET, BALL, COIN, TWO},          // free balls
        {TWO, ORANGE, BUCKET, BALL},        // duel mode
        {REPLAY, REPLAY, BALL, REPLAY},     // instant replays
        {FIGURE, RIBBON, RIBBON, TROPHY},   // tidbits
        {BUCKET, ORANGE, ORANGE, PURPLE},   // style shots
        {BLUE, BALL, BUCKET, BUCKET},       // more style shots
        {BUCKET, BUCKET, ORANGE, GREEN},    // still more
    };
    const int page = c.mIndex % 10, row = c.mIndex / 10;
    const Box b = c.mBox.Inset(4);
    const float cx = b.Cx(), cy = b.Cy(), r = std::min(b.W(), b.H()) / 2;
    auto sub = [&](const char* text, int index, uint32_t colour) {
        return Cell{c.mRow, c.mCanvas, b, index, 12, c.mSeed, FromRgb(colour), text};
    };
    switch (PAGES[page][row]) {
    case BLUE:
    case ORANGE:
    case PURPLE:
    case GREEN: {
        const int type = PAGES[page][row] - BLUE;
        DrawGlow(c.mCanvas, cx, cy, r, r, Scale(PegColour(type), 1.2f), 1.5f);
        DrawSphere(c.mCanvas, cx, cy, r * 0.6f, PegColour(type));
        break;
    }
    case BRICK:
        DrawSphere(c.mCanvas, cx - r * 0.45f, cy, r * 0.4f, PegColour(0));
        c.mCanvas.FillColour(
            [=](float x, float y) { return SdRoundRect(x, y, cx + r * 0.05f, cy - r * 0.25f, cx + r, cy + r * 0.25f, 3); },
            PegColour(0));
        break;
    case BUCKET: {
        Cell bucket = sub("", 0, 0x5A3A9A);
        bucket.mBox = Box{b.x0, cy - r * 0.3f, b.x1, b.y1};
        Bucket(bucket);
        DrawSphere(c.mCanvas, cx, cy - r * 0.55f, r * 0.25f, Rgba{0.85f, 0.87f, 0.9f, 1});
        break;
    }
    case BALL:
        DrawSphere(c.mCanvas, cx, cy, r * 0.45f, Rgba{0.85f, 0.87f, 0.9f, 1});
        break;
    case FIGURE: {
        Cell figure = sub("cells", page, 0);
        Figure(figure);
        break;
    }
    case TWO:
        for (int side = 0; side < 2; ++side) {
            Cell figure = sub("cells", side, 0);
            figure.mBox = Box{b.x0 + side * b.W() / 2, b.y0, b.x0 + (side + 1) * b.W() / 2, b.y1};
            Figure(figure);
        }
        break;
    case COIN: {
        Cell coin = sub("heads", 0, 0xE0B030);
        Coin(coin);
        break;
    }
    case RIBBON: {
        Cell ribbon = sub("", 0, row == 1 ? 0x3060E0 : 0xD03030);
        Ribbon(ribbon);
        break;
    }
    case TROPHY: {
        Cell trophy = sub("", 0, 0xE0B030);
        trophy.mBox = c.mBox;
        Trophy(trophy);
        break;
    }
    case STAR:
        DrawStar(c.mCanvas, cx, cy, r * 0.9f, r * 0.4f, 5, GOLD);
        break;
    case REPLAY:
        ButtonFace(c.mCanvas, b, FromRgb(0x5A3A9A), ">>", 1.0f, 0);
        break;
    case LEFT_BUTTON:
    case RIGHT_BUTTON:
    case WHEEL: {
        const Kind kind = PAGES[page][row];
        DrawMouse(c.mCanvas, cx, cy, r, kind == LEFT_BUTTON ? -1 : kind == RIGHT_BUTTON ? 1 : 0);
        break;
    }
    case ARROW_KEYS:
        for (int side = -1; side <= 1; side += 2) {
            const float kx = cx + side * r * 0.5f, tip = kx + side * r * 0.14f, back = kx - side * r * 0.1f;
            ButtonFace(c.mCanvas, Box{kx - r * 0.46f, cy - r * 0.46f, kx + r * 0.46f, cy + r * 0.46f},
                       Rgba{0.55f, 0.57f, 0.65f, 1}, "", 1.0f, 0, Rgba{0.25f, 0.25f, 0.3f, 1});
            c.mCanvas.FillColour(
                [=](float x, float y) {
                    return std::min(SdSegment(x, y, back, cy - r * 0.22f, tip, cy, 1.6f),
                                    SdSegment(x, y, tip, cy, back, cy + r * 0.22f, 1.6f));
                },
                White());
        }
        break;
    }
}

void PaintCell(Cell& c)
{
    switch (c.mRow.mPainter) {
#define CASE(name)                                                                                           \
    case Painter::name:                                                                                      \
        name(c);                                                                                             \
        break;
        CASE(Frame)
        CASE(Glow)
        CASE(Cursor)
        CASE(Icon)
        CASE(Hill)
        CASE(Backdrop) CASE(Panel) CASE(Lights) CASE(Sun) CASE(Button) CASE(Ball) CASE(Text) CASE(Logo)
            CASE(Star) CASE(Figure) CASE(Eyes) CASE(Flame) CASE(Spark) CASE(Tube) CASE(Cannon) CASE(Glass)
                CASE(Bar) CASE(FrameShadow) CASE(Mask) CASE(Label) CASE(Seams) CASE(Bolt) CASE(Banner)
                    CASE(Smoke) CASE(Window) CASE(Tree) CASE(Pot) CASE(Parchment) CASE(Stamp) CASE(Trophy)
                        CASE(Ring) CASE(Shadow) CASE(Portal) CASE(Screen) CASE(Selector) CASE(Lock)
                            CASE(Badge) CASE(Thumbnail) CASE(Ribbon) CASE(Hat) CASE(Streak) CASE(Flower)
                                CASE(Bucket) CASE(Rod) CASE(YinYang) CASE(Disc) CASE(Arrow) CASE(Brick)
                                    CASE(Peg) CASE(Swirl) CASE(Coin) CASE(Bubble) CASE(Ray) CASE(Rainbow)
                                        CASE(Sunburst) CASE(Speech) CASE(Glyphs) CASE(Ghost) CASE(Nine)
                                            CASE(Check) CASE(StageBar)
#undef CASE
    }
}

} // namespace

Rgba PegColour(int type)
{
    static const Rgba colours[4] = {
        {0.20f, 0.45f, 0.95f, 1}, // blue
        {1.00f, 0.50f, 0.05f, 1}, // orange, glow 0xFF8800
        {0.85f, 0.30f, 0.85f, 1}, // purple, glow 0xFF55FF
        {0.15f, 0.85f, 0.20f, 1}, // green, glow 0x00FF00
    };
    return colours[type & 3];
}

uint32_t CharacterHue(int n)
{
    static const uint32_t hues[12] = {0xE07830, 0x40A0E0, 0x60C060, 0xC050C0, 0xE0C040, 0x40C0B0,
                                      0xD04050, 0x8070E0, 0xA08060, 0x70D0F0, 0xF090B0, 0x909090};
    return hues[((n % 12) + 12) % 12];
}

Canvas PaintImage(const Row& row, int width, int height)
{
    // Each cell is drawn on its own canvas so that no shape bleeds into the next cell.
    Canvas canvas(width, height);
    int cellW = width / std::max(1, row.mCols), cellH = height / std::max(1, row.mRows);
    int count = row.mRows * row.mCols;
    for (int n = 0; n < count; ++n) {
        Canvas cellCanvas(cellW, cellH);
        Cell cell{row,
                  cellCanvas,
                  Box{0, 0, float(cellW), float(cellH)},
                  n,
                  count,
                  HashText(row.mName),
                  FromRgb(row.mColour),
                  row.mText};
        PaintCell(cell);
        canvas.Composite(cellCanvas, (n % row.mCols) * cellW, (n / row.mCols) * cellH);
    }
    return canvas;
}

} // namespace Lumo::DataGen

/*
 * Draws shaded building blocks by handing the canvas a signed-distance shape, negative inside, and
 * a shader that turns position and distance into a colour; the glow walks the pixels itself. Call
 * order is layer order, so a shadow or glow goes down before the shape it belongs to.
 */
#include "tools/datagen/PaintShapes.h"

#include <algorithm>
#include <cmath>

namespace Lumo::DataGen {

const Rgba GOLD{0.95f, 0.76f, 0.30f, 1};
const Rgba DARK{0.07f, 0.05f, 0.14f, 1};

void DrawSphere(Canvas& c, float cx, float cy, float r, const Rgba& base, float brightness)
{
    // Very nearly unit length, so the dot product with the normal needs no scaling; y grows
    // downwards, hence the negative ly for light from above.
    const float lx = -0.48f, ly = -0.58f, lz = 0.66f;
    c.Fill([=](float x, float y) { return SdCircle(x, y, cx, cy, r); },
           [=](float x, float y, float) {
               float nx = (x - cx) / r, ny = (y - cy) / r;
               // A sample outside r would make the root below NaN; the clamp gives it nz = 0
               // instead.
               float nn = std::min(1.0f, nx * nx + ny * ny);
               float nz = std::sqrt(1 - nn);
               float diffuse = std::max(0.0f, nx * lx + ny * ly + nz * lz);
               float hx = lx, hy = ly, hz = lz + 1;
               float hl = std::sqrt(hx * hx + hy * hy + hz * hz);
               float shine = std::pow(std::max(0.0f, (nx * hx + ny * hy + nz * hz) / hl), 28.0f);
               float rim = 0.72f + 0.28f * nz;
               // At the centre diffuse is 0.66 and rim 1, giving 0.38 + 0.528 = 0.908 of base
               // before brightness.
               Rgba col = Scale(base, (0.38f + 0.8f * diffuse) * rim * brightness);
               col = Mix(col, Rgba{1, 1, 1, 1}, Clamp01(shine * 0.85f));
               col.a = base.a;
               return col;
           },
           int(cx - r - 2), int(cy - r - 2), int(cx + r + 3), int(cy + r + 3));
}

void DrawGlow(Canvas& c, float cx, float cy, float rx, float ry, const Rgba& colour, float power)
{
    for (int y = std::max(0, int(cy - ry)); y < std::min(c.Height(), int(cy + ry + 1)); ++y)
        for (int x = std::max(0, int(cx - rx)); x < std::min(c.Width(), int(cx + rx + 1)); ++x) {
            float dx = (x + 0.5f - cx) / rx, dy = (y + 0.5f - cy) / ry;
            float d = std::sqrt(dx * dx + dy * dy);
            if (d >= 1)
                continue;
            // With power 2 a point halfway out gets 0.25; a larger power pulls the glow inwards.
            c.Blend(x, y, colour, std::pow(1 - d, power));
        }
}

void DrawDropShadow(Canvas& c, const Canvas::Shape& shape, float dx, float dy, int blur, float opacity)
{
    Canvas s(c.Width(), c.Height());
    // Sampling at (x - dx, y - dy) moves the shadow right and down for positive offsets; the
    // scratch canvas keeps the blur off the picture.
    s.FillColour([&](float x, float y) { return shape(x - dx, y - dy); }, Rgba{0, 0, 0, opacity});
    s.Blur(blur);
    c.Composite(s, 0, 0);
}

void DrawPanel(Canvas& c, const Box& b, float radius, const Rgba& base, bool trim, bool shadow)
{
    auto outer = [=](float x, float y) { return SdRoundRect(x, y, b.x0, b.y0, b.x1, b.y1, radius); };
    if (shadow)
        DrawDropShadow(c, outer, 2, 3, 4, 0.4f);
    float h = std::max(1.0f, b.H());
    c.Fill(outer, [=](float, float y, float d) {
        float t = (y - b.y0) / h;
        Rgba col = Mix(Scale(base, 1.35f), Scale(base, 0.7f), t);
        // d is minus the depth inside the edge: gold takes the outer 2.5 pixels, the next pixel is
        // a dark line.
        if (trim && d > -2.5f)
            return Mix(GOLD, Scale(GOLD, 0.6f), t);
        if (trim && d > -3.5f)
            return Scale(base, 0.5f);
        if (!trim && d > -1.2f)
            return Scale(base, 0.45f);
        return col;
    });
    // A faint highlight along the top inner edge.
    float inset = trim ? 4.0f : 2.0f;
    c.Fill(
        [=](float x, float y) {
            return std::max(SdRoundRect(x, y, b.x0 + inset, b.y0 + inset, b.x1 - inset, b.y1 - inset,
                                        std::max(1.0f, radius - inset)),
                            -(y - (b.y0 + inset + 1.0f)));
        },
        [](float, float, float) {
            return Rgba{1, 1, 1, 0.25f};
        });
}

void DrawGloss(Canvas& c, const Box& b, float radius, const Rgba& base)
{
    auto shape = [=](float x, float y) { return SdRoundRect(x, y, b.x0, b.y0, b.x1, b.y1, radius); };
    float h = std::max(1.0f, b.H());
    c.Fill(shape, [=](float, float y, float d) {
        float t = (y - b.y0) / h;
        Rgba col = Mix(Scale(base, 1.25f), Scale(base, 0.65f), t);
        // White falls from 0.28 at the top to nothing at 45% of the height, e.g. 0.14 at t =
        // 0.225.
        if (t < 0.45f)
            col = Mix(col, Rgba{1, 1, 1, 1}, 0.28f * (1 - t / 0.45f));
        // Set after the highlight, so the outline stays dark along the top too.
        if (d > -1.0f)
            col = Scale(base, 0.45f);
        col.a = base.a;
        return col;
    });
}

void DrawStar(Canvas& c, float cx, float cy, float outer, float inner, int points, const Rgba& colour,
              bool glow)
{
    if (glow)
        DrawGlow(c, cx, cy, outer * 0.9f, outer * 0.9f, Rgba{colour.r, colour.g, colour.b, 0.6f}, 2.2f);
    c.Fill([=](float x, float y) { return SdStar(x, y, cx, cy, outer, inner, points, 0); },
           [=](float x, float y, float) {
               float d = std::hypot(x - cx, y - cy) / std::max(1.0f, outer);
               // Full colour is reached at d = 1 / 1.4, about 71% of the way to the tips.
               return Mix(Rgba{1, 1, 1, colour.a}, colour, Clamp01(d * 1.4f));
           });
}

} // namespace Lumo::DataGen

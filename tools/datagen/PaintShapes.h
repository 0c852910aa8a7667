#pragma once
#include <string>

#include "tools/datagen/Canvas.h"

// Building blocks shared by the painters: lit spheres, panels, glows, stars.
namespace Lumo::DataGen {

struct Box
{
    float x0, y0, x1, y1;
    float W() const { return x1 - x0; }
    float H() const { return y1 - y0; }
    float Cx() const { return (x0 + x1) / 2; }
    float Cy() const { return (y0 + y1) / 2; }
    Box Inset(float d) const { return {x0 + d, y0 + d, x1 - d, y1 - d}; }
};

// A glossy sphere lit from the upper left; glow adds a halo ring of the same colour.
void DrawSphere(Canvas& c, float cx, float cy, float r, const Rgba& base, float brightness = 1.0f);
// A soft radial glow, alpha falling off to the edge.
void DrawGlow(Canvas& c, float cx, float cy, float rx, float ry, const Rgba& colour, float power = 2.0f);
// A rounded panel: soft shadow, vertical gradient, gold trim and an inner highlight.
void DrawPanel(Canvas& c, const Box& box, float radius, const Rgba& base, bool trim = true,
               bool shadow = true);
// A glossy pill or rounded bar.
void DrawGloss(Canvas& c, const Box& box, float radius, const Rgba& base);
void DrawStar(Canvas& c, float cx, float cy, float outer, float inner, int points, const Rgba& colour,
              bool glow = true);
void DrawDropShadow(Canvas& c, const Canvas::Shape& shape, float dx, float dy, int blur, float opacity);

extern const Rgba GOLD;
extern const Rgba DARK;

} // namespace Lumo::DataGen

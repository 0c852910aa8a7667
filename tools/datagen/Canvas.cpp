/*
 * Paints pictures in floating point and converts them to and from 32-bit ARGB. Shapes are
 * functions giving a signed distance, which Fill turns into soft edge coverage before a shader
 * supplies the colour. The canvas stores colour premultiplied by alpha, while the colours passed
 * to Blend and Add are not premultiplied. Compositing, blurring and shadows work on the
 * premultiplied values, and only ToArgb divides the alpha out again. The noise functions depend on
 * nothing but their arguments, so equal seeds repeat the same picture.
 */
#include "tools/datagen/Canvas.h"

#include <algorithm>
#include <cmath>

namespace Lumo::DataGen {

Rgba FromRgb(uint32_t rgb, float alpha)
{
    return {((rgb >> 16) & 0xFF) / 255.0f, ((rgb >> 8) & 0xFF) / 255.0f, (rgb & 0xFF) / 255.0f, alpha};
}

// t is not clamped: 0 gives x, 1 gives y, and values outside that range extrapolate.
Rgba Mix(const Rgba& x, const Rgba& y, float t)
{
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}

// Caps the channels at 1 but has no lower bound, and leaves alpha alone.
Rgba Scale(const Rgba& c, float k)
{
    return {std::min(1.0f, c.r * k), std::min(1.0f, c.g * k), std::min(1.0f, c.b * k), c.a};
}

float Clamp01(float v)
{
    return v < 0 ? 0 : (v > 1 ? 1 : v);
}

// The edges a and b must differ because of the division. With a above b the ramp falls instead of
// rising.
float SmoothStep(float a, float b, float v)
{
    float t = Clamp01((v - a) / (b - a));
    return t * t * (3 - 2 * t);
}

// As with the other distance functions here, the result is negative inside, zero on the edge and
// positive outside.
float SdCircle(float x, float y, float cx, float cy, float r)
{
    return std::hypot(x - cx, y - cy) - r;
}

// Measures against a box shrunk by the radius, then subtracts the radius to round the corners. For
// a box from 0 to 10 with radius 2, the centre gives -3 - 2 = -5, its distance to the sides. The
// radius must not exceed half the shorter side.
float SdRoundRect(float x, float y, float x0, float y0, float x1, float y1, float radius)
{
    float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    float hx = (x1 - x0) / 2 - radius, hy = (y1 - y0) / 2 - radius;
    float qx = std::fabs(x - cx) - hx, qy = std::fabs(y - cy) - hy;
    float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
    return outside + std::min(std::max(qx, qy), 0.0f) - radius;
}

float SdSegment(float x, float y, float ax, float ay, float bx, float by, float halfWidth)
{
    float px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
    float len2 = dx * dx + dy * dy;
    // Clamping to the two ends gives the line round caps. A segment of zero length would divide by
    // zero, so it is treated as a point and yields a circle.
    float t = len2 > 0 ? Clamp01((px * dx + py * dy) / len2) : 0;
    return std::hypot(px - dx * t, py - dy * t) - halfWidth;
}

float SdStar(float x, float y, float cx, float cy, float outer, float inner, int points, float turn)
{
    // Distance to the polygon's edges, signed by a winding test: exact enough for anti-aliasing.
    const float pi = 3.14159265f;
    int n = points * 2;
    float best = 1e9f;
    bool inside = false;
    float px = x - cx, py = y - cy;
    for (int i = 0; i < n; ++i) {
        float a0 = turn + pi * i / points, a1 = turn + pi * (i + 1) / points;
        // The corners alternate between the outer and inner radius. With turn 0 the first tip
        // points up, since y grows downwards.
        float r0 = i % 2 ? inner : outer, r1 = (i + 1) % 2 ? inner : outer;
        float ax = std::sin(a0) * r0, ay = -std::cos(a0) * r0;
        float bx = std::sin(a1) * r1, by = -std::cos(a1) * r1;
        best = std::min(best, SdSegment(px, py, ax, ay, bx, by, 0));
        // Counts the edges crossed to the right of the point; an odd number means inside. The
        // first condition holds only if the ends lie on different sides of py, so by - ay is not
        // zero in the division.
        if ((ay > py) != (by > py) && px < (bx - ax) * (py - ay) / (by - ay) + ax)
            inside = !inside;
    }
    return inside ? -best : best;
}

namespace {

// Unsigned arithmetic wraps in a defined way, so negative cell coordinates work as well.
uint32_t Hash(int x, int y, uint32_t seed)
{
    uint32_t h = seed * 0x9E3779B1u ^ uint32_t(x) * 0x85EBCA77u ^ uint32_t(y) * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

} // namespace

float Noise(float x, float y, uint32_t seed)
{
    // floor, unlike a plain cast, keeps the cells even below zero: -0.25 falls in cell -1 with
    // fraction 0.75.
    int ix = int(std::floor(x)), iy = int(std::floor(y));
    float fx = x - ix, fy = y - iy;
    auto v = [&](int dx, int dy) { return (Hash(ix + dx, iy + dy, seed) & 0xFFFF) / 65535.0f; };
    float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    float top = v(0, 0) + (v(1, 0) - v(0, 0)) * sx;
    float bottom = v(0, 1) + (v(1, 1) - v(0, 1)) * sx;
    return top + (bottom - top) * sy;
}

float Fbm(float x, float y, uint32_t seed, int octaves)
{
    float sum = 0, amplitude = 0.5f, norm = 0;
    for (int i = 0; i < octaves; ++i) {
        sum += Noise(x, y, seed + uint32_t(i) * 7919u) * amplitude;
        norm += amplitude;
        x *= 2.03f;
        y *= 2.03f;
        amplitude *= 0.5f;
    }
    return sum / norm;
}

// Expects text ending in a zero byte. The cast to uint8_t keeps the result the same whether char
// is signed or not.
uint32_t HashText(const char* text)
{
    uint32_t h = 2166136261u;
    for (const char* p = text; *p; ++p)
        h = (h ^ uint8_t(*p)) * 16777619u;
    return h;
}

Canvas::Canvas(int width, int height) : mWidth(width), mHeight(height), mPixels(size_t(width) * height) {}

// Lays a colour over the pixel, multiplying it by its alpha here. White at coverage 0.5 on an
// empty pixel stores 0.5 in all four channels. Points outside the canvas are ignored.
void Canvas::Blend(int x, int y, const Rgba& c, float coverage)
{
    if (x < 0 || y < 0 || x >= mWidth || y >= mHeight)
        return;
    float a = Clamp01(c.a * coverage);
    if (a <= 0)
        return;
    Rgba& d = At(x, y);
    d.r = c.r * a + d.r * (1 - a);
    d.g = c.g * a + d.g * (1 - a);
    d.b = c.b * a + d.b * (1 - a);
    d.a = a + d.a * (1 - a);
}

// Adds light instead of covering: the old value is not dimmed, and each channel stops at 1.
void Canvas::Add(int x, int y, const Rgba& c, float amount)
{
    if (x < 0 || y < 0 || x >= mWidth || y >= mHeight)
        return;
    Rgba& d = At(x, y);
    float a = Clamp01(c.a * amount);
    d.r = std::min(1.0f, d.r + c.r * a);
    d.g = std::min(1.0f, d.g + c.g * a);
    d.b = std::min(1.0f, d.b + c.b * a);
    d.a = std::min(1.0f, d.a + a);
}

// The box is half-open, so x1 and y1 are not painted, and it is clipped to the canvas first.
void Canvas::Fill(const Shape& shape, const Shader& shader, int x0, int y0, int x1, int y1)
{
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, mWidth);
    y1 = std::min(y1, mHeight);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            float fx = x + 0.5f, fy = y + 0.5f;
            float d = shape(fx, fy);
            // Measured at the pixel centre: a distance of 0 gives half coverage, -0.5 or less
            // gives full coverage, and 0.5 or more leaves the pixel untouched.
            float coverage = Clamp01(0.5f - d);
            if (coverage > 0)
                Blend(x, y, shader(fx, fy, d), coverage);
        }
}

void Canvas::FillColour(const Shape& shape, const Rgba& colour)
{
    Fill(shape, [&colour](float, float, float) { return colour; });
}

void Canvas::Composite(const Canvas& other, int dx, int dy, float opacity)
{
    for (int y = 0; y < other.mHeight; ++y)
        for (int x = 0; x < other.mWidth; ++x) {
            int tx = x + dx, ty = y + dy;
            if (tx < 0 || ty < 0 || tx >= mWidth || ty >= mHeight)
                continue;
            const Rgba& s = other.At(x, y);
            float a = s.a * opacity;
            Rgba& d = At(tx, ty);
            // The source is already premultiplied, so its colour is scaled by the opacity alone;
            // using a here would apply its alpha twice.
            d.r = s.r * opacity + d.r * (1 - a);
            d.g = s.g * opacity + d.g * (1 - a);
            d.b = s.b * opacity + d.b * (1 - a);
            d.a = a + d.a * (1 - a);
        }
}

void Canvas::Blur(int radius)
{
    if (radius <= 0)
        return;
    std::vector<Rgba> line;
    // Averages along rows or columns from a copy of the line, because the results overwrite the
    // pixels that later windows still need.
    auto pass = [&](bool horizontal) {
        int n = horizontal ? mWidth : mHeight, lines = horizontal ? mHeight : mWidth;
        line.resize(size_t(n));
        for (int l = 0; l < lines; ++l) {
            auto px = [&](int i) -> Rgba& { return horizontal ? At(i, l) : At(l, i); };
            for (int i = 0; i < n; ++i)
                line[size_t(i)] = px(i);
            Rgba sum;
            int count = 2 * radius + 1;
            // A running sum; outside the picture counts as transparent.
            auto get = [&](int i) { return (i < 0 || i >= n) ? Rgba{} : line[size_t(i)]; };
            for (int i = -radius; i <= radius; ++i) {
                Rgba c = get(i);
                sum.r += c.r, sum.g += c.g, sum.b += c.b, sum.a += c.a;
            }
            for (int i = 0; i < n; ++i) {
                px(i) = {sum.r / count, sum.g / count, sum.b / count, sum.a / count};
                // Slides the window by one: with radius 1 at pixel i, pixel i + 2 enters and i - 1
                // leaves. The cost per pixel therefore does not grow with the radius.
                Rgba in = get(i + radius + 1), out = get(i - radius);
                sum.r += in.r - out.r, sum.g += in.g - out.g, sum.b += in.b - out.b, sum.a += in.a - out.a;
            }
        }
    };
    // Three box passes in each direction come close to a Gaussian blur. Each uses half the radius,
    // but at least 1: a radius of 8 gives passes of 4.
    radius = std::max(1, radius / 2);
    for (int i = 0; i < 3; ++i) {
        pass(true);
        pass(false);
    }
}

// Copies only the alpha, so the colour channels stay zero and the shadow is black. The result has
// the size of this canvas, and blur that spreads past the edge is lost.
Canvas Canvas::ShadowOf(int radius, float opacity) const
{
    Canvas shadow(mWidth, mHeight);
    for (size_t i = 0; i < mPixels.size(); ++i)
        shadow.mPixels[i].a = mPixels[i].a * opacity;
    shadow.Blur(radius);
    return shadow;
}

// Colour must shrink together with alpha to stay premultiplied.
void Canvas::MultiplyAlpha(float k)
{
    for (Rgba& p : mPixels)
        p = {p.r * k, p.g * k, p.b * k, p.a * k};
}

// Divides the alpha out before rounding: 0.5 in all four channels becomes 0x80FFFFFF. A pixel
// whose alpha rounds to 0 is written as plain 0, without leftover colour.
std::vector<uint32_t> Canvas::ToArgb() const
{
    std::vector<uint32_t> out(mPixels.size());
    for (size_t i = 0; i < mPixels.size(); ++i) {
        const Rgba& p = mPixels[i];
        float a = Clamp01(p.a);
        auto channel = [a](float premultiplied) {
            float v = a > 0 ? premultiplied / a : 0;
            return uint32_t(std::lround(Clamp01(v) * 255.0f));
        };
        uint32_t alpha = uint32_t(std::lround(a * 255.0f));
        out[i] = alpha == 0 ? 0 : (alpha << 24) | (channel(p.r) << 16) | (channel(p.g) << 8) | channel(p.b);
    }
    return out;
}

// Reads width times height pixels, row after row without padding. Colour under zero alpha is lost
// in the multiplication.
Canvas Canvas::FromArgb(const uint32_t* pixels, int width, int height)
{
    Canvas c(width, height);
    for (size_t i = 0; i < c.mPixels.size(); ++i) {
        uint32_t p = pixels[i];
        float a = (p >> 24) / 255.0f;
        c.mPixels[i] = {((p >> 16) & 0xFF) / 255.0f * a, ((p >> 8) & 0xFF) / 255.0f * a,
                        (p & 0xFF) / 255.0f * a, a};
    }
    return c;
}

} // namespace Lumo::DataGen

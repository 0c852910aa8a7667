#pragma once
#include <cstdint>
#include <functional>
#include <vector>

// A float picture in premultiplied RGBA, with the few shape and filter operations the painters use. Shapes
// are signed distances in pixels; coverage comes from the distance, so every edge is anti-aliased.
namespace Lumo::DataGen {

struct Rgba
{
    float r = 0, g = 0, b = 0, a = 0;
};

Rgba FromRgb(uint32_t rgb, float alpha = 1.0f);
Rgba Mix(const Rgba& x, const Rgba& y, float t);
Rgba Scale(const Rgba& c, float k); // brightness, alpha kept
float Clamp01(float v);
float SmoothStep(float a, float b, float v);

// Distances: negative inside.
float SdCircle(float x, float y, float cx, float cy, float r);
float SdRoundRect(float x, float y, float x0, float y0, float x1, float y1, float radius);
float SdSegment(float x, float y, float ax, float ay, float bx, float by, float halfWidth);
float SdStar(float x, float y, float cx, float cy, float outer, float inner, int points, float turn);

// Smooth value noise in 0..1, deterministic per seed.
float Noise(float x, float y, uint32_t seed);
float Fbm(float x, float y, uint32_t seed, int octaves);
uint32_t HashText(const char* text);

class Canvas
{
public:
    Canvas(int width, int height);
    int Width() const { return mWidth; }
    int Height() const { return mHeight; }

    Rgba& At(int x, int y) { return mPixels[size_t(y) * mWidth + x]; }
    const Rgba& At(int x, int y) const { return mPixels[size_t(y) * mWidth + x]; }

    // Source-over of a straight colour with the given coverage.
    void Blend(int x, int y, const Rgba& colour, float coverage);
    void Add(int x, int y, const Rgba& colour, float amount);

    using Shape = std::function<float(float, float)>;
    using Shader = std::function<Rgba(float, float, float)>; // x, y, distance
    // Fills where the shape is negative, inside the clip box (x0, y0, x1, y1).
    void Fill(const Shape& shape, const Shader& shader, int x0, int y0, int x1, int y1);
    void Fill(const Shape& shape, const Shader& shader) { Fill(shape, shader, 0, 0, mWidth, mHeight); }
    void FillColour(const Shape& shape, const Rgba& colour);

    // Draws other over this at (dx, dy).
    void Composite(const Canvas& other, int dx, int dy, float opacity = 1.0f);
    // Three box passes: close to a gaussian of about radius.
    void Blur(int radius);
    // Alpha only, coloured rgb: a drop shadow of this picture.
    Canvas ShadowOf(int radius, float opacity) const;
    // Every pixel's alpha times k (a fade).
    void MultiplyAlpha(float k);

    // 0xAARRGGBB straight pixels, top row first.
    std::vector<uint32_t> ToArgb() const;
    static Canvas FromArgb(const uint32_t* pixels, int width, int height);

private:
    int mWidth;
    int mHeight;
    std::vector<Rgba> mPixels;
};

} // namespace Lumo::DataGen

/*
 * Works on 32-bit pixels with alpha in the top byte, and draws rings, scaled images and the screen
 * frame. CompositeMaskedClipped fits the area to the colour image, sizes the target and leaves the
 * copying to CompositeMasked. The loops over an area test coordinates with Inside before indexing,
 * so an area may reach past an image.
 */
#include "game/look/ImageUtils.h"

#include <cmath>
#include <cstdint>

#include "game/data/ResourceBindings.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"

namespace Lumo {

namespace {

bool Inside(const MemoryImage* image, int x, int y)
{
    return x >= 0 && y >= 0 && x < image->mWidth && y < image->mHeight;
}

uint32_t Alpha(uint32_t pixel)
{
    return pixel >> 24;
}

constexpr int kRingSegments = 32;
constexpr double kPi = 3.14159265358979323846;

void DrawRing(Graphics* g, int x, int y, int rx, int ry)
{
    int prevX = 0, prevY = 0;
    // Point 32 falls on point 0 and closes the ring; k = 0 just sets the previous point.
    for (int k = 0; k <= kRingSegments; ++k) {
        double a = k * 2.0 * kPi / kRingSegments;
        int px = x + static_cast<int>(rx * std::sin(a));
        int py = y + static_cast<int>(ry * std::cos(a));
        if (k > 0)
            g->DrawLine(prevX, prevY, px, py);
        prevX = px;
        prevY = py;
    }
}

} // namespace

// Any alpha below 255 counts, fully transparent pixels included.
Rect FindTranslucentBounds(const Rect& area, MemoryImage* image)
{
    int minCol = area.mWidth, maxCol = 0, firstRow = area.mHeight, lastRow = 0;
    bool haveFirst = false;
    const uint32_t* bits = image->GetPixels();
    for (int j = 0; j < area.mHeight; ++j) {
        bool rowHas = false;
        for (int i = 0; i < area.mWidth; ++i) {
            int px = area.mX + i, py = area.mY + j;
            // Pixels beyond the image count as opaque: an area larger than the frame finds nothing there.
            if (!Inside(image, px, py) || Alpha(bits[py * image->mWidth + px]) >= 255)
                continue;
            rowHas = true;
            if (i < minCol)
                minCol = i;
            if (i > maxCol)
                maxCol = i;
        }
        if (rowHas) {
            lastRow = j;
            if (!haveFirst) {
                firstRow = j;
                haveFirst = true;
            }
        } else if (haveFirst) {
            // The first blank row after a hit ends the search, so a second patch further down is
            // left out.
            break;
        }
    }
    // With no hit the starting values remain: a 10 x 8 area returns the size -9 x -7, which
    // callers must test for.
    return Rect(area.mX + minCol, area.mY + firstRow, maxCol - minCol + 1, lastRow - firstRow + 1);
}

// The area addresses the colour image, shapeX and shapeY the mask; the target is written from
// column 0 at targetRow.
void CompositeMasked(MemoryImage* target, const Rect& area, MemoryImage* shape, MemoryImage* colour, int shapeX,
                     int shapeY, int targetRow)
{
    const uint32_t* shapeBits = shape->GetPixels();
    const uint32_t* colourBits = colour->GetPixels();
    uint32_t* targetBits = target->GetPixels();
    for (int j = 0; j < area.mHeight; ++j) {
        for (int i = 0; i < area.mWidth; ++i) {
            int sx = shapeX + i, sy = shapeY + j;
            int cx = area.mX + i, cy = area.mY + j;
            int tx = i, ty = targetRow + j;
            // Every pixel read or written must lie in its image; the rest of the area is left alone.
            if (!Inside(shape, sx, sy) || !Inside(colour, cx, cy) || !Inside(target, tx, ty))
                continue;
            uint32_t s = shapeBits[sy * shape->mWidth + sx];
            uint32_t c = colourBits[cy * colour->mWidth + cx];
            uint32_t sa = Alpha(s), ca = Alpha(c);
            // A pixel transparent in either source leaves the target as it was; others replace it
            // without blending.
            if (sa == 0 || ca == 0)
                continue;
            // Opaque colour has its own case because dividing by 256 would lose a level: 255 * 255
            // / 256 is 254. Alphas 200 and 128 give 100.
            uint32_t a = ca == 255 ? sa : sa * ca / 256;
            targetBits[ty * target->mWidth + tx] = (a << 24) | (c & 0xFFFFFF);
        }
    }
}

void CompositeMaskedClipped(int x, MemoryImage* colour, MemoryImage* shape, MemoryImage* target, int y)
{
    Rect area(x, y, shape->mWidth, shape->mHeight);
    // Colour 100 wide, x = 90 and a shape 20 wide leave 10 columns. An x past the edge makes the
    // width negative, and nothing is copied.
    if (area.mX + area.mWidth > colour->mWidth)
        area.mWidth = colour->mWidth - area.mX;
    bool rowsClipped = false;
    if (area.mY + area.mHeight > colour->mHeight) {
        area.mHeight = colour->mHeight - area.mY;
        rowsClipped = true;
    }
    if (target->mWidth != area.mWidth || rowsClipped)
        target->Allocate(shape->mWidth, shape->mHeight);
    CompositeMasked(target, area, shape, colour, 0, 0, 0);
}

void DrawCircleRings(Graphics* g, int x, int y)
{
    for (int r = 8; r <= 12; ++r)
        DrawRing(g, x, y, r, r);
}

void DrawEllipseRings(int ry, Graphics* g, int x, int y, int rx)
{
    for (int d = -2; d <= 2; ++d)
        DrawRing(g, x, y, rx + d, ry + d);
}

void DrawImageAtRadius(Image* image, Graphics* g, float x, float y, float radius)
{
    float size = 2 * radius;
    // Checked ahead of the casts, since converting an out-of-range float to int is undefined.
    if (!IsDrawableCoordinate(x - radius) || !IsDrawableCoordinate(y - radius) || !IsDrawableCoordinate(size))
        return;
    // A radius of 16 fits a 32 x 32 image exactly, so it is drawn without scaling, in 3D at its
    // fractional position.
    if (image->mWidth == size && image->mHeight == size) {
        if (g->mIs3D)
            g->DrawImageF(image, x - radius, y - radius, Rect(0, 0, image->mWidth, image->mHeight));
        else
            g->DrawImage(image, static_cast<int>(x - radius), static_cast<int>(y - radius));
        return;
    }
    g->DrawImage(image, static_cast<int>(x - radius), static_cast<int>(y - radius), static_cast<int>(size),
                 static_cast<int>(size));
}

void DrawCircleImage(Graphics* g, int x, int y, int rx, int ry)
{
    if (IMAGE_CIRCLE == nullptr)
        return;
    // Tinting is forced on so the current colour applies, then put back.
    const bool tint = g->GetTintImages();
    g->SetQuickStretch(true);
    g->SetTintImages(true);
    g->DrawImage(IMAGE_CIRCLE, Rect(x - rx, y - ry, 2 * rx, 2 * ry),
                 Rect(0, 0, IMAGE_CIRCLE->mWidth, IMAGE_CIRCLE->mHeight));
    g->SetTintImages(tint);
}

void DrawFramePieces(Graphics* g)
{
    Image* left = IMAGE_SCREENFRAMELEFT;
    Image* top = IMAGE_SCREENFRAMETOP;
    Image* bottom = IMAGE_SCREENFRAMEBOTTOM;
    Image* right = IMAGE_SCREENFRAMERIGHT;
    if (left == nullptr || top == nullptr || bottom == nullptr || right == nullptr)
        return;
    g->DrawImage(left, 0, 0);
    g->DrawImage(top, left->mWidth, 0);
    // Lines up with the left piece's lower edge: heights 600 and 40 give y = 560.
    g->DrawImage(bottom, left->mWidth, left->mHeight - bottom->mHeight);
    g->DrawImage(right, left->mWidth + top->mWidth, 0);
}

void MakeGrayscale(MemoryImage* image)
{
    uint32_t* bits = image->GetPixels();
    size_t count = image->PixelCount();
    for (size_t n = 0; n < count; ++n) {
        uint32_t p = bits[n];
        int r = (p >> 16) & 0xFF, gr = (p >> 8) & 0xFF, b = p & 0xFF;
        // The weights 76, 153 and 26 add up to 255, so l stays within a byte.
        int l = r * 76 / 255 + gr * 153 / 255 + b * 26 / 255;
        // The result mixes 100 parts colour with 155 parts grey, so some colour remains: red (255,
        // 0, 0) has l = 76 and becomes (146, 46, 46).
        int m = l * 155;
        uint32_t nr = (r * 100 + m) / 255, ng = (gr * 100 + m) / 255, nb = (b * 100 + m) / 255;
        bits[n] = (p & 0xFF000000) | (nr << 16) | (ng << 8) | nb;
    }
    image->OnPixelsChanged();
}

} // namespace Lumo

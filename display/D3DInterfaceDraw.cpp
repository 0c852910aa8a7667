// The renderer's drawing operations: blits through the texture pieces, triangles, lines and fills.
#include <algorithm>
#include <cmath>

#include "display/D3DInterface.h"
#include "display/TexturePieces.h"
#include "graphics/MemoryImage.h"
#include "raster/TriVertex.h"

namespace Lumo {

using namespace Platform;

namespace {

// Only position, colour and texture coordinates are set; the other fields keep what D3DTLVertex
// starts with. Untextured lines and fills leave u and v at 0.
D3DTLVertex Vertex(float x, float y, uint32_t color, float u = 0, float v = 0)
{
    D3DTLVertex vertex;
    vertex.mX = x;
    vertex.mY = y;
    vertex.mColor = color;
    vertex.mU = u;
    vertex.mV = v;
    return vertex;
}

// The left and top edges belong to the clip, the right and bottom ones do not, as in the clipping
// functions. With a clip at x 0 and 100 wide, 99.5 is inside and 100 is outside.
bool OutsideClip(const D3DTLVertex& v, const Rect& clip)
{
    return v.mX < static_cast<float>(clip.mX) || v.mX >= static_cast<float>(clip.mX + clip.mWidth) ||
           v.mY < static_cast<float>(clip.mY) || v.mY >= static_cast<float>(clip.mY + clip.mHeight);
}

// The source rectangle inside the image, and how far its corner moved doing so.
Rect ClampSource(const Rect& srcRect, const MemoryImage* image, int& dx, int& dy)
{
    // A source starting at x -3 and 10 wide in a larger image becomes 0 and 7 wide, with dx 3.
    // Callers add dx and dy to the drawing position, so the part that is left stays where it would
    // have been in the whole sprite.
    Rect s = srcRect.Intersection(Rect(0, 0, image->mWidth, image->mHeight));
    dx = s.mX - srcRect.mX;
    dy = s.mY - srcRect.mY;
    return s;
}

// Walks the source rectangle piece by piece; each part gets its edges relative to the rectangle's corner
// and its texture coordinates. Where two pieces meet, the edge lies half a texel further on: a filtered
// sample then never needs a texel before a piece's first, and the one after its last is the first of the
// next piece, which the piece holds as well.
template <class Part> void WalkPieces(const TexturePieces& pieces, const Rect& s, Part&& part)
{
    int right = s.mX + s.mWidth;
    int bottom = s.mY + s.mHeight;
    for (int sy = s.mY; sy < bottom;) {
        int rowHeight = bottom - sy;
        for (int sx = s.mX; sx < right;) {
            int w = right - sx;
            int h = bottom - sy;
            float l, t, r, b;
            // w and h go in as what is left of the source and come back as the part this piece
            // covers; the walk then moves on by them.
            DirectDrawSurface* texture = pieces.GetPiece(sx, sy, w, h, l, t, r, b);
            // A part without width or height would leave sx or sy where it is and loop for ever,
            // and the half-texel division below needs both above zero.
            if (w <= 0 || h <= 0)
                return;
            // The texture span over the part's width is one texel, so du is half of that: 64
            // texels across 0 to 1 give 0.5 / 64. Position and coordinate move together at a seam,
            // so the picture is not stretched. A source 100 wide cut at 64 gives edges 0 to 64.5
            // and 64.5 to 100.
            const float du = 0.5f * (r - l) / static_cast<float>(w), dv = 0.5f * (b - t) / static_cast<float>(h);
            const bool seamLeft = sx > s.mX, seamRight = sx + w < right;
            const bool seamTop = sy > s.mY, seamBottom = sy + h < bottom;
            const float x0 = static_cast<float>(sx - s.mX) + (seamLeft ? 0.5f : 0.0f);
            const float y0 = static_cast<float>(sy - s.mY) + (seamTop ? 0.5f : 0.0f);
            const float x1 = static_cast<float>(sx - s.mX + w) + (seamRight ? 0.5f : 0.0f);
            const float y1 = static_cast<float>(sy - s.mY + h) + (seamBottom ? 0.5f : 0.0f);
            part(texture, x0, y0, x1, y1, l + (seamLeft ? du : 0.0f), t + (seamTop ? dv : 0.0f),
                 r + (seamRight ? du : 0.0f), b + (seamBottom ? dv : 0.0f));
            sx += w;
            // The height of the row's last part decides how far down the next row starts, so the
            // pieces side by side in a row must report the same height.
            rowHeight = h;
        }
        sy += rowHeight;
    }
}

} // namespace

// Works on stage 0. Lines and fills pass null here, so that a texture left from an earlier blit
// does not colour them. After a failed call the error goes to CheckDXError and drawing carries on.
void D3DInterface::SetTexture(DirectDrawSurface* texture, const char* context)
{
    CheckDXError(context, mDevice->SetTexture(0, texture));
}

// The count is in vertices. Quads come as top left, bottom left, top right, bottom right, which a
// strip turns into two triangles sharing the diagonal between the second and third corner.
void D3DInterface::DrawStrip(const D3DTLVertex* vertices, int count, const char* context)
{
    CheckDXError(context, mDevice->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, vertices,
                                                 static_cast<uint32_t>(count), 0));
}

// Shared start of the textured draws: opens the scene, gets the image's texture made or refreshed,
// and only then sets the blend mode. On false the caller must draw nothing. A null image, or one
// that is no memory image, ends here too, so callers need no test of their own.
bool D3DInterface::Textured(Image* image, MemoryImage*& memory, int mode)
{
    if (!BeginScene())
        return false;
    memory = image != nullptr ? image->AsMemoryImage() : nullptr;
    if (!memory || !CreateImageTexture(memory))
        return false;
    image->mDrawn = true;
    SetBlendMode(mode);
    return true;
}

void D3DInterface::Blt(Image* image, float x, float y, const Rect& srcRect, const Color& color, int mode,
                       bool linear)
{
    // The plain path places pieces straight on the screen and knows no matrix, so with a pushed
    // transform the blit goes through BltF. The linear argument is dropped on that way, since
    // DrawTexturedQuad filters under a transform in any case.
    if (!mTransformStack.empty()) {
        BltF(image, x, y, srcRect, nullptr, color, mode);
        return;
    }
    MemoryImage* memory = nullptr;
    if (!Textured(image, memory, mode))
        return;
    SetLinearFilter(linear);
    DrawPieces(memory, srcRect, color.ToInt(), x, y);
}

void D3DInterface::DrawPieces(MemoryImage* image, const Rect& srcRect, uint32_t color, float x, float y)
{
    int dx, dy;
    Rect s = ClampSource(srcRect, image, dx, dy);
    if (s.mWidth <= 0 || s.mHeight <= 0 || !image->mTexture)
        return;
    // When the source was cut at its left or top, the drawing position moves in by the same
    // amount.
    x += static_cast<float>(dx);
    y += static_cast<float>(dy);
    WalkPieces(
        *image->mTexture, s,
        [&](DirectDrawSurface* texture, float x0, float y0, float x1, float y1, float l, float t, float r,
            float b) {
            // Direct3D 7 has its pixel centres at whole coordinates, so edges go half a pixel up
            // and left to bring texels onto pixels. A blit 32 wide at x 10 spans 9.5 to 41.5 and
            // covers the centres 10 to 41.
            const float px0 = x + x0 - 0.5f, py0 = y + y0 - 0.5f, px1 = x + x1 - 0.5f, py1 = y + y1 - 0.5f;
            D3DTLVertex quad[4] = {Vertex(px0, py0, color, l, t), Vertex(px0, py1, color, l, b),
                                   Vertex(px1, py0, color, r, t), Vertex(px1, py1, color, r, b)};
            SetTexture(texture, "SetTexture gTexture");
            DrawStrip(quad, 4, "DrawPrimitive (Tri) 1");
        });
}

void D3DInterface::BltF(Image* image, float x, float y, const Rect& srcRect, const Rect* clip,
                        const Color& color, int mode)
{
    // The position goes into the matrix and not into the offset, so a pushed transform is simply
    // multiplied onto it. A null clip means no clipping.
    Matrix3 m;
    m.Translate(x, y);
    DrawTexturedQuad(image, clip, color, mode, srcRect, m, true, 0, 0, false);
}

void D3DInterface::BltMirror(Image* image, float x, float y, const Rect& srcRect, const Color& color,
                             int mode)
{
    // The steps apply in the order written. For a source 32 wide, the left edge goes from 0 to
    // -32, flips to 32 and lands on x + 32, while the right edge lands on x. The mirrored picture
    // thus fills the same place as the plain one.
    Matrix3 m;
    m.Translate(static_cast<float>(-srcRect.mWidth), 0);
    m.Scale(-1, 1);
    m.Translate(x, y);
    DrawTexturedQuad(image, nullptr, color, mode, srcRect, m, false, 0, 0, false);
}

namespace {

// The matrix that stretches the source rectangle over the destination, mirrored or not.
Matrix3 StretchMatrix(const Rect& destRect, const Rect& srcRect, bool mirror)
{
    // Divides by the source's size, so callers must turn away an empty source first. A source 32
    // wide on a destination 64 wide gives sx 2; mirrored, its left edge goes to -32, then to 64,
    // then to the destination's right edge.
    float sx = static_cast<float>(destRect.mWidth) / static_cast<float>(srcRect.mWidth);
    float sy = static_cast<float>(destRect.mHeight) / static_cast<float>(srcRect.mHeight);
    Matrix3 m;
    if (mirror) {
        m.Translate(static_cast<float>(-srcRect.mWidth), 0);
        m.Scale(-sx, sy);
    } else {
        m.Scale(sx, sy);
    }
    m.Translate(static_cast<float>(destRect.mX), static_cast<float>(destRect.mY));
    return m;
}

// StretchMatrix unmirrored, written out: sprites[i].mMatrix for each of a run's thousands of stars. With
// finite factors and offsets, Scale's product with the identity and Translate's after it leave exactly sx, sy,
// the offsets and zeros (each sum starts at +0, and every zero it adds is a product of a finite value and 0),
// and a factor or offset made from an int is never -0.
void UprightStretch(Matrix3& m, const Rect& destRect, const Rect& srcRect)
{
    // All nine entries are written, because the caller reuses its sprites from chunk to chunk and
    // an old value would otherwise remain. A change to StretchMatrix has to be made here as well,
    // or a run would differ from single blits.
    const float sx = static_cast<float>(destRect.mWidth) / static_cast<float>(srcRect.mWidth);
    const float sy = static_cast<float>(destRect.mHeight) / static_cast<float>(srcRect.mHeight);
    m.m[0][0] = sx;
    m.m[0][1] = 0.0f;
    m.m[0][2] = static_cast<float>(destRect.mX);
    m.m[1][0] = 0.0f;
    m.m[1][1] = sy;
    m.m[1][2] = static_cast<float>(destRect.mY);
    m.m[2][0] = 0.0f;
    m.m[2][1] = 0.0f;
    m.m[2][2] = 1.0f;
}

} // namespace

void D3DInterface::BltTransformed(Image* image, const Rect& destRect, const Rect& srcRect, const Rect& clip,
                                  const Color& color, int mode, bool fast, bool mirror)
{
    if (srcRect.mWidth <= 0 || srcRect.mHeight <= 0)
        return;
    // Fast means unfiltered, but only while no transform is pushed; under one, DrawTexturedQuad
    // turns the linear filter on regardless.
    DrawTexturedQuad(image, &clip, color, mode, srcRect, StretchMatrix(destRect, srcRect, mirror), !fast, 0, 0,
                     false);
}

void D3DInterface::BltTransformedRun(Image* image, const Rect* destRects, int count, const Rect& srcRect,
                                     const Rect& clip, const Color& color, int mode, bool fast)
{
    if (srcRect.mWidth <= 0 || srcRect.mHeight <= 0)
        return;
    // The sprites live on the stack, 32 at a time: 70 rectangles go out as 32, 32 and 6. Quads are
    // not joined across chunks, as each DrawTexturedQuadRun draws what it has gathered before it
    // returns.
    constexpr int CHUNK = 32;
    MatrixSprite sprites[CHUNK];
    for (int first = 0; first < count; first += CHUNK) {
        const int n = std::min(CHUNK, count - first);
        for (int i = 0; i < n; ++i) {
            UprightStretch(sprites[i].mMatrix, destRects[first + i], srcRect);
            sprites[i].mColor = color;
        }
        DrawTexturedQuadRun(image, clip, mode, srcRect, sprites, n, !fast, false);
    }
}

void D3DInterface::BltRotated(Image* image, float x, float y, const Rect& srcRect, const Rect& clip,
                              const Color& color, int mode, float centerX, float centerY, double angle)
{
    // The centre is measured from the source rectangle's corner. It is moved to the origin, turned
    // there and moved back, so it stays put at any angle: with centre 16, 16 and position 100, 50
    // that point ends at 116, 66 before the half-pixel shift.
    Matrix3 m;
    m.Translate(-centerX, -centerY);
    m.Rotate(static_cast<float>(angle));
    m.Translate(centerX + x, centerY + y);
    DrawTexturedQuad(image, &clip, color, mode, srcRect, m, true, 0, 0, false);
}

void D3DInterface::DrawTexturedQuad(Image* image, const Rect* clip, const Color& color, int mode,
                                    const Rect& srcRect, const Matrix3& matrix, bool linear, float offsetX,
                                    float offsetY, bool centred)
{
    MemoryImage* memory = nullptr;
    if (!Textured(image, memory, mode))
        return;
    // Without a pushed transform, the offset and centring are left to DrawPiecesTransformed, which
    // applies the offset after the matrix.
    if (mTransformStack.empty()) {
        SetLinearFilter(linear);
        DrawPiecesTransformed(memory, srcRect, color.ToInt(), matrix, offsetX, offsetY, centred, clip);
        return;
    }
    SetLinearFilter(true);
    const Matrix3& top = mTransformStack.front();
    Matrix3 m;
    // The offset must itself pass through the pushed transform, so it is built into the matrix:
    // centring first, then the sprite's matrix, then the offset, then the top transform.
    if (offsetX != 0 || offsetY != 0) {
        Matrix3 r;
        if (centred)
            r.Translate(static_cast<float>(-srcRect.mWidth) / 2, static_cast<float>(-srcRect.mHeight) / 2);
        // Multiply writes into r while r is also its right operand, hence the copy.
        r.Multiply(matrix, Matrix3(r));
        r.Translate(offsetX, offsetY);
        m.Multiply(top, r);
        // Offset and centring are already in m; handing them on again would apply them twice.
        DrawPiecesTransformed(memory, srcRect, color.ToInt(), m, 0, 0, false, clip);
    } else {
        m.Multiply(top, matrix);
        DrawPiecesTransformed(memory, srcRect, color.ToInt(), m, offsetX, offsetY, centred, clip);
    }
}

void D3DInterface::DrawPiecesTransformed(MemoryImage* image, const Rect& srcRect, uint32_t color,
                                         const Matrix3& matrix, float offsetX, float offsetY, bool centred,
                                         const Rect* clip)
{
    int dx, dy;
    Rect s = ClampSource(srcRect, image, dx, dy);
    if (s.mWidth <= 0 || s.mHeight <= 0 || !image->mTexture)
        return;
    // Centring uses half of the whole source, not of the clamped one, so a cut sprite keeps its
    // centre. A source at x -4 and 20 wide has dx 4 and starts at 4 - 10 = -6, where the whole one
    // would start at -10.
    float originX = static_cast<float>(dx) - (centred ? static_cast<float>(srcRect.mWidth) / 2 : 0);
    float originY = static_cast<float>(dy) - (centred ? static_cast<float>(srcRect.mHeight) / 2 : 0);
    // Added after the matrix, so the half pixel stays half a pixel at any scale. Centred quads go
    // without it.
    float shiftX = offsetX - (centred ? 0 : 0.5f);
    float shiftY = offsetY - (centred ? 0 : 0.5f);
    WalkPieces(
        *image->mTexture, s,
        [&](DirectDrawSurface* texture, float rx0, float ry0, float rx1, float ry1, float l, float t, float r,
            float b) {
            const float x0 = originX + rx0, y0 = originY + ry0, x1 = originX + rx1, y1 = originY + ry1;
            D3DTLVertex quad[4] = {Vertex(x0, y0, color, l, t), Vertex(x0, y1, color, l, b),
                                   Vertex(x1, y0, color, r, t), Vertex(x1, y1, color, r, b)};
            // Stays false when there is no clip, which is what allows the clip to be dereferenced
            // in the branch below.
            bool outside = false;
            for (D3DTLVertex& v : quad) {
                matrix.TransformPoint(v.mX, v.mY);
                v.mX += shiftX;
                v.mY += shiftY;
                outside = outside || (clip && OutsideClip(v, *clip));
            }
            SetTexture(texture, "SetTexture gTexture");
            if (outside) {
                VertexList fan;
                // A strip zigzags between its corners while a fan goes round the outline, so the
                // last two corners change places.
                for (int i : {0, 1, 3, 2})
                    fan.Add(quad[i]);
                DrawClippedFan(fan, *clip);
            } else {
                DrawStrip(quad, 4, "DrawPrimitive (Tri) 3");
            }
        });
}

void D3DInterface::DrawTexturedQuadRun(Image* image, const Rect& clip, int mode, const Rect& srcRect,
                                       const MatrixSprite* sprites, int count, bool linear, bool centred,
                                       const Rect* sources)
{
    MemoryImage* memory = nullptr;
    if (count <= 0)
        return;
    // Quads under a pushed transform are not gathered; each sprite goes through DrawTexturedQuad,
    // which works the transform in.
    if (!mTransformStack.empty()) {
        for (int i = 0; i < count; ++i)
            DrawTexturedQuad(image, &clip, sprites[i].mColor, mode, sources != nullptr ? sources[i] : srcRect,
                             sprites[i].mMatrix, linear, sprites[i].mX, sprites[i].mY, centred);
        return;
    }
    if (!Textured(image, memory, mode))
        return;
    SetLinearFilter(linear);
    if (!memory->mTexture)
        return;
    // The pieces' parts of a source rectangle, the same for every sprite that draws it.
    struct Part
    {
        DirectDrawSurface* texture;
        float x0, y0, x1, y1, l, t, r, b;
    };
    // Up to eight parts need no allocation. The ninth copies those eight into manyParts, and from
    // then on the vector holds the whole list.
    Part parts[8];
    std::vector<Part> manyParts;
    int partCount = 0;
    const Part* walked = parts;
    float originX = 0, originY = 0;
    Rect walkedSource;
    auto walk = [&](const Rect& source) {
        walkedSource = source;
        partCount = 0;
        manyParts.clear();
        int dx, dy;
        const Rect s = ClampSource(source, memory, dx, dy);
        // A source wholly outside the image leaves partCount at 0, so its sprites draw nothing.
        if (s.mWidth > 0 && s.mHeight > 0)
            WalkPieces(*memory->mTexture, s,
                       [&](DirectDrawSurface* texture, float x0, float y0, float x1, float y1, float l, float t,
                           float r, float b) {
                           const Part part{texture, x0, y0, x1, y1, l, t, r, b};
                           if (partCount < 8 && manyParts.empty())
                               parts[partCount] = part;
                           else {
                               if (manyParts.empty())
                                   manyParts.assign(parts, parts + partCount);
                               manyParts.push_back(part);
                           }
                           ++partCount;
                       });
        // Taken only after the walk, since each push_back may move the vector's storage.
        walked = manyParts.empty() ? parts : manyParts.data();
        originX = static_cast<float>(dx) - (centred ? static_cast<float>(source.mWidth) / 2 : 0);
        originY = static_cast<float>(dy) - (centred ? static_cast<float>(source.mHeight) / 2 : 0);
    };
    // Reading the first source is allowed because a count of zero or less has already returned.
    walk(sources != nullptr ? sources[0] : srcRect);
    const float shift = centred ? 0 : 0.5f;
    const float clipLeft = static_cast<float>(clip.mX), clipTop = static_cast<float>(clip.mY);
    const float clipRight = static_cast<float>(clip.mX + clip.mWidth);
    const float clipBottom = static_cast<float>(clip.mY + clip.mHeight);
    // The run's quads are written in place, the buffer grown only when full.
    std::vector<D3DTLVertex>& run = mQuadRun;
    // Counts vertices, not quads, and stays a multiple of 4. The buffer's size is only its room:
    // vertices from used onwards are leftovers or a quad not yet accepted.
    size_t used = 0;
    DirectDrawSurface* runTexture = nullptr;
    auto drawRun = [&] {
        if (used == 0)
            return;
        SetTexture(runTexture, "SetTexture gTexture");
        DrawQuadStrips(run.data(), used / 4, "DrawPrimitive (Tri) 3");
        used = 0;
    };
    for (int i = 0; i < count; ++i) {
        const MatrixSprite& sprite = sprites[i];
        // The parts are kept while neighbouring sprites share a source; returning to an earlier
        // source after another one walks it again.
        if (sources != nullptr && sources[i] != walkedSource)
            walk(sources[i]);
        const uint32_t color = sprite.mColor.ToInt();
        const float moveX = sprite.mX - shift, moveY = sprite.mY - shift;
        const Matrix3& matrix = sprite.mMatrix;
        for (int p = 0; p < partCount; ++p) {
            const Part& part = walked[p];
            const float x0 = originX + part.x0, y0 = originY + part.y0;
            const float x1 = originX + part.x1, y1 = originY + part.y1;
            // Grows before the quad pointer is taken, as resizing may move the storage. Room
            // starts at 64 vertices, or 16 quads, then doubles, and stays with the object for
            // later runs.
            if (run.size() < used + 4)
                run.resize(std::max<size_t>(64, 2 * run.size()));
            // The corners are worked out in locals and then written: written one by one, each store could
            // reach the matrix, which is then read again.
            float xs[4] = {x0, x0, x1, x1}, ys[4] = {y0, y1, y0, y1};
            bool outside = false;
            // Whether all four lie past one edge, where clipping leaves nothing.
            bool left = true, above = true, right = true, below = true;
            for (int k = 0; k < 4; ++k) {
                matrix.TransformPoint(xs[k], ys[k]);
                xs[k] += moveX;
                ys[k] += moveY;
                // OutsideClip's test, against the edges made floats once.
                outside = outside || xs[k] < clipLeft || xs[k] >= clipRight || ys[k] < clipTop || ys[k] >= clipBottom;
                // One corner inside an edge clears that edge's flag. With the clip's left at 0, x
                // values of -20, -20, -4 and -4 keep left set. A quad larger than the clip has
                // every corner outside but no flag set, and so still goes to the clipper.
                left = left && xs[k] < clipLeft;
                right = right && xs[k] >= clipRight;
                above = above && ys[k] < clipTop;
                below = below && ys[k] >= clipBottom;
            }
            // Field by field: a vertex made aside and copied in was read back before its stores had landed.
            D3DTLVertex* quad = run.data() + used;
            const float us[4] = {part.l, part.l, part.r, part.r}, vs[4] = {part.t, part.b, part.t, part.b};
            for (int k = 0; k < 4; ++k) {
                D3DTLVertex& v = quad[k];
                v.mX = xs[k];
                v.mY = ys[k];
                v.mZ = 0;
                v.mRHW = 1;
                v.mColor = color;
                v.mSpecular = 0;
                v.mU = us[k];
                v.mV = vs[k];
            }
            if (!outside) {
                if (part.texture != runTexture) {
                    // The quad stays where it was written: it moves to the buffer's front once the run is drawn.
                    const D3DTLVertex next[4] = {quad[0], quad[1], quad[2], quad[3]};
                    // Draws only the vertices before used, so the new quad is not among them. With
                    // used at 12 the quad sits at 12 to 15: three quads are drawn, it moves to 0
                    // to 3, and used becomes 4.
                    drawRun();
                    std::copy(next, next + 4, run.data());
                    runTexture = part.texture;
                }
                // This step is what accepts the quad; without it the next one overwrites the same
                // four vertices.
                used += 4;
                continue;
            }
            if (left || right || above || below)
                continue;
            VertexList fan;
            for (int k : {0, 1, 3, 2})
                fan.Add(quad[k]);
            // Quads gathered so far must reach the device before the clipped one, or sprites would
            // overlap in the wrong order. The texture set next does not upset a later run, because
            // drawRun sets its own each time.
            drawRun();
            SetTexture(part.texture, "SetTexture gTexture");
            DrawClippedFan(fan, clip);
        }
    }
    drawRun();
}

void D3DInterface::DrawQuadStrips(const D3DTLVertex* vertices, size_t quads, const char* context)
{
    CheckDXError(context, mDevice->DrawQuadStrips(vertices, static_cast<uint32_t>(quads)));
}

void D3DInterface::DrawClippedFan(VertexList& vertices, const Rect& clip)
{
    // Clips the caller's list in place. Fewer than three vertices left means that nothing of the
    // polygon is inside, and no call is made.
    ClipVerticesToRect(vertices, clip, ClipKind::Fan);
    if (vertices.Size() > 2)
        CheckDXError("DrawPrimitive (Tri) 2",
                     mDevice->DrawPrimitive(D3DPT_TRIANGLEFAN, D3DFVF_TLVERTEX, vertices.Data(),
                                            static_cast<uint32_t>(vertices.Size()), 0));
}

void D3DInterface::DrawTrianglesTex(const Color& color, const TriVertex (*triangles)[3], int count, int mode,
                                    Image* image, float offsetX, float offsetY, bool linear, const Rect* clip)
{
    MemoryImage* memory = nullptr;
    // The triangle tests come first, so an empty call opens no scene and makes no texture. Pushed
    // transforms are not applied to these triangles; only the offset moves them.
    if (!triangles || count <= 0 || !Textured(image, memory, mode))
        return;
    SetLinearFilter(linear);
    DrawTrianglePieces(memory, triangles, count, offsetX, offsetY, color.ToInt(), clip);
}

void D3DInterface::DrawTrianglePieces(MemoryImage* image, const TriVertex (*triangles)[3], int count,
                                      float offsetX, float offsetY, uint32_t color, const Rect* clip)
{
    const TexturePieces& pieces = *image->mTexture;
    // Scales the triangles' 0 to 1 coordinates into pieces. A maximum of 0.75 is one piece used
    // for three quarters; with 2.5, a u of 0.5 becomes 1.25, a quarter into the second column.
    float scaleU = pieces.mMaxU;
    float scaleV = pieces.mMaxV;
    auto vertexOf = [&](const TriVertex& t) {
        // A vertex colour of 0 stands for the colour given to the call.
        return Vertex(t.mX + offsetX, t.mY + offsetY, t.mColor != 0 ? t.mColor : color, t.mU * scaleU,
                      t.mV * scaleV);
    };
    if (scaleU <= 1 && scaleV <= 1) {
        SetTexture(pieces.mPieces[0].mTexture, "SetTexture gTexture");
        VertexList batch;
        auto drawBatch = [&](const char* context) {
            if (batch.Size() > 0)
                CheckDXError(context,
                             mDevice->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, batch.Data(),
                                                    static_cast<uint32_t>(batch.Size()), 0));
            // Only the size is reset, so storage the batch has grown is used again by the next
            // one.
            batch.Clear();
        };
        const char* context = clip ? "DrawPrimitive (TriList clipped)" : "DrawPrimitive (TriList)";
        for (int i = 0; i < count; ++i) {
            VertexList triangle;
            for (const TriVertex& t : triangles[i])
                triangle.Add(vertexOf(t));
            // Clipping can add corners, and the result comes back as separate triangles: a polygon
            // of five corners is three triangles, or nine vertices.
            if (clip)
                ClipVerticesToRect(triangle, *clip, ClipKind::List);
            if (triangle.Size() < 3)
                continue;
            for (int k = 0; k + 2 < triangle.Size(); k += 3) {
                // Tested before each whole triangle. As 300 is a multiple of 3, the batch stops at
                // exactly 300 vertices and no triangle is split between calls.
                if (batch.Size() >= 300)
                    drawBatch(context);
                for (int j = 0; j < 3; ++j)
                    batch.Add(triangle[k + j]);
            }
        }
        drawBatch(context);
        return;
    }
    for (int i = 0; i < count; ++i) {
        D3DTLVertex corners[3];
        float minU = 1e30f, minV = 1e30f, maxU = -1e30f, maxV = -1e30f;
        for (int j = 0; j < 3; ++j) {
            corners[j] = vertexOf(triangles[i][j]);
            minU = std::min(minU, corners[j].mU);
            maxU = std::max(maxU, corners[j].mU);
            minV = std::min(minV, corners[j].mV);
            maxV = std::max(maxV, corners[j].mV);
        }
        if (!std::isfinite(minU) || !std::isfinite(maxU) || !std::isfinite(minV) || !std::isfinite(maxV))
            continue;
        // The last column and row are exclusive. With u from 0.4 to 1.25 the range is 0 to 2, so
        // columns 0 and 1 are visited. Clamping drops what lies beyond the grid, where there are
        // no pieces.
        int firstColumn = std::clamp(static_cast<int>(std::floor(minU)), 0, pieces.mColumns);
        int lastColumn = std::clamp(static_cast<int>(std::ceil(maxU)), 0, pieces.mColumns);
        int firstRow = std::clamp(static_cast<int>(std::floor(minV)), 0, pieces.mRows);
        int lastRow = std::clamp(static_cast<int>(std::ceil(maxV)), 0, pieces.mRows);
        for (int row = firstRow; row < lastRow; ++row)
            for (int column = firstColumn; column < lastColumn; ++column) {
                const TexturePiece& piece = pieces.PieceAt(column, row);
                // Cut in steps of the piece, then into the piece's own texture coordinates.
                const float fitU = static_cast<float>(pieces.mStepX) / static_cast<float>(piece.mWidth);
                const float fitV = static_cast<float>(pieces.mStepY) / static_cast<float>(piece.mHeight);
                VertexList polygon;
                // Each corner is copied, because the next piece needs the unshifted coordinates
                // again. Subtracting column and row makes the current piece's step the square from
                // 0 to 1.
                for (D3DTLVertex v : corners) {
                    v.mU = v.mU - static_cast<float>(column);
                    v.mV = v.mV - static_cast<float>(row);
                    polygon.Add(v);
                }
                ClipToUnitSquare(polygon);
                if (polygon.Size() < 3)
                    continue;
                // Must follow the cut, which works in steps. With a step of 63 in a piece 64 wide,
                // for instance, 1 becomes 63 / 64, short of the piece's extra texel.
                for (int k = 0; k < polygon.Size(); ++k) {
                    polygon[k].mU *= fitU;
                    polygon[k].mV *= fitV;
                }
                SetTexture(piece.mTexture, "SetTexture gTexture");
                CheckDXError("DrawPrimitive (Tri) 4",
                             mDevice->DrawPrimitive(D3DPT_TRIANGLEFAN, D3DFVF_TLVERTEX, polygon.Data(),
                                                    static_cast<uint32_t>(polygon.Size()), 0));
            }
    }
}

void D3DInterface::DrawLine(const Color& color, int mode, double x1, double y1, double x2, double y2)
{
    if (!BeginScene())
        return;
    SetBlendMode(mode);
    float ax = static_cast<float>(x1), ay = static_cast<float>(y1);
    float bx = static_cast<float>(x2), by = static_cast<float>(y2);
    if (!mTransformStack.empty()) {
        // The ends are transformed before the tail below is added, so its length does not depend
        // on the transform's scale.
        mTransformStack.front().TransformPoint(ax, ay);
        mTransformStack.front().TransformPoint(bx, by);
    }
    uint32_t c = color.ToInt();
    // Two segments: the line, then a tail of half a pixel beyond its end. Direct3D leaves out the
    // last pixel of a line, and the tail carries the strip past the real end point.
    D3DTLVertex line[3] = {Vertex(ax, ay, c), Vertex(bx, by, c), Vertex(bx + 0.5f, by + 0.5f, c)};
    SetTexture(nullptr, "SetTexture NULL");
    CheckDXError("DrawPrimitive (Line)",
                 mDevice->DrawPrimitive(D3DPT_LINESTRIP, D3DFVF_TLVERTEX, line, 3, 0));
}

void D3DInterface::FillRect(const Rect& rect, const Color& color, int mode)
{
    if (!BeginScene())
        return;
    SetBlendMode(mode);
    // The same half pixel as in DrawPieces: a rectangle at x 10 and 5 wide spans 9.5 to 14.5 and
    // fills the pixels 10 to 14.
    float x = static_cast<float>(rect.mX) - 0.5f;
    float y = static_cast<float>(rect.mY) - 0.5f;
    float w = static_cast<float>(rect.mWidth);
    float h = static_cast<float>(rect.mHeight);
    uint32_t c = color.ToInt();
    D3DTLVertex quad[4] = {Vertex(x, y, c), Vertex(x, y + h, c), Vertex(x + w, y, c),
                           Vertex(x + w, y + h, c)};
    if (!mTransformStack.empty())
        for (D3DTLVertex& v : quad) {
            mTransformStack.front().TransformPoint(v.mX, v.mY);
            v.mX -= 0.5f;
            v.mY -= 0.5f;
        }
    SetTexture(nullptr, "SetTexture NULL");
    DrawStrip(quad, 4, "DrawPrimitive (Rect)");
}

bool D3DInterface::FillPoly(const Color& color, const IntPoint* points, int count, const Rect* clip, int mode,
                            int offsetX, int offsetY)
{
    // False is returned only for missing points or fewer than three of them. A scene that cannot
    // be opened still gives true, so true does not mean that something was drawn.
    if (!points || count < 3)
        return false;
    if (!BeginScene())
        return true;
    SetBlendMode(mode);
    SetTexture(nullptr, "SetTexture NULL");
    uint32_t c = color.ToInt();
    VertexList vertices;
    for (int i = 0; i < count; ++i) {
        // The offset is added before the transform and so is transformed with the point. The
        // points must go round the outline of a convex polygon, since they are drawn as a fan from
        // the first one.
        float x = static_cast<float>(points[i].mX + offsetX);
        float y = static_cast<float>(points[i].mY + offsetY);
        if (!mTransformStack.empty())
            mTransformStack.front().TransformPoint(x, y);
        vertices.Add(Vertex(x, y, c));
    }
    // The points are already transformed here, so the clip is in screen coordinates.
    if (clip)
        DrawClippedFan(vertices, *clip);
    else
        CheckDXError("DrawPrimitive (FillPoly)",
                     mDevice->DrawPrimitive(D3DPT_TRIANGLEFAN, D3DFVF_TLVERTEX, vertices.Data(),
                                            static_cast<uint32_t>(vertices.Size()), 0));
    return true;
}

} // namespace Lumo

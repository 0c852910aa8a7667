/*
 * Renders a brick's looks by stretching one texture cell over its outline, and draws them with
 * shadow and glow. BuildImage pairs points of the inner and outer side into a triangle strip, fits
 * an image around it and stores the result under its index; DrawImage calls it when a look is
 * missing. DrawBack handles what lies behind the brick, while Draw hands over to the peg, or to
 * Poly when there is none. The looks rely on the vertices and corner indices left by BuildShape
 * and stay valid until they are cleared.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "foundation/Color.h"
#include "game/data/ResourceBindings.h"
#include "game/look/AntialiasAlphaEdges.h"
#include "game/physics/Brick.h"
#include "game/physics/GameHost.h"
#include "game/physics/PegInfo.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "raster/TriVertex.h"

namespace Lumo {

namespace {

constexpr int SHADOW_ALPHA = 144;

// One row of a texture sheet as an image of its own, so that texture coordinates run over the row alone.
std::unique_ptr<MemoryImage> ExtractCell(Image* sheet, int cell)
{
    const Rect r = sheet->GetCellRect(cell);
    // An empty cell yields null, and BuildImage then gives up without storing a look.
    if (r.mWidth <= 0 || r.mHeight <= 0)
        return nullptr;
    auto image = std::make_unique<MemoryImage>();
    image->Allocate(r.mWidth, r.mHeight);
    Graphics g(image.get());
    g.DrawImage(sheet, 0, 0, r);
    return image;
}

int CellCount(const Image* image)
{
    return image->mNumRows * image->mNumCols;
}

} // namespace

// Bricks half a turn apart get the same icon angle: 30 and 210 both give 300. A rotation of 90 or
// -90 gives 360, a full turn. Results run from 270 to 449, which is fine for drawing but not a
// wrapped angle.
int Brick::IconTurnDegrees(float rotation)
{
    // The icon stands upright whichever way up the brick lies.
    int r = TruncateToInt32(rotation) % 360;
    if (r < 0)
        r += 360;
    if (r < 180)
        r += 180;
    return r + 90;
}

Image* Brick::GetPegOverlayImage() const
{
    return mPeg ? IMAGE_BRICK : nullptr;
}

void Brick::BuildImage(int index)
{
    if (!mPeg) {
        PhysObj::LoadImages();
        return;
    }
    // An existing look is kept as it is, so callers that changed the shape or peg must clear the
    // looks first.
    if (index < 0 || index >= LOOK_COUNT || mLooks[index])
        return;
    const int32_t vertexCount = static_cast<int32_t>(mVertices.size());
    // Corner indices can come from stored data, so they are checked before they are used to
    // address vertices.
    for (int32_t i : {mStartInner, mStartOuter, mEndInner, mEndOuter})
        if (i < 0 || i >= vertexCount)
            return;
    Image* overlay = GetPegOverlayImage();
    if (!overlay)
        return;
    const bool colorBlind = GetGameHost().IsColorBlind();
    Image* sheet = overlay;
    int cell = index;
    if (index == GLOW_LOOK) {
        sheet = IMAGE_BRICKGLOW;
        // The glow sheet has its cells by peg type rather than by look, so the type picks the
        // cell, held within 0 to 3.
        cell = std::clamp(mPeg->mType - 1, 0, 3);
    } else if (colorBlind && IMAGE_BRICKCB) {
        sheet = IMAGE_BRICKCB;
    }
    if (!sheet || cell >= CellCount(sheet))
        return;
    std::unique_ptr<MemoryImage> texture = ExtractCell(sheet, cell);
    if (!texture)
        return;
    const float cw = static_cast<float>(overlay->GetCellWidth());
    const float ch = static_cast<float>(overlay->GetCellHeight());
    // Texture coordinates stay one texel inside the cell, so filtering does not reach its border.
    // A cell 20 high runs from 0.05 to 0.95; swapping the two turns the texture's inner edge
    // outwards.
    float vInner = 1.0f / ch;
    float vOuter = (ch - 1.0f) / ch;
    if (mTexFlip)
        std::swap(vInner, vOuter);

    // Both sides walk from their start-end corner towards the far corner; the side with fewer points
    // spreads its points over the columns.
    const int32_t countOuter = std::abs(mEndOuter - mStartOuter) + 1;
    const int32_t countInner = std::abs(mEndInner - mStartInner) + 1;
    const int32_t stepOuter = mEndOuter >= mStartOuter ? 1 : -1;
    const int32_t stepInner = mEndInner >= mStartInner ? 1 : -1;
    const int32_t columns = std::max(countOuter, countInner);
    // The glow look is rendered at twice the brick's size.
    const float scale = index == GLOW_LOOK ? 2.0f : 1.0f;
    const auto sideIndex = [columns](int32_t corner, int32_t count, int32_t step, int32_t c) {
        if (count >= columns)
            return corner + c * step;
        // Integer division repeats points on the shorter side. With two inner and four outer
        // points, the inner offsets over the four columns are 0, 0, 1, 1. The triangles with a
        // repeated corner have no area and do no harm.
        return corner + count * c * step / columns;
    };
    const auto along = [cw](int32_t offset, int32_t count) {
        // A side with a single point would divide by zero here, so its fraction is fixed at 0.
        const float f =
            count > 1 ? static_cast<float>(std::abs(offset)) / static_cast<float>(count - 1) : 0.0f;
        return 1.0f / cw + f * ((cw - 2.0f) / cw);
    };
    std::vector<TriVertex> strip;
    strip.reserve(static_cast<size_t>(columns) * 2);
    for (int32_t c = 0; c < columns; c++) {
        const int32_t i = sideIndex(mStartInner, countInner, stepInner, c);
        const int32_t o = sideIndex(mStartOuter, countOuter, stepOuter, c);
        const Vector2 pi = mVertices[static_cast<size_t>(i)] * scale;
        const Vector2 po = mVertices[static_cast<size_t>(o)] * scale;
        // Inner and outer points must alternate, because each run of three neighbours in the strip
        // is drawn as one triangle.
        strip.push_back({pi.x, pi.y, along(i - mStartInner, countInner), vInner, 0});
        strip.push_back({po.x, po.y, along(o - mStartOuter, countOuter), vOuter, 0});
    }
    float left = strip[0].mX, top = strip[0].mY, right = left, bottom = top;
    for (const TriVertex& v : strip) {
        left = std::min(left, v.mX);
        right = std::max(right, v.mX);
        top = std::min(top, v.mY);
        bottom = std::max(bottom, v.mY);
    }
    // The box gets four extra pixels, and the shift below starts the outline at 1. A brick 40.5
    // wide gives an image 44 wide, with free pixels around the shape for the edge smoothing.
    const int width = TruncateToInt32(right - left + 4.0f);
    const int height = TruncateToInt32(bottom - top + 4.0f);
    // The size comes from level data: an absurd brick gets no look rather than a huge image.
    if (width <= 0 || height <= 0 || width > MAX_LOOK_SIDE || height > MAX_LOOK_SIDE)
        return;
    // This is the centre of the look relative to mPos, used later to place it. The glow is left
    // out because its doubled size would give a different centre.
    if (index < GLOW_LOOK) {
        mImageDx = (left + right) / 2.0f;
        mImageDy = (top + bottom) / 2.0f;
    }
    for (TriVertex& v : strip) {
        v.mX += 1.0f - left;
        v.mY += 1.0f - top;
    }
    auto look = std::make_unique<MemoryImage>();
    look->Allocate(width, height);
    {
        Graphics g(look.get());
        g.SetSmoothFilter(true);
        for (size_t k = 0; k + 2 < strip.size(); k++)
            g.DrawTexturedTriangle(texture.get(), strip[k], strip[k + 1], strip[k + 2]);
    }
    // Runs before the icon is added, so it works on the brick's own edges alone.
    AntialiasAlphaEdges(look.get());
    Image* icon = nullptr;
    if (colorBlind && mPeg->mType == 3)
        icon = IMAGE_SCOREICON;
    else if (colorBlind && mPeg->mType == 4)
        icon = IMAGE_POWERUPICON;
    if (icon && index < GLOW_LOOK) {
        // Hit looks, 4 and up, use the icon's second cell, or the first when there is just one.
        const int iconCell = std::min(index >= 4 ? 1 : 0, CellCount(icon) - 1);
        const Rect src = icon->GetCellRect(iconCell);
        Graphics g(look.get());
        g.DrawImageRotatedF(icon, static_cast<float>(width - src.mWidth) / 2.0f,
                            static_cast<float>(height - src.mHeight) / 2.0f,
                            DegreesToRadians(IconTurnDegrees(mBrickRotation)), &src);
    }
    look->OnPixelsChanged();
    // The copy keeps a plain pointer. Moving the unique_ptr afterwards does not move the image
    // itself, so that pointer stays valid.
    mLookCopies[index].SetImage(look.get());
    mLooks[index] = std::move(look);
}

void Brick::DrawImage(int index, Graphics& g)
{
    if (index < 0 || index >= LOOK_COUNT)
        return;
    if (!mLooks[index])
        BuildImage(index);
    MemoryImage* look = mLooks[index].get();
    if (!look)
        return;
    // An unrotated brick on a software target takes the blended copy, which handles fractional
    // positions. Rotation, sub-pixel mode and 3D go through the general path.
    if (!g.mIs3D && mRotation == 0.0f && !mSubPixel) {
        mLookCopies[index].Draw(&g, mPos.x + mImageDx - static_cast<float>(look->GetWidth() / 2),
                                mPos.y + mImageDy - static_cast<float>(look->GetHeight() / 2));
        return;
    }
    DrawImageAt(g, look, mPos.x, mPos.y, mDrawRotation, false, true);
}

void Brick::DrawBack(Graphics& g)
{
    if (!mDrawShadow || gEditorViewMode == EDITOR_VIEW_PLAIN)
        return;
    PegInfo* peg = mPeg.Get();
    if (!peg || peg->mType == 0) {
        Poly::DrawBack(g);
        return;
    }
    // The shadow is the unhit look tinted black and moved 3 left and 3 down. On a software target
    // a rotated or sub-pixel brick gets no shadow, but its glow is still drawn.
    if (peg->mType >= 1 && peg->mType <= 4 && (g.mIs3D || (mRotation == 0.0f && !mSubPixel))) {
        g.SetTintImages(true);
        g.SetColor(Color(0, 0, 0, SHADOW_ALPHA));
        g.Translate(-3, 3);
        DrawImage(peg->mType - 1, g);
        // The translation has to be undone before the glow, which would otherwise be shifted along
        // with the shadow.
        g.Translate(3, -3);
        g.SetTintImages(false);
        g.SetColor(Color(255, 255, 255));
    }
    peg->DrawPegGlow(g, this);
}

void Brick::Draw(Graphics& g)
{
    if (PegInfo* peg = mPeg.Get())
        peg->DrawBrickPeg(g, this, false);
    else
        Poly::Draw(g);
}

} // namespace Lumo

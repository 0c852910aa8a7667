/*
 * Draws a peg's picture and the effects laid over or behind it, reading the counters that
 * PegInfo::Update advances. The round and brick variants follow the same path: base look, then a
 * white countdown pulse or highlight, then sparks, with the overlay pass stopping after the base
 * look. The glow and the flower or pulse overlay are separate entry points. Helpers that change
 * the draw mode, tint or colour set them back to normal, untinted and white, not to whatever the
 * caller had.
 */
#include <algorithm>

#include "foundation/Color.h"
#include "foundation/TickRamps.h"
#include "game/data/ResourceBindings.h"
#include "game/look/BlendedImage.h"
#include "game/physics/Ball.h"
#include "game/physics/Brick.h"
#include "game/physics/GameHost.h"
#include "game/physics/PegInfo.h"
#include "graphics/Graphics.h"
#include "graphics/ImageAnimation.h"
#include "graphics/MemoryImage.h"

namespace Lumo {

namespace {

constexpr int32_t PULSE_COUNTDOWN = 10;
constexpr int LOOK_CELLS = 8;

int CellCount(const Image* image)
{
    return image->mNumRows * image->mNumCols;
}

// Pre-blended copies of the peg sheet's cells, for moving pegs drawn without the 3D renderer.
BlendedImage& BlendedCell(MemoryImage* sheet, int cell)
{
    static BlendedImage copies[LOOK_CELLS];
    static MemoryImage* sheets[LOOK_CELLS] = {};
    BlendedImage& copy = copies[cell];
    // A copy is rebuilt only when its cell is asked for from a different sheet, for instance after
    // the colour-blind setting changes; otherwise the blended picture is reused.
    if (sheets[cell] != sheet) {
        copy.SetImageRect(sheet, sheet->GetCellRect(cell));
        sheets[cell] = sheet;
    }
    return copy;
}

// One cell of the round-peg sheet with its top-left at the corner.
void DrawPegCell(Graphics& g, Image* sheet, int cell, float x, float y, bool withMover)
{
    const Rect r = sheet->GetCellRect(cell);
    if (!withMover) {
        // A resting peg is drawn at whole pixels without the cell's one-pixel border. The moving
        // variant below draws the full cell one pixel further up and left, so the inner picture
        // lands at the same place while the border is there for fractional positions.
        g.DrawImage(sheet, TruncateToInt32(x), TruncateToInt32(y),
                    Rect(r.mX + 1, r.mY + 1, r.mWidth - 2, r.mHeight - 2));
        return;
    }
    MemoryImage* memory = dynamic_cast<MemoryImage*>(sheet);
    if (g.mIs3D || !memory)
        g.DrawImageF(sheet, x - 1.0f, y - 1.0f, r);
    else
        BlendedCell(memory, cell).Draw(&g, x - 1.0f, y - 1.0f);
}

// Additive white over the normal picture, at an alpha.
template <class DrawFn> void DrawWhiteOver(Graphics& g, float alpha, DrawFn draw)
{
    g.SetTintImages(true);
    g.SetDrawMode(DRAWMODE_ADDITIVE);
    // The clamp keeps an alpha outside 0 to 255 from reaching the colour.
    g.SetColor(Color(255, 255, 255, std::clamp(TruncateToInt32(alpha), 0, 255)));
    draw();
    g.SetDrawMode(DRAWMODE_NORMAL);
    g.SetTintImages(false);
    g.SetColor(Color(255, 255, 255));
}

uint32_t GlowColor(int32_t type, bool brick)
{
    switch (type) {
    case 2:
        return 0xFF8800;
    case 3:
        return brick ? 0xFF00FF : 0xFF55FF;
    default:
        return 0x00FF00;
    }
}

} // namespace

void PegInfo::DrawBallPeg(Graphics& g, Ball* ball, bool overlayPass)
{
    Image* sheet = GetGameHost().IsColorBlind() ? IMAGE_BALLPEGCB : IMAGE_BALLPEG;
    const int cell = GetLookIndex();
    // An unlit peg of type 0 gives index -1 and is not drawn. The upper bound covers both the
    // sheet's real cell count and the eight entries that BlendedCell keeps.
    if (!sheet || cell < 0 || cell >= std::min(LOOK_CELLS, CellCount(sheet)))
        return;
    const float x = ball->mPos.x - ball->mRadius;
    const float y = ball->mPos.y - ball->mRadius;
    const bool withMover = ball->GetMover() != nullptr;
    DrawPegCell(g, sheet, cell, x, y, withMover);
    if (overlayPass)
        return;
    const int lit = cell + 4;
    // The lit look sits four cells after the unlit one, so an unlit type 2 peg has cell 1 and
    // pulses with cell 5. A peg already lit gets no countdown pulse, but may still show its
    // highlight.
    if (mPulseKind == PULSE_COUNTDOWN && mPulseCounter != 0 && !mHit && lit < CellCount(sheet)) {
        DrawWhiteOver(g, TriangleRamp(mPulseCounter, 20, 10) * 200.0f,
                      [&] { DrawPegCell(g, sheet, lit, x, y, withMover); });
    } else if (mHighlight > 0.0f) {
        DrawWhiteOver(g, mHighlight * 255.0f, [&] { DrawPegCell(g, sheet, cell, x, y, withMover); });
    }
    DrawSparks(g, ball->mPos.x, ball->mPos.y);
}

void PegInfo::DrawSparks(Graphics& g, float x, float y)
{
    if (mSparks)
        mSparks->Draw(g, x, y);
}

void PegInfo::DrawBrickPeg(Graphics& g, Brick* brick, bool overlayPass)
{
    if (mType < 1 || mType > 4)
        return;
    // Repeats the white outline inside the additive passes too, so in the outline view it
    // brightens together with the picture.
    const auto outline = [&] {
        if (gEditorViewMode == EDITOR_VIEW_OUTLINE)
            brick->DrawPlain(g, 0, 0xFFFFFF);
    };
    if (gEditorViewMode == EDITOR_VIEW_PLAIN)
        return;
    const int index = GetLookIndex();
    brick->DrawImage(index, g);
    outline();
    if (overlayPass)
        return;
    if (mPulseKind == PULSE_COUNTDOWN && mPulseCounter != 0 && !mHit) {
        DrawWhiteOver(g, TriangleRamp(mPulseCounter, 20, 10) * 200.0f, [&] {
            brick->DrawImage(index + 4, g);
            outline();
        });
    } else if (mHighlight > 0.0f) {
        DrawWhiteOver(g, mHighlight * 255.0f, [&] {
            brick->DrawImage(index, g);
            outline();
        });
    }
    const Vector2 centre = brick->GetCenter();
    DrawSparks(g, centre.x, centre.y);
}

void PegInfo::DrawPegGlow(Graphics& g, PhysObj* object)
{
    if (!object->mVisible || !mHit || mType < 2 || mType > 4)
        return;
    const bool isBrick = object->GetType() == 6;
    g.SetTintImages(true);
    g.SetDrawMode(DRAWMODE_ADDITIVE);
    if (isBrick) {
        Brick* brick = static_cast<Brick*>(object);
        g.SetColor(Color(GlowColor(mType, true), 255));
        // Both looks are built on first use. The one at index mType serves here only for its
        // height, which gives the scale of the glow's offset.
        if (!brick->GetLook(Brick::GLOW_LOOK)) {
            brick->BuildImage(Brick::GLOW_LOOK);
            brick->BuildImage(mType);
        }
        MemoryImage* glow = brick->GetLook(Brick::GLOW_LOOK);
        MemoryImage* look = brick->GetLook(mType);
        const float dx = brick->mImageDx;
        const float dy = brick->mImageDy;
        // The glow look is drawn at twice the size; its offset scales with it.
        if (glow && look && look->GetHeight() != 3) {
            // With a glow 43 high and a look 23 high the scale is 40 / 20 = 2. A look exactly 3
            // high is excluded above because it would divide by zero.
            const float scale =
                static_cast<float>(glow->GetHeight() - 3) / static_cast<float>(look->GetHeight() - 3);
            brick->mImageDx *= scale;
            brick->mImageDy *= scale;
        }
        brick->DrawImage(Brick::GLOW_LOOK, g);
        // The scaled offsets were only for the glow; left in place, they would shift the brick's
        // later drawing and grow with each glow.
        brick->mImageDx = dx;
        brick->mImageDy = dy;
    } else if (Image* glow = IMAGE_PEGGLOW) {
        g.SetColor(Color(GlowColor(mType, false), mType == 2 ? 127 : 159));
        const Vector2 c = object->GetCenter();
        const float left = c.x - static_cast<float>(glow->GetWidth()) / 2.0f;
        const float top = c.y - static_cast<float>(glow->GetHeight()) / 2.0f;
        // Fractional positions are used with the 3D renderer or for objects flagged for them;
        // other objects get whole pixels.
        if (g.mIs3D || object->mSubPixel)
            g.DrawImageF(glow, left, top);
        else
            g.DrawImage(glow, TruncateToInt32(left), TruncateToInt32(top));
    }
    g.SetDrawMode(DRAWMODE_NORMAL);
    g.SetTintImages(false);
    g.SetColor(Color(255, 255, 255));
}

void PegInfo::DrawOverlay(Graphics& g, PhysObj* object)
{
    const Vector2 c = object->GetCenter();
    if (mFlower && mHitAge > 0 && mHitAge < 100 && IMAGE_FLOWER) {
        Image* flower = IMAGE_FLOWER;
        const float a = static_cast<float>(mHitAge);
        float scale = 1.0f;
        // The flower grows from 0.65 at age 1 to 1.85 at age 9, peaks at 2.0 at age 10, and
        // shrinks back to 1.0 by age 20.
        if (mHitAge < 10)
            scale = 1.5f * a / 10.0f + 0.5f;
        else if (mHitAge < 20)
            scale = (20.0f - a) / 10.0f + 1.0f;
        // Fades over the last steps: age 90 gives 10 * 255 / 20 = 127, and age 99 gives 12.
        const int alpha = mHitAge > 80 ? (100 - mHitAge) * 255 / 20 : 255;
        const int w = TruncateToInt32(static_cast<float>(flower->GetWidth()) * scale);
        const int h = TruncateToInt32(static_cast<float>(flower->GetHeight()) * scale);
        g.SetTintImages(true);
        g.SetColor(Color(255, 255, 255, alpha));
        g.DrawImage(flower, TruncateToInt32(c.x - static_cast<float>(w) / 2.0f),
                    TruncateToInt32(c.y - static_cast<float>(h) / 2.0f), w, h);
        g.SetTintImages(false);
        g.SetColor(Color(255, 255, 255));
    }
    // Kind 10 is left out here because DrawBallPeg and DrawBrickPeg show it as a white pulse on
    // the peg itself.
    if (mPulseCounter == 0 || mPulseKind >= PULSE_COUNTDOWN || mType < 1 || mType > 4)
        return;
    Image* pulse = nullptr;
    switch (mType) {
    case 1:
        pulse = IMAGE_PULSE_NORMAL;
        break;
    case 2:
        pulse = IMAGE_PULSE_GOAL;
        break;
    case 3:
        pulse = mPulseKind > 0 ? IMAGE_PULSE2_SCORE : IMAGE_PULSE_SCORE;
        break;
    default:
        pulse = mPulseKind > 0 ? IMAGE_PULSE2_POWERUP : IMAGE_PULSE_POWERUP;
        break;
    }
    if (!pulse)
        return;
    const int count = CellCount(pulse);
    int cell;
    if (pulse->mAnimation) {
        if (mPulseCounter > pulse->mAnimation->mTotalAnimTime)
            return;
        cell = pulse->GetAnimCell(mPulseCounter);
    } else {
        // Without animation data a cell lasts two steps: counter 1 shows cell 0, counters 2 and 3
        // show cell 1. Once the cells run out nothing is drawn, although the counter may still be
        // running.
        cell = mPulseCounter / 2;
        if (cell >= count)
            return;
    }
    // Kind 2 plays the strip backwards: of 10 cells, cell 3 becomes cell 6.
    if (mPulseKind == 2)
        cell = count - 1 - cell;
    if (cell < 0 || cell >= count)
        return;
    const int x = TruncateToInt32(c.x - static_cast<float>(pulse->GetCellWidth()) / 2.0f);
    const int y = TruncateToInt32(c.y - static_cast<float>(pulse->GetCellHeight()) / 2.0f);
    g.SetDrawMode(DRAWMODE_ADDITIVE);
    g.DrawImageCell(pulse, x, y, cell);
    g.SetDrawMode(DRAWMODE_NORMAL);
}

} // namespace Lumo

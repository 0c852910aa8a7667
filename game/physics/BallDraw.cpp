/*
 * Draws a ball or round peg in two parts: DrawBack lays down the shadow and the peg's glow, Draw
 * paints the body with the hat, swirl and sparks its state calls for. Draw splits first on the
 * shape kind, then, for a ball in play, on whether the radius is the default one. Fireball, swirl
 * and lightning take their angles from the host's step counter, so the ball keeps no animation
 * state for them. The Graphics is shared, so code that turns on tinting or additive mode puts back
 * untinted white and normal mode before it leaves.
 */
#include <algorithm>
#include <cmath>

#include "foundation/Color.h"
#include "game/data/ResourceBindings.h"
#include "game/look/BlendedImage.h"
#include "game/look/ImageUtils.h"
#include "game/physics/Ball.h"
#include "game/physics/GameHost.h"
#include "game/physics/PegInfo.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"

namespace Lumo {

namespace {

constexpr float PEG_SHADOW_RADIUS = 10.0f;
constexpr int SHADOW_ALPHA = 144;

void DrawAtRadius(Graphics& g, Image* image, float x, float y, float radius)
{
    if (image)
        DrawImageAtRadius(image, &g, x, y, radius);
}

// The peg shadow is drawn through a sub-pixel copy when it moves on a software target.
BlendedImage& PegShadowCopy(MemoryImage* shadow)
{
    // The single copy lives on between calls and is shared by all callers, so SetImage runs again
    // only when a different shadow image comes in.
    static BlendedImage copy;
    if (copy.mImage != shadow)
        copy.SetImage(shadow);
    return copy;
}

void DrawTintedAt(Graphics& g, Image* image, int x, int y, const Color& color)
{
    if (!image)
        return;
    g.SetTintImages(true);
    g.SetColor(color);
    g.DrawImage(image, x, y);
    g.SetTintImages(false);
    g.SetColor(Color(255, 255, 255));
}

} // namespace

void Ball::DrawBack(Graphics& g)
{
    if (mShapeKind != SHAPE_ROUND || !mDrawShadow)
        return;
    g.SetTintImages(true);
    g.SetColor(Color(0, 0, 0, SHADOW_ALPHA));
    const float x = mPos.x;
    const float y = mPos.y;
    // An exact comparison: radius 10 has a shadow image of its own size, while a radius of 10.5
    // already takes the scaled big-ball shadow below.
    if (mRadius == PEG_SHADOW_RADIUS) {
        if (Image* shadow = IMAGE_PEGSHADOW) {
            // The shadow falls 3 left and 3 down. A peg of radius 10 at (100, 50) gets its corner
            // at (87, 43).
            const float left = x - 3.0f - mRadius;
            const float top = y + 3.0f - mRadius;
            const Rect whole(0, 0, shadow->GetWidth(), shadow->GetHeight());
            if (mMover) {
                MemoryImage* memory = dynamic_cast<MemoryImage*>(shadow);
                // A moving shadow needs fractional positions. DrawImageF takes them directly; a
                // software target goes through the blended copy, which needs a MemoryImage as its
                // source.
                if (g.mIs3D || !memory)
                    g.DrawImageF(shadow, left - 1.0f, top - 1.0f, whole);
                else
                    PegShadowCopy(memory).Draw(&g, left - 1.0f, top - 1.0f);
            } else {
                // The image's outer one-pixel border is cut off here. The moving branch draws the
                // whole image one pixel further up and left, so both branches put the same pixel
                // in the same place.
                const Rect inner(1, 1, shadow->GetWidth() - 2, shadow->GetHeight() - 2);
                if (g.mIs3D)
                    g.DrawImageF(shadow, left, top, inner);
                else
                    g.DrawImage(shadow, TruncateToInt32(left), TruncateToInt32(top), inner);
            }
        }
    } else {
        DrawAtRadius(g, IMAGE_BIGBALLSHADOW, x - 3.0f, y + 3.0f, mRadius);
    }
    g.SetTintImages(false);
    g.SetColor(Color(255, 255, 255));
    // Drawn after the tint is reset, so the glow lies over the shadow and does not inherit its
    // black colour.
    if (PegInfo* peg = mPeg.Get())
        peg->DrawPegGlow(g, this);
}

void Ball::DrawHat(Graphics& g)
{
    Image* hat = mCompanion ? IMAGE_MAGICHAT : IMAGE_HAT;
    if (!hat)
        return;
    // The hat's offset from mPos is carried over to the drawn position, then raised by 20.
    const float cx = mDrawPos.x + mHatPos.x - mPos.x;
    const float cy = mDrawPos.y + mHatPos.y - mPos.y - 20.0f;
    // Sideways speed tilts the hat by up to 45 degrees, reached at a speed of 3. A speed of 1.5
    // gives half of that, about 0.39 radians.
    const float tilt = std::clamp(mVel.x / 3.0f, -1.0f, 1.0f) * 0.7853982f;
    g.DrawImageRotatedF(hat, cx - static_cast<float>(hat->GetWidth()) / 2.0f,
                        cy - static_cast<float>(hat->GetHeight()) / 2.0f, tilt);
}

void Ball::Draw(Graphics& g)
{
    // A round shape has three sources for its look, in this order: the attached peg, the loaded
    // image, or the default inner and tinted outer images. None of them goes on to the ball
    // effects below.
    if (mShapeKind == SHAPE_ROUND) {
        if (PegInfo* peg = mPeg.Get()) {
            peg->DrawBallPeg(g, this, false);
        } else if (mLoadedImage) {
            DrawImageAt(g, mLoadedImage, mPos.x, mPos.y, 0.0f, false, mSubPixel || g.mIs3D);
        } else {
            DrawAtRadius(g, IMAGE_DEFINNERPEG, mPos.x, mPos.y, mRadius);
            g.SetTintImages(true);
            g.SetColor(Color(mOutlineColor, 255));
            DrawAtRadius(g, IMAGE_DEFOUTERPEG, mPos.x, mPos.y, mRadius);
            g.SetTintImages(false);
            g.SetColor(Color(255, 255, 255));
        }
        return;
    }
    // A companion draws nothing here, sparks included.
    if (mIsCompanion)
        return;
    const Vector2 at = mIsRound ? mPos : mDrawPos;
    const float x = at.x;
    const float y = at.y;
    const int step = GetGameHost().GetStepCounter();
    // The fixed-size ball images below fit the default radius alone; other sizes use images scaled
    // or placed by radius and return early.
    if (mRadius != gDefaultBallRadius) {
        if (mPassThrough) {
            if (mHasHat)
                DrawHat(g);
            if (Image* fire = IMAGE_FIREBALL)
                g.DrawImageRotatedF(fire, x - mRadius, y - mRadius, static_cast<float>(step) * 0.05f);
        } else {
            DrawAtRadius(g, IMAGE_BIGBALLSHADOW, x - 2.0f, y + 2.0f, mRadius);
            DrawAtRadius(g, IMAGE_BIGBALL, x, y, mRadius);
        }
        DrawSparks(g, x, y);
        return;
    }
    if (mHasHat)
        DrawHat(g);
    DrawTintedAt(g, IMAGE_BALLSHADOW, TruncateToInt32(x - mRadius - 2.0f),
                 TruncateToInt32(y - mRadius + 2.0f), Color(0, 0, 0, 0x60));
    if (Image* ball = IMAGE_BALL)
        g.DrawImage(ball, TruncateToInt32(x - mRadius), TruncateToInt32(y - mRadius));
    if (mBounceMode >= 1) {
        if (Image* swirl = IMAGE_SUPERSWIRL) {
            g.SetDrawMode(DRAWMODE_ADDITIVE);
            g.SetTintImages(true);
            // Additive drawing brightens what lies beneath, so the swirl must come after the ball
            // image. Mode 1 has one colour, higher modes share the other.
            g.SetColor(Color(mBounceMode == 1 ? 0x4488FF : 0xFF8844, 250));
            g.DrawImageRotatedF(swirl, x - mRadius - 8.0f, y - mRadius - 9.0f,
                                static_cast<float>(step) * 0.25f);
            g.SetTintImages(false);
            g.SetColor(Color(255, 255, 255));
            g.SetDrawMode(DRAWMODE_NORMAL);
        }
    }
    Image* spark = IMAGE_LIGHTNING_SPARK;
    if (mSparkState && spark) {
        const int cells = spark->mNumRows * spark->mNumCols;
        const int cw = spark->GetCellWidth();
        const int ch = spark->GetCellHeight();
        g.SetDrawMode(DRAWMODE_ADDITIVE);
        g.SetTintImages(true);
        g.SetColor(Color(255, 255, 255, 200));
        for (int j = 0; j < 6; j++) {
            // Six sparks run at different rates, k being 7, 10, 13, 16, 19 and 22. Their angles
            // lie 1371 * 0.00125, about 1.71 radians, apart.
            const int k = 7 + 3 * j;
            const float angle = -static_cast<float>(step + 1371 * j) * 0.00125f;
            // Cells 0 to 3 of a 24-cell cycle are visible, so a spark shows for a sixth of its
            // cycle. At step 100 the spark j = 2 gives 13 * 100 / 50 = 26, hence cell 2, while the
            // other five are hidden. The second test keeps a sheet with fewer cells from being
            // read past its end.
            const int cell = (k * step / 50) % 24;
            if (cell >= 4 || cell >= cells)
                continue;
            const float cx = x - mRadius + 7.0f + 9.0f * std::sin(angle);
            const float cy = y - mRadius + 7.0f + 9.0f * std::cos(angle);
            const Rect src = spark->GetCellRect(cell);
            g.DrawImageRotatedF(spark, cx - static_cast<float>(cw) / 2.0f, cy - static_cast<float>(ch) / 2.0f,
                                angle, &src);
        }
        g.SetTintImages(false);
        g.SetColor(Color(255, 255, 255));
        g.SetDrawMode(DRAWMODE_NORMAL);
    }
    DrawSparks(g, x, y);
}

void Ball::DrawSparks(Graphics& g, float x, float y)
{
    if (!mSparks)
        return;
    mSparks->Draw(g, x + 1.0f, y + 1.0f);
    // Takes effect from the next frame on, as the overlay was just drawn at the old scale.
    mSparks->mScale = mPassThrough ? 0.65f : 0.4f;
}

} // namespace Lumo

/*
 * Draws an emitter and its particles through one shared Graphics. Emitter::Draw paints the editor
 * aids first (ring marker, zone outline, particle counts), then sets the blend mode and passes a
 * common offset to the particles, which evaluate their owner's curves at their own age to find
 * colour, place, turn and size. Colour, tint and draw mode persist in the Graphics between calls,
 * so Emitter::Draw ends by putting back white, untinted and normal.
 */
#include <algorithm>
#include <cmath>
#include <string>

#include "foundation/Color.h"
#include "foundation/Transform2D.h"
#include "game/data/ResourceBindings.h"
#include "game/physics/Emitter.h"
#include "game/physics/GameHost.h"
#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"

namespace Lumo {

namespace {

constexpr float DEG_TO_RAD = 3.1415927f / 180.0f;
constexpr float TWO_PI_F = 6.2831855f;
constexpr float PI_F = 3.1415927f;
constexpr float HALF_PI_F = 1.5707964f;
constexpr int MARKER_RADIUS = 8;

float At(const CurvedVal& c, float t)
{
    return static_cast<float>(c.Evaluate(t));
}

// Approximates the ellipse with 48 chords. Step 0 just records the starting point, and step 48
// reaches the full turn, which closes the outline.
void DrawEllipseOutline(Graphics& g, float cx, float cy, float rx, float ry)
{
    constexpr int SEGMENTS = 48;
    int px = 0, py = 0;
    for (int i = 0; i <= SEGMENTS; i++) {
        const double a = 6.283185307179586 * i / SEGMENTS;
        const int x = static_cast<int>(std::lround(cx + rx * std::cos(a)));
        const int y = static_cast<int>(std::lround(cy + ry * std::sin(a)));
        if (i > 0)
            g.DrawLine(px, py, x, y);
        px = x;
        py = y;
    }
}

int ColorByte(float v)
{
    // Truncates before clamping: 0.5 gives 127, and curve values below 0 or above 1 end at 0 or
    // 255.
    return std::clamp(TruncateToInt32(255.0f * v), 0, 255);
}

} // namespace

void EmitterParticle::Draw(Graphics& g, float dx, float dy)
{
    // Also keeps the divisions by the lifetime below, one of them an integer division, from
    // dividing by zero.
    if (mLife <= 0)
        return;
    const Emitter& e = *mOwner;
    const float life = static_cast<float>(mLife);
    const float age = static_cast<float>(mAge);
    const float t = age / life;
    const float alpha = At(e.mAlpha, t);
    float a = alpha;
    // Fade-in takes precedence while both apply, and a negative mFadeOutStart means no fade-out.
    // With a life of 100 and a fade-out from 80, age 90 gives 1 - 10 / 20, half of the curve's
    // alpha.
    if (mFadeIn > 0 && mAge < mFadeIn)
        a = alpha * age / static_cast<float>(mFadeIn);
    else if (mFadeOutStart >= 0 && mAge >= mFadeOutStart)
        a = mLife > mFadeOutStart ? alpha * (1.0f - (age - static_cast<float>(mFadeOutStart)) /
                                                        (life - static_cast<float>(mFadeOutStart)))
                                  : 0.0f;
    const int r = ColorByte(At(e.mColorR, t));
    const int gr = ColorByte(At(e.mColorG, t));
    const int b = ColorByte(At(e.mColorB, t));
    // An opaque white particle leaves the Graphics state alone, so it relies on that state being
    // white and untinted already.
    const bool tinted = !(a == 1.0f && r == 255 && gr == 255 && b == 255);
    if (tinted) {
        g.SetTintImages(true);
        g.SetColor(Color(r, gr, b, TruncateToInt32(std::clamp(a, 0.0f, 1.0f) * 255.0f)));
    }
    float px = At(e.mPosXCurve, t) + dx + mX;
    float py = At(e.mPosYCurve, t) + dy + mY;
    Vector2 spiral;
    if (mSpiralCount != 0.0f) {
        const float tau = age + 0.8f;
        // The integer quotient counts whole lives, so k starts again after each: with a life of
        // 50, age 49 gives 49.8 and age 50 gives 0.8. As k grows the radius shrinks towards 0
        // while the angle runs through mSpiralCount turns.
        const float k = tau - life * static_cast<float>(static_cast<int32_t>(tau) / mLife);
        const float angle = TWO_PI_F * (k / life * mSpiralCount + mSpiralPhase);
        const float radius = (life - k) / life * static_cast<float>(mSpiralRadius);
        spiral = {std::cos(angle) * radius, std::sin(angle) * radius};
        px += spiral.x;
        py += spiral.y;
    }
    // The curve holds degrees and is converted here; mRotation is added as it is, in radians.
    float angle = At(e.mRotationCurve, t) * DEG_TO_RAD + mRotation;
    if (!mImage) {
        g.FillRect(TruncateToInt32(px), TruncateToInt32(py), 3, 3);
    } else {
        const float s = At(e.mScale, t) + mScaleOffset;
        const float w = static_cast<float>(mImage->GetWidth());
        const float h = static_cast<float>(mImage->GetHeight());
        if (angle == 0.0f && !mOrient) {
            // The size is cut to whole pixels before centring, so the offset uses the size really
            // drawn: 15 pixels at scale 1.5 become 22, placed 11 left of px.
            const int sw = TruncateToInt32(w * s);
            const int sh = TruncateToInt32(h * s);
            g.DrawImage(mImage, TruncateToInt32(px - static_cast<float>(sw) / 2.0f),
                        TruncateToInt32(py - static_cast<float>(sh) / 2.0f), sw, sh);
        } else {
            if (mOrient) {
                const float vx = At(e.mVelXCurve, t) + mVelX + spiral.x;
                const float vy = At(e.mVelYCurve, t) + mVelY + spiral.y;
                if (vx != 0.0f) {
                    // atan(vx / vy), with a level flight giving a quarter turn.
                    angle += vy != 0.0f ? std::atan(vx / vy) : std::copysign(HALF_PI_F, vx);
                    // atan covers half a circle, so a negative vy needs the other half: (1, -1)
                    // gives -45 degrees, and adding 180 makes 135.
                    if (vy < 0.0f)
                        angle += PI_F;
                }
            }
            Transform2D transform;
            transform.Scale(s, s);
            transform.RotateRad(angle);
            g.DrawImageWithTransformF(mImage, transform, px, py);
        }
    }
    if (tinted) {
        g.SetTintImages(false);
        g.SetColor(Color(255, 255, 255));
    }
}

void Emitter::DrawEditOutline(Graphics& g)
{
    g.DrawRect(TruncateToInt32(mLeft - 3.0f), TruncateToInt32(mTop - 3.0f),
               TruncateToInt32(mRight - mLeft + 6.0f), TruncateToInt32(mBottom - mTop + 6.0f));
}

void Emitter::Draw(Graphics& g)
{
    GameHost& host = GetGameHost();
    // Comes before the return below, so the marker shows even for an emitter whose particles are
    // not drawn.
    if (host.IsEditorMarkerView()) {
        g.SetColor(Color(255, 255, 255));
        DrawEllipseOutline(g, mPosX, mPosY, MARKER_RADIUS, MARKER_RADIUS);
    }
    // Without 3D acceleration a software rate of 0 switches the whole drawing off, unless
    // mForceDraw overrides it.
    if (!mForceDraw && !host.Is3DAccelerated() && mSoftwareRate == 0.0f)
        return;
    if (mOutlineColor != 0) {
        g.SetColor(Color(mOutlineColor, 255));
        if (mCircular) {
            DrawEllipseOutline(g, mPosX, mPosY, static_cast<float>(mWidth) / 2.0f,
                               static_cast<float>(mHeight) / 2.0f);
        } else {
            const int left = TruncateToInt32(mPosX) - mWidth / 2;
            const int top = TruncateToInt32(mPosY) - mHeight / 2;
            // Three nested rectangles make a border three pixels thick, growing inwards: a width
            // of 40 is followed by 38 and 36. The black one lies a pixel outside.
            for (int i = 0; i < 3; i++)
                g.DrawRect(left + i, top + i, mWidth - 2 * i, mHeight - 2 * i);
            g.SetColor(Color(0, 0, 0));
            g.DrawRect(left - 1, top - 1, mWidth + 2, mHeight + 2);
        }
        if (Font* font = FONT_PLAIN) {
            Font* old = g.GetFont();
            g.SetFont(font);
            g.SetColor(Color(255, 255, 255));
            const int x = TruncateToInt32(mPosX + static_cast<float>(mWidth) / 2.0f + 15.0f);
            const int y = TruncateToInt32(mPosY);
            g.DrawString(std::to_string(GetLiveCount()) + " particles", x, y);
            // Appended rather than prefixed: GCC 12 warns falsely about "(" + text in Release.
            std::string peak = "(";
            peak += std::to_string(mPeak);
            peak += " peak)";
            g.DrawString(peak, x, y + 15);
            g.SetFont(old);
        }
    }
    if (mAdditive)
        g.SetDrawMode(DRAWMODE_ADDITIVE);
    // Particles of an attached emitter are placed relative to it; the others hold field positions
    // and need no offset. Whole pixels shift the attached ones together.
    const float dx = mAttached ? static_cast<float>(TruncateToInt32(mPosX)) : 0.0f;
    const float dy = mAttached ? static_cast<float>(TruncateToInt32(mPosY)) : 0.0f;
    // mLastIndex is inclusive, and -1 means there is nothing to draw. Slots up to it must hold a
    // particle, though one without lifetime left draws nothing.
    for (int32_t i = 0; i <= mLastIndex; i++)
        mParticles[static_cast<size_t>(i)]->Draw(g, dx, dy);
    g.SetTintImages(false);
    g.SetColor(Color(255, 255, 255));
    g.SetDrawMode(DRAWMODE_NORMAL);
}

} // namespace Lumo

/*
 * Draws the aiming guide as images along the shot's path and, for the super guide, a glowing trail
 * that continues after the first contact. DrawGuide picks what to show from the rules state, its
 * timer and the reveal counter, passing either the current aim or the recorded shot to
 * DrawGuidePath. Points and contact data come from the last ComputeGuide run and are only read
 * here. The drawing methods set additive mode and tinting for themselves and switch both off at
 * the end, since later drawing shares the same Graphics.
 */
#include <algorithm>
#include <cmath>

#include "foundation/Color.h"
#include "game/data/ResourceBindings.h"
#include "game/physics/Ball.h"
#include "game/physics/GameHost.h"
#include "game/physics/Gun.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "raster/TriVertex.h"

namespace Lumo {

namespace {

constexpr int32_t STATE_AIMING = 1;
constexpr int32_t STATE_IN_PLAY = 2;
constexpr int32_t STATE_SHOT_SEARCH = 10;
constexpr float THREE_HALF_PI = 4.712389f;
constexpr float TRAIL_HALF_WIDTH = 7.0f;

// The image centred on a point, turned by an angle.
void DrawCentred(Graphics& g, Image* image, const Vector2& at, float angle)
{
    if (!image)
        return;
    g.DrawImageRotatedF(image, at.x - static_cast<float>(image->GetWidth()) / 2.0f,
                        at.y - static_cast<float>(image->GetHeight()) / 2.0f, angle);
}

// The y difference is reversed because screen y grows downwards while angles turn anticlockwise.
float Heading(const Vector2& from, const Vector2& to)
{
    return PAtan2(from.y - to.y, to.x - from.x);
}

} // namespace

void Gun::DrawGuidePath(Graphics& g, float x, float y, float angle, float speed, int32_t hitStep,
                        int32_t length, int32_t start, bool full)
{
    const float vx = PCos(angle) * speed;
    const float vy = -PSin(angle) * speed;
    const float gv = gGravity;
    // Closed form of the flight without contacts; it gives the direction of each mark and stands
    // in for the position where no simulated point exists.
    const auto freeFlight = [&](int32_t step) {
        const float t = static_cast<float>(step);
        return Vector2{x + vx * t, y + vy * t + 0.5f * gv * t * t};
    };
    GameHost& host = GetGameHost();
    // The first match wins: a ball that passes through outranks one on fire, which outranks the
    // extended guide.
    uint32_t color = 0x109090;
    if (mBallMadePassThrough)
        color = 0x903010;
    else if (host.AnyBallOnFire())
        color = 0x8C389A;
    else if (mExtendedGuide || host.IsShotSearchArmed())
        color = 0xAAAA60;
    g.SetDrawMode(DRAWMODE_ADDITIVE);
    g.SetTintImages(true);
    g.SetColor(Color(color, 255));
    start = std::max(start, 1);
    if (length > 2) {
        const int32_t points = static_cast<int32_t>(mGuidePoints.size());
        Vector2 prev = freeFlight(2);
        // Marks are four steps apart, at 6, 10, 14 and so on, and take the simulated point three
        // places earlier, so the first uses index 3.
        for (int32_t t = 6;; t += 4) {
            const Vector2 f = freeFlight(t);
            const Vector2 d = t >= 3 && t < points + 3 ? mGuidePoints[static_cast<size_t>(t - 3)] : f;
            const bool lastSegment = t >= length && full;
            // The closing mark tolerates a contact up to two steps nearer. With length 40 it falls
            // on step 42: a contact at step 40 still gets the arrow, one at step 39 the hit image.
            const int32_t limit = lastSegment ? hitStep + 2 : hitStep;
            const bool hitReached = hitStep != -1 && limit < t;
            if (t >= start) {
                if (hitReached) {
                    const Vector2 hit{mFirstHitX, mFirstHitY};
                    if (mSuperGuide && points > 0) {
                        // In additive mode a second pass adds its light again, so the ghost ball
                        // shows brighter.
                        DrawCentred(g, IMAGE_ALPHABALL, hit, THREE_HALF_PI - mBounceHeading);
                        DrawCentred(g, IMAGE_ALPHABALL, hit, THREE_HALF_PI - mBounceHeading);
                    } else {
                        g.SetDrawMode(DRAWMODE_NORMAL);
                        DrawCentred(g, IMAGE_GUIDEHIT, hit, Heading(prev, f));
                        g.SetDrawMode(DRAWMODE_ADDITIVE);
                        DrawCentred(g, IMAGE_GUIDEHIT, hit, Heading(prev, f));
                    }
                    break;
                }
                DrawCentred(g, lastSegment ? IMAGE_GUIDEARROW : IMAGE_GUIDERECT, d, Heading(prev, f));
            }
            // Updated for skipped marks too, so the first one drawn already has the right
            // direction.
            prev = f;
            if (t >= length)
                break;
        }
    }
    g.SetDrawMode(DRAWMODE_NORMAL);
    g.SetTintImages(false);
}

void Gun::DrawGuide(Graphics& g, bool showAim)
{
    GameHost& host = GetGameHost();
    const int32_t reveal = host.GetGuideRevealCounter();
    const int32_t length = GetGuideLength();
    if (showAim) {
        if (reveal > 10) {
            // After ten counts of pause the guide grows by four steps per count: 11 shows 4 steps,
            // 15 shows 20, and the normal length of 40 is reached at 20, when the end mark may
            // appear.
            const int32_t shown = 4 * reveal - 40;
            DrawGuidePath(g, mMuzzleX, mMuzzleY, mAngle, mLaunchSpeed, mFirstHitStep, std::min(shown, length),
                          2, shown >= length);
        } else if (reveal == 0) {
            DrawGuidePath(g, mMuzzleX, mMuzzleY, mAngle, mLaunchSpeed, mFirstHitStep, length, 2, true);
        }
    }
    if (!mSuperGuide)
        return;
    const int32_t timer = host.GetRulesStateTimer();
    if (reveal == 0 && host.GetRulesState() == STATE_IN_PLAY && timer < 106 && mGuideNotCaptured &&
        mFiredSpeed != 0.0f) {
        // The guide is eaten away from the launcher end as the shot goes on: at timer 30 the marks
        // before step 24 are gone.
        const int32_t start = std::max(0, timer - 6);
        int32_t shown = length;
        bool full = true;
        // A contact inside the guide's length cuts it there, and no arrow follows because the path
        // does not run on freely.
        if (mFirstHitStep >= 0 && mFirstHitStep < length) {
            shown = mFirstHitStep;
            full = false;
        }
        if (start < shown)
            DrawGuidePath(g, mFiredX, mFiredY, mFiredAngle, mFiredSpeed, mFirstHitStep, shown, start, full);
    }
    DrawSuperGuideTrail(g);
}

void Gun::DrawSuperGuideTrail(Graphics& g)
{
    const int32_t count = static_cast<int32_t>(mGuidePoints.size());
    if (count == 0)
        return;
    GameHost& host = GetGameHost();
    const int32_t length = GetGuideLength();
    // The trail takes over where the marks end: at the first contact, or just past the guide's
    // length when that comes sooner or nothing was hit. A contact at step 0 or 1 starts it at
    // index 1.
    int32_t first = length + 1;
    if (mFirstHitStep == 0 || mFirstHitStep == 1)
        first = 1;
    else if (mFirstHitStep > 1)
        first = std::min(mFirstHitStep, length + 1);
    int32_t used = count;
    const int32_t state = host.GetRulesState();
    const int32_t reveal = host.GetGuideRevealCounter();
    const int32_t timer = host.GetRulesStateTimer();
    if (state == STATE_AIMING || state == STATE_SHOT_SEARCH) {
        if (reveal >= 1) {
            if (reveal <= 10)
                return;
            // The trail grows by five points per count, so count 11 allows 5 and count 20 allows
            // 50, up to the number there is.
            used = std::min(count, 5 * reveal - 50);
        }
    } else if (state == STATE_IN_PLAY) {
        if (!mGuideNotCaptured || mFiredSpeed == 0.0f)
            return;
        // In play the start moves on by one point per tick, so the trail vanishes behind the ball.
        first = std::max(first, timer - 10);
    } else {
        return;
    }
    if (first >= used)
        return;
    Color color(0x208888, 255);
    if (mHitIsMoving) {
        color = Color(0xAA4020, 255);
    } else if (mExtendedGuide) {
        int alpha = 255;
        if (state == STATE_IN_PLAY && timer >= 11)
            alpha = (10 - timer) * 255 / 10;
        if (alpha < 1)
            return;
        color = Color(0xFFFF60, alpha);
    } else {
        const float zoom = host.GetZoomAmount();
        // The trail fades as the view zooms in: 0.2 leaves an alpha of 155, and beyond 0.51 it is
        // 0.
        color = Color(0x208888, zoom == 0.0f ? 255 : std::max(0, TruncateToInt32(255.0f - 500.0f * zoom)));
    }
    g.SetDrawMode(DRAWMODE_ADDITIVE);
    g.PushState();
    g.SetTintImages(true);
    g.SetColor(color);
    if (host.Is3DAccelerated()) {
        Image* strip = IMAGE_GUIDERECT2;
        Vector2 nearA, nearB;
        bool haveNear = false;
        // Starts one later than the dots below, since each piece of the strip joins a point to the
        // one before it.
        for (int32_t i = first + 1; i < used && strip; i++) {
            const Vector2& a = mGuidePoints[static_cast<size_t>(i - 1)];
            const Vector2& b = mGuidePoints[static_cast<size_t>(i)];
            const Vector2 dir = Normalize(b - a);
            const int32_t left = used - i;
            // The last five pieces narrow to a point-like end: three from the end the half width
            // is 7 times 0.707, about 4.9, and the final one has about 2.9.
            const float half =
                TRAIL_HALF_WIDTH * (left < 6 ? std::sqrt(static_cast<float>(left) / 6.0f) : 1.0f);
            const Vector2 across{-dir.y * half, dir.x * half};
            if (!haveNear) {
                nearA = a + across;
                nearB = a - across;
                haveNear = true;
            }
            const Vector2 farA = b + across;
            const Vector2 farB = b - across;
            const TriVertex v1{nearA.x, nearA.y, 0.5f, 0.0f, 0};
            const TriVertex v2{nearB.x, nearB.y, 0.5f, 1.0f, 0};
            const TriVertex v3{farA.x, farA.y, 0.5f, 0.0f, 0};
            const TriVertex v4{farB.x, farB.y, 0.5f, 1.0f, 0};
            g.DrawTexturedTriangle(strip, v1, v2, v3);
            g.DrawTexturedTriangle(strip, v2, v4, v3);
            // The far edge becomes the next near edge, so pieces meet without gaps even where the
            // path bends.
            nearA = farA;
            nearB = farB;
        }
    } else if (Image* dot = IMAGE_GUIDEPOINT) {
        for (int32_t i = first; i < used; i++) {
            const Vector2& p = mGuidePoints[static_cast<size_t>(i)];
            g.DrawImage(dot, TruncateToInt32(p.x - 1.0f), TruncateToInt32(p.y - 1.0f));
        }
    }
    g.SetTintImages(false);
    g.PopState();
    g.SetDrawMode(DRAWMODE_NORMAL);
}

} // namespace Lumo

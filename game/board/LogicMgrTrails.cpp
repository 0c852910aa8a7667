// What follows a ball in flight that is not a fireball: trails of marks, sparkles and smoke, and the
// streaks of a sliding bounce. All of it is decoration, so its spreads come from the drawing-only
// generator and a trail of any length leaves the game's sequence where it was.
#include "app/LumoAppBase.h"
#include "game/board/Board.h"
#include "game/board/LogicMgr.h"
#include "game/fx/EffectDraw.h"
#include "game/fx/EffectMgr.h"
#include "game/fx/EffectTypes.h"
#include "game/look/DrawRandom.h"
#include "game/physics/Ball.h"
#include "game/physics/GameHost.h"
#include <cmath>

namespace Lumo {

namespace {

constexpr float MARK_SPACING = 4.0f;
// A ball never covers this much path in one step; a velocity restored from a damaged save could, and
// would otherwise place marks without end.
constexpr int MAX_MARKS_PER_STEP = 16;

// A spread of -limit .. limit in whole units.
float Scatter(int limit)
{
    return static_cast<float>(DrawRandom() % (2 * limit + 1) - limit);
}

// 0 .. just below 1.
float Fraction()
{
    return static_cast<float>(DrawRandom() % 1000) / 1000.0f;
}

int32_t SparkleColour(int kind)
{
    switch (kind) {
    case 0:
        return static_cast<int32_t>(HSLToRGB(DrawRandom() % 255, 128));
    case 1:
        return 0xFFFF88;
    case 2:
        return static_cast<int32_t>(HSLToRGB(130 + DrawRandom() % 40, 128));
    default:
        return static_cast<int32_t>(HSLToRGB(DrawRandom() % 40, 128));
    }
}

// One mark of the trail at (x, y) with its sparkles and, in the fever, its smoke puffs ahead of the ball.
void AddTrailMark(EffectMgr& effects, const Ball& ball, int kind, float x, float y, int32_t hue, bool accelerated,
                  bool fever)
{
    const int layer = SparkLayer(y);
    Effect& mark = effects.AddEffect(EFFECT_FEVER_TRAIL, x, y, layer, false);
    mark.mEndTick = accelerated ? 150 : 75;
    mark.mIParam2 = kind == 0 ? static_cast<int32_t>(HSLToRGB(hue, 128)) : 0;
    const int32_t markEnd = mark.mEndTick;

    const int still = kind == 0 ? 1 + DrawRandom() % 5 : 0;
    const int sparkles = still + DrawRandom() % 10;
    const float back = std::atan2(-ball.mVel.y, -ball.mVel.x);
    for (int i = 0; i < sparkles; ++i) {
        Effect& s = effects.AddEffect(EFFECT_CURVE_TRAIL, x + Scatter(4), y + Scatter(4), layer, false);
        s.mIParam1 = 1;
        s.mIParam2 = SparkleColour(kind);
        // A small star that curls one way or the other round a ball it comes near.
        s.mIParam4 = CURVE_TRAIL_DECOR | 4 | 8 | DrawRandom() % 2;
        if (i < still) {
            s.mEndTick = markEnd + 25;
            continue;
        }
        const float speed = Fraction();
        const float angle = back + (Fraction() - 0.5f) * 0.6f;
        s.mVx = speed * std::cos(angle);
        s.mVy = speed * std::sin(angle);
        s.mEndTick = 80 + DrawRandom() % 80;
        if (kind >= 2)
            s.mEndTick /= 3;
    }
    if (!fever)
        return;
    const float aheadX = ball.mPos.x + ball.mVel.x, aheadY = ball.mPos.y + ball.mVel.y;
    for (int i = 0; i < 8; ++i) {
        Effect& puff = effects.AddEffect(EFFECT_SMOKE_PUFF, aheadX + Scatter(6), aheadY + Scatter(6), layer, false);
        puff.mEndTick = 20;
        const float speed = Fraction() * 1.5f;
        const float angle = Fraction() * 6.2831853f;
        puff.mVx = speed * std::cos(angle);
        puff.mVy = speed * std::sin(angle);
    }
}

} // namespace

void LogicMgr::AddTrail(Ball& ball, int kind)
{
    const float vx = ball.mVel.x, vy = ball.mVel.y;
    const float speed = std::sqrt(vx * vx + vy * vy);
    if (!std::isfinite(speed) || !std::isfinite(ball.mTrailLength) || speed <= 0.0f)
        return;
    float along = MARK_SPACING - ball.mTrailLength; // from where the ball was to the next mark
    ball.mTrailLength += speed;
    if (ball.mTrailLength >= MARK_SPACING * MAX_MARKS_PER_STEP)
        ball.mTrailLength = std::fmod(ball.mTrailLength, MARK_SPACING) + MARK_SPACING * (MAX_MARKS_PER_STEP - 1);
    const float fromX = ball.mPos.x - vx, fromY = ball.mPos.y - vy;
    const float dx = vx / speed, dy = vy / speed;
    const bool accelerated = GetGameHost().Is3DAccelerated();
    EffectMgr& effects = mBoard.Effects();
    while (ball.mTrailLength >= MARK_SPACING) {
        ball.mTrailLength -= MARK_SPACING;
        AddTrailMark(effects, ball, kind, fromX + dx * along, fromY + dy * along, PositiveMod(mStateTicks, 255), accelerated,
                     mFever);
        along += MARK_SPACING;
    }
}

void LogicMgr::AddBallTrails(Ball& ball)
{
    if (mFever || mSlowMoThisShot) {
        AddTrail(ball, 0);
        return;
    }
    if (mZenTurnFlag)
        AddTrail(ball, 1);
    if (ball.mBounceMode == 2)
        AddTrail(ball, 3);
    else if (ball.mBounceMode == 1)
        AddTrail(ball, 2);
    else if (!mZenTurnFlag && ball.mHitWindow > 0 && ball.mHitStreak > 1 && ball.mBouncedThisStep) {
        const int period = ball.mHitStreak >= 12 ? 1 : 3 - ball.mHitStreak / 4;
        const float vx = ball.mVel.x, vy = ball.mVel.y;
        if (mStateTicks % period != 0 || !(vx * vx + vy * vy > 2.5f))
            return;
        // Thrown back the way the ball came, a little to either side.
        Effect& streak = mBoard.Effects().AddEffect(EFFECT_STREAK, ball.mPos.x, ball.mPos.y,
                                                    SparkLayer(ball.mPos.y), false);
        streak.mEndTick = 25;
        streak.mGravity = 0.25f * gGravity;
        const float turn = (Fraction() - 0.5f) * 0.8f;
        const float scale = 0.3f + Fraction() * 0.4f;
        streak.mVx = -scale * (vx * std::cos(turn) - vy * std::sin(turn));
        streak.mVy = -scale * (vx * std::sin(turn) + vy * std::cos(turn));
    }
}

} // namespace Lumo

#pragma once
// The curve trail's step, inline: in fever three effects in four are trail sparkles, and the effect walk
// steps them in place of calling through the type table.
#include "foundation/Random.h"
#include "game/fx/BoardView.h"
#include "game/fx/EffectDraw.h"
#include "game/fx/EffectMgr.h"
#include "game/fx/EffectTypes.h"
#include "game/look/DrawRandom.h"
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace Lumo {

inline void StepCurveTrail(Effect& e, const EffectContext& c)
{
    ++e.mIParam3;
    if (e.mIParam4 == 0 || c.board == nullptr || (c.ballList != nullptr ? c.heldStep : c.board->IsHeldStep()))
        return;
    const auto& balls = c.ballList != nullptr ? *c.ballList : c.board->Balls();
    if (balls.empty()) {
        e.mVx *= 0.95f;
        e.mVy *= 0.95f;
        return;
    }
    // Both generators give values of 0 or more.
    const int32_t pick = (e.mIParam4 & CURVE_TRAIL_DECOR) != 0 ? DrawRandom() : NextRandom();
    const size_t count = balls.size();
    const size_t index = RepeatedMod(static_cast<uint32_t>(pick), static_cast<uint32_t>(count));
    float bx, by;
    if (c.ballPlaces != nullptr && c.ballCount == count) [[likely]] {
        bx = c.ballPlaces[2 * index];
        by = c.ballPlaces[2 * index + 1];
    } else {
        const std::array<float, 2> place = BallPlaceAt(c, index, count);
        bx = place[0];
        by = place[1];
    }
    const float dx = e.mX - bx, dy = e.mY - by;
    // Near the picked ball the sparkle is pulled and curled round it, else it slows. Far is the rule (the
    // pick is one of all the balls), so the near test stands first: "below 1000 after raising to 4" is
    // "not 1000 or more", NaN included, and a sparkle on the ball's very place counts as near.
    const float square = dx * dx + dy * dy;
    if (square >= 1000.0f) [[likely]] {
        e.mVx *= 0.95f;
        e.mVy *= 0.95f;
        return;
    }
    if (dx == 0.0f && dy == 0.0f)
        return;
    const float a = std::max(4.0f, square);
    e.mVx += dx * 2.0f / a;
    e.mVy += dy * 2.0f / a;
    const double t = (e.mIParam4 & 1) ? -0.04 : 0.04;
    const float vx = e.mVx, vy = e.mVy;
    e.mVx = static_cast<float>(vx * std::cos(t) + vy * std::sin(t));
    e.mVy = static_cast<float>(vy * std::cos(t) - vx * std::sin(t));
}

} // namespace Lumo

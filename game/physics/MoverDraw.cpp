/*
 * Traces a mover's path as a closed line loop by sampling GetPosition over one period, borrowing
 * the mover's own fields and putting them back at the end.
 */
#include "game/physics/GameHelpers.h"
#include "game/physics/Mover.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"

namespace Lumo {

void Mover::DrawPath(Graphics& g)
{
    if (mType == 0 || mTime <= 0)
        return;
    constexpr int POINTS = 1000;
    const Vector2 current = mCurrent;
    const float angle = mAngle;
    const int32_t pause1 = mPause1;
    // The path without its first pause, so the points spread over the whole loop.
    mPause1 = 0;
    IntPoint points[POINTS];
    for (int i = 0; i < POINTS; i++) {
        // The 64-bit product avoids overflow; with mTime 200 the step is i / 5, so five
        // neighbouring points coincide.
        GetPosition(static_cast<int32_t>(static_cast<int64_t>(mTime) * i / POINTS), 0.0f);
        points[i].mX = TruncateToInt32(mCurrent.x);
        points[i].mY = TruncateToInt32(mCurrent.y);
    }
    for (int i = 0; i < POINTS; i++) {
        const IntPoint& a = points[i];
        const IntPoint& b = points[(i + 1) % POINTS];
        g.DrawLine(a.mX, a.mY, b.mX, b.mY);
    }
    mPause1 = pause1;
    mCurrent = current;
    mAngle = angle;
}

} // namespace Lumo

/*
 * Computes stateless ramps from a tick number: each function checks its spans, reduces the tick to
 * a fraction and blends with Mix. The repeating waves wrap the tick first, so they also work for
 * negative ticks.
 */
#include "foundation/TickRamps.h"

namespace Lumo {

namespace {

// Ticks before zero continue the pattern backwards instead of producing negative phases.
int PositiveMod(int tick, int period)
{
    // The remainder takes the sign of tick: -1 with period 10 gives -1, which is lifted to 9.
    long long r = static_cast<long long>(tick) % period;
    return static_cast<int>(r < 0 ? r + period : r);
}

float Mix(float f, float from, float to)
{
    return (1.0f - f) * from + f * to;
}

} // namespace

float TriangleWave(int tick, int b)
{
    // The upper bound keeps 2 * b within an int.
    if (b <= 0 || b > 0x3FFFFFFF)
        return 0.0f;
    int t = PositiveMod(tick, 2 * b);
    int up = t <= b ? t : 2 * b - t;
    return static_cast<float>(up) / static_cast<float>(b);
}

float TriangleRamp(int tick, int b, int c)
{
    long long period = 2LL * b + c;
    if (b <= 0 || c < 0 || period > 0x7FFFFFFF)
        return 0.0f;
    int t = PositiveMod(tick, static_cast<int>(period));
    if (t < c)
        return 0.0f;
    // With b = 10 and c = 5 the period is 25; tick 15 becomes 10 here, the peak of 1.
    return TriangleWave(t - c, b);
}

float LerpByTicks(int tick, int total, float from, float to)
{
    if (tick >= total)
        return to;
    if (total <= 0)
        return from;
    return Mix(static_cast<float>(tick) / static_cast<float>(total), from, to);
}

float TwoStageLerp(int tick, int b, int c, float from, float mid, float to)
{
    if (tick < b && b <= 0)
        return from;
    if (tick < b)
        return Mix(static_cast<float>(tick) / static_cast<float>(b), from, mid);
    // Widened because b + c may exceed an int.
    if (static_cast<long long>(tick) >= static_cast<long long>(b) + c)
        return to;
    if (c <= 0)
        return mid;
    return Mix(static_cast<float>(tick - b) / static_cast<float>(c), mid, to);
}

float Lerp(float t, float to, float from)
{
    return Mix(t, from, to);
}

} // namespace Lumo

#pragma once

namespace Lumo {

// Ramps driven by update ticks. Spans must be positive; a span of 0 or less gives the start value.

// Rises from 0 to 1 over b ticks and falls back over b ticks, repeating.
float TriangleWave(int tick, int b);
// Holds 0 for c ticks, then one triangle of half-width b, repeating every c + 2b ticks.
float TriangleRamp(int tick, int b, int c);
// From `from` to `to` over `total` ticks; exactly `to` from then on.
float LerpByTicks(int tick, int total, float from, float to);
// From `from` to `mid` over b ticks, then on to `to` over c ticks.
float TwoStageLerp(int tick, int b, int c, float from, float mid, float to);
// Note the order: the end value comes before the start value.
float Lerp(float t, float to, float from);

} // namespace Lumo

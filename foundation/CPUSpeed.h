#pragma once
#include <cstdint>

namespace Lumo {

// Processor time-stamp ticks per second, measured once and cached; at least 1.
int64_t GetCPUSpeed();
// Measures the time-stamp counter against the high-resolution counter over 10 ms; 0 without one.
int64_t CalcCPUSpeed();
// Forgets the cached speed, so the next GetCPUSpeed measures again (tests).
void ResetCPUSpeedCache();

} // namespace Lumo

#include "foundation/CPUSpeed.h"

#include "foundation/PerfCounter.h"

namespace Lumo {

namespace {
int64_t gCPUSpeed = 0;
}

int64_t CalcCPUSpeed()
{
    // Threads of an ordinary user process cannot raise their priority here, so the measurement
    // runs at the thread's own priority and leaves it as it was.
    const int64_t frequency = QueryPerfFrequency();
    if (frequency <= 0)
        return 0;

    const int64_t target = QueryPerfCounter() + frequency / 100;
    const uint64_t firstStamp = ReadTimeStamp();
    while (QueryPerfCounter() < target) {
    }
    const uint64_t secondStamp = ReadTimeStamp();
    return static_cast<int64_t>((secondStamp - firstStamp) * 100);
}

int64_t GetCPUSpeed()
{
    if (gCPUSpeed > 0)
        return gCPUSpeed;
    gCPUSpeed = CalcCPUSpeed();
    if (gCPUSpeed <= 0)
        gCPUSpeed = 1;
    return gCPUSpeed;
}

void ResetCPUSpeedCache()
{
    gCPUSpeed = 0;
}

} // namespace Lumo

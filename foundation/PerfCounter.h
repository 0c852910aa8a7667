#pragma once
#include <cstdint>
#include <functional>

namespace Lumo {

// Counts per second of the high-resolution counter; 0 when the machine has none.
int64_t QueryPerfFrequency();
// The high-resolution counter's current count.
int64_t QueryPerfCounter();
// The processor's time-stamp counter (the profiler's unit of time).
uint64_t ReadTimeStamp();

// Replaceable counters for tests; empty functions fall back to the real ones.
struct PerfCounterHooks
{
    std::function<int64_t()> mFrequency;
    std::function<int64_t()> mCounter;
    std::function<uint64_t()> mTimeStamp;
};
void SetPerfCounterHooks(PerfCounterHooks hooks);

} // namespace Lumo

/*
 * Serves tick counts from the steady clock and, on x86, the processor's time stamp, unless a hook
 * replaces them. The hook is looked up on every query, so a replacement takes effect at the next
 * call.
 */
#include "foundation/PerfCounter.h"

#include <chrono>
#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

namespace Lumo {

namespace {

PerfCounterHooks& Hooks()
{
    // A function-local static is built on first use, so a counter read during static
    // initialisation finds it ready.
    static PerfCounterHooks hooks;
    return hooks;
}

int64_t SteadyNanoseconds()
{
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

int64_t QueryPerfFrequency()
{
    if (Hooks().mFrequency)
        return Hooks().mFrequency();
    return 1000000000; // the steady clock counts nanoseconds
}

int64_t QueryPerfCounter()
{
    if (Hooks().mCounter)
        return Hooks().mCounter();
    return SteadyNanoseconds();
}

uint64_t ReadTimeStamp()
{
    if (Hooks().mTimeStamp)
        return Hooks().mTimeStamp();
#if defined(__x86_64__) || defined(__i386__)
    return __rdtsc();
#else
    return static_cast<uint64_t>(SteadyNanoseconds());
#endif
}

void SetPerfCounterHooks(PerfCounterHooks hooks)
{
    Hooks() = std::move(hooks);
}

} // namespace Lumo

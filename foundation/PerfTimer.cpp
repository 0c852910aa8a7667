/*
 * Times one interval at a time in static state: Start takes the first count, and Stop or a running
 * GetDuration turns the distance from it into milliseconds.
 */
#include "foundation/PerfTimer.h"

#include "foundation/PerfCounter.h"

namespace Lumo {

int64_t PerfTimer::sStartCount = 0;
bool PerfTimer::sRunning = false;
double PerfTimer::sDuration = 0.0;

void PerfTimer::Start()
{
    sRunning = true;
    sStartCount = QueryPerfCounter();
}

void PerfTimer::Stop()
{
    if (!sRunning)
        return;
    Measure();
    sRunning = false;
}

double PerfTimer::GetDuration()
{
    if (sRunning)
        Measure();
    return sDuration;
}

void PerfTimer::Measure()
{
    const int64_t frequency = QueryPerfFrequency();
    if (frequency <= 0) {
        sDuration = 0.0;
        return;
    }
    // Scaled before dividing: 5,000,000 counts at 1,000,000,000 per second give 5.0 ms.
    const int64_t elapsedScaled = (QueryPerfCounter() - sStartCount) * 1000;
    sDuration = static_cast<double>(elapsedScaled) / static_cast<double>(frequency);
}

} // namespace Lumo

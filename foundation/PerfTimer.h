#pragma once
#include <cstdint>

namespace Lumo {

// The process-wide high-resolution stopwatch (the frames-per-second counter); main thread only.
class PerfTimer
{
public:
    static void Start();
    // Measures the last duration and stops; does nothing when not running.
    static void Stop();
    // Milliseconds: while running, measures first and keeps running.
    static double GetDuration();

private:
    static void Measure();

    static int64_t sStartCount;
    static bool sRunning;
    static double sDuration;
};

} // namespace Lumo

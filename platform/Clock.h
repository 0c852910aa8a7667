#pragma once
#include <cstdint>
#include <functional>

namespace Platform {

// The program's one millisecond clock: monotonic, 32 bits, wrapping as Windows' tick count does.
uint32_t GetTickMs();

// Sleeps the calling thread; a test clock advances its own time instead.
void SleepMs(uint32_t ms);

// A replaceable clock for tests; pass empty functions to return to the real clock.
struct ClockHooks
{
    std::function<uint32_t()> mNow;
    std::function<void(uint32_t)> mSleep;
};
void SetClockHooks(ClockHooks hooks);

// A deterministic clock that only moves when told (or when slept on); installs itself while alive.
class TestClock
{
public:
    explicit TestClock(uint32_t start = 0);
    ~TestClock();
    TestClock(const TestClock&) = delete;
    TestClock& operator=(const TestClock&) = delete;

    void Advance(uint32_t ms) { mNow += ms; }
    void Set(uint32_t ms) { mNow = ms; }
    uint32_t Now() const { return mNow; }

private:
    uint32_t mNow;
};

} // namespace Platform

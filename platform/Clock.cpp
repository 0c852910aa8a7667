/*
 * Serves time and sleep through replaceable hooks, with the steady clock and a real sleep behind
 * them. A hook is copied under the lock but run after its release, so it may call back in here
 * without deadlock.
 */
#include "platform/Clock.h"

#include <chrono>
#include <mutex>
#include <thread>

namespace Platform {

namespace {

std::mutex gHookLock;
ClockHooks gHooks;

uint32_t RealTickMs()
{
    using namespace std::chrono;
    auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    // Keeping the low 32 bits wraps after about 49.7 days; unsigned differences survive it: 0x10 -
    // 0xFFFFFFF0 is 0x20.
    return static_cast<uint32_t>(static_cast<uint64_t>(ms));
}

} // namespace

uint32_t GetTickMs()
{
    std::function<uint32_t()> now;
    {
        std::lock_guard<std::mutex> lock(gHookLock);
        now = gHooks.mNow;
    }
    return now ? now() : RealTickMs();
}

void SleepMs(uint32_t ms)
{
    std::function<void(uint32_t)> sleep;
    {
        std::lock_guard<std::mutex> lock(gHookLock);
        sleep = gHooks.mSleep;
    }
    if (sleep)
        sleep(ms);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void SetClockHooks(ClockHooks hooks)
{
    std::lock_guard<std::mutex> lock(gHookLock);
    gHooks = std::move(hooks);
}

TestClock::TestClock(uint32_t start) : mNow(start)
{
    SetClockHooks({[this] { return mNow; }, [this](uint32_t ms) { mNow += ms; }});
}

// The hooks hold this object's address, so they are cleared before it dies; an enclosing TestClock
// is not reinstalled.
TestClock::~TestClock() { SetClockHooks({}); }

} // namespace Platform

#include "foundation/PerfTimer.h"
#include "foundation/CPUSpeed.h"
#include "foundation/PerfCounter.h"

#include <gtest/gtest.h>

using namespace Lumo;

namespace {

// A counter that moves only when the test says so.
class FakeCounters : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetPerfCounterHooks(
            {[this] { return mFrequency; }, [this] { return mCount; }, [this] { return mStamp; }});
        ResetCPUSpeedCache();
    }
    void TearDown() override
    {
        PerfTimer::Stop();
        SetPerfCounterHooks({});
        ResetCPUSpeedCache();
    }

    int64_t mFrequency = 2000;
    int64_t mCount = 0;
    uint64_t mStamp = 0;
};

} // namespace

TEST_F(FakeCounters, DurationGrowsWhileRunningAndFreezesAfterStop)
{
    mCount = 500;
    PerfTimer::Start();
    mCount += 20; // 10 ms at 2000 counts per second
    EXPECT_DOUBLE_EQ(PerfTimer::GetDuration(), 10.0);
    mCount += 2;
    EXPECT_DOUBLE_EQ(PerfTimer::GetDuration(), 11.0); // still running
    PerfTimer::Stop();
    mCount += 1000;
    EXPECT_DOUBLE_EQ(PerfTimer::GetDuration(), 11.0);
    PerfTimer::Stop(); // a second stop changes nothing
    EXPECT_DOUBLE_EQ(PerfTimer::GetDuration(), 11.0);
}

TEST_F(FakeCounters, LargeCountsKeepTheirPrecision)
{
    mFrequency = 3579545;
    mCount = int64_t(1) << 40;
    PerfTimer::Start();
    mCount += 3579545 * 7;
    EXPECT_DOUBLE_EQ(PerfTimer::GetDuration(), 7000.0);
}

TEST_F(FakeCounters, NoHighResolutionCounterGivesSpeedOne)
{
    mFrequency = 0;
    EXPECT_EQ(CalcCPUSpeed(), 0);
    EXPECT_EQ(GetCPUSpeed(), 1);
    EXPECT_EQ(GetCPUSpeed(), 1); // cached
}

TEST_F(FakeCounters, SpeedIsStampTicksOverTenMilliseconds)
{
    mFrequency = 1000; // the spin waits for 10 counts
    SetPerfCounterHooks({[this] { return mFrequency; },
                         [this] {
                             mStamp += 300; // every counter read costs 300 ticks
                             return mCount++;
                         },
                         [this] { return mStamp; }});
    // Target read (count 0) sets 10; reads 1..10 spin, the one seeing 10 ends it: 10 reads of 300.
    EXPECT_EQ(CalcCPUSpeed(), 10 * 300 * 100);
}

TEST(PerfCounter, RealCountersAdvance)
{
    EXPECT_GT(QueryPerfFrequency(), 0);
    const int64_t a = QueryPerfCounter();
    const uint64_t s = ReadTimeStamp();
    while (QueryPerfCounter() == a) {
    }
    EXPECT_GE(ReadTimeStamp(), s);
    EXPECT_GT(GetCPUSpeed(), 1);
    ResetCPUSpeedCache();
}

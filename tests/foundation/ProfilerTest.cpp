/*
 * Drives the static Profiler with hand-set time stamps and compares its text report with totals
 * worked out by hand. The fixture replaces the counter hooks, so At can place a begin or end at an
 * exact tick; Start opens a run, Stop closes it and GetResults then describes it. Hooks, cached
 * CPU speed and Profiler are shared by the whole process, so the fixture restores them after each
 * test.
 */
#include "foundation/Profiler.h"
#include "foundation/CPUSpeed.h"
#include "foundation/PerfCounter.h"

#include <gtest/gtest.h>

using namespace Lumo;

namespace {

// Stamps set by the test; no high-resolution counter, so one tick is one second (1000 ms).
class ProfilerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetPerfCounterHooks(
            {[] { return int64_t(0); }, [] { return int64_t(0); }, [this] { return mStamp; }});
        // The speed is cached, so a value measured under earlier hooks would otherwise still be
        // used to turn ticks into time.
        ResetCPUSpeedCache();
    }
    void TearDown() override
    {
        // A test that leaves early can still have a run open. It is stopped before the hooks are
        // reset, while the stamp hook that points into this fixture is still installed.
        if (Profiler::IsRunning())
            Profiler::Stop();
        SetPerfCounterHooks({});
        ResetCPUSpeedCache();
    }
    void At(uint64_t stamp, const char* name, bool begin)
    {
        mStamp = stamp;
        if (begin)
            Profiler::BeginSection(name);
        else
            Profiler::EndSection(name);
    }

    uint64_t mStamp = 0;
};

} // namespace

TEST_F(ProfilerTest, NestedSectionCountsEveryCallTimesOuterSpan)
{
    // The inner Draw raises the call count but adds no time of its own: the outer span 10 to 20 is
    // 10 of 100 ticks, so 10%, and 10000 ms over 2 calls averages 5000.
    mStamp = 0;
    Profiler::Start();
    EXPECT_TRUE(Profiler::IsRunning());
    At(10, "Draw", true);
    At(12, "draw", true); // names compare without case
    At(15, "Draw", false);
    At(20, "DRAW", false);
    At(30, "Update", true);
    At(30, "Ghost", false); // never begun: ignored
    At(31, "Update", false);
    mStamp = 100;
    Profiler::Stop();
    EXPECT_FALSE(Profiler::IsRunning());
    EXPECT_EQ(Profiler::GetResults(),
              "Total Time: 100000.00\n"
              "Draw (2 calls, 10.00% time): 10000.000 (5000.000 avg, 10000.000 longest)\n"
              "Update (1 calls, 1.00% time): 1000.000 (1000.000 avg, 1000.000 longest)\n");
}

TEST_F(ProfilerTest, ExtraEndDoesNotBreakLaterTiming)
{
    Profiler::Start();
    At(1, "A", true);
    At(2, "A", false);
    // This end must not push the nesting depth below zero, or the begin at 4 would not open an
    // outermost span. The spans are 1 and 4 ticks: 5 of 10 in total, 2.5 on average.
    At(3, "A", false); // unbalanced end
    At(4, "A", true);
    At(8, "A", false);
    mStamp = 10;
    Profiler::Stop();
    EXPECT_NE(
        Profiler::GetResults().find("A (2 calls, 50.00% time): 5000.000 (2500.000 avg, 4000.000 longest)"),
        std::string::npos)
        << Profiler::GetResults();
}

TEST_F(ProfilerTest, SmallTotalsUseSixDecimals)
{
    SetPerfCounterHooks({[] { return int64_t(1000); },
                         [this] {
                             mStamp += 10000000; // 10 ms spin of 10 counter reads: 1e10 ticks per second
                             return int64_t(mStamp / 10000000 - 1);
                         },
                         [this] { return mStamp; }});
    ResetCPUSpeedCache();
    ASSERT_EQ(GetCPUSpeed(), 10000000000LL);
    // The speed is cached by now, so the stamp can go back to 0 and be set by hand without another
    // measurement moving it.
    mStamp = 0;
    Profiler::Start();
    At(0, "Tiny", true);
    At(50, "Tiny", false); // 0.005 ms
    At(100, "Big", true);
    At(100 + 1000000, "Big", false); // 0.1 ms
    mStamp = 10000000000ULL;         // one second
    Profiler::Stop();
    const std::string results = Profiler::GetResults();
    // 50 ticks at 1e10 per second are 0.000005 ms, which three decimals would print as 0.000. The
    // 1000000 ticks of Big are 0.1 ms, or 0.01% of the 1000 ms run, and keep three decimals.
    EXPECT_NE(results.find("Tiny (1 calls, 0.00% time): 0.000005 (0.000005 avg, 0.000005 longest)"),
              std::string::npos)
        << results;
    EXPECT_NE(results.find("Big (1 calls, 0.01% time): 0.100 (0.100 avg, 0.100 longest)"), std::string::npos)
        << results;
}

TEST_F(ProfilerTest, IdleProfilerRecordsNothingAndStartClearsOldResults)
{
    At(1, "Before", true);
    Profiler::Start();
    At(2, "X", true);
    At(3, "X", false);
    Profiler::Stop();
    // Falls between two runs and leaves no trace, like Before. The stamp then stays at 4 through
    // the second Start and Stop, hence a total of 0.00, and the missing X shows that Start emptied
    // the table.
    At(4, "After", true);
    Profiler::Start();
    Profiler::Stop();
    EXPECT_EQ(Profiler::GetResults(), "Total Time: 0.00\n");
}

TEST_F(ProfilerTest, ScopeMarksBothEnds)
{
    mStamp = 0;
    Profiler::Start();
    {
        mStamp = 5;
        // Begins the section here and ends it at the closing brace, where the stamp is 7: 2 of 10
        // ticks, or 20%.
        ProfileScope scope("Scoped");
        mStamp = 7;
    }
    mStamp = 10;
    Profiler::Stop();
    EXPECT_NE(Profiler::GetResults().find("Scoped (1 calls, 20.00% time): 2000.000"), std::string::npos);
}

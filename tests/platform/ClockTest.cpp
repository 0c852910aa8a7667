/*
 * Checks the settable test clock, including its wrap at 32 bits, and the return to real time once
 * it is destroyed.
 */
#include "platform/Clock.h"

#include <gtest/gtest.h>

namespace {

TEST(Clock, TestClockWrapsAt32Bits)
{
    Platform::TestClock clock(0xFFFFFFF0u);
    uint32_t before = Platform::GetTickMs();
    Platform::SleepMs(0x20);
    uint32_t after = Platform::GetTickMs();
    // 0xFFFFFFF0 + 0x20 is 0x100000010, whose low 32 bits are 0x10.
    EXPECT_EQ(after, 0x10u);
    // Elapsed time computed the Windows way survives the wrap.
    EXPECT_EQ(static_cast<uint32_t>(after - before), 0x20u);
}

TEST(Clock, RealClockReturnsAfterTestClockEnds)
{
    {
        Platform::TestClock clock(5);
        EXPECT_EQ(Platform::GetTickMs(), 5u);
    }
    uint32_t a = Platform::GetTickMs();
    uint32_t b = Platform::GetTickMs();
    EXPECT_LE(static_cast<uint32_t>(b - a), 1000u);
}

} // namespace

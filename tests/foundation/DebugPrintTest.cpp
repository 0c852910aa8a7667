/*
 * Installs a debug output sink that collects each text sent to it, then checks that a formatted
 * print arrives as one unaltered entry and that writing a leak report sends its lines to the same
 * sink.
 */
#include "foundation/DebugPrint.h"
#include "foundation/LeakReport.h"

#include "common/TestEnv.h"
#include "platform/DebugOutput.h"

#include <gtest/gtest.h>

using namespace Lumo;

namespace {
class CapturedDebugOutput : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The lambda holds a pointer to this fixture, so TearDown must replace the sink before the
        // fixture is destroyed.
        Platform::SetDebugOutputSink([this](std::string_view text) { mTexts.emplace_back(text); });
    }
    void TearDown() override { Platform::SetDebugOutputSink({}); }

    std::vector<std::string> mTexts;
};
} // namespace

TEST_F(CapturedDebugOutput, DebugPrintFormatsWithoutAddingANewline)
{
    DebugPrint("fps %d/%s", 60, "s");
    // The 300-character argument must come through whole, as a single entry.
    DebugPrint("%s", std::string(300, 'x').c_str());
    ASSERT_EQ(mTexts.size(), 2u);
    EXPECT_EQ(mTexts[0], "fps 60/s");
    EXPECT_EQ(mTexts[1], std::string(300, 'x'));
}

TEST_F(CapturedDebugOutput, LeakReportGoesToTheDebuggerToo)
{
    LeakTracker tracker;
    tracker.AddTrack(&tracker, 3, "x.cpp", 7);
    ASSERT_TRUE(tracker.WriteReport(LumoTest::ScratchDir() + "/leaks_debug.txt"));
    ASSERT_EQ(mTexts.size(), 5u);
    EXPECT_EQ(mTexts[0], "\n");
    EXPECT_EQ(mTexts[1].rfind("Memory Leak Report for ", 0), 0u);
    EXPECT_EQ(mTexts[2], "x.cpp(7) : Leak 3 bytes\n");
    EXPECT_EQ(mTexts[3], "-----------------------------------------------------------\n");
    // The size in kilobytes is rounded down, so 3 bytes show as 0KB.
    EXPECT_EQ(mTexts[4], "Total Unfreed: 3 bytes (0KB)\n\n");
}

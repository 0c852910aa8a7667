/*
 * Checks that LUMO_DEBUG_OUTPUT decides whether DebugOutput reaches stderr, that ReportError gets
 * there regardless, and that a sink takes the text of both. The variable and the sink would
 * outlast a test, so each test clears its own at the end.
 */
#include "platform/DebugOutput.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace {

TEST(DebugOutput, SettingValues)
{
    struct Case
    {
        const char* mValue; // null: unset
        bool mOn;
    } cases[] = {{nullptr, false}, {"", false}, {"0", false}, {"1", true}, {"yes", true}, {"00", true}};
    // Of these values, unset, empty and exactly 0 mean off; 00 counts as on.
    for (const Case& c : cases) {
        if (c.mValue)
            setenv("LUMO_DEBUG_OUTPUT", c.mValue, 1);
        else
            unsetenv("LUMO_DEBUG_OUTPUT");
        EXPECT_EQ(Platform::IsDebugOutputOn(), c.mOn) << (c.mValue ? c.mValue : "unset");
        testing::internal::CaptureStderr();
        Platform::DebugOutput("probe\n");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.mOn ? "probe\n" : "")
            << (c.mValue ? c.mValue : "unset");
        testing::internal::CaptureStderr();
        Platform::ReportError("damage\n");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "damage\n") << (c.mValue ? c.mValue : "unset");
    }
    unsetenv("LUMO_DEBUG_OUTPUT");
}

TEST(DebugOutput, SinkCapturesWhateverTheSetting)
{
    std::string captured;
    Platform::SetDebugOutputSink([&](std::string_view text) { captured += text; });
    Platform::DebugOutput("one ");
    Platform::DebugOutput("two");
    Platform::ReportError(" three");
    // The sink holds a reference to the local string, so it must go before the test returns.
    Platform::SetDebugOutputSink({});
    EXPECT_EQ(captured, "one two three");
}

} // namespace

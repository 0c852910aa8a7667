#include "TestEnv.h"

#include "online/CrashWindowsProgram.h"
#include "platform/MessageBox.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

// A test that crashes a child of its own program gets the crash windows in this program, started again;
// "--box-answers=6,1" after the hand-off answers their boxes as a script would.
bool RunCrashWindowsForTest(int argc, char** argv, int& exitCode)
{
    const char* prefix = "--box-answers=";
    Platform::MessageBoxScript script;
    for (int i = 3; i < argc; i++) {
        if (std::strncmp(argv[i], prefix, std::strlen(prefix)) != 0)
            continue;
        for (char* next = argv[i] + std::strlen(prefix); *next != 0;) {
            script.Answer({static_cast<int>(std::strtol(next, &next, 10))});
            if (*next == ',')
                next++;
            else
                break;
        }
    }
    return Lumo::RunCrashWindowsProgramIfAsked(argc, argv, exitCode);
}

} // namespace

int main(int argc, char** argv)
{
    int exitCode = 0;
    if (RunCrashWindowsForTest(argc, argv, exitCode))
        return exitCode;
    testing::InitGoogleTest(&argc, argv);
    LumoTest::SetUpHeadlessEnvironment();
    int result = RUN_ALL_TESTS();
    LumoTest::TearDownHeadlessEnvironment();
    return result;
}

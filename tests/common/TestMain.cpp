#include "TestEnv.h"

#include "online/CrashWindowsProgram.h"
#include "platform/MessageBox.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// A test that crashes a child of its own program gets the crash windows in this program, started again;
// "--box-answers=6,1" after the hand-off answers their boxes as a script would; "--report-host=H" is the
// host this program is configured with, as a product compiles its own in.
bool RunCrashWindowsForTest(int argc, char** argv, int& exitCode)
{
    const char* prefix = "--box-answers=";
    const char* hostPrefix = "--report-host=";
    Platform::MessageBoxScript script;
    for (int i = 3; i < argc; i++) {
        if (std::strncmp(argv[i], hostPrefix, std::strlen(hostPrefix)) == 0)
            Lumo::SetConfiguredCrashReportHost(argv[i] + std::strlen(hostPrefix));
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

// A test that ends the program through exit() would otherwise leave with the code it chose, 0 as often
// as not, and take its own failures and every later test with it. Forked children and death tests' own
// processes are left to end as they ask.
class ExitInsideATest : public testing::EmptyTestEventListener
{
public:
    static void Install(bool deathTestChild)
    {
        if (deathTestChild)
            return;
        testing::UnitTest::GetInstance()->listeners().Append(new ExitInsideATest);
        std::atexit(&AtExit);
    }

private:
    void OnTestStart(const testing::TestInfo& test) override
    {
        sRunning = std::string(test.test_suite_name()).append(1, '.').append(test.name());
        sPid = getpid();
    }
    void OnTestEnd(const testing::TestInfo&) override { sRunning.clear(); }

    static void AtExit()
    {
        if (sRunning.empty() || getpid() != sPid)
            return;
        std::fprintf(stderr, "%s ended the program in the middle of the test\n", sRunning.c_str());
        std::fflush(stderr);
        _exit(1);
    }

    static inline std::string sRunning;
    static inline pid_t sPid = 0;
};

bool IsDeathTestChild(int argc, char** argv)
{
    for (int i = 1; i < argc; i++)
        if (std::strstr(argv[i], "internal_run_death_test") != nullptr)
            return true;
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    int exitCode = 0;
    if (RunCrashWindowsForTest(argc, argv, exitCode))
        return exitCode;
    const bool deathTestChild = IsDeathTestChild(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    ExitInsideATest::Install(deathTestChild);
    LumoTest::SetUpHeadlessEnvironment();
    int result = RUN_ALL_TESTS();
    LumoTest::TearDownHeadlessEnvironment();
    return result;
}

/*
 * Starts the game in a child process and checks what a bare start leaves behind: a registry value,
 * a log file and the exit code. The scripted game counts its updates and passes the count and its
 * process id through the report, which the tests read back by key. Both tests skip when the data
 * set is not built.
 */
#include "ScriptedGameRun.h"
#include "common/TestEnv.h"
#include <gtest/gtest.h>

using namespace Lumo;

namespace {

// The shipped game started and left at once: a screen-saver run when asked for.
class StartOnly : public GameRun::ScriptedGame
{
public:
    explicit StartOnly(bool screenSaver) { mIsScreenSaver = screenSaver; }
    void UpdateFrames() override
    {
        VexilorbApp::UpdateFrames();
        // The 30th update ends an ordinary run; the second bound also ends one whose mUpdateCount
        // has gone past 5000.
        if(++mUpdates == 30 || mUpdateCount > 5000)
            Shutdown();
    }
    void FillReport() override
    {
        mReport["pid"] = std::to_string(getpid());
        mReport["updates"] = std::to_string(mUpdates);
    }
    int mUpdates = 0;
};

} // namespace

TEST(GameStartRecordsTest, TheRunLeavesItsProcessIdWhereTheWindowHandleWouldGo)
{
    if(!GameRun::HasDataSet())
        GTEST_SKIP() << "the data set is not built";
    const GameRun::RunResult run = GameRun::RunInChild(LumoTest::ScratchDir() + "/start-hwnd",
                                                       [] { return std::make_unique<StartOnly>(false); });
    ASSERT_FALSE(run["pid"].empty());
    EXPECT_EQ(GameRun::RegistryValue(run, "hwnd"), run["pid"]);
}

TEST(GameStartRecordsTest, AScreenSaverRunWithoutAProfileLogsWhyAndEnds)
{
    if(!GameRun::HasDataSet())
        GTEST_SKIP() << "the data set is not built";
    const GameRun::RunResult run = GameRun::RunInChild(LumoTest::ScratchDir() + "/start-saver",
                                                       [] { return std::make_unique<StartOnly>(true); });
    EXPECT_EQ(run.exitCode, 0);
    // The leading zero keeps stoi from throwing when the report has no count: an empty value reads
    // as 0, and "12" as 012, still 12.
    EXPECT_LT(std::stoi("0" + run["updates"]), 30) << "the run ended by itself";
    const std::string log = LumoTest::ReadFileBytes(run.dataFolder + "ScrError.txt");
    EXPECT_EQ(log.rfind("No User Profile ", 0), 0u) << log;
}

/*
 * Tests how an application takes its command line and how two instances of one program deal with
 * each other. The splitter is tried alone through a handler that only logs; the other tests let
 * Init or the real handler act on options, choose numbered recordings or end the program. Refusals
 * exit the process, so they run as death tests that match the message on stderr. The instance
 * tests fork a real second process, as the lock and its messages work between processes, and both
 * sides meet under the name ProductMutex.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "AppTestSupport.h"
#include "app/LumoApp.h"
#include "foundation/SystemHelpers.h"
#include "platform/Folders.h"
#include "platform/Instance.h"

using namespace Lumo;
using AppTest::HeadlessApp;
using AppTest::HeadlessAppOf;

namespace {

using Params = std::vector<std::pair<std::string, std::string>>;

// The base handler is not called, so options are logged without effect: "-play" starts nothing and
// the unknown "-x" does not end the program.
struct Collecting : HeadlessApp
{
    void HandleCmdLineParam(const std::string& name, const std::string& value) override
    {
        mSeen.emplace_back(name, value);
    }
    Params mSeen;
};

TEST(CommandLineTest, TheSplitterCutsParametersAsTheTableSays)
{
    // Spaces part the parameters unless quoted, and quotes are dropped wherever they stand. The
    // first equals sign parts name from value and later ones vanish, so "-a=b=c" gives the name
    // "-a" and the value "bc".
    struct Case
    {
        const char* text;
        Params expected;
    } cases[] = {
        {"", {}},
        {"-play", {{"-play", ""}}},
        {"-recnum=3 -screensaver", {{"-recnum", "3"}, {"-screensaver", ""}}},
        {"\"-demofile=my demo.dmo\"", {{"-demofile", "my demo.dmo"}}},
        {"-demofile=\"c:\\my path\\x.dmo\" -play", {{"-demofile", "c:\\my path\\x.dmo"}, {"-play", ""}}},
        {"-a=b=c", {{"-a", "bc"}}},
        {"-a\"\" -b", {{"-a", ""}, {"-b", ""}}},
        {"  -x   ", {{"-x", ""}}},
    };
    for (const Case& c : cases) {
        Collecting app;
        app.ParseCommandLine(c.text);
        EXPECT_EQ(app.mSeen, c.expected) << "'" << c.text << "'";
    }
}

// The data folder Init will choose for a test application.
std::string DataFolderOf(const LumoAppBase& app)
{
    // Must build the same path as Init, or the files planted here go unseen. The folder is created
    // now because the files are planted before Init runs.
    std::string folder = Platform::GetDataBaseFolder() + "/" + app.mCompanyName + "/" + app.mProductName + "/";
    std::filesystem::create_directories(folder);
    return folder;
}

// The folder must exist: fopen gives null otherwise, which fclose cannot take. An existing file is
// cut to zero length.
void Touch(const std::string& path) { std::fclose(std::fopen(path.c_str(), "wb")); }

TEST(CommandLineTest, NumberedRecordingsArePrunedAndPickedInTheDataFolder)
{
    {
        HeadlessApp app;
        app.mProductName = "NumberedRec";
        const std::string folder = DataFolderOf(app);
        // With 3 to 7 present, the next recording is 8. Removing 3 leaves 4 to 7, which makes five
        // with the new one.
        for (int n = 3; n <= 7; ++n)
            Touch(folder + "lumoapp" + std::to_string(n) + ".dmo");
        const char* argv[] = {"game", "-recnum"};
        app.SetCommandLine(2, argv);
        app.Init();
        EXPECT_TRUE(app.mRecording);
        EXPECT_EQ(app.mDemoFileName, folder + "lumoapp8.dmo");
        EXPECT_FALSE(std::filesystem::exists(folder + "lumoapp3.dmo")) << "the oldest of five goes";
        EXPECT_TRUE(std::filesystem::exists(folder + "lumoapp4.dmo"));
        app.mRecording = false; // nothing to write back
    }
    {
        HeadlessApp app;
        app.mProductName = "NumberedPlay";
        const std::string folder = DataFolderOf(app);
        for (int n = 1; n <= 8; ++n)
            Touch(folder + "lumoapp" + std::to_string(n) + ".dmo");
        // The option goes straight to the handler here, without Init, so the data folder has to be
        // set by hand.
        SetAppDataFolder(folder);
        app.HandleCmdLineParam("-playnum", "2");
        EXPECT_TRUE(app.mPlaying);
        EXPECT_FALSE(app.mRecording);
        // Playback counts back from the newest: with 1 to 8 present, 1 would be 8 and 2 is 7.
        EXPECT_EQ(app.mDemoFileName, "lumoapp7.dmo");
        app.mPlaying = false;
    }
}

TEST(CommandLineTest, AnUnknownOptionIsShownAndEndsTheProgram)
{
    // Declared ahead of the macro, because the comma in a braced list would split the macro's
    // argument.
    static const char* const argv[] = {"game", "-bogus=1"};
    EXPECT_EXIT(
        {
            HeadlessApp app;
            app.SetCommandLine(2, argv);
            app.Init();
        },
        ::testing::ExitedWithCode(1), "Invalid command line parameter: -bogus");
}

// The highest number is the largest 32-bit int, so adding one would overflow and there is no next
// name. The refusal has to come before pruning, or lumoapp5.dmo would be lost for a recording that
// never starts.
TEST(CommandLineTest, ANumberedRecordingAfterTheHighestNumberIsRefused)
{
    static const char* const argv[] = {"game", "-recnum=1"};
    EXPECT_EXIT(
        {
            HeadlessApp app;
            app.mProductName = "NumberedFull";
            const std::string folder = DataFolderOf(app);
            Touch(folder + "lumoapp2147483647.dmo");
            Touch(folder + "lumoapp5.dmo");
            app.SetCommandLine(2, argv);
            app.Init();
            // Not reached: nothing may be written or pruned.
            std::fprintf(stderr, "went on recording to %s\n", app.mDemoFileName.c_str());
        },
        ::testing::ExitedWithCode(1), "Invalid command line parameter: -recnum");
    // The death test ran in a child process, but its files stay on disk; the same product name
    // leads back to the same folder.
    HeadlessApp app;
    app.mProductName = "NumberedFull";
    EXPECT_TRUE(std::filesystem::exists(DataFolderOf(app) + "lumoapp5.dmo")) << "nothing pruned";
}

// Stands in for a second start: its exit is recorded instead of ending the test.
struct SecondStart : HeadlessApp
{
    // Unlike a real exit this call returns, so mShutdown has to tell Init to stop.
    void DoExit(int code) override
    {
        mExitCode = code;
        mShutdown = true;
    }
    // Stays -1 while no exit was asked for, which keeps that apart from exit code 0.
    int mExitCode = -1;
};

TEST(CommandLineTest, ASecondInstanceTellsTheFirstAndEndsUnlessAScreensaver)
{
    // The first instance runs in another process and reports what reached it through a pipe.
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    // This pipe holds the parent back until the child has the lock. Without it the parent could
    // take the lock itself and count as the first instance.
    int readyFds[2];
    ASSERT_EQ(pipe(readyFds), 0);
    pid_t first = fork();
    ASSERT_GE(first, 0);
    if (first == 0) {
        bool running = false;
        auto lock = Platform::InstanceLock::Acquire("ProductMutex", running);
        char ready = lock ? 'y' : 'n';
        (void)!write(readyFds[1], &ready, 1);
        if (!lock)
            _exit(1);
        std::vector<Platform::InstanceMessage> got;
        // Spins until a message arrives; only the first one is reported.
        while (got.empty())
            got = lock->TakeMessages();
        // Fixed-width values give both processes the same eight-byte layout, small enough for a
        // pipe to pass in one piece.
        const int32_t report[2] = {static_cast<int32_t>(got[0].mCode), got[0].mParam};
        (void)!write(pipeFds[1], report, sizeof(report));
        // Leaves with _exit so that the child does not run exit handlers or flush buffers copied
        // from the test process.
        _exit(0);
    }
    char ready = 0;
    ASSERT_EQ(read(readyFds[0], &ready, 1), 1);
    ASSERT_EQ(ready, 'y');

    {
        SecondStart screensaver;
        const char* argv[] = {"game", "-screensaver"};
        screensaver.SetCommandLine(2, argv);
        screensaver.Init();
        EXPECT_EQ(screensaver.mExitCode, -1) << "a screensaver runs beside the program";
        EXPECT_TRUE(screensaver.mInitDone);
    }
    {
        SecondStart second;
        second.Init();
        EXPECT_EQ(second.mExitCode, 0);
        EXPECT_FALSE(second.mInitDone) << "ends inside Init";
    }
    int32_t report[2] = {-1, -1};
    EXPECT_EQ(read(pipeFds[0], report, sizeof(report)), static_cast<ssize_t>(sizeof(report)));
    EXPECT_EQ(report[0], 0) << "code 0: come to the front";
    int status = 0;
    waitpid(first, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (int fd : {pipeFds[0], pipeFds[1], readyFds[0], readyFds[1]})
        close(fd);
}

struct RunningGame : HeadlessAppOf<LumoApp>
{
    void HandleNotifyMessage(uintptr_t code, intptr_t param) override
    {
        mNotified.emplace_back(static_cast<int>(code), static_cast<int>(param));
        // Notifies are logged and still handled by the base class, while a handed-over command
        // line is only logged.
        LumoApp::HandleNotifyMessage(code, param);
    }
    void HandleCommandLineHandover(const std::wstring& text) override { mHandedOver.push_back(text); }
    std::vector<std::pair<int, int>> mNotified;
    std::vector<std::wstring> mHandedOver;
};

TEST(CommandLineTest, TheRunningInstanceTakesNotifiesAndCommandLinesFromAnotherProcess)
{
    RunningGame app;
    app.Init();
    ASSERT_TRUE(app.mInitDone);
    ASSERT_NE(app.mInstanceLock, nullptr);
    // A message with this code and data attached carries a command line. The child is forked after
    // Init, so its copy of the value is the right one.
    const uint32_t tag = app.mNotifyMessage;

    pid_t second = fork();
    ASSERT_GE(second, 0);
    if (second == 0) {
        Platform::InstanceMessage notify;
        notify.mCode = 1001;
        notify.mParam = 5;
        // "-x" in two bytes a character, with a stray odd byte at the end.
        Platform::InstanceMessage line;
        line.mCode = tag;
        line.mHasData = true;
        // The length is given because a plain literal would end at its first zero. The bytes '-',
        // 0, 'x', 0 make two characters, and '!' is half of a third, which is dropped.
        line.mData = std::string("-\0x\0!", 5);
        Platform::InstanceMessage stranger = line;
        stranger.mCode = tag + 1;
        const bool ok = Platform::SendToInstance("ProductMutex", notify) &&
                        Platform::SendToInstance("ProductMutex", line) &&
                        Platform::SendToInstance("ProductMutex", stranger);
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    // Waiting without blocking lets the application take messages while the child is still
    // sending.
    while (waitpid(second, &status, WNOHANG) != second)
        app.Pump();
    // Takes what came in between the last pump and the child's end.
    app.Pump();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(app.mNotified, (std::vector<std::pair<int, int>>{{1001, 5}}));
    EXPECT_EQ(app.mHandedOver, (std::vector<std::wstring>{L"-x"})) << "another tag is taken and ignored";
}

} // namespace

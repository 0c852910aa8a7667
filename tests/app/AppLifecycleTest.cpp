/*
 * Checks how an application starts, falls back and ends, using a fake display in place of a real
 * one. Each test sets the fake's planned results, refresh rate or command line on a HeadlessApp
 * first, since Init is what consumes them, and then looks at the application's state. Tests about
 * time drive a TestClock, and tests about questions script the message box answers. The later
 * tests also read back what a finished run left in the registry or in a recording file.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "common/TestEnv.h"
#include "foundation/Buffer.h"
#include "foundation/SystemHelpers.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/MessageBox.h"
#include "platform/Window.h"
#include "widgets/WidgetManager.h"

using namespace Lumo;
using namespace Platform;
using AppTest::HeadlessApp;

namespace {

// Rates below 1 are replaced by 60 and rates above 255 are cut to 255, while 1 to 255 pass
// unchanged. The table holds both sides of each limit, such as 255 and 256.
TEST(AppLifecycleTest, RefreshRatesTheDisplayCannotKnowAreClamped)
{
    struct Case
    {
        int mReported;
        int mUsed;
    } cases[] = {{0, 60}, {-3, 60}, {1, 1}, {60, 60}, {75, 75}, {255, 255}, {256, 255}, {1000, 255}};
    for (const Case& c : cases) {
        HeadlessApp app;
        // Must be set before Init, because CreateDisplay copies it into the fake.
        app.mStartRefreshRate = c.mReported;
        app.Init();
        EXPECT_EQ(app.mRefreshRate, c.mUsed) << c.mReported;
    }
}

// The single planned result is used up by the first attempt. The second attempt finds the queue
// empty and succeeds, so the recorded 3D flags read true, then false.
TEST(AppLifecycleTest, ARetryWithout3DStillStartsTheTimerAndTheScreen)
{
    TestClock clock(1000);
    HeadlessApp app;
    app.mStart3D = true;
    app.mStartResults = {RESULT_3D_INIT_FAIL};
    app.Init();
    ASSERT_TRUE(app.mInitDone);
    EXPECT_EQ(app.mFake->mInitWith3D, (std::vector<bool>{true, false}));
    EXPECT_TRUE(app.mAccelChangedThisRun);
    EXPECT_EQ(app.mWidgetManager->mImage, app.mFake->GetScreenImage());
    // Set by hand because the test pumps the application itself and does not call Start.
    app.mMainLoopRunning = true;
    // Moves time on by exactly one update period, which makes the next timer tick due.
    clock.Advance(app.mMsPerUpdate);
    app.Pump();
    EXPECT_EQ(app.mLastTimerTick, clock.Now()) << "the window's update timer runs";
}

TEST(AppLifecycleTest, DisplayFailuresFallBackBetweenTheModes)
{
    {
        // A desktop depth a window cannot use moves the program to full screen.
        HeadlessApp app;
        app.mStartResults = {RESULT_INVALID_COLORDEPTH};
        app.Init();
        EXPECT_TRUE(app.mForcedFullScreen);
        EXPECT_FALSE(app.mIsWindowedNow);
        // The fake keeps the windowed argument of its latest Init, so this shows what the retry
        // asked for, not just what the application believes.
        EXPECT_FALSE(app.mFake->mWindowed);
    }
    {
        // A refused mode change moves a full-screen program into a window.
        HeadlessApp app;
        // Starts in full screen, the opposite of the case above.
        app.mWindowed = false;
        app.mStartResults = {RESULT_DISPCHANGE_FAIL};
        app.Init();
        EXPECT_TRUE(app.mWindowedFailed);
        EXPECT_TRUE(app.mIsWindowedNow);
        // One refused attempt and one successful one, with no further retries.
        EXPECT_EQ(app.mFake->mInits, 2);
    }
}

TEST(AppLifecycleTest, AnyOtherFailureWithout3DEndsTheProgram)
{
    // The statement runs in a child process, so ending the program does not end the test run. The
    // text is matched against the child's error output; its "RESULT_3" and "fake error" come from
    // FakeDisplay's ResultName and GetErrorText.
    EXPECT_EXIT(
        {
            HeadlessApp app;
            app.mStartResults = {RESULT_SURFACE_FAIL};
            app.Init();
        },
        ::testing::ExitedWithCode(1), "Failed to initialize DirectDraw: RESULT_3 fake error");
}

TEST(AppLifecycleTest, WindowPlacementKeepsInsideTheWorkArea)
{
    // Windowing is started just long enough to read the work area and is shut down again before an
    // application starts.
    InitWindowing();
    const WindowRect work = GetWorkArea();
    QuitWindowing();
    // The window wraps a drawing area 320 wide, so a work area this narrow would leave no room for
    // the placement being tested.
    ASSERT_GT(work.Width(), 400);
    {
        HeadlessApp app;
        app.Init();
        const WindowRect rect = GetWindowRect(app.mMainWindow);
        EXPECT_EQ(rect.mLeft, work.mLeft + (work.Width() - rect.Width()) / 2);
        // The window sits above the middle: with 500 spare pixels of height it starts 191 below
        // the top of the work area, since 0.382 * 500 is 191.
        EXPECT_EQ(rect.mTop, work.mTop + static_cast<int>(0.382 * (work.Height() - rect.Height())));
    }
    {
        HeadlessApp app;
        // Both wishes lie outside the work area, 50 beyond its right edge and 30 above its top.
        // The window is expected to be pulled back to 4 pixels inside each of those edges.
        app.mPreferredX = work.mRight + 50;
        app.mPreferredY = work.mTop - 30;
        app.Init();
        const WindowRect rect = GetWindowRect(app.mMainWindow);
        EXPECT_EQ(rect.mRight, work.mRight - 4);
        EXPECT_EQ(rect.mTop, work.mTop + 4);
    }
}

TEST(AppLifecycleTest, ADrawingAreaAsLargeAsTheScreenStartsInFullScreen)
{
    InitWindowing();
    const WindowRect work = GetWorkArea();
    QuitWindowing();
    HeadlessApp app;
    app.mWidth = work.Width();
    // The height is kept small so that the width alone has to cause the switch to full screen.
    app.mHeight = 200;
    app.Init();
    EXPECT_TRUE(app.mForcedFullScreen);
    EXPECT_FALSE(app.mWindowed);
    EXPECT_FALSE(app.mIsWindowedNow);
}

TEST(AppLifecycleTest, TheEarlyCommandLinePassIsSeenBeforeTheSettingsAreRead)
{
    // Copies the options at the moment the hook runs. Looking after Init would not show whether
    // they had been set early enough.
    struct Seen : HeadlessApp
    {
        void InitPropertiesHook() override
        {
            mSawScreenSaver = mIsScreenSaver;
            mSawRecording = mRecording;
            mSawDemoFile = mDemoFileName;
        }
        bool mSawScreenSaver = false;
        bool mSawRecording = false;
        std::string mSawDemoFile;
    };
    Seen app;
    const char* argv[] = {"game", "-screensaver", "-record", "-demofile=my demo.dmo", "-changedir=/nowhere"};
    app.SetCommandLine(5, argv);
    // The program name is dropped, and the argument with a space is quoted as a whole, so that the
    // joined line can be split again correctly.
    EXPECT_EQ(app.GetCommandLineArgs(), "-screensaver -record \"-demofile=my demo.dmo\" -changedir=/nowhere");
    app.Init();
    EXPECT_TRUE(app.mSawScreenSaver);
    EXPECT_TRUE(app.mSawRecording);
    EXPECT_EQ(app.mSawDemoFile, "my demo.dmo");
    // The folder need not exist: HeadlessApp's SkipChangeDir answers true, and the path is only
    // compared here.
    EXPECT_EQ(app.mProgramFolder, "/nowhere");
    EXPECT_FALSE(app.mSingleInstance) << "a screensaver may run beside the program";
    EXPECT_EQ(app.mDemoFileName, GetAppDataFolder() + "my demo.dmo") << "relative: placed in the data folder";
}

// The counterpart to the relative name in the test before: a drive letter, a leading parent step
// or a leading slash each keep the path from being moved into the data folder.
TEST(AppLifecycleTest, PlacedRecordingPathsAreUsedAsGiven)
{
    for (const char* path : {"c:\\demo.dmo", "..\\demo.dmo", "/tmp/demo.dmo"}) {
        HeadlessApp app;
        // Needs a name of its own because argv points into its characters while SetCommandLine
        // reads them.
        const std::string option = std::string("-demofile=") + path;
        const char* argv[] = {"game", option.c_str()};
        app.SetCommandLine(2, argv);
        app.Init();
        EXPECT_EQ(app.mDemoFileName, path);
    }
}

TEST(AppLifecycleTest, StartAfterShutdownReturnsAtOnceWithoutStatistics)
{
    std::vector<std::string> lines;
    // The sink refers to the local vector, so it is removed below before that vector goes out of
    // scope. The application lives in an inner block so that output from its destruction is caught
    // too.
    SetDebugOutputSink([&](std::string_view text) { lines.emplace_back(text); });
    {
        HeadlessApp app;
        app.Init();
        app.Shutdown();
        app.Start();
        EXPECT_FALSE(app.mMainLoopRunning);
    }
    SetDebugOutputSink(nullptr);
    for (const std::string& line : lines)
        EXPECT_EQ(line.find("Update Count"), std::string::npos) << line;
}

TEST(AppLifecycleTest, AKeptSwitchOfAccelerationIsAskedAboutAndANoStoresNothing)
{
    MessageBoxScript boxes;
    // The scripted answer is no, so the switch made below should not be remembered.
    boxes.Answer({IDNO});
    {
        HeadlessApp app;
        app.mRegistryKey = "Halvane\\AccelTest";
        app.Init();
        app.Set3DAcceleration(true, true);
        ASSERT_TRUE(app.Is3DAccelerated());
    }
    // Read after the application's block has ended, so a question asked while it closes is counted
    // as well.
    auto shown = boxes.GetShown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].mText.find("Hardware Acceleration was switched on"), std::string::npos);
    EXPECT_EQ(shown[0].mType & MB_TYPEMASK, MB_YESNO);
    // A second application with the same key reads what the first one left behind. The read itself
    // must fail, which tells an absent value from a stored false.
    HeadlessApp reader;
    reader.mRegistryKey = "Halvane\\AccelTest";
    bool stored = false;
    EXPECT_FALSE(reader.RegistryReadBoolean("Is3D", &stored)) << "a no leaves the value absent";
}

// The value events of a recording's stream, by code, up to its end mark; the payloads the framework
// writes for the codes a start-up and a question produce are skipped.
std::vector<int> ValueEventCodes(const std::string& path)
{
    const std::string bytes = LumoTest::ReadFileBytes(path);
    Buffer file;
    file.SetData(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    file.SeekFront();
    file.ReadLong();
    file.ReadLong();
    file.ReadLong();
    const int versionLength = file.ReadShort();
    // Read positions count bits, so byte lengths are multiplied by 8: a version text of 5 bytes
    // moves the position by 40.
    file.SetReadPos(file.GetReadPos() + static_cast<size_t>(versionLength) * 8);
    const uint32_t markers = file.ReadLong();
    file.SetReadPos(file.GetReadPos() + static_cast<size_t>(markers) * 8 + 32);
    std::vector<int> codes;
    // Ten bits are the smallest event head: 4 for the time step, 1 for the kind and 5 for the
    // code. Fewer remaining bits cannot hold another event.
    while (file.GetReadPos() + 10 <= file.GetSizeMark()) {
        const int delta = static_cast<int>(file.ReadNumBits(4, false));
        if (file.ReadNumBits(1, false) != 0)
            break; // pointer input: none in these runs
        const int code = static_cast<int>(file.ReadNumBits(5, false));
        // Code 31 is the end mark only with a time step of 0. With any other step it counts as an
        // event without a payload and is added to the list.
        if (code == 31 && delta == 0)
            break;
        if (code == 11) {
            // The first bit tells whether a value was found. Only then do a 32-bit number, a
            // 32-bit byte count and that many bytes follow.
            if (file.ReadNumBits(1, false) != 0) {
                file.ReadLong();
                file.SetReadPos(file.GetReadPos() + static_cast<size_t>(file.ReadLong()) * 8);
            }
        } else if (code == 12) {
            file.ReadNumBits(1, false);
        } else if (code == 18) {
            file.SetReadPos(file.GetReadPos() + static_cast<size_t>(file.ReadLong()) * 8);
        } else if (code == 23) {
            file.ReadNumBits(16, false);
        } else if (code != 9 && code != 31) {
            // The payload length of any other code is not known here, so reading on would misread
            // the bits after it. The codes gathered so far are still returned.
            break;
        }
        codes.push_back(code);
    }
    return codes;
}

TEST(AppLifecycleTest, TheAccelerationQuestionIsPartOfTheRecordingItPrecedes)
{
    const std::string path = LumoTest::ScratchDir() + "/accel-question.dmo";
    MessageBoxScript boxes;
    boxes.Answer({IDYES});
    {
        HeadlessApp app;
        app.mRegistryKey = "Halvane\\AccelRecord";
        const std::string file = "-demofile=" + path;
        const char* argv[] = {"game", "-record", file.c_str()};
        app.SetCommandLine(3, argv);
        app.Init();
        app.Set3DAcceleration(true, true);
    }
    ASSERT_EQ(boxes.GetShown().size(), 1u);
    const std::vector<int> codes = ValueEventCodes(path);
    // Protects the step back by two from the end in the comparison below.
    ASSERT_GE(codes.size(), 2u);
    // The question read "Is3D" and stored the answer; both are in the file written after it.
    EXPECT_EQ(std::vector<int>(codes.end() - 2, codes.end()), (std::vector<int>{11, 12}));
}

// Three moves and four moves stand on either side of the limit, while a single key press is enough
// without any movement.
TEST(AppLifecycleTest, AScreensaverEndsOnTheFourthPointerMoveOrAKey)
{
    struct Case
    {
        const char* mName;
        int mMoves;
        bool mKey;
        bool mEnds;
    } cases[] = {{"three moves", 3, false, false}, {"four moves", 4, false, true}, {"a key", 0, true, true}};
    for (const Case& c : cases) {
        TestClock clock(1000);
        HeadlessApp app;
        const char* argv[] = {"saver", "-screensaver"};
        app.SetCommandLine(2, argv);
        app.Init();
        ShowWindow(app.mMainWindow, true);
        // Handles whatever showing the window puts in the queue before the test's own input is
        // added.
        app.Pump();
        for (int i = 0; i < c.mMoves; ++i)
            AppTest::PushMouse(app.mMainWindow, SDL_MOUSEMOTION, 10 + i * 5, 10);
        if (c.mKey)
            AppTest::PushKey(app.mMainWindow, true, SDLK_SPACE, KMOD_NONE);
        app.Pump();
        app.Pump();
        EXPECT_EQ(static_cast<bool>(app.mShutdown), c.mEnds) << c.mName;
    }
}

} // namespace

/*
 * Exercises the application's dealings with the world around it: opening web addresses, message
 * boxes, version and crash texts, and two small calculations for colours and loading progress. No
 * browser or box appears, because a test opener and a message-box script stand in and record what
 * they are given. Most tests set the application's public fields by hand, call one method and
 * compare the result, so times and states are chosen by the test and not waited for.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "app/ProductVersion.h"
#include "common/TestEnv.h"
#include "foundation/Buffer.h"
#include "foundation/SystemHelpers.h"
#include "platform/MessageBox.h"
#include "platform/Shell.h"

using namespace Lumo;
using AppTest::HeadlessApp;

namespace {

// Records the opener's calls and both outcome callbacks. The callbacks still run the base
// versions, so the application's own bookkeeping goes on as usual.
struct UrlApp : HeadlessApp
{
    UrlApp()
    {
        // The opener is installed outside this object and captures its address, so the destructor
        // has to take it out again before the object is gone.
        Platform::SetShellOpenerForTest([this](const std::string& target) {
            mOpened.push_back(target);
            return mOpenerAnswer;
        });
    }
    ~UrlApp() override { Platform::SetShellOpenerForTest(nullptr); }
    void URLOpenFailed(const std::string& url) override
    {
        mFailed.push_back(url);
        HeadlessApp::URLOpenFailed(url);
    }
    void URLOpenSucceeded(const std::string& url) override
    {
        mSucceeded.push_back(url);
        HeadlessApp::URLOpenSucceeded(url);
    }
    // Counts the request without passing it to the base, so the object stays usable for the checks
    // that follow.
    void Shutdown() override { mShutdownCalls++; }
    bool mOpenerAnswer = true;
    std::vector<std::string> mOpened, mFailed, mSucceeded;
    int mShutdownCalls = 0;
};

// A repeated address reports success without a second call to the opener. An opener that answers
// false and an address that is refused beforehand both end in URLOpenFailed, but only the first of
// them adds to mOpened, which therefore stops at 2.
TEST(ShellServicesTest, TheSameAddressWhilePendingIsNotOpenedTwice)
{
    UrlApp app;
    EXPECT_TRUE(app.OpenURL("http://example.com", false));
    EXPECT_TRUE(app.OpenURL("http://example.com", false));
    EXPECT_EQ(app.mOpened.size(), 1u);
    EXPECT_TRUE(app.mUrlPending);

    // Ends the first open by hand, as no timer runs here to do it.
    app.mUrlPending = false;
    app.mOpenerAnswer = false;
    EXPECT_FALSE(app.OpenURL("https://example.org", false));
    EXPECT_FALSE(app.OpenURL("file:///etc/passwd", false)) << "never handed on";
    EXPECT_EQ(app.mOpened.size(), 2u);
    EXPECT_EQ(app.mFailed, (std::vector<std::string>{"https://example.org", "file:///etc/passwd"}));
    EXPECT_FALSE(app.mUrlPending);
}

// Each row sets two ages relative to now: how long the timer has been running and how long ago the
// address was opened. The limits are exclusive: at exactly 5000 ms of running nothing is decided,
// even 20000 ms after the open, and an inactive program counts as a success at 8001 ms but not at
// 8000.
TEST(ShellServicesTest, TheTimerJudgesWhetherABrowserCameUp)
{
    struct Case
    {
        const char* name;
        uint32_t runMs, sinceOpenMs;
        bool active;
        int succeeded, failed;
    } cases[] = {
        {"too soon after a gap in the timer", 5000, 20000, false, 0, 0},
        {"inactive after 8 s: a browser is up", 5001, 8001, false, 1, 0},
        {"inactive, but only 8 s", 5001, 8000, false, 0, 0},
        {"still active after 12 s: nothing came", 5001, 12001, true, 0, 1},
        {"active at 10 s: still waiting", 5001, 10000, true, 0, 0},
    };
    for (const Case& c : cases) {
        UrlApp app;
        // With true the program is to quit once the browser is up, so Shutdown is expected exactly
        // as often as a success. A failed open leaves the program running.
        app.OpenURL("http://example.com", true);
        const uint32_t now = app.mUrlOpenTime + c.sinceOpenMs;
        app.mTimerRunStart = now - c.runMs;
        app.mAppActive = c.active;
        app.WatchPendingUrl(now);
        EXPECT_EQ(static_cast<int>(app.mSucceeded.size()), c.succeeded) << c.name;
        EXPECT_EQ(static_cast<int>(app.mFailed.size()), c.failed) << c.name;
        EXPECT_EQ(app.mShutdownCalls, c.succeeded) << c.name << ": a quitting address ends the program";
    }
}

// Returns the whole content as one string, or an empty string if the file cannot be opened, in
// which case the caller's comparison fails.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(ShellServicesTest, AScreensaverLogsItsErrorsInsteadOfShowingThem)
{
    Platform::MessageBoxScript script;
    HeadlessApp app;
    app.mIsScreenSaver = true;
    SetAppDataFolder(LumoTest::ScratchDir() + "/saver/");
    // The box asks a yes/no question, yet the answer is IDOK: nobody is asked, and the caller gets
    // a fixed reply.
    EXPECT_EQ(app.MsgBox("first", "caption", Platform::MB_YESNO), Platform::IDOK);
    app.Popup("second");
    EXPECT_TRUE(script.GetShown().empty()) << "no window in screensaver mode";
    // The application is still alive here, so both lines must have reached the disk by the time
    // the calls return.
    const std::string log = ReadAll(LumoTest::ScratchDir() + "/saver/ScrError.txt");
    EXPECT_EQ(log.rfind("first ", 0), 0u) << log;
    EXPECT_NE(log.find("\nsecond "), std::string::npos) << "later errors of the run are appended";
}

// The accented letters would show a conversion on the way, since they must arrive as the same wide
// characters. PopupW takes no caption, and the box it produces carries FATAL ERROR.
TEST(ShellServicesTest, WideBoxesReachTheBoxLayerAsTheirOwnText)
{
    Platform::MessageBoxScript script;
    HeadlessApp app;
    app.MsgBoxW(L"caf\u00e9", L"Men\u00fc", Platform::MB_OK);
    app.PopupW(L"\u00e9chec");
    const auto shown = script.GetShown();
    ASSERT_EQ(shown.size(), 2u);
    for (const auto& box : shown)
        EXPECT_TRUE(box.mWide) << "converted once, by the box layer";
    EXPECT_EQ(shown[0].mWideText, L"caf\u00e9");
    EXPECT_EQ(shown[0].mWideCaption, L"Men\u00fc");
    EXPECT_EQ(shown[1].mWideText, L"\u00e9chec");
    EXPECT_EQ(shown[1].mWideCaption, L"FATAL ERROR");
}

TEST(ShellServicesTest, TheProgramCarriesTheBuildsVersion)
{
    HeadlessApp app;
    // Checked first, because with an empty version the two comparisons below could pass without
    // proving anything.
    EXPECT_FALSE(GetBuildProductVersion().empty());
    EXPECT_EQ(app.mProductVersion, GetBuildProductVersion());
    EXPECT_NE(app.GetGameSEHInfo().find("\r\nVersion: " + GetBuildProductVersion() + "\r\n"), std::string::npos);

    // A recording made by a build that carried no version is another program's.
    Buffer file;
    file.WriteLong(0x42BEEF78);
    file.WriteLong(2);
    file.WriteLong(7);
    file.WriteShort(0);
    file.WriteLong(4);
    file.WriteLong(0);
    file.WriteLong(10);
    file.WriteBytes("\0\0\0\0\0\0\0\0", 8);
    const std::string path = LumoTest::ScratchDir() + "/unversioned.dmo";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before ReadDemoFile opens it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.GetDataPtr()), static_cast<std::streamsize>(file.GetDataLen()));
    app.mDemoFileName = path;
    std::string error;
    EXPECT_FALSE(app.ReadDemoFile(error));
    EXPECT_EQ(error, "This demo file appears to be for ''");
}

TEST(ShellServicesTest, TheCrashInfoNamesTheProgramAndItsState)
{
    HeadlessApp app;
    app.mProductName = "Vexilorb";
    app.mProductVersion = "1.2";
    app.mWindowed = false;
    app.mMainThreadNumber = 0xBEEF;
    const std::string info = app.GetGameSEHInfo();
    // rfind with position 0 tests only the start of the text. The seconds are left out of the
    // expected time, as they depend on how long the test takes.
    EXPECT_EQ(info.rfind("Product: Vexilorb\r\nVersion: 1.2\r\nTime Loaded: 00:00:", 0), 0u) << info;
    // The thread number is printed as upper-case hexadecimal without a prefix, so 0xBEEF becomes
    // BEEF.
    EXPECT_NE(info.find("\r\nFullscreen: Yes\r\nPrimary ThreadId: BEEF\r\n"), std::string::npos) << info;
    EXPECT_EQ(info.substr(info.size() - 2), "\r\n");
}

// Hue and lightness both run from 0 to 255, with hue 85, a third of the circle, giving green. The
// rows fit a strong channel of twice the lightness in the lower half, 2 x 64 = 0x80, and weak
// channels of 2 x 128 - 255 = 1 just above the middle.
TEST(ShellServicesTest, HueAndLightnessGiveTheTableColours)
{
    struct Case
    {
        int hue, lightness;
        uint32_t rgb;
    } cases[] = {
        {0, 64, 0xFF800000}, {85, 64, 0xFF008000}, {0, 128, 0xFFFF0101},
        {0, 0, 0xFF000000},  {255, 255, 0xFFFFFFFF},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HSLToRGB(c.hue, c.lightness), c.rgb) << c.hue << ", " << c.lightness;
}

TEST(ShellServicesTest, LoadingProgressCountsOnlyWhileTheThreadRuns)
{
    HeadlessApp app;
    // A handled load reports 1.0 whatever the counts say, as the last check shows, so the flag
    // must be off for the steps between.
    app.mLoadingHandled = false;
    EXPECT_EQ(app.GetLoadingThreadProgress(), 0.0) << "not started";
    app.mLoadingStarted = true;
    // A total of zero has to be caught before the division. After that 1 of 4 gives 0.25, which a
    // double holds exactly, and 9 of 4 is held at 1.0.
    EXPECT_EQ(app.GetLoadingThreadProgress(), 0.0) << "no total yet";
    app.mLoadingTotal = 4;
    app.mLoadingDone = 1;
    EXPECT_EQ(app.GetLoadingThreadProgress(), 0.25);
    app.mLoadingDone = 9;
    EXPECT_EQ(app.GetLoadingThreadProgress(), 1.0) << "capped";
    app.mLoadingDone = 0;
    app.mLoadingHandled = true;
    EXPECT_EQ(app.GetLoadingThreadProgress(), 1.0);
}

} // namespace

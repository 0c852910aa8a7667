/*
 * Runs a complete small application from construction to destruction, once on SDL's dummy driver
 * and once in a real window under Xvfb. The application pushes a mouse click at its own button,
 * ends its main loop some updates after the click arrives, and samples two pixels of the finished
 * screen. Its results are copied into a plain struct before it is destroyed, and both tests put
 * that struct through the same checks. A second application then reads the saved settings back
 * through the same registry key.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "AppTestSupport.h"
#include "common/Xvfb.h"
#include "app/LumoApp.h"
#include "platform/Clock.h"
#include "platform/Window.h"
#include "display/DDImage.h"
#include "widgets/ButtonWidget.h"
#include "widgets/WidgetManager.h"

extern char** environ;

// The desktop's message-bus library, which SDL's X11 driver loads, keeps a buffer for the whole process.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}

using namespace Lumo;

namespace {

// Shared by the program that writes the settings and the one that reads them back; with different
// keys the volume would not be found.
constexpr const char* REGISTRY_KEY = "Halvane\\ButtonApp";

// A small program of the framework's application class on its real display: one button; a click on it
// ends the run a few updates later.
class ButtonApp : public LumoApp
{
public:
    ButtonApp()
    {
        mRegistryKey = REGISTRY_KEY;
        mNoSound = true;
        mWidth = 320;
        mHeight = 240;
    }
    bool SkipChangeDir(const std::string&) override { return true; }
    // The button covers x 100 to 179 and y 100 to 129, so the click at 140,115 lands in its
    // middle. The manager gets a raw pointer while the unique_ptr keeps ownership, which is why
    // ShutdownHook takes the widget out again.
    void InitHook() override
    {
        mMusicVolume = 0.4;
        mButton = std::make_unique<ButtonWidget>(7, this);
        mButton->Resize(100, 100, 80, 30);
        mWidgetManager->AddWidget(mButton.get());
    }
    void ShutdownHook() override { mWidgetManager->RemoveWidget(mButton.get()); }
    void LoadingThreadProc() override { mLoaded = true; }
    // Keeps the update of the first click only; 0 stands for no click yet.
    void ButtonReleased(int id) override
    {
        if (id == 7 && mClickUpdate == 0)
            mClickUpdate = mUpdateCount;
    }
    // Queues the click at update 20 and stops the loop 30 updates after it was received, provided
    // loading has been handled: a click noted at update 21 allows the stop from 51 on. The cap of
    // 1000000 updates ends the run if the click gets lost, so the test fails instead of hanging.
    void UpdateFrames() override
    {
        LumoApp::UpdateFrames();
        if (mUpdateCount == 20) {
            AppTest::PushMouse(mMainWindow, SDL_MOUSEMOTION, 140, 115);
            AppTest::PushMouse(mMainWindow, SDL_MOUSEBUTTONDOWN, 140, 115, SDL_BUTTON_LEFT);
            AppTest::PushMouse(mMainWindow, SDL_MOUSEBUTTONUP, 140, 115, SDL_BUTTON_LEFT);
        }
        // Game time runs on the test clock, so the loading thread may take many updates of it.
        if ((mClickUpdate != 0 && mUpdateCount >= mClickUpdate + 30 && mLoadingHandled) || mUpdateCount >= 1000000)
            Shutdown();
    }
    // Samples the button's middle, index 115 x 320 + 140 = 36940, and a spot near the corner that
    // the button does not cover. Without a screen image both stay 0, and the check that they
    // differ fails.
    void AfterMainLoop() override
    {
        auto* screen = static_cast<DDImage*>(mDisplay->GetScreenImage());
        const uint32_t* bits = screen != nullptr ? screen->GetPixels() : nullptr;
        if (bits != nullptr) {
            mButtonPixel = bits[115 * mWidth + 140];
            mBackgroundPixel = bits[10 * mWidth + 10];
        }
    }

    std::unique_ptr<ButtonWidget> mButton;
    // Atomic because the loading thread sets it while the main thread may be running.
    std::atomic<bool> mLoaded{false};
    int mClickUpdate = 0;
    uint32_t mButtonPixel = 0;
    uint32_t mBackgroundPixel = 0;
};

struct RunResult
{
    bool mRealDisplay = false;
    std::string mDriver;
    int mClickUpdate = 0;
    int mPresents = 0;
    int mDraws = 0;
    bool mLoaded = false;
    bool mLoadingHandled = false;
    uint32_t mButtonPixel = 0;
    uint32_t mBackgroundPixel = 0;
};

// The program's entry: construct, Init, Start, Shutdown, destroy.
RunResult RunButtonApp()
{
    RunResult result;
    // Declared outside the inner block so that the clock outlives the application using it.
    Platform::TestClock clock(5000);
    {
        ButtonApp app;
        app.Init();
        // The display is asked between Init and Shutdown, while the application has it open.
        result.mRealDisplay = Platform::HasRealDisplay();
        result.mDriver = Platform::GetVideoDriverName();
        app.Start();
        app.Shutdown();
        result.mClickUpdate = app.mClickUpdate;
        result.mPresents = app.mPresentCount;
        result.mDraws = app.mDrawCount;
        result.mLoaded = app.mLoaded;
        result.mLoadingHandled = app.mLoadingHandled;
        result.mButtonPixel = app.mButtonPixel;
        result.mBackgroundPixel = app.mBackgroundPixel;
    }
    return result;
}

// The click is pushed at update 20, so a smaller number, including the 0 for no click, means it
// did not arrive.
void ExpectCleanRun(const RunResult& run)
{
    EXPECT_GE(run.mClickUpdate, 20) << "the pushed click reached the button";
    EXPECT_GT(run.mDraws, 0);
    EXPECT_GE(run.mPresents, run.mDraws);
    EXPECT_TRUE(run.mLoaded);
    EXPECT_TRUE(run.mLoadingHandled);
    EXPECT_NE(run.mButtonPixel, run.mBackgroundPixel) << "the button was drawn";
    // The settings were written on the way out.
    AppTest::HeadlessApp reader;
    reader.mRegistryKey = REGISTRY_KEY;
    // Starts at a value no volume has, so a failed read cannot pass for a stored one. The 0.4 set
    // in InitHook is saved as the whole number 40.
    int musicVolume = -1;
    EXPECT_TRUE(reader.RegistryReadInteger("MusicVolume", &musicVolume));
    EXPECT_EQ(musicVolume, 40);
}

TEST(TestApplicationTest, StartsHeadlessTakesAClickDrawsAndShutsDownCleanly)
{
    RunResult run = RunButtonApp();
    EXPECT_FALSE(run.mRealDisplay);
    EXPECT_EQ(run.mDriver, "dummy");
    ExpectCleanRun(run);
}

TEST(TestApplicationTest, UnderXvfbTheSameProgramOpensARealWindow)
{
    LumoTest::Xvfb server;
    std::string why;
    // A machine without a usable X server skips the test with the reason and does not fail it.
    if (!server.Start(why))
        GTEST_SKIP() << "no X server for the real-window run: " << why;
    RunResult run;
    {
        // Lives only for the run, and the server is declared before it and so outlasts it.
        LumoTest::ScopedXvfbDisplay display(server);
        run = RunButtonApp();
    }
    EXPECT_TRUE(run.mRealDisplay);
    EXPECT_EQ(run.mDriver, "x11");
    ExpectCleanRun(run);
}

} // namespace

#include "ScriptedGameRun.h"
#include "common/TestEnv.h"
#include "game/screens/OptionsDialog.h"
#include "game/screens/VexilCheckbox.h"
#include <gtest/gtest.h>

using namespace Lumo;

namespace {

// A script of the options: each update of the game, bounded in length, is followed by a step of the script,
// given the options dialog while it is up.
class OptionsScript : public GameRun::ScriptedGame
{
public:
    void UpdateFrames() final
    {
        VexilorbApp::UpdateFrames();
        if(mUpdateCount > 30000)
            Shutdown();
        Step(dynamic_cast<OptionsDialog*>(GetDialog(OptionsDialog::OPTIONS_DIALOG_ID)));
    }

protected:
    virtual void Step(OptionsDialog* options) = 0;

    int mStep = 0;
    int mWait = 0;
};

// The player ticks "Fullscreen" in the options and presses Done, then unticks it and presses Done again;
// last the window-mode button is pressed. After each the run notes the window's mode, the vertical-sync
// switches and what the box showed when the options opened.
class ScreenModeGame : public OptionsScript
{
public:
    void Step(OptionsDialog* options) override
    {
        switch(mStep)
        {
        case 0:
            if(FirstRunToMainMenu("Tester", 30))
                Next();
            break;
        case 1:
        case 3:
            // Open the options, tick or untick the box, Done.
            if(!options && mWait == 0)
            {
                Click(mMainMenu->mButtons[5]);
                mWait = 1;
            }
            else if(options && !options->IsAnimating() && ++mWait == 20)
            {
                Note("box shown");
                Click(options->mFullscreenCheckbox.get());
            }
            else if(options && mWait == 30)
            {
                Note("box clicked");
                Click(options->mYesButton.get());
            }
            else if(!options && mWait >= 30 && !mWidgetMover->IsMoving() && ++mWait == 60)
            {
                Note("mode");
                Next();
            }
            break;
        case 2:
        case 4:
            // Time for the switch to settle before the next.
            if(++mWait == 30)
                Next();
            break;
        case 5:
            ButtonReleased(3);
            Note("mode");
            Next();
            Shutdown();
            break;
        default:
            break;
        }
    }
    void FillReport() override { mReport["step"] = std::to_string(mStep); }

private:
    void Next()
    {
        ++mStep;
        mWait = 0;
    }
    void Note(const std::string& what)
    {
        const std::string key = std::to_string(mStep) + " " + what;
        if(what == "mode")
            mReport[key] = std::string(mIsWindowedNow ? "window" : "full screen") +
                           (mVsyncAllowed && mWaitForVSync ? ", vsync" : !mVsyncAllowed && !mWaitForVSync ? "" : ", half");
        else
        {
            auto* options = static_cast<OptionsDialog*>(GetDialog(OptionsDialog::OPTIONS_DIALOG_ID));
            mReport[key] = options->mFullscreenCheckbox->mChecked ? "ticked" : "clear";
        }
    }
};

GameRun::RunResult RunScreenModes(const std::string& name)
{
    return GameRun::RunInChild(LumoTest::ScratchDir() + "/" + name, [] { return std::make_unique<ScreenModeGame>(); });
}

void ExpectBothWays(const GameRun::RunResult& run)
{
    ASSERT_EQ(run["step"], "6");
    EXPECT_EQ(run["1 box shown"], "clear");
    EXPECT_EQ(run["1 box clicked"], "ticked");
    EXPECT_EQ(run["1 mode"], "full screen, vsync");
    EXPECT_EQ(run["3 box shown"], "ticked");
    EXPECT_EQ(run["3 box clicked"], "clear");
    EXPECT_EQ(run["3 mode"], "window") << "unticking brings the window back";
    EXPECT_EQ(run["5 mode"], "full screen, vsync") << "the window-mode button";
    EXPECT_EQ(GameRun::RegistryValue(run, "WaitForVSync"), "1");
}

} // namespace

TEST(ScreenModeTest, TheFullscreenOptionSwitchesBothWaysWithVerticalSyncOnlyInFullScreen)
{
    if(!GameRun::HasDataSet())
        GTEST_SKIP() << "the data set is not built";
    // The headless desktop is larger than the window.
    ExpectBothWays(RunScreenModes("screen-modes"));
}

TEST(ScreenModeTest, OnAnXDesktopTheFullscreenOptionSwitchesBothWays)
{
    GameRun::RunDesktop desktop("1024x768x24");
    if(const std::string missing = desktop.Start(); !missing.empty())
        GTEST_SKIP() << missing;
    ExpectBothWays(RunScreenModes("screen-modes-x"));
}

TEST(ScreenModeTest, OnADesktopNoLargerThanTheWindowTheGameStaysInFullScreen)
{
    GameRun::RunDesktop desktop("800x600x24");
    if(const std::string missing = desktop.Start(); !missing.empty())
        GTEST_SKIP() << missing;
    const GameRun::RunResult run = RunScreenModes("screen-modes-small-desktop");
    ASSERT_EQ(run["step"], "6");
    EXPECT_EQ(run["1 mode"], "full screen, vsync");
    EXPECT_EQ(run["3 box clicked"], "clear");
    EXPECT_EQ(run["3 mode"], "full screen, vsync") << "a window as large as the desktop is full screen";
    EXPECT_EQ(run["5 mode"], "full screen, vsync");
}

namespace {

// A player who once switched hardware acceleration off ticks it again in the options: what the box shows
// after the click, and the notice's header when one came up.
class AccelerationBackOnGame : public OptionsScript
{
public:
    void Step(OptionsDialog* options) override
    {
        if(mStep == 0 && FirstRunToMainMenu("Tester", 30))
            ++mStep;
        else if(mStep == 1 && !options)
        {
            mReport["3d at start"] = mDisplay != nullptr && mDisplay->Is3D() ? "on" : "off";
            Click(mMainMenu->mButtons[5]);
            ++mStep;
        }
        else if(mStep == 2 && options && !options->IsAnimating() && ++mWait == 20)
        {
            mReport["box before"] = options->mAccelCheckbox->mChecked ? "ticked" : "clear";
            Click(options->mAccelCheckbox.get());
        }
        else if(mStep == 2 && mWait >= 20 && ++mWait == 40)
        {
            mReport["box after"] = options->mAccelCheckbox->mChecked ? "ticked" : "clear";
            for(int id : {0})
                if(Dialog* notice = GetDialog(id))
                    mReport["notice"] = notice->mDialogHeader;
            Shutdown();
        }
    }
};

} // namespace

// The stored choice "off" must not make the capability test's answer unknown: the box can be ticked again
// on a machine that passes the test, without the notice that the video card cannot do it.
TEST(ScreenModeTest, AccelerationSwitchedOffInAnEarlierRunCanBeSwitchedOnAgain)
{
    if(!GameRun::HasDataSet())
        GTEST_SKIP() << "the data set is not built";
    const std::string folder = LumoTest::ScratchDir() + "/accel-back-on";
    const GameRun::RunResult run = GameRun::RunInChild(
        folder, [] { return std::make_unique<AccelerationBackOnGame>(); },
        [folder] { GameRun::SeedRegistryNumber(folder, "Is3D", 0); });
    EXPECT_EQ(run["3d at start"], "off");
    EXPECT_EQ(run["box before"], "clear");
    EXPECT_EQ(run["box after"], "ticked");
    EXPECT_EQ(run["notice"], "") << "the test's answer was not known";
}

// Playback as its viewer steers it: fast-forward through recorded input, and the two playback dialogs
// driven by real window messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "app/DemoPlaybackDialogs.h"
#include "common/TestEnv.h"
#include "platform/Clock.h"
#include "platform/Keys.h"
#include "platform/WindowMessages.h"
#include "widgets/EditWidget.h"
#include "widgets/ListWidget.h"
#include "widgets/WidgetManager.h"

using namespace Lumo;
using namespace Platform;

namespace {

// Logs the keys and characters it gets with the update they came at.
struct KeyLog : Widget
{
    // Log reads the update counter through mUpdate at the moment of the event, so an 'A' pressed
    // at update 5 is kept as "5: key 65". A key delivered early or late therefore shows in the
    // text itself.
    void KeyDown(int key) override { Log("key " + std::to_string(key)); }
    void KeyChar(char c) override { Log(std::string("char ") + c); }
    void Log(const std::string& text) { mLog.push_back(std::to_string(*mUpdate) + ": " + text); }
    std::vector<std::string> mLog;
    // Points at the application's own counter and must be set before the first event, as Log
    // dereferences it unchecked.
    const int* mUpdate = nullptr;
};

class PlaybackApp : public AppTest::HeadlessApp
{
public:
    PlaybackApp()
    {
        mLog.mUpdate = &mUpdateCount;
        mLog.Resize(0, 0, 100, 100);
        mRegistryKey.clear();
    }
    ~PlaybackApp() override
    {
        mRecording = false;
        // mLog is a member of this class and dies before the base part does, so it has to leave
        // the widget manager here; otherwise the manager would be left with a pointer to a
        // destroyed widget.
        mWidgetManager->RemoveWidget(&mLog);
    }
    void Start() override
    {
        Init();
        mWidgetManager->AddWidget(&mLog);
        // Without the focus the log would not be the widget that typed keys go to, and the tests
        // that expect an empty log would prove nothing.
        mWidgetManager->SetFocus(&mLog);
    }
    // Turns this run into the playback of the file at path.
    bool Play(const std::string& path)
    {
        // ReadDemoFile takes no path, so the name has to be in place before it is called. On
        // failure the error text is dropped and mPlaying stays true, which is why callers assert
        // on the result.
        mDemoFileName = path;
        mPlaying = true;
        std::string error;
        if (!ReadDemoFile(error))
            return false;
        ReadDemoScreenMode();
        return true;
    }
    void Send(uint32_t message, uintptr_t wParam, intptr_t lParam = 0)
    {
        // Goes straight to the window message handler and past the desktop's queue. The effects
        // are looked for after a Pump or some loop steps.
        HandleWindowMessage(mMainWindow, message, wParam, lParam);
    }
    void Type(const std::string& text)
    {
        // The cast keeps a character above 127 from being sign-extended into a huge wParam.
        for (char c : text)
            Send(WM_CHAR, static_cast<unsigned char>(c));
        Pump();
    }
    // Steps of the main loop as it runs them.
    void Run(int steps)
    {
        for (int i = 0; i < steps; ++i) {
            bool updated = false;
            UpdateAppStep(&updated);
        }
    }
    KeyLog mLog;
};

class PlaybackControlsTest : public ::testing::Test
{
protected:
    void SetUp() override { mPath = LumoTest::ScratchDir() + "/controls.dmo"; }

    // A recording of key presses at these updates, 60 updates long. The recording must not end before a
    // jump target, or its end would stop the jump at once.
    void Record(const std::vector<std::pair<int, int>>& keysAt, int loadingDoneAt = 0)
    {
        // No loop runs here: the recording is made by setting mUpdateCount by hand before each
        // Record call, so keysAt has to be in ascending order of update.
        PlaybackApp app;
        app.mDemoFileName = mPath;
        app.mRecording = true;
        app.RecordDemoScreenMode(true, 60);
        bool loadingDone = false;
        for (auto [update, key] : keysAt) {
            // The end of loading goes in ahead of the first key that is later than loadingDoneAt.
            // With a key at 5 and loadingDoneAt 3, the counter is set to 3 for the loading event
            // and then to 5 for the key. If no key is later, no end of loading is recorded.
            if (!loadingDone && update > loadingDoneAt) {
                app.mUpdateCount = loadingDoneAt;
                app.RecordDemoLoadingDone();
                loadingDone = true;
            }
            app.mUpdateCount = update;
            app.RecordDemoKeyDown(key);
        }
        app.mMarkers.emplace_back("late", 45);
        // The counter at the time of writing gives the recording its length, which is the 60 that
        // the jump to the end aims at.
        app.mUpdateCount = 60;
        app.WriteDemoFile();
        app.mRecording = false;
    }
    std::string mPath;
};

TEST_F(PlaybackControlsTest, FastForwardStopsForEveryRecordedEventOnItsWay)
{
    // Updates 20 and 21 are neighbours, so a fast-forward that handled several updates' events in
    // one go would log a wrong number for one of them.
    Record({{5, 'A'}, {20, 'B'}, {21, 'C'}, {40, 'D'}});
    TestClock clock(1000);
    PlaybackApp player;
    player.Start();
    ASSERT_TRUE(player.Play(mPath));
    // '0' typed: to the end, past all four.
    player.Send(WM_CHAR, '0');
    player.Pump();
    EXPECT_EQ(player.mPlayTarget, 60);
    // The step limit turns a playback that gets stuck into a failed expectation instead of an
    // endless test.
    for (int step = 0; step < 2000 && player.mUpdateCount < 60; ++step) {
        bool updated = false;
        player.UpdateAppStep(&updated);
    }
    EXPECT_EQ(player.mUpdateCount, 60);
    const std::vector<std::string> expected = {"5: key 65", "20: key 66", "21: key 67", "40: key 68"};
    EXPECT_EQ(player.mLog.mLog, expected);
}

TEST_F(PlaybackControlsTest, APlaybackWaitingForItsOwnLoadingStillTakesTheWindowsMessages)
{
    // The recorded run had finished loading at update 3; this one's loading is still going on.
    Record({{5, 'A'}}, 3);
    TestClock clock(1000);
    PlaybackApp player;
    player.Start();
    ASSERT_TRUE(player.Play(mPath));
    player.mLoadingHandled = false;
    player.mLoadingFinished = false;
    // 200 steps of 5 ms are a full second, time for about a hundred updates at 10 ms each. A count
    // of 3 therefore means the playback was held, not that it lacked time.
    for (int step = 0; step < 200; ++step) {
        clock.Advance(5);
        bool updated = false;
        player.UpdateAppStep(&updated);
    }
    EXPECT_EQ(player.mUpdateCount, 3) << "held where the recording's loading ended";
    player.Send(WM_CLOSE, 0);
    for (int step = 0; step < 200 && !player.mShutdown; ++step) {
        clock.Advance(5);
        bool updated = false;
        player.UpdateAppStep(&updated);
    }
    EXPECT_TRUE(player.mShutdown) << "the close was handled while the playback waited";
}

TEST_F(PlaybackControlsTest, TheJumpDialogTakesThePlayersTypingAndNothingElseDoes)
{
    Record({{59, 'Z'}});
    PlaybackApp player;
    player.Start();
    ASSERT_TRUE(player.Play(mPath));
    // Set by hand, because the file itself is 60 updates long and a time such as 1:30 would not
    // fit into it.
    player.mRecordedTotalUpdates = 60000; // ten minutes at 10 ms

    const int presents = player.mFake->mPresents;
    player.Type("j");
    auto* dialog = dynamic_cast<DemoJumpToTimeDialog*>(player.GetDialog(DemoJumpToTimeDialog::DIALOG_ID));
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(player.mPaused);
    EXPECT_GT(player.mFake->mPresents, presents) << "the held playback still shows its dialog";
    EXPECT_FALSE(dialog->mDirty);
    EXPECT_EQ(dialog->mEdit->mText, "") << "the key that opened it is not typed into it";
    // '0' and '9' are playback keys; here they are the time. The held playback's own loop takes them.
    for (char c : std::string("1:30"))
        player.Send(WM_CHAR, static_cast<unsigned char>(c));
    player.Run(20);
    EXPECT_EQ(dialog->mEdit->mText, "1:30");
    // A '0' that got through to the playback would have set the target to the end of the
    // recording.
    EXPECT_EQ(player.mPlayTarget, 0);
    EXPECT_TRUE(player.mLog.mLog.empty()) << "the playback's widgets get none of it";

    player.Send(WM_KEYDOWN, VK_RETURN);
    player.Send(WM_KEYUP, VK_RETURN);
    player.Pump();
    EXPECT_EQ(player.GetDialog(DemoJumpToTimeDialog::DIALOG_ID), nullptr);
    // The time counts back from the end. 1:30 is 90 seconds, and the expected target lies 91
    // seconds of 100 updates before the end: 60000 - 9100 = 50900.
    EXPECT_EQ(player.mPlayTarget, 60000 - 91 * 100);
    EXPECT_FALSE(player.mPaused);
    EXPECT_TRUE(player.mLog.mLog.empty());

    // Closed, typing steers the playback again.
    player.Type("p");
    EXPECT_TRUE(player.mPaused);
}

TEST_F(PlaybackControlsTest, ADoubleClickOnAMarkerJumpsThere)
{
    Record({{59, 'Z'}});
    PlaybackApp player;
    player.Start();
    ASSERT_TRUE(player.Play(mPath));

    player.Type("l");
    auto* dialog = dynamic_cast<DemoMarkerListDialog*>(player.GetDialog(DemoMarkerListDialog::DIALOG_ID));
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(dialog->mUpdates, std::vector<int>{45});
    EXPECT_TRUE(player.mPaused);
    const IntPoint at = dialog->mList->GetAbsPos();
    // Half an item's height below the top of the list, plus 2, falls in the first row, which holds
    // the one marker.
    const intptr_t where = MakeLParam(at.mX + 10, at.mY + dialog->mList->mItemHeight / 2 + 2);
    player.Send(WM_MOUSEMOVE, 0, where);
    player.Send(WM_LBUTTONDOWN, MK_LBUTTON, where);
    player.Send(WM_LBUTTONUP, 0, where);
    // Windows sends the double click in place of the second button press, so the sequence is down,
    // up, double click, up.
    player.Send(WM_LBUTTONDBLCLK, MK_LBUTTON, where);
    player.Send(WM_LBUTTONUP, 0, where);
    player.Pump();
    EXPECT_EQ(player.mPlayTarget, 45);
    EXPECT_EQ(player.GetDialog(DemoMarkerListDialog::DIALOG_ID), nullptr);
    EXPECT_FALSE(player.mPaused);
}

} // namespace

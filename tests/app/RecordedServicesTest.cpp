/*
 * Replays recorded clipboard reads and dialog answers through a second app, then drives the two
 * dialogs that choose where a playback jumps to. RecordingApp plays both the recording and the
 * replaying run, and ScriptedDialog gives preset answers while counting how often it is asked. The
 * two runs share only the bytes of mDemoBuffer, so the replay has to ask its questions in the
 * order in which they were recorded.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/LumoAppBase.h"
#include "app/LumoFileDialog.h"
#include "platform/Clipboard.h"

using namespace Lumo;

namespace {

struct ScriptedDialog : LumoFileDialog
{
    ScriptedDialog(bool answer, std::string file) : LumoFileDialog(false), mAnswer(answer), mFile(std::move(file)) {}
    bool RunDialog(void*) override
    {
        // Counted before the answer is looked at, so a cancelled dialog counts as shown too.
        ++mShown;
        if (mAnswer)
            mChosenFiles.push_back(mFile);
        return mAnswer;
    }
    bool mAnswer;
    std::string mFile;
    int mShown = 0;
};

struct RecordingApp : LumoAppBase
{
    void EnforceCursor() override {}
    // This body runs before the base destructor, so LumoAppBase is torn down with recording
    // already off.
    ~RecordingApp() override { mRecording = false; }
};

// A recorded run's clipboard reads and file-dialog answers come back from the recording in a playback,
// whatever the clipboard holds then and without showing a dialog; a playback never writes the clipboard.
TEST(RecordedServicesTest, ClipboardAndFileDialogsReplayFromTheRecording)
{
    Buffer recording;
    {
        RecordingApp recorder;
        recorder.mRecording = true;
        Platform::SetClipboardText("from the desk");
        EXPECT_EQ(recorder.GetClipboard(), "from the desk");
        ScriptedDialog chosen(true, "/levels/meadow1.dat");
        EXPECT_TRUE(chosen.DoDialog());
        ScriptedDialog cancelled(false, "");
        EXPECT_FALSE(cancelled.DoDialog());
        recorder.mUpdateCount = 5;
        // Taken inside the block because recorder and its mDemoBuffer end at the closing brace.
        recording.SetData(recorder.mDemoBuffer.GetDataPtr(), recorder.mDemoBuffer.GetDataLen());
    }

    RecordingApp player;
    player.mPlaying = true;
    player.mDemoBuffer.SetData(recording.GetDataPtr(), recording.GetDataLen());
    player.mDemoBuffer.SeekFront();
    Platform::SetClipboardText("changed since");
    EXPECT_EQ(player.GetClipboard(), "from the desk");
    // The script says the opposite of the recorded answer, so a replay that fell through to
    // RunDialog would fail here; the cancelled dialog below is reversed in the same way.
    ScriptedDialog chosen(false, "/elsewhere.dat");
    EXPECT_TRUE(chosen.DoDialog());
    EXPECT_EQ(chosen.GetFileName(), "/levels/meadow1.dat");
    ScriptedDialog cancelled(true, "/would/be/chosen.dat");
    EXPECT_FALSE(cancelled.DoDialog());
    EXPECT_EQ(chosen.mShown + cancelled.mShown, 0) << "nothing is shown in a playback";
    player.CopyToClipboard("written by the playback");
    EXPECT_EQ(Platform::GetClipboardText(), "changed since");
    EXPECT_EQ(player.PeekClipboard(), "") << "peeking reads nothing in a playback";
}

} // namespace

#include "app/DemoPlaybackDialogs.h"
#include "platform/Registry.h"
#include "platform/RegistryStore.h"
#include "widgets/EditWidget.h"
#include "widgets/ListWidget.h"

namespace {

TEST(RecordedServicesTest, PlaybackDialogsJumpToAMarkerOrATypedTime)
{
    RecordingApp app;
    app.mPlaying = true;
    app.mRecordedTotalUpdates = 60000; // ten minutes at 10 ms
    app.mUpdateCount = 1000;
    app.mRegistryKey = "Lumo\\PlaybackTest";
    // At update 1000 the marker at 500 is already behind. The list shows the time left at the end
    // of the run: (60000 - 30100) updates of 10 ms are 299 seconds, or 00:04:59.
    app.mMarkers = {{"passed", 500}, {"fever", 30100}, {"end", 59900}};

    ASSERT_TRUE(app.HandleDemoPlaybackChar('l'));
    auto* list = dynamic_cast<DemoMarkerListDialog*>(app.GetDialog(DemoMarkerListDialog::DIALOG_ID));
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(app.mPaused) << "the playback holds while the dialog is up";
    ASSERT_EQ(list->mList->GetLineCount(), 2) << "only markers still ahead";
    EXPECT_EQ(list->mList->GetStringAt(0), "fever (00:04:59)");
    EXPECT_EQ(list->mList->GetStringAt(1), "end (00:00:01)");
    list->ListClicked(0, 0, 1);
    EXPECT_NE(app.GetDialog(DemoMarkerListDialog::DIALOG_ID), nullptr) << "a single click only selects";
    // The second click closes the dialog, so list must not be used after this call.
    list->ListClicked(0, 0, 2);
    EXPECT_EQ(app.mPlayTarget, 30100);
    EXPECT_EQ(app.GetDialog(DemoMarkerListDialog::DIALOG_ID), nullptr);
    EXPECT_FALSE(app.mPaused);

    // The typed time is kept only where the settings already exist.
    Platform::RegCreateKey(Platform::HKEY_CURRENT_USER, "SOFTWARE\\Lumo\\PlaybackTest");
    ASSERT_TRUE(app.HandleDemoPlaybackChar('J'));
    auto* jump = dynamic_cast<DemoJumpToTimeDialog*>(app.GetDialog(DemoJumpToTimeDialog::DIALOG_ID));
    ASSERT_NE(jump, nullptr);
    EXPECT_EQ(jump->mEdit->mText, "");
    jump->mEdit->SetText("1:30");
    jump->ButtonReleased(Dialog::ID_OK);
    // 1:30 is 90 seconds and the jump goes one second further back: 91 * 100 updates before 60000
    // is update 50900.
    EXPECT_EQ(app.mPlayTarget, 60000 - 91 * 100) << "counted back from the end";
    EXPECT_EQ(app.GetDialog(DemoJumpToTimeDialog::DIALOG_ID), nullptr);

    ASSERT_TRUE(app.HandleDemoPlaybackChar('j'));
    jump = dynamic_cast<DemoJumpToTimeDialog*>(app.GetDialog(DemoJumpToTimeDialog::DIALOG_ID));
    ASSERT_NE(jump, nullptr);
    EXPECT_EQ(jump->mEdit->mText, "1:30") << "the last time typed is offered again";
    jump->ButtonReleased(Dialog::ID_CANCEL);
    EXPECT_EQ(app.mPlayTarget, 60000 - 91 * 100);
    // Playback is switched off before the pending deletions run and the app is destroyed.
    app.mPlaying = false;
    app.ProcessSafeDeleteList();
}

} // namespace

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
        recording.SetData(recorder.mDemoBuffer.GetDataPtr(), recorder.mDemoBuffer.GetDataLen());
    }

    RecordingApp player;
    player.mPlaying = true;
    player.mDemoBuffer.SetData(recording.GetDataPtr(), recording.GetDataLen());
    player.mDemoBuffer.SeekFront();
    Platform::SetClipboardText("changed since");
    EXPECT_EQ(player.GetClipboard(), "from the desk");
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

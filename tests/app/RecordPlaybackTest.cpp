/*
 * Records a scripted run and plays it back after everything around it has changed, expecting the
 * same log and the same pictures. In the recorded run ScriptedApp pushes mouse and key events at
 * fixed updates; they reach TraceWidget, whose handlers log them and call Act, which consults the
 * registry, a file, the clipboard, a server and the random numbers. Act logs each answer and turns
 * the random draw into the widget's colour, so the frame hashes depend on it too. The recording
 * happens in a forked child that hands its results back in a text file, and the playback then runs
 * in the test's own process.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "common/LoopbackServer.h"
#include "common/TestEnv.h"
#include "foundation/Buffer.h"
#include "foundation/MD5.h"
#include "foundation/Random.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "online/HTTPTransfer.h"
#include "platform/Clipboard.h"
#include "platform/Clock.h"
#include "platform/Registry.h"
#include "platform/RegistryStore.h"
#include "widgets/Widget.h"
#include "widgets/WidgetManager.h"

using namespace Lumo;

namespace {

constexpr const char* REGISTRY_KEY = "Halvane\\RecordRun";
// Lies after the script's last event at update 90 and is a multiple of 40, so the final hash is
// taken in the very update that shuts the run down.
constexpr int LAST_UPDATE = 160;

class ScriptedApp;

// Everything the program sees goes into the trace: input, settings, files, clipboard, network answers and
// random draws; its picture follows from them.
struct TraceWidget : Widget
{
    explicit TraceWidget(ScriptedApp* app) : mApp(app) {}
    void MouseDown(int x, int y, int button, int clicks) override;
    void KeyDown(int key) override;
    void KeyChar(char c) override;
    void Draw(Graphics* g) override
    {
        // Takes red, green and blue from the high, middle and low byte: the starting 0x204060
        // gives 32, 64 and 96.
        g->SetColor(Color(static_cast<int>(mColor >> 16 & 255), static_cast<int>(mColor >> 8 & 255),
                          static_cast<int>(mColor & 255)));
        g->FillRect(0, 0, mWidth, mHeight);
        g->SetColor(Color(255, 255, 255));
        g->FillRect(mMarkX, mMarkY, 8, 8);
    }
    ScriptedApp* mApp;
    uint32_t mColor = 0x204060;
    int mMarkX = 0, mMarkY = 0;
};

class ScriptedApp : public AppTest::HeadlessApp
{
public:
    ScriptedApp(std::string dataFile, int port) : mDataFile(std::move(dataFile)), mPort(port)
    {
        mRegistryKey = REGISTRY_KEY;
        // A loading thread that ends at once: the playback waits for its own as the recorded run did.
        mAutoStartLoading = true;
        mLoadingHandled = false;
    }
    void InitHook() override
    {
        // The manager gets a bare pointer while mTrace keeps ownership, so ShutdownHook has to
        // take the widget out before the application frees it.
        mTrace = std::make_unique<TraceWidget>(this);
        mTrace->Resize(0, 0, mWidth, mHeight);
        mWidgetManager->AddWidget(mTrace.get());
        mWidgetManager->SetFocus(mTrace.get());
    }
    void ShutdownHook() override { mWidgetManager->RemoveWidget(mTrace.get()); }

    // With the update number in front, an event replayed with the right content at the wrong
    // update still breaks the comparison.
    void Log(const std::string& line) { mLog.push_back(std::to_string(mUpdateCount) + ": " + line); }

    // What a click makes the program do.
    void Act()
    {
        int counter = 0;
        RegistryReadInteger("Counter", &counter);
        Log("counter " + std::to_string(counter));
        // Raises the value for the next Act, so in the recorded run a later read depends on this
        // write: 7 first, then 8.
        RegistryWriteInteger("Counter", counter + 1);
        Buffer file;
        const bool read = ReadBufferFromFile(mDataFile, &file);
        Log("file " + std::to_string(read) + " " + std::string(file.GetDataPtr(), file.GetDataPtr() + file.GetDataLen()));
        // The new contents name the update, so the next read of the file shows which Act wrote it.
        const std::string next = "written at " + std::to_string(mUpdateCount);
        Log("write " + std::to_string(WriteBytesToFile(mDataFile, next.data(), static_cast<int>(next.size()))));
        Log("clipboard " + GetClipboard());
        HTTPTransfer transfer;
        transfer.GetURL("http://127.0.0.1:" + std::to_string(mPort) + "/score");
        // Blocks until the transfer is over; the result code and content logged next would
        // otherwise depend on timing.
        transfer.WaitFor();
        Log("http " + std::to_string(transfer.GetResultCode()) + " " + transfer.GetContent());
        const int32_t draw = NextRandom();
        Log("random " + std::to_string(draw));
        // The low 24 bits of the draw become the colour, which carries a differing random number
        // into the frame hash as well as the log.
        mTrace->mColor = static_cast<uint32_t>(draw) & 0xFFFFFF;
        mTrace->MarkDirty();
    }

    void UpdateFrames() override
    {
        AppTest::HeadlessApp::UpdateFrames();
        // The script feeds the desktop's queue only while recording; a playback takes it from the file.
        if (mRecording) {
            switch (mUpdateCount) {
            case 20:
                AppTest::PushMouse(mMainWindow, SDL_MOUSEMOTION, 40, 50);
                AppTest::PushMouse(mMainWindow, SDL_MOUSEBUTTONDOWN, 40, 50, SDL_BUTTON_LEFT);
                AppTest::PushMouse(mMainWindow, SDL_MOUSEBUTTONUP, 40, 50, SDL_BUTTON_LEFT);
                break;
            case 60:
                AppTest::PushKey(mMainWindow, true, SDLK_a, 0);
                AppTest::PushKey(mMainWindow, false, SDLK_a, 0);
                break;
            case 90:
                AppTest::PushMouse(mMainWindow, SDL_MOUSEMOTION, 200, 120);
                AppTest::PushMouse(mMainWindow, SDL_MOUSEBUTTONDOWN, 200, 120, SDL_BUTTON_RIGHT);
                AppTest::PushMouse(mMainWindow, SDL_MOUSEBUTTONUP, 200, 120, SDL_BUTTON_RIGHT);
                break;
            default:
                break;
            }
        }
        // Hashes fall at updates 40, 80, 120 and 160, so one follows each scripted event at 20, 60
        // and 90. The check stands before the shutdown below, because ShutdownHook removes the
        // widget.
        if (mUpdateCount % 40 == 0 && mUpdateCount > 0)
            mFrameHashes.push_back(FrameHash());
        if (mUpdateCount >= LAST_UPDATE)
            Shutdown();
    }

    // The picture the widgets give at this update, drawn apart from the display's own timing.
    std::string FrameHash()
    {
        // Draws the widget into an image of its own, so the hash does not depend on when or how
        // often the loop redraws.
        MemoryImage frame(this);
        frame.Allocate(mWidth, mHeight);
        Graphics g(&frame);
        mTrace->Draw(&g);
        MD5Context context;
        MD5Init(context);
        // Four bytes a pixel; the cast comes first so that the whole product is computed as
        // size_t.
        MD5Update(context, frame.GetPixels(), static_cast<size_t>(mWidth) * mHeight * 4);
        uint8_t digest[16];
        MD5Final(digest, context);
        std::string hex;
        // High half of each byte first, so 0x3f is written as "3f".
        for (uint8_t byte : digest)
            hex += "0123456789abcdef"[byte >> 4], hex += "0123456789abcdef"[byte & 15];
        return hex;
    }

    std::string mDataFile;
    int mPort;
    std::unique_ptr<TraceWidget> mTrace;
    std::vector<std::string> mLog;
    std::vector<std::string> mFrameHashes;
};

// Defined down here because the handlers call into ScriptedApp, which is merely declared where the
// widget is.
void TraceWidget::MouseDown(int x, int y, int button, int clicks)
{
    mApp->Log("down " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(button) + " " +
              std::to_string(clicks));
    mMarkX = x;
    mMarkY = y;
    mApp->Act();
}

// Logs without calling Act, as KeyChar does that; otherwise a key press that also yields a
// character would act twice.
void TraceWidget::KeyDown(int key) { mApp->Log("key " + std::to_string(key)); }

void TraceWidget::KeyChar(char c)
{
    mApp->Log(std::string("char ") + c);
    mApp->Act();
}

void WriteFile(const std::string& path, const std::string& text)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

void SetCounter(int value)
{
    // A DWORD with its low byte first. The upper three bytes are fixed at zero, so value has to
    // stay within 0 to 255.
    const uint8_t bytes[4] = {static_cast<uint8_t>(value), 0, 0, 0};
    Platform::RegCreateKey(Platform::HKEY_CURRENT_USER, std::string("SOFTWARE\\") + REGISTRY_KEY);
    Platform::RegWriteValue(Platform::HKEY_CURRENT_USER, std::string("SOFTWARE\\") + REGISTRY_KEY, "Counter",
                            Platform::REG_DWORD, bytes, 4);
}

struct Outcome
{
    std::vector<std::string> mLog, mFrameHashes;
};

Outcome RunScripted(const std::string& mode, const std::string& recording, const std::string& dataFile, int port)
{
    // Declared before the application so that it outlives it. Both runs start at 1000, which keeps
    // the starting time from being a difference between them.
    Platform::TestClock clock(1000);
    ScriptedApp app(dataFile, port);
    const std::string demo = "-demofile=" + recording;
    const char* argv[] = {"game", mode.c_str(), demo.c_str()};
    app.SetCommandLine(3, argv);
    app.Init();
    app.Start();
    app.Shutdown();
    // The lists are copied out while the application still exists.
    return {app.mLog, app.mFrameHashes};
}

TEST(RecordPlaybackTest, APlaybackSeesWhatTheRecordedRunSawWhateverTheMachineHoldsNow)
{
    const std::string recording = LumoTest::ScratchDir() + "/scripted.dmo";
    const std::string dataFile = LumoTest::ScratchDir() + "/scripted.txt";
    WriteFile(dataFile, "first contents");
    SetCounter(7);
    Platform::SetClipboardText("clip of the recorded run");
    // The recorded run is a process of its own, as a program's run is: what it takes from process-wide
    // counters (transfer numbers) starts where the playback's does.
    const std::string outcomeFile = LumoTest::ScratchDir() + "/recorded.txt";
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        LumoTest::LoopbackServer server({{"HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nhello"},
                                         {"HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nworld"}});
        Outcome run = RunScripted("-record", recording, dataFile, server.Port());
        std::string text;
        for (const std::string& line : run.mLog)
            text += line + "\n";
        // Separates log from hashes. A log line starts with an update number and so cannot be
        // taken for it.
        text += "--\n";
        for (const std::string& hash : run.mFrameHashes)
            text += hash + "\n";
        WriteFile(outcomeFile, text);
        // Leaves without the cleanup and exit handlers of the test program copied by the fork. The
        // outcome is already on disk, since WriteFile closes its file.
        _exit(0);
    }
    int status = 0;
    // The outcome file is complete once the child has ended; a crash or a non-zero exit stops the
    // test here.
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    Outcome recorded;
    {
        std::ifstream in(outcomeFile);
        std::string line;
        bool hashes = false;
        while (std::getline(in, line)) {
            if (line == "--")
                hashes = true;
            else
                (hashes ? recorded.mFrameHashes : recorded.mLog).push_back(line);
        }
    }
    ASSERT_GE(recorded.mLog.size(), 10u);
    // The first line is the mouse press and the second the counter. Finding 7 proves that the
    // recorded run really read the registry, as two runs that both missed it would agree as well.
    EXPECT_NE(recorded.mLog[1].find("counter 7"), std::string::npos) << recorded.mLog[1];

    // Everything outside changes, and no server answers any more.
    WriteFile(dataFile, "changed contents");
    SetCounter(99);
    Platform::SetClipboardText("another clip");
    // Port 1 also makes Act build a different URL from the recorded one, so an equal "http" line
    // has to come from the recording.
    Outcome replayed = RunScripted("-play", recording, dataFile, 1);

    EXPECT_EQ(replayed.mLog, recorded.mLog);
    EXPECT_EQ(replayed.mFrameHashes, recorded.mFrameHashes);
    // 160 / 40 = 4; without this, two empty lists would pass as equal.
    EXPECT_EQ(recorded.mFrameHashes.size(), static_cast<size_t>(LAST_UPDATE / 40));
    std::FILE* f = std::fopen(dataFile.c_str(), "rb");
    char text[64] = {};
    // Reads at most 63 bytes into a zeroed buffer, which leaves the terminator that the string
    // comparison needs.
    std::fread(text, 1, sizeof(text) - 1, f);
    std::fclose(f);
    EXPECT_STREQ(text, "changed contents") << "a playback writes no file";
    EXPECT_EQ(Platform::GetClipboardText(), "another clip");
}

} // namespace

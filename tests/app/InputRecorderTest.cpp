/*
 * Checks that input is recorded as a compact bit stream and comes back as the same calls at the
 * same updates. A RecorderApp that records packs events into mDemoBuffer, each stamped with the
 * updates since the one before; one that plays calls ProcessDemo for each update, and its Probe
 * logs what reaches the widget. Value events, such as synced numbers and HTTP results, hold up the
 * stream until the matching operation takes them. Other tests write streams and files by hand to
 * see how damaged lengths, counts and padding are handled.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "app/DemoHTTPRecorder.h"
#include "app/LumoAppBase.h"
#include "common/TestEnv.h"
#include "foundation/Buffer.h"
#include "platform/WindowMessages.h"
#include "widgets/WidgetManager.h"

using namespace Lumo;
using namespace Platform;

namespace {

// Logs every input call the widget manager hands on.
struct Probe : Widget
{
    void MouseMove(int x, int y) override { Log("move " + Pos(x, y)); }
    void MouseDown(int x, int y, int clicks) override { Log("down " + Pos(x, y) + " " + std::to_string(clicks)); }
    void MouseUp(int x, int y, int clicks) override { Log("up " + Pos(x, y) + " " + std::to_string(clicks)); }
    void MouseWheel(int delta) override { Log("wheel " + std::to_string(delta)); }
    void KeyDown(int key) override { Log("key " + std::to_string(key)); }
    void KeyUp(int key) override { Log("keyup " + std::to_string(key)); }
    void KeyChar(char c) override { Log(std::string("char ") + c); }
    static std::string Pos(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }
    // The update number is part of each line, so a call replayed at the wrong update makes the
    // logs differ.
    void Log(const std::string& text) { mLog.push_back(std::to_string(*mUpdate) + ": " + text); }
    std::vector<std::string> mLog;
    // Points at the application's own counter, so lines carry its current value. It must be set
    // before any input arrives, because Log reads it unchecked.
    const int* mUpdate = nullptr;
};

// Reads the bits of a stream back as a string of '0' and '1', least significant first.
std::string Bits(const Buffer& buffer, size_t from = 0)
{
    std::string out;
    // The size mark counts bits, so the unused bits of the last byte are left out.
    for (size_t i = from; i < buffer.GetSizeMark(); ++i)
        out += ((buffer.GetDataPtr()[i / 8] >> (i % 8)) & 1) ? '1' : '0';
    return out;
}

// Builds the expected side for Bits from the low n bits, lowest first: Field(3, 5) is "11000".
// Negative values are cut to two's complement, so -31 in six bits is 33, or "100001".
std::string Field(uint32_t value, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += ((value >> i) & 1) ? '1' : '0';
    return out;
}

class RecorderApp : public LumoAppBase
{
public:
    RecorderApp()
    {
        // Demo files carry this text, and ReadDemoFile refuses one whose text differs.
        mProductVersion = "Test 1.0";
        mProbe.mUpdate = &mUpdateCount;
        // Larger than the 4095 a 12-bit coordinate can reach, so every replayed mouse position
        // falls on the probe.
        mProbe.Resize(0, 0, 5000, 5000);
        mProbe.mMouseVisible = true;
        mWidgetManager->AddWidget(&mProbe);
        mWidgetManager->SetFocus(&mProbe);
    }
    ~RecorderApp() override
    {
        // Recording is switched off first so that destruction has no demo to write. The probe is a
        // member and goes before the base class's widget manager, so it has to be taken out here.
        mRecording = false;
        mWidgetManager->RemoveWidget(&mProbe);
    }
    void EnforceCursor() override {}
    Probe mProbe;
};

class InputRecorderTest : public ::testing::Test
{
protected:
    void SetUp() override { mPath = LumoTest::ScratchDir() + "/run.dmo"; }
    std::string mPath;
};

TEST_F(InputRecorderTest, WriterBitsForGapsMovesAndButtons)
{
    RecorderApp app;
    app.mRecording = true;
    app.mUpdateCount = 40;
    app.RecordDemoKeyDown('A');
    // Two fillers of 15, then the delta of 10 and the key event.
    EXPECT_EQ(Bits(app.mDemoBuffer), Field(15, 4) + "0" + Field(31, 5) + Field(15, 4) + "0" + Field(31, 5) +
                                         Field(10, 4) + "0" + Field(3, 5) + Field('A', 8));

    struct Case
    {
        int fromX, fromY, x, y;
        uint32_t message;
        std::string payload; // after the 4-bit delta
    };
    // Moves of 31 pixels fit two signed 6-bit differences, while 32 needs the long form with two
    // 12-bit positions. A move to the same place writes nothing, but a button event is written
    // even there. A button takes the short flag, code 1, a bit for down or up, and three signed
    // bits of clicks, lowest first: "011" is 6, which stands for -2, a right double click, and
    // "100" is 1, a left click.
    const Case cases[] = {
        {100, 100, 132, 100, WM_MOUSEMOVE, "0" + Field(0, 5) + Field(132, 12) + Field(100, 12)},
        {100, 100, 131, 100, WM_MOUSEMOVE, "1" "0" + Field(31, 6) + Field(0, 6)},
        {100, 100, 69, 90, WM_MOUSEMOVE, "1" "0" + Field(static_cast<uint32_t>(-31), 6) + Field(static_cast<uint32_t>(-10), 6)},
        {100, 100, 100, 100, WM_MOUSEMOVE, ""},
        {100, 100, 100, 100, WM_RBUTTONDBLCLK, "1" "1" "1" "011"},
        {100, 100, 100, 100, WM_LBUTTONUP, "1" "1" "0" "100"},
        // Outside the field: clamped, and the player starts from the clamped place.
        {100, 100, -50, 9000, WM_MOUSEMOVE, "0" + Field(0, 5) + Field(0, 12) + Field(4095, 12)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        app.mDemoBuffer.Clear();
        // Makes the delta 0 for every case, so no fillers come in and each payload follows four
        // zero bits.
        app.mLastEventUpdate = app.mUpdateCount;
        app.mLastMouseX = c.fromX;
        app.mLastMouseY = c.fromY;
        app.RecordDemoMouse(c.message, c.x, c.y);
        EXPECT_EQ(Bits(app.mDemoBuffer), c.payload.empty() ? "" : Field(0, 4) + c.payload);
    }
    // The clamped place is what the recorder remembers, because the player measures the next short
    // move from there too.
    EXPECT_EQ(app.mLastMouseX, 0);
    EXPECT_EQ(app.mLastMouseY, 4095);
}

// Records a script through the recorder, writes the file and plays it back into a second application.
TEST_F(InputRecorderTest, RecordedRunReplaysTheSameCallsAtTheSameUpdates)
{
    std::vector<std::string> recordedLog;
    int syncedValue = 1234;
    {
        RecorderApp app;
        app.mDemoFileName = mPath;
        app.mRecording = true;
        app.mMarkers.emplace_back("start", 3);
        app.RecordDemoScreenMode(true, 60);
        app.mUpdateCount = 2;
        app.RecordDemoMouse(WM_MOUSEMOVE, 200, 150);
        app.RecordDemoMouseEnter(true);
        // The button goes down 5 right of and 2 above the last position, so a move is recorded
        // ahead of it. The release and the later double click happen in the same place and need
        // none.
        app.RecordDemoMouse(WM_LBUTTONDOWN, 205, 148);
        app.RecordDemoMouse(WM_LBUTTONUP, 205, 148);
        app.mUpdateCount = 3;
        app.RecordDemoMouse(WM_RBUTTONDBLCLK, 205, 148);
        app.mUpdateCount = 50;
        app.RecordDemoKeyDown(VK_RETURN);
        app.RecordDemoMessage(WM_CHAR, app.mMainWindow, 'x', 0);
        app.RecordDemoMessage(WM_KEYUP, app.mMainWindow, VK_RETURN, 0);
        // While recording this stores the value; while playing the same call overwrites its
        // argument with the stored one.
        app.DemoSyncInt(syncedValue);
        app.mUpdateCount = 51;
        // The wheel distance sits in the high word of the message parameter. At 120 a notch, -240
        // comes back as -2.
        app.RecordDemoMessage(WM_MOUSEWHEEL, app.mMainWindow, static_cast<uintptr_t>(-240) << 16, 0);
        // The count at the time of writing becomes the recording's total, which the player reads
        // back as 60.
        app.mUpdateCount = 60;
        app.WriteDemoFile();
    }
    RecorderApp player;
    player.mDemoFileName = mPath;
    player.mPlaying = true;
    std::string error;
    ASSERT_TRUE(player.ReadDemoFile(error)) << error;
    EXPECT_EQ(player.mRecordedTotalUpdates, 60);
    ASSERT_EQ(player.mMarkers.size(), 1u);
    EXPECT_EQ(player.mMarkers.front().first, "start");
    // The screen mode was recorded first, so it has to be taken from the stream before ProcessDemo
    // sees any event.
    player.ReadDemoScreenMode();
    EXPECT_EQ(player.mRefreshRate, 60);
    player.mPlayTarget = player.mRecordedTotalUpdates;
    // Differs from the recorded 1234, so a sync that left the argument alone would be noticed.
    int replayedValue = 0;
    // Runs past the recorded 60 updates to show that nothing more is delivered after the end.
    for (; player.mUpdateCount < 80; ++player.mUpdateCount) {
        player.ProcessDemo();
        if (player.mUpdateCount == 50) {
            // The value event waits for its operation; the events after it follow once it is read.
            EXPECT_EQ(player.mProbe.mLog.back(), "50: keyup 13");
            player.DemoSyncInt(replayedValue);
            player.ProcessDemo();
        }
    }
    EXPECT_EQ(replayedValue, syncedValue);
    const std::vector<std::string> expected = {
        "2: move 200,150", "2: move 205,148", "2: down 205,148 1", "2: up 205,148 1",
        "3: down 205,148 -2", "50: key 13", "50: char x", "50: keyup 13", "51: wheel -2",
    };
    EXPECT_EQ(player.mProbe.mLog, expected);
    EXPECT_TRUE(player.mMouseInWindow);
    // The end mark ended the stream; the fast-forward to the end stops there.
    EXPECT_TRUE(player.mDemoBuffer.AtEnd());
    EXPECT_LE(player.mPlayTarget, player.mUpdateCount);
}

TEST_F(InputRecorderTest, PaddingAfterTheLastEventIsNoPhantomEvent)
{
    // A stream without the end mark: one key event (18 bits) and six bits of zero padding, which would
    // read as a short move with no payload left.
    RecorderApp player;
    player.mPlaying = true;
    Buffer stream;
    stream.WriteNumBits(0, 4);
    stream.WriteNumBits(0, 1);
    stream.WriteNumBits(3, 5);
    stream.WriteNumBits('K', 8);
    stream.WriteNumBits(0, 6);
    // The data is passed on in whole bytes, 24 bits for an event of 18, so its length alone does
    // not show where the events end.
    player.mDemoBuffer.SetData(stream.GetDataPtr(), stream.GetDataLen());
    player.mDemoBuffer.SeekFront();
    player.mPlayToEnd = true;
    for (int i = 0; i < 3; ++i, ++player.mUpdateCount)
        player.ProcessDemo();
    EXPECT_EQ(player.mProbe.mLog, std::vector<std::string>{"0: key 75"});
    // Reaching the end has to clear the request, or the player would go on fast-forwarding with
    // nothing left to play.
    EXPECT_FALSE(player.mPlayToEnd);
}

void WriteFile(const std::string& path, const Buffer& data)
{
    // Binary mode keeps the bytes as they are. Opening cuts off old contents, so each case
    // replaces the file of the one before, and the destructor flushes it before the reader opens
    // it.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.GetDataPtr()), static_cast<std::streamsize>(data.GetDataLen()));
}

// The part both versions share: a magic number, the version, the seed 77 and the product text
// behind a 16-bit length. Version 2 continues with a marker block behind its length, and then both
// have the total updates and the event bytes.
Buffer Header(uint32_t version, const std::string& text)
{
    Buffer b;
    b.WriteLong(0x42BEEF78);
    b.WriteLong(version);
    b.WriteLong(77);
    b.WriteShort(static_cast<uint16_t>(text.size()));
    b.WriteBytes(text.data(), text.size());
    return b;
}

TEST_F(InputRecorderTest, ReaderRefusesDamagedFilesAndReadsVersionOne)
{
    // The reader only stores these bytes, so their values do not matter and only the length is
    // compared.
    const std::string events = "\x12\x34\x56";
    struct Case
    {
        const char* name;
        Buffer data;
        std::string error;
    };
    std::vector<Case> cases;
    {
        Buffer b;
        b.WriteLong(0x12345678);
        cases.push_back({"magic", b, "Invalid demo file."});
    }
    cases.push_back({"other product", Header(2, "Other 2.0"), "This demo file appears to be for 'Other 2.0'"});
    {
        Buffer b = Header(2, "Test 1.0");
        b.WriteLong(0x7FFFFFFF); // marker block longer than the file
        b.WriteLong(10);
        b.WriteBytes(events.data(), events.size());
        cases.push_back({"marker length", b, "Invalid demo file."});
    }
    {
        Buffer b = Header(2, "Test 1.0");
        Buffer block;
        block.WriteLong(1000000); // more markers than the block holds
        block.WriteString("a");
        block.WriteLong(5);
        // The block's length is correct here, so the reader gets as far as the count inside it and
        // has to refuse that.
        b.WriteLong(static_cast<uint32_t>(block.GetDataLen()));
        b.WriteBytes(block.GetDataPtr(), block.GetDataLen());
        b.WriteLong(10);
        b.WriteBytes(events.data(), events.size());
        cases.push_back({"marker count", b, "Invalid demo file."});
    }
    {
        Buffer b = Header(1, "Test 1.0");
        b.WriteLong(10); // total updates, no events
        cases.push_back({"no events", b, "Invalid demo file."});
    }
    {
        Buffer b = Header(1, "Test 1.0");
        b.WriteShort(0xFFFF); // a version text length beyond the file
        Buffer c;
        c.WriteLong(0x42BEEF78);
        c.WriteLong(2);
        c.WriteLong(1);
        // Claims 5000 characters where two follow.
        c.WriteShort(5000);
        c.WriteBytes("Te", 2);
        cases.push_back({"text length", c, "Invalid demo file."});
    }
    {
        // The total comes straight after the product text, as version 1 has no marker block.
        Buffer b = Header(1, "Test 1.0");
        b.WriteLong(10);
        b.WriteBytes(events.data(), events.size());
        cases.push_back({"version 1", b, ""});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(mPath, c.data);
        RecorderApp app;
        app.mDemoFileName = mPath;
        std::string error;
        // An empty error text in the table means that the file must load.
        EXPECT_EQ(app.ReadDemoFile(error), c.error.empty());
        EXPECT_EQ(error, c.error);
        if (c.error.empty()) {
            EXPECT_EQ(app.mSeed, 77);
            EXPECT_EQ(app.mRecordedTotalUpdates, 10);
            EXPECT_EQ(app.mDemoBuffer.GetDataLen(), events.size());
        }
    }
    RecorderApp app;
    app.mDemoFileName = mPath + ".missing";
    std::string error;
    EXPECT_FALSE(app.ReadDemoFile(error));
    // A missing file gets its own message with the path, unlike a damaged one.
    EXPECT_EQ(error, "Demo file not found: " + mPath + ".missing");
}

TEST_F(InputRecorderTest, OversizedSyncedLengthStopsPlayback)
{
    RecorderApp player;
    player.mPlaying = true;
    Buffer stream;
    stream.WriteNumBits(0, 4);
    stream.WriteNumBits(0, 1);
    // Code 18 is the event DemoSyncString looks for. Its length is close to the 32-bit limit, so
    // adding it to a position in 32 bits would wrap and seem to fit. It has to be compared with
    // what is left in the stream instead.
    stream.WriteNumBits(18, 5);
    stream.WriteLong(0xFFFFFFF0);
    stream.WriteBytes("abc", 3);
    player.mDemoBuffer.SetData(stream.GetDataPtr(), stream.GetDataLen());
    player.mDemoBuffer.SeekFront();
    std::string text = "kept";
    player.DemoSyncString(text);
    // A failed sync leaves the caller's text as it was, and moving to the end keeps the bytes
    // behind the bad length from being read as events.
    EXPECT_EQ(text, "kept");
    EXPECT_TRUE(player.mDemoBuffer.AtEnd());
}

TEST_F(InputRecorderTest, PlaybackKeysAndJumpTime)
{
    RecorderApp app;
    app.mPlaying = true;
    // At 10 ms an update, 100 updates make a second, which the targets below build on.
    app.mMsPerUpdate = 10;
    app.mRecordedTotalUpdates = 60000; // ten minutes
    app.mUpdateCount = 100;
    struct Case
    {
        char key;
        int target;
    };
    // The digits aim at a distance from the end: '0' is the end itself, '9' is 500 updates or 5 s
    // before it, '7' is 30 s and '4' is 2 minutes. The 'n' key goes one update on from the current
    // 100.
    for (const Case c : {Case{'0', 60000}, Case{'7', 57000}, Case{'4', 48000}, Case{'9', 59500}, Case{'n', 101}}) {
        app.mPlayTarget = 0;
        EXPECT_TRUE(app.HandleDemoPlaybackChar(c.key));
        EXPECT_EQ(app.mPlayTarget, c.target) << c.key;
    }
    EXPECT_TRUE(app.mStepOnce);
    EXPECT_TRUE(app.HandleDemoPlaybackChar('+'));
    EXPECT_DOUBLE_EQ(app.mUpdateMultiplier, 1.5);
    EXPECT_TRUE(app.HandleDemoPlaybackChar('='));
    EXPECT_DOUBLE_EQ(app.mUpdateMultiplier, 1.0);
    // False tells the caller that the key is not a playback key.
    EXPECT_FALSE(app.HandleDemoPlaybackChar('x'));

    // The time is counted back from the end: 1:30 is 90 s or 9000 updates, and 100 more are taken
    // off, giving 50900. A time of "0" takes off just those 100.
    EXPECT_EQ(app.DemoJumpTarget("1:30"), 60000 - 9100);
    EXPECT_EQ(app.DemoJumpTarget("0"), 60000 - 100);
    // Times beyond the recording clamp to its start, without overflow.
    EXPECT_EQ(app.DemoJumpTarget("99999999999:99999999999:5"), 0);
    // A negative time gives the same target as "0".
    EXPECT_EQ(app.DemoJumpTarget("-5"), 60000 - 100);
}

} // namespace

namespace {

TEST_F(InputRecorderTest, HTTPResultsAreValueEventsOfTheRecording)
{
    RecorderApp recorder;
    recorder.mRecording = true;
    DemoHTTPRecorder http(&recorder);
    recorder.mUpdateCount = 20;
    // Writes the event header with code 17 and returns the stream, so that the caller can add its
    // own payload, here one 32-bit number.
    http.WriteResultEvent(17).WriteLong(200);
    // This key sits behind the result and can come out right only if the whole payload was read
    // first.
    recorder.RecordDemoKeyDown('Q');

    RecorderApp player;
    player.mPlaying = true;
    player.mDemoBuffer.SetData(recorder.mDemoBuffer.GetDataPtr(), recorder.mDemoBuffer.GetDataLen());
    player.mDemoBuffer.SeekFront();
    DemoHTTPRecorder replay(&player);
    // Passes the earlier updates one by one, so that the filler of 15 is taken on the way to
    // update 20.
    for (; player.mUpdateCount < 20; ++player.mUpdateCount)
        player.ProcessDemo();
    // The loop ended at 20, so the count goes back by one to ask for the result too early.
    player.mUpdateCount = 19;
    EXPECT_EQ(replay.ReadResultEvent(17), nullptr); // not due yet
    player.mUpdateCount = 20;
    player.ProcessDemo(); // the result waits for its transfer
    EXPECT_TRUE(player.mProbe.mLog.empty());
    // Asking with another code gives null and leaves the event for its owner.
    EXPECT_EQ(replay.ReadResultEvent(16), nullptr);
    // The stream is now at the payload. The caller has to read all of it, because the next event
    // begins right behind it.
    Buffer* result = replay.ReadResultEvent(17);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->ReadLong(), 200u);
    // Releases the stream; until this call ProcessDemo would go on waiting at the result and the
    // key would not be delivered.
    replay.ConsumeResultEvent();
    player.ProcessDemo();
    EXPECT_EQ(player.mProbe.mLog, std::vector<std::string>{"20: key 81"});
}

} // namespace

/*
 * Records user input as a compact bit stream and replays it at the same update counts, so a run
 * can be repeated. While recording, the RecordDemo methods append events to mDemoBuffer, and
 * WriteDemoFile wraps that stream with the seed and markers. For playback, ReadDemoFile checks the
 * file and refills mDemoBuffer, then ProcessDemo hands due events to the widget manager. Values
 * from outside go through the DemoSync methods, which share the stream, so both runs must make
 * those calls in the same order. mLastMouseX and mLastMouseY serve both directions, as short moves
 * are relative to them.
 */
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "app/DemoHTTPRecorder.h"
#include "app/LumoAppBase.h"
#include "foundation/Random.h"
#include "platform/AtomicSave.h"
#include "platform/FileSystem.h"
#include "platform/WindowMessages.h"
#include "widgets/WidgetManager.h"

namespace Lumo {

using namespace Platform;

namespace {

constexpr uint32_t DEMO_MAGIC = 0x42BEEF78;
constexpr uint32_t DEMO_VERSION = WIDE_RESULTS_DEMO_VERSION;
// Holds this build's own version until ReadDemoFile reads one from a file. It is set before the
// later checks, so it also changes for a file that is then refused.
uint32_t gPlayedDemoVersion = DEMO_VERSION;
constexpr size_t MAX_VERSION_TEXT = 255;

// These codes are stored in five bits, so 31 is the highest possible. ProcessDemo leaves codes 11
// to 18 pending for the operation that reads them, so an event it should replay itself needs a
// code outside that range.
constexpr int EVENT_MOVE = 0;
constexpr int EVENT_ACTIVATE = 1;
constexpr int EVENT_SIZE = 2;
constexpr int EVENT_KEY_DOWN = 3;
constexpr int EVENT_KEY_UP = 4;
constexpr int EVENT_CHAR = 5;
constexpr int EVENT_CLOSE = 6;
constexpr int EVENT_MOUSE_ENTER = 7;
constexpr int EVENT_MOUSE_LEAVE = 8;
constexpr int EVENT_LOADING_DONE = 9;
constexpr int EVENT_SYNC_BUFFER = 18;
constexpr int EVENT_WHEEL = 21;
constexpr int EVENT_SCREEN_MODE = 23;
constexpr int EVENT_FILLER = 31;

constexpr int SHORT_MOVE = 0;
constexpr int SHORT_BUTTON = 1;

// Six signed bits hold -32 to 31. Testing the absolute value against 32 sends -32 to the long form
// too, which keeps the test symmetric.
constexpr int SHORT_MOVE_LIMIT = 32;
constexpr int COORD_MAX = (1 << 12) - 1;
// Four bits of update delta, one bit telling short from long, and one bit of short code. A long
// event has a five-bit code instead, which makes its header ten bits.
constexpr int HEADER_BITS_SHORT = 4 + 1 + 1;

// Payload bits of the events the player replays itself; -1 for those read by their operations.
int PayloadBits(bool isShort, int code)
{
    if (isShort)
        return code == SHORT_MOVE ? 12 : 4;
    // The character event counts its flag and the narrow eight bits only; ProcessDemo checks again
    // when the flag announces sixteen. Events without payload get 0 and so always pass the length
    // check.
    switch (code) {
    case EVENT_MOVE:
        return 24;
    case EVENT_ACTIVATE:
        return 1;
    case EVENT_SIZE:
    case EVENT_KEY_DOWN:
    case EVENT_KEY_UP:
    case EVENT_WHEEL:
        return 8;
    case EVENT_CHAR:
        return 9;
    case EVENT_SCREEN_MODE:
        return 16;
    default:
        return 0;
    }
}

size_t BitsLeft(const Buffer& buffer)
{
    // The positions are unsigned, so a read position beyond the mark must give 0 here instead of
    // wrapping to a huge count.
    return buffer.GetReadPos() < buffer.GetSizeMark() ? buffer.GetSizeMark() - buffer.GetReadPos() : 0;
}

// Left is 1, right is -1, their double-clicks are 2 and -2, middle is 3, and 0 means no button
// message. The values must stay within -4 to 3, because the stream keeps them in three signed
// bits: -2 is stored as 110.
int ButtonOf(uint32_t message)
{
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
        return 1;
    case WM_LBUTTONDBLCLK:
        return 2;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
        return -1;
    case WM_RBUTTONDBLCLK:
        return -2;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK:
        return 3;
    default:
        return 0;
    }
}

bool IsButtonDown(uint32_t message)
{
    return message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK || message == WM_RBUTTONDOWN ||
           message == WM_RBUTTONDBLCLK || message == WM_MBUTTONDOWN || message == WM_MBUTTONDBLCLK;
}

} // namespace

// One call can write two events, the move first and then the button, so that on replay the pointer
// is already in place when the press arrives.
void LumoAppBase::RecordDemoMouse(uint32_t message, int x, int y)
{
    if (!mRecording || mShutdown)
        return;
    // The absolute event holds 12 unsigned bits; the player starts from the same clamped value.
    x = std::clamp(x, 0, COORD_MAX);
    y = std::clamp(y, 0, COORD_MAX);
    const int dx = x - mLastMouseX;
    const int dy = y - mLastMouseY;
    // From x 100, a move to 131 is a delta of 31 and takes the short form; a move to 132 is a
    // delta of 32 and is written as an absolute position. One axis over the limit is enough to
    // choose the long form.
    if (std::abs(dx) >= SHORT_MOVE_LIMIT || std::abs(dy) >= SHORT_MOVE_LIMIT) {
        WriteDemoTimingBlock();
        mDemoBuffer.WriteNumBits(0, 1);
        mDemoBuffer.WriteNumBits(EVENT_MOVE, 5);
        mDemoBuffer.WriteNumBits(static_cast<uint32_t>(x), 12);
        mDemoBuffer.WriteNumBits(static_cast<uint32_t>(y), 12);
    } else if (dx != 0 || dy != 0) {
        WriteDemoTimingBlock();
        mDemoBuffer.WriteNumBits(1, 1);
        mDemoBuffer.WriteNumBits(SHORT_MOVE, 1);
        mDemoBuffer.WriteNumBits(static_cast<uint32_t>(dx), 6);
        mDemoBuffer.WriteNumBits(static_cast<uint32_t>(dy), 6);
    }
    const int button = ButtonOf(message);
    if (button != 0) {
        WriteDemoTimingBlock();
        mDemoBuffer.WriteNumBits(1, 1);
        mDemoBuffer.WriteNumBits(SHORT_BUTTON, 1);
        mDemoBuffer.WriteNumBits(IsButtonDown(message) ? 1 : 0, 1);
        mDemoBuffer.WriteNumBits(static_cast<uint32_t>(button), 3);
    }
    // The clamped position is kept, not the one passed in. The player adds each short delta to its
    // own copy of these fields, so any difference would carry into all following short moves.
    mLastMouseX = x;
    mLastMouseY = y;
}

void LumoAppBase::RecordDemoMouseEnter(bool entered)
{
    if (!mRecording || mShutdown)
        return;
    WriteDemoValueHeader(entered ? EVENT_MOUSE_ENTER : EVENT_MOUSE_LEAVE);
}

void LumoAppBase::RecordDemoKeyDown(int key)
{
    if (!mRecording || mShutdown)
        return;
    WriteDemoValueHeader(EVENT_KEY_DOWN);
    mDemoBuffer.WriteNumBits(static_cast<uint32_t>(key) & 0xFF, 8);
}

void LumoAppBase::RecordDemoLoadingDone()
{
    if (!mRecording || mShutdown)
        return;
    WriteDemoValueHeader(EVENT_LOADING_DONE);
}

// The two payload bytes must keep the order and width that ProcessDemo and ReadDemoScreenMode
// read, and the 16 bits that PayloadBits reports.
void LumoAppBase::RecordDemoScreenMode(bool windowed, int refreshRate)
{
    if (!mRecording || mShutdown)
        return;
    WriteDemoValueHeader(EVENT_SCREEN_MODE);
    mDemoBuffer.WriteNumBits(windowed ? 1 : 0, 8);
    mDemoBuffer.WriteNumBits(static_cast<uint32_t>(refreshRate) & 0xFF, 8);
}

// Turns window messages into events. Activation and size count for the main window only, while a
// close is also taken from the invisible window. Messages not listed leave no trace in the
// recording.
void LumoAppBase::RecordDemoMessage(uint32_t message, WindowId window, uintptr_t wParam, intptr_t lParam)
{
    (void)lParam;
    if (!mRecording || mShutdown)
        return;
    switch (message) {
    case WM_ACTIVATEAPP:
        if (window != mMainWindow)
            return;
        WriteDemoValueHeader(EVENT_ACTIVATE);
        mDemoBuffer.WriteNumBits(wParam != 0 ? 1 : 0, 1);
        return;
    case WM_SIZE:
        if (window != mMainWindow)
            return;
        WriteDemoValueHeader(EVENT_SIZE);
        mDemoBuffer.WriteNumBits(wParam == SIZE_MINIMIZED ? 1 : 0, 8);
        return;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        WriteDemoValueHeader(EVENT_KEY_UP);
        mDemoBuffer.WriteNumBits(static_cast<uint32_t>(wParam) & 0xFF, 8);
        return;
    case WM_CHAR:
        WriteDemoValueHeader(EVENT_CHAR);
        // A 0 flag announces an eight-bit character. The player also understands 1, followed by
        // sixteen bits.
        mDemoBuffer.WriteNumBits(0, 1);
        mDemoBuffer.WriteNumBits(static_cast<uint32_t>(wParam) & 0xFF, 8);
        return;
    case WM_CLOSE:
        if (window != mMainWindow && window != mInvisibleWindow)
            return;
        WriteDemoValueHeader(EVENT_CLOSE);
        return;
    case WM_MOUSEWHEEL:
        WriteDemoValueHeader(EVENT_WHEEL);
        // The high word of wParam is a signed distance. Two notches towards the user give -2,
        // stored as the byte 0xFE, which the player reads back as signed.
        mDemoBuffer.WriteNumBits(
            static_cast<uint32_t>(static_cast<int8_t>(HighWordSigned(static_cast<intptr_t>(wParam)) / WHEEL_DELTA)),
            8);
        return;
    default:
        return;
    }
}

void LumoAppBase::WriteDemoEndMark(Buffer& stream)
{
    // A filler with no delta: written fillers always carry 15, so the player knows this one.
    stream.WriteNumBits(0, 4);
    stream.WriteNumBits(0, 1);
    stream.WriteNumBits(EVENT_FILLER, 5);
}

bool LumoAppBase::DemoEventDueNow()
{
    if (!mPlaying || mShutdown)
        return false;
    // The same reading as the player's, so whatever it would replay now counts as due.
    if (mNeedHeader && (BitsLeft(mDemoBuffer) < static_cast<size_t>(HEADER_BITS_SHORT) || mDemoBuffer.AtEnd()))
        return false;
    // The first test avoids touching the stream while the next event belongs to another update. A
    // header read here stays pending in mShortEvent and mEventCode, where ProcessDemo picks it up.
    if (mUpdateCount != mLastEventUpdate || !ReadDemoTimingBlock())
        return false;
    // A value event waits for the operation that reads it, which runs inside an update.
    return mShortEvent || mEventCode < 11 || mEventCode > EVENT_SYNC_BUFFER;
}

// Replays events until the next one belongs to another update, a value event is reached, the
// recording ends or a close is replayed. Several events can share one update, hence the loop.
void LumoAppBase::ProcessDemo()
{
    if (!mPlaying || mShutdown)
        return;
    for (;;) {
        // The stream is stored in whole bytes, so a few padding bits can remain. Fewer than six
        // cannot form a header, and moving to the mark lets the end test below succeed.
        if (mNeedHeader && BitsLeft(mDemoBuffer) < static_cast<size_t>(HEADER_BITS_SHORT))
            mDemoBuffer.SetReadPos(mDemoBuffer.GetSizeMark());
        if (mNeedHeader && mDemoBuffer.AtEnd()) {
            // The end of the recording ends any fast-forward, which would otherwise never stop.
            mPlayToEnd = false;
            // With a target of 5000 and a recording that ends at update 3200, the target becomes
            // 3200; a smaller target is kept.
            mPlayTarget = std::min(mPlayTarget, mUpdateCount);
            break;
        }
        if (mUpdateCount != mLastEventUpdate)
            break;
        // True when this pass reads a new header. For a header left pending by an earlier call the
        // read position does not move, so the size and gap tests below would wrongly take it for
        // damage or the end mark.
        const bool fresh = mNeedHeader;
        const int dueBefore = mLastEventUpdate;
        const size_t headerStart = mDemoBuffer.GetReadPos();
        if (!ReadDemoTimingBlock())
            break;
        const size_t headerBits = static_cast<size_t>(mShortEvent ? HEADER_BITS_SHORT : HEADER_BITS_SHORT + 4);
        // A header cut short, or a payload longer than what remains, is the damaged end of a recording.
        if ((fresh && mDemoBuffer.GetReadPos() - headerStart < headerBits) ||
            BitsLeft(mDemoBuffer) < static_cast<size_t>(PayloadBits(mShortEvent, mEventCode))) {
            mDemoBuffer.SetReadPos(mDemoBuffer.GetSizeMark());
            // Together with the moved read position, this sends the next pass into the
            // end-of-recording branch above, so damage ends playback just as a normal end does.
            mNeedHeader = true;
            continue;
        }
        if (!mShortEvent && mEventCode == EVENT_FILLER && fresh && mLastEventUpdate == dueBefore) {
            // Written fillers carry a full gap; one without a gap is the end mark.
            mDemoBuffer.SetReadPos(mDemoBuffer.GetSizeMark());
            mNeedHeader = true;
            continue;
        }
        // A value event belongs to the operation that reads it: it stays pending until then.
        if (!mShortEvent && mEventCode >= 11 && mEventCode <= EVENT_SYNC_BUFFER)
            break;
        // The header is used up. This is set before the event is acted on because the close case
        // returns directly from the switch.
        mNeedHeader = true;
        if (mShortEvent) {
            if (mEventCode == SHORT_MOVE) {
                mLastMouseX += mDemoBuffer.ReadNumBits(6, true);
                mLastMouseY += mDemoBuffer.ReadNumBits(6, true);
                mWidgetManager->MouseMove(mLastMouseX, mLastMouseY);
            } else {
                const bool down = mDemoBuffer.ReadNumBits(1, false) != 0;
                // Read as signed, so the bits 111 come back as -1, the right button.
                const int button = mDemoBuffer.ReadNumBits(3, true);
                if (down)
                    mWidgetManager->MouseDown(mLastMouseX, mLastMouseY, button);
                else
                    mWidgetManager->MouseUp(mLastMouseX, mLastMouseY, button);
            }
            continue;
        }
        switch (mEventCode) {
        case EVENT_MOVE:
            mLastMouseX = mDemoBuffer.ReadNumBits(12, false);
            mLastMouseY = mDemoBuffer.ReadNumBits(12, false);
            mWidgetManager->MouseMove(mLastMouseX, mLastMouseY);
            break;
        case EVENT_ACTIVATE:
            mAppActive = mDemoBuffer.ReadNumBits(1, false) != 0;
            RehupFocus();
            if (mAppActive && !mIsWindowedNow)
                mWidgetManager->MarkAllDirty();
            // Losing activation while a URL is pending is taken as the sign that it was opened.
            if (mUrlPending && !mAppActive)
                URLOpenSucceeded(mPendingUrl);
            break;
        case EVENT_SIZE: {
            const bool minimized = mDemoBuffer.ReadNumBits(8, false) != 0;
            // Only a change of state mutes or unmutes, so a repeated size event has no effect on
            // the sound.
            if (!mShutdown && minimized != mMinimized) {
                mMinimized = minimized;
                if (minimized) {
                    Mute(true);
                } else {
                    Unmute(true);
                    mWidgetManager->MarkAllDirty();
                }
            }
            RehupFocus();
            break;
        }
        case EVENT_KEY_DOWN:
            mWidgetManager->KeyDown(mDemoBuffer.ReadNumBits(8, false));
            break;
        case EVENT_KEY_UP:
            mWidgetManager->KeyUp(mDemoBuffer.ReadNumBits(8, false));
            break;
        case EVENT_CHAR: {
            const bool wide = mDemoBuffer.ReadNumBits(1, false) != 0;
            // PayloadBits vouched for eight bits after the flag, so the wide form needs its own
            // check. A cut character is dropped and the stream is moved to its end.
            if (wide && BitsLeft(mDemoBuffer) < 16) {
                mDemoBuffer.SetReadPos(mDemoBuffer.GetSizeMark());
                break;
            }
            const int c = mDemoBuffer.ReadNumBits(wide ? 16 : 8, false);
            mWidgetManager->KeyChar(static_cast<char>(c & 0xFF));
            break;
        }
        case EVENT_CLOSE:
            Shutdown();
            return;
        case EVENT_MOUSE_ENTER:
            mMouseInWindow = true;
            EnforceCursor();
            break;
        case EVENT_MOUSE_LEAVE:
            mWidgetManager->MouseExit();
            mMouseInWindow = false;
            EnforceCursor();
            break;
        case EVENT_LOADING_DONE:
            mRecordedLoadingDone = true;
            break;
        case EVENT_WHEEL:
            mWidgetManager->MouseWheel(mDemoBuffer.ReadNumBits(8, true));
            break;
        case EVENT_SCREEN_MODE:
            mWindowed = mDemoBuffer.ReadNumBits(8, false) != 0;
            mRefreshRate = mDemoBuffer.ReadNumBits(8, false);
            break;
        // Fillers with a gap end up here: their header has already moved the due update forward,
        // and there is nothing else to do.
        default:
            break;
        }
    }
}

namespace {

// The longest text a synced string records: its length field is 16 bits.
constexpr size_t MAX_SYNC_STRING = 0xFFFF;

} // namespace

// When playing, replaces the buffer's contents with the recorded bytes; when recording, appends a
// copy of them to the stream; otherwise does nothing. Each record is a value header, a 32-bit
// length and the bytes. If the stream runs out, the buffer keeps what the caller put in it.
void LumoAppBase::DemoSyncBuffer(Buffer& buffer)
{
    if (PlayingValues()) {
        if (mClosedWhilePlaying)
            return;
        ReadDemoValueHeader();
        if (!DemoBytesLeft(4))
            return;
        const uint32_t length = mDemoBuffer.ReadLong();
        // Checked before the vector is sized, so a damaged length cannot request gigabytes of
        // memory.
        if (!DemoBytesLeft(length))
            return;
        std::vector<uint8_t> bytes(length);
        if (length > 0)
            mDemoBuffer.ReadBytes(bytes.data(), length);
        buffer.Clear();
        buffer.WriteBytes(bytes.data(), bytes.size());
        // Only the playing branch rewinds. After recording, the read position is as the caller
        // left it, which is why the callers below seek to the front themselves.
        buffer.SeekFront();
    } else if (RecordingValues()) {
        WriteDemoValueHeader(EVENT_SYNC_BUFFER);
        const size_t length = buffer.GetDataLen();
        mDemoBuffer.WriteLong(static_cast<uint32_t>(length));
        if (length > 0)
            mDemoBuffer.WriteBytes(buffer.GetDataPtr(), length);
    }
}

void LumoAppBase::DemoSyncString(std::string& text)
{
    if (!PlayingValues() && !RecordingValues())
        return;
    // The stored length is 16 bits: a longer text is recorded cut, and the recording run takes the
    // cut text too, so both runs see the same value.
    if (text.size() > MAX_SYNC_STRING)
        text.resize(MAX_SYNC_STRING);
    // The text makes a round trip: it is written to a temporary buffer, perhaps replaced there by
    // the recorded bytes, and read back.
    Buffer buffer;
    buffer.WriteString(text);
    DemoSyncBuffer(buffer);
    buffer.SeekFront();
    const size_t bytes = buffer.GetDataLen();
    // Played bytes may not form a valid string, and then the text stays unchanged. For "abc" the
    // buffer has 5 bytes and a length of 3, which fits exactly; a length of 4 would be refused.
    if (bytes < 2)
        return;
    const uint16_t length = buffer.ReadShort();
    if (length > bytes - 2)
        return;
    // ReadString expects the length field again, so the peek above has to be undone.
    buffer.SeekFront();
    text = buffer.ReadString();
}

void LumoAppBase::DemoSyncInt(int& value)
{
    if (!PlayingValues() && !RecordingValues())
        return;
    Buffer buffer;
    buffer.WriteLong(static_cast<uint32_t>(value));
    DemoSyncBuffer(buffer);
    buffer.SeekFront();
    // A record shorter than four bytes leaves the caller's value in place. Negative values survive
    // the unsigned form: -1 travels as 0xFFFFFFFF.
    if (buffer.GetDataLen() >= 4)
        value = static_cast<int>(buffer.ReadLong());
}

void LumoAppBase::DemoSyncBool(bool& value)
{
    if (!PlayingValues() && !RecordingValues())
        return;
    Buffer buffer;
    buffer.WriteBoolean(value);
    DemoSyncBuffer(buffer);
    buffer.SeekFront();
    if (buffer.GetDataLen() >= 1)
        value = buffer.ReadBoolean();
}

// Expects magic, version, seed, version text, marker block from version 2 on, total updates, then
// events. Each length is checked against the remaining bytes before use. On failure error is set,
// but the seed, the random generator and the markers may already have changed, so a false result
// does not mean an untouched state.
bool LumoAppBase::ReadDemoFile(std::string& error)
{
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(Platform::OpenFile(mDemoFileName, "rb"), &std::fclose);
    if (!file) {
        error = "Demo file not found: " + mDemoFileName;
        return false;
    }
    std::vector<uint8_t> bytes;
    uint8_t chunk[4096];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0)
        bytes.insert(bytes.end(), chunk, chunk + got);
    Buffer in;
    in.SetData(bytes.data(), bytes.size());
    in.SeekFront();
    const size_t size = bytes.size();
    // Whole bytes left after the read position, which counts bits. The min keeps the unsigned
    // subtraction from wrapping.
    auto left = [&]() { return size - std::min(size, in.GetReadPos() / 8); };
    if (left() < 4 || in.ReadLong() != DEMO_MAGIC) {
        error = "Invalid demo file.";
        return false;
    }
    // Four bytes of version, four of seed and two of text length are read next without further
    // checks.
    if (left() < 10) {
        error = "Invalid demo file.";
        return false;
    }
    const uint32_t version = in.ReadLong();
    gPlayedDemoVersion = version;
    mSeed = static_cast<int>(in.ReadLong());
    // Playback must draw the same random numbers as the recorded run, so the generator restarts
    // from the stored seed.
    SeedRandom(static_cast<uint32_t>(mSeed));
    const size_t textLength = in.ReadShort();
    if (textLength > left()) {
        error = "Invalid demo file.";
        return false;
    }
    std::string text(textLength, '\0');
    if (textLength > 0)
        in.ReadBytes(text.data(), textLength);
    text.resize(std::min(text.size(), MAX_VERSION_TEXT));
    if (text != mProductVersion) {
        error = "This demo file appears to be for '" + text + "'";
        return false;
    }
    size_t remaining = left();
    mMarkers.clear();
    // Version 1 recordings have no marker block; the total update count follows the version text
    // directly.
    if (version > 1) {
        if (remaining < 4) {
            error = "Invalid demo file.";
            return false;
        }
        const uint32_t blockLength = in.ReadLong();
        remaining -= 4;
        // Equality is refused as well, because the update count and the events must still follow
        // the block.
        if (blockLength >= remaining) {
            error = "Invalid demo file.";
            return false;
        }
        // The block gets its own buffer, so a wrong name length inside it cannot reach into the
        // events.
        Buffer block;
        block.SetData(bytes.data() + in.GetReadPos() / 8, blockLength);
        block.SeekFront();
        // Skips the block by its declared length, however much of it the marker loop goes on to
        // read.
        in.SetReadPos(in.GetReadPos() + static_cast<size_t>(blockLength) * 8);
        remaining -= blockLength;
        const auto blockLeft = [&]() { return blockLength - std::min<size_t>(blockLength, block.GetReadPos() / 8); };
        // A block too short for a count is given a count of 1, which the loop cannot satisfy, so
        // the check after it refuses the file. A valid block without markers stores 0 and passes.
        const uint32_t count = blockLeft() >= 4 ? block.ReadLong() : 1;
        uint32_t read = 0;
        while (read < count && blockLeft() >= 2) {
            const size_t nameLength = block.ReadShort();
            // The four extra bytes are the marker's update number, which follows each name.
            if (nameLength + 4 > blockLeft())
                break;
            std::string name(nameLength, '\0');
            if (nameLength > 0)
                block.ReadBytes(name.data(), nameLength);
            mMarkers.emplace_back(name, static_cast<int>(block.ReadLong()));
            ++read;
        }
        if (read < count) {
            error = "Invalid demo file.";
            return false;
        }
    }
    // Four bytes of update count and at least one byte of events.
    if (remaining < 5) {
        error = "Invalid demo file.";
        return false;
    }
    mRecordedTotalUpdates = static_cast<int>(in.ReadLong());
    mDemoBuffer.Clear();
    // remaining was measured before the update count was read, hence the 4: with 104 bytes
    // remaining, 100 are events.
    mDemoBuffer.SetData(bytes.data() + in.GetReadPos() / 8, remaining - 4);
    mDemoBuffer.SeekFront();
    return true;
}

// Takes the next event as a screen mode without looking at its code, so it may only be called
// where that event comes next.
void LumoAppBase::ReadDemoScreenMode()
{
    ReadDemoTimingBlock();
    mNeedHeader = true;
    if (BitsLeft(mDemoBuffer) < 16) {
        mDemoBuffer.SetReadPos(mDemoBuffer.GetSizeMark());
        return;
    }
    mWindowed = mDemoBuffer.ReadNumBits(8, false) != 0;
    mRefreshRate = mDemoBuffer.ReadNumBits(8, false);
}

// Writes the fields in exactly the order ReadDemoFile reads them; a change to one needs the same
// change in the other, and a new version number if older files are to stay readable.
void LumoAppBase::WriteDemoFile()
{
    Buffer out;
    out.WriteLong(DEMO_MAGIC);
    out.WriteLong(DEMO_VERSION);
    out.WriteLong(static_cast<uint32_t>(mSeed));
    const std::string text = mProductVersion.substr(0, MAX_SYNC_STRING);
    out.WriteShort(static_cast<uint16_t>(text.size()));
    out.WriteBytes(text.data(), text.size());
    // Built separately because its byte length has to be written ahead of it.
    Buffer block;
    block.WriteLong(static_cast<uint32_t>(mMarkers.size()));
    for (const auto& [name, update] : mMarkers) {
        block.WriteString(name.substr(0, MAX_SYNC_STRING));
        block.WriteLong(static_cast<uint32_t>(update));
    }
    out.WriteLong(static_cast<uint32_t>(block.GetDataLen()));
    out.WriteBytes(block.GetDataPtr(), block.GetDataLen());
    out.WriteLong(static_cast<uint32_t>(mUpdateCount));
    // The end mark goes onto a copy, so mDemoBuffer stays open for more events and the file can be
    // written again later.
    Buffer events = mDemoBuffer;
    WriteDemoEndMark(events);
    out.WriteBytes(events.GetDataPtr(), events.GetDataLen());
    // A file that cannot be written loses the recording, as it always has; the old one stays whole.
    Platform::SaveFileAtomically(mDemoFileName, out.GetDataPtr(), out.GetDataLen());
}

// Music and effects are decided separately: a volume that is not zero is saved and silenced, and a
// zero one is restored from its saved value.
void LumoAppBase::ToggleDemoSound()
{
    if (GetMusicVolume() != 0.0) {
        mSavedMusicVolume = GetMusicVolume();
        SetMusicVolume(0.0);
    } else {
        SetMusicVolume(mSavedMusicVolume);
    }
    if (GetSfxVolume() != 0.0) {
        mSavedSfxVolume = GetSfxVolume();
        SetSfxVolume(0.0);
    } else {
        SetSfxVolume(mSavedSfxVolume);
    }
}

// Reads the text as time before the end, in fields split by colons. "1:30" gives 1 * 60 + 30 = 90
// seconds; one second is added, so at 10 ms per update the target is 9100 updates before the end.
// Empty or non-numeric fields count as 0, and the result stays within the recording.
int LumoAppBase::DemoJumpTarget(const std::string& text) const
{
    int64_t seconds = 0;
    size_t start = 0;
    for (;;) {
        const size_t colon = text.find(':', start);
        const std::string field = text.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        const int64_t value = std::clamp<int64_t>(std::atoll(field.c_str()), 0, INT32_MAX);
        // Capping at each step keeps the sum far inside 64 bits, however many fields the text has.
        seconds = std::min<int64_t>(seconds * 60 + value, INT32_MAX);
        if (colon == std::string::npos)
            break;
        start = colon + 1;
    }
    const int64_t ms = mMsPerUpdate > 0 ? mMsPerUpdate : 1;
    const int64_t target = static_cast<int64_t>(mRecordedTotalUpdates) - (seconds + 1) * 1000 / ms;
    return static_cast<int>(std::clamp<int64_t>(target, 0, mRecordedTotalUpdates));
}

// Returns true when the key was a playback control and false when it was not. Jumps only set
// mPlayTarget or mPlayToEnd; nothing is replayed here.
bool LumoAppBase::HandleDemoPlaybackChar(char c)
{
    static constexpr int BACK_SECONDS[] = {120, 90, 60, 30, 10, 5};
    const int64_t ms = mMsPerUpdate > 0 ? mMsPerUpdate : 1;
    switch (c) {
    case '+':
        mUpdateMultiplier *= 1.5;
        return true;
    case '-':
        mUpdateMultiplier /= 1.5;
        return true;
    case '=':
        mUpdateMultiplier = 1.0;
        return true;
    case '0':
        mPlayTarget = mRecordedTotalUpdates;
        return true;
    case '4':
    case '5':
    case '6':
    case '7':
    case '8':
    case '9': {
        // The digit picks the table entry: '6' is index 2, 60 seconds, which at 10 ms per update
        // is 6000 updates before the end. A recording shorter than that gives target 0.
        const int64_t back = static_cast<int64_t>(BACK_SECONDS[c - '4']) * 1000 / ms;
        mPlayTarget = static_cast<int>(std::max<int64_t>(0, mRecordedTotalUpdates - back));
        return true;
    }
    case 'J':
    case 'j':
        ShowJumpToTimeDialog();
        return true;
    case 'L':
    case 'l':
        ShowMarkerListDialog();
        return true;
    case 'M':
    case 'm':
        // Stays set until ProcessDemo meets the end of the stream and clears it.
        mPlayToEnd = true;
        return true;
    case 'N':
    case 'n':
        mPlayTarget = mUpdateCount + 1;
        mStepOnce = true;
        return true;
    case 'P':
    case 'p':
        mPaused = !mPaused;
        ClearUpdateBacklog();
        return true;
    case 'S':
    case 's':
        ToggleDemoSound();
        return true;
    default:
        return false;
    }
}

uint32_t PlayedDemoVersion()
{
    return gPlayedDemoVersion;
}

} // namespace Lumo

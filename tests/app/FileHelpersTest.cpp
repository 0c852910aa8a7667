/*
 * Covers the file reads, checks and writes of an application that records a run or plays one back.
 * While recording, the helpers work on the disk and put their outcome into mDemoBuffer as timed
 * events; while playing, the same calls in the same order take their outcomes from that stream.
 * The tests therefore record with one application, copy the stream to a second and repeat the
 * calls at matching values of mUpdateCount. Hand-written streams check the event header, long gaps
 * and damaged counts.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/LumoAppBase.h"
#include "foundation/Buffer.h"
#include "foundation/PakFixture.h"

using namespace Lumo;

namespace {

std::string Text(const Buffer& buffer)
{
    const auto* p = reinterpret_cast<const char*>(buffer.GetDataPtr());
    // An empty buffer may have no data pointer, and a string must not be built from null.
    return p == nullptr ? std::string() : std::string(p, buffer.GetDataLen());
}

class FileHelpersTest : public PakTest::PakFixture
{
protected:
    // Starts playing back what the application recorded so far, from a fresh application state.
    void PlayBack(LumoAppBase& recorder, LumoAppBase& player)
    {
        player.mDemoBuffer.SetData(recorder.mDemoBuffer.GetDataPtr(), recorder.mDemoBuffer.GetDataLen());
        player.mPlaying = true;
    }
};

TEST_F(FileHelpersTest, RecordedRunReadsBackWhatItSawAfterTheFilesChanged)
{
    WriteDisk("loose.txt", "loose bytes");
    WriteDisk("empty.dat", "");
    WriteBytes("data.pak", Build({{"packed\\inside.txt", "from the archive"}}));
    ASSERT_TRUE(mPak.AddPakFile("data.pak")) << mPak.GetLastError();

    struct Seen
    {
        // In order: whether the missing, empty, packed and loose files were read, whether the
        // missing and the packed file exist, and whether the write succeeded.
        bool lm, le, lp, ll, em, ep, wr;
        std::string loose, packed;
        size_t emptyLen;
    };
    // The live run and the replay share this code, so their calls come in the same order and at
    // the same updates. The count is passed by reference and must be set back to 0 between the
    // two.
    auto run = [](LumoAppBase& app, int& updates) {
        Seen s{};
        Buffer b;
        app.mUpdateCount = updates += 3;
        s.lm = app.ReadBufferFromFile("missing.txt", &b);
        s.le = app.ReadBufferFromFile("empty.dat", &b);
        s.emptyLen = b.GetDataLen();
        s.lp = app.ReadBufferFromFile("packed/inside.txt", &b);
        s.packed = Text(b);
        // A step of 40 does not fit the 4-bit delta, so this puts fillers into the stream: 15, 15,
        // and then an event with delta 10.
        app.mUpdateCount = updates += 40;
        s.ll = app.ReadBufferFromFile("loose.txt", &b);
        s.loose = Text(b);
        s.em = app.FileExists("missing.txt");
        // Found despite the capitals and backslashes, so archive lookups ignore both differences.
        s.ep = app.FileExists("PACKED\\INSIDE.TXT");
        s.wr = app.WriteBytesToFile("out/sub/new.txt", "xyz", 3);
        return s;
    };

    LumoAppBase recorder;
    recorder.mRecording = true;
    int updates = 0;
    const Seen live = run(recorder, updates);
    EXPECT_FALSE(live.lm);
    EXPECT_TRUE(live.le);
    EXPECT_EQ(live.emptyLen, 0u);
    EXPECT_TRUE(live.lp);
    EXPECT_EQ(live.packed, "from the archive");
    EXPECT_TRUE(live.ll);
    EXPECT_EQ(live.loose, "loose bytes");
    EXPECT_FALSE(live.em);
    EXPECT_TRUE(live.ep) << "a file inside a mounted archive exists";
    EXPECT_TRUE(live.wr);
    EXPECT_TRUE(std::filesystem::is_directory("out/sub")) << "both folders are created";

    // The first event, a missing read: delta 3, flag 0, code 15, bit 0.
    Buffer& stream = recorder.mDemoBuffer;
    stream.SeekFront();
    EXPECT_EQ(stream.ReadNumBits(4, false), 3);
    EXPECT_EQ(stream.ReadNumBits(1, false), 0);
    EXPECT_EQ(stream.ReadNumBits(5, false), 15);
    EXPECT_EQ(stream.ReadNumBits(1, false), 0);
    // The empty read: bit 1 and a count of 0.
    EXPECT_EQ(stream.ReadNumBits(10, false), 15 << 5);
    // The ten bits just read as one number are delta 0, flag 0 and code 15. Low bits come first,
    // so the code starts at bit 5 and the number is 15 << 5, or 480.
    EXPECT_EQ(stream.ReadNumBits(1, false), 1);
    EXPECT_EQ(stream.ReadLong(), 0u);

    // Everything changes on disk; the playback still sees the recorded outcomes.
    std::filesystem::remove("loose.txt");
    // A replay that looked at the disk would now find this file and differ from the recorded
    // failure.
    WriteDisk("missing.txt", "now here");
    std::filesystem::remove_all("out");
    LumoAppBase player;
    PlayBack(recorder, player);
    updates = 0;
    const Seen replay = run(player, updates);
    EXPECT_EQ(replay.lm, live.lm);
    EXPECT_EQ(replay.le, live.le);
    EXPECT_EQ(replay.emptyLen, 0u);
    EXPECT_EQ(replay.packed, live.packed);
    EXPECT_EQ(replay.ll, live.ll);
    EXPECT_EQ(replay.loose, live.loose);
    EXPECT_EQ(replay.em, live.em);
    EXPECT_EQ(replay.ep, live.ep);
    EXPECT_EQ(replay.wr, live.wr);
    EXPECT_FALSE(std::filesystem::exists("out")) << "playback writes nothing";
    // Equal counts show that the player took as many events as the recorder wrote, with none
    // skipped or left over.
    EXPECT_EQ(player.mEventCount, recorder.mEventCount) << "fillers and events are read in step";
}

TEST_F(FileHelpersTest, PlaybackLeavesTheDiskAloneAndStopsConsumingOnceClosed)
{
    WriteDisk("keep.txt", "keep");
    LumoAppBase recorder;
    recorder.mRecording = true;
    // A write that fails (a folder stands where the file should go) records its failure.
    std::filesystem::create_directory("taken");
    EXPECT_FALSE(recorder.WriteBytesToFile("taken", "x", 1));

    LumoAppBase player;
    PlayBack(recorder, player);
    // Erasing reports success and takes no event, so the recorded write failure is still next in
    // the stream.
    EXPECT_TRUE(player.EraseFile("keep.txt"));
    EXPECT_TRUE(std::filesystem::exists("keep.txt"));
    // The recorded write was to "taken", so the outcome is matched by its place in the stream and
    // not by the file name.
    EXPECT_FALSE(player.WriteBytesToFile("keep.txt", "changed", 7)) << "the recorded result";
    EXPECT_EQ(ReadAll("keep.txt"), "keep");

    Buffer unrecorded;
    EXPECT_TRUE(player.ReadBufferFromFile("keep.txt", &unrecorded, true)) << "unrecorded reads use the disk";
    EXPECT_EQ(Text(unrecorded), "keep");

    // Once closed, checks and writes report success and reads fail, all without moving the read
    // position or touching the caller's buffer.
    player.mClosedWhilePlaying = true;
    const size_t pos = player.mDemoBuffer.GetReadPos();
    Buffer untouched;
    untouched.WriteByte('u');
    EXPECT_TRUE(player.FileExists("nothing"));
    EXPECT_TRUE(player.WriteBytesToFile("keep.txt", "x", 1));
    EXPECT_FALSE(player.ReadBufferFromFile("keep.txt", &untouched));
    EXPECT_EQ(Text(untouched), "u");
    EXPECT_EQ(player.mDemoBuffer.GetReadPos(), pos);
    EXPECT_EQ(ReadAll("keep.txt"), "keep");
}

TEST_F(FileHelpersTest, DamagedRecordingWithAHugeCountFailsTheReadAndStopsPlayback)
{
    LumoAppBase player;
    player.mPlaying = true;
    Buffer& stream = player.mDemoBuffer;
    // A read event made by hand: delta 0, flag 0, code 15 and success bit 1. The count that
    // follows claims 2147483632 bytes where three remain, so it must be checked against the rest
    // of the stream before anything is copied.
    stream.WriteNumBits(0, 4);
    stream.WriteNumBits(0, 1);
    stream.WriteNumBits(15, 5);
    stream.WriteNumBits(1, 1);
    stream.WriteLong(0x7FFFFFF0u);
    stream.WriteBytes("abc", 3);
    stream.SeekFront();

    Buffer out;
    out.WriteByte('k');
    EXPECT_FALSE(player.ReadBufferFromFile("any", &out));
    EXPECT_EQ(Text(out), "k") << "the buffer is left alone";
    EXPECT_TRUE(stream.AtEnd()) << "nothing after a bad count is trusted";
}

TEST_F(FileHelpersTest, WriteBufferToFileWorksWithAndWithoutAnApplication)
{
    Buffer b;
    b.WriteLine("line");
    // No application exists yet, so the static call writes directly. Backslashes become folders,
    // and WriteLine ends its line with CR LF.
    EXPECT_TRUE(LumoAppBase::WriteBufferToFile(b, "a\\b\\plain.txt"));
    EXPECT_EQ(ReadAll("a/b/plain.txt"), "line\r\n");
    // Constructing an application is enough for the static call to go through it from here on.
    LumoAppBase player;
    player.mPlaying = true;
    player.mClosedWhilePlaying = true;
    EXPECT_TRUE(LumoAppBase::WriteBufferToFile(b, "via-app.txt"));
    EXPECT_EQ(ReadAll("via-app.txt"), "<missing>") << "through the application, which is playing back";
}

TEST(DemoTimingTest, LongGapsAreFilledWithFillersOfFifteen)
{
    LumoAppBase app;
    app.mUpdateCount = 40;
    app.WriteDemoValueHeader(16);
    Buffer& s = app.mDemoBuffer;
    s.SeekFront();
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(s.ReadNumBits(4, false), 15);
        EXPECT_EQ(s.ReadNumBits(1, false), 0);
        EXPECT_EQ(s.ReadNumBits(5, false), 31);
    }
    // 40 updates less two fillers of 15 leave 10 for the real event.
    EXPECT_EQ(s.ReadNumBits(4, false), 10);
    EXPECT_EQ(s.ReadNumBits(1, false), 0);
    EXPECT_EQ(s.ReadNumBits(5, false), 16);
    // Three headers leave the count at 2, just as the single header read below leaves it at 0.
    EXPECT_EQ(app.mEventCount, 2);
    EXPECT_EQ(app.mLastEventUpdate, 40);

    // Reading: a header is taken once and tells when it is due; a short event has a 1-bit code.
    LumoAppBase reader;
    // Six bits in all: a delta of 5, the flag for the short form and a 1-bit code.
    reader.mDemoBuffer.WriteNumBits(5, 4);
    reader.mDemoBuffer.WriteNumBits(1, 1);
    reader.mDemoBuffer.WriteNumBits(1, 1);
    reader.mUpdateCount = 4;
    EXPECT_FALSE(reader.ReadDemoTimingBlock());
    reader.mUpdateCount = 5;
    // The first call had already taken the header though it was not due. This one only finds it
    // due, which is why the read position is still 6 at the end.
    EXPECT_TRUE(reader.ReadDemoTimingBlock());
    EXPECT_TRUE(reader.mShortEvent);
    EXPECT_EQ(reader.mEventCode, 1);
    EXPECT_EQ(reader.mEventCount, 0);
    EXPECT_EQ(reader.mDemoBuffer.GetReadPos(), 6u);
}

} // namespace

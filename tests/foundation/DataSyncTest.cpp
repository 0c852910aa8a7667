/*
 * Pins down the byte stream that DataSync writes and reads through memory, files and subclassed
 * readers and writers. One routine serves both ways: with a writer attached the sync stores the
 * variables it is handed, with a reader it overwrites them, so the tests write, compare bytes and
 * read back. Bools packed into a shared byte tie the calls together, since the order of calls
 * decides where such a byte ends. Later tests cover random scripts played over two paths, records,
 * file saves, shared pointers stored as ids, and containers with bad counts.
 */
#include "foundation/DataSync.h"

#include "common/TestEnv.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>

namespace {

using namespace Lumo;
using Bytes = std::vector<uint8_t>;

// The copy outlives the writer. A byte that bools are still being packed into counts already, so
// the result may be taken in the middle of a run. A closed writer gives a null pointer and length
// 0, which makes an empty vector.
Bytes MemoryBytes(const DataWriter& w)
{
    return Bytes(w.GetDataPtr(), w.GetDataPtr() + w.GetDataLen());
}

// Stream buffer iterators hand over raw bytes, so whitespace is kept. A file that cannot be opened
// gives an empty vector, which then fails the comparison with the expected bytes.
Bytes FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string ScratchFile(const std::string& name)
{
    return LumoTest::ScratchDir() + "/" + name;
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// One stream recipe: the same routine writes and reads, and checks what it read.
struct StreamCase
{
    const char* name;
    std::function<void(DataSync&)> sync;
    Bytes bytes;
};

// A sync takes a reference and overwrites it when reading, hence the copy: value stays as the
// yardstick. When writing, the check shows that the variable was left alone.
void CheckBool(DataSync& s, bool value)
{
    bool b = value;
    s.SyncBool(b);
    EXPECT_EQ(b, value);
}

void CheckLong(DataSync& s, int value)
{
    int v = value;
    s.SyncLong(v);
    EXPECT_EQ(v, value);
}

// Every fixed width once, each value checked; between runs before each value.
void SyncEveryWidth(DataSync& s, const std::function<void()>& between)
{
    double d = 1.0;
    float f = -2.0f;
    // Chosen to tell signed from unsigned reads: 0xFFFF through a signed short would come back as
    // -1, and 200 through a signed byte as -56.
    int sh = 0xFFFF, shs = -2, by = 200, bys = -1;
    bool bb = true;
    between();
    s.SyncDouble(d);
    between();
    s.SyncFloat(f);
    between();
    s.SyncShort(sh);
    between();
    s.SyncShortSigned(shs);
    between();
    s.SyncByte(by);
    between();
    s.SyncByteSigned(bys);
    between();
    s.SyncBoolByte(bb);
    EXPECT_EQ(d, 1.0);
    EXPECT_EQ(f, -2.0f);
    EXPECT_EQ(sh, 0xFFFF);
    EXPECT_EQ(shs, -2);
    EXPECT_EQ(by, 200);
    EXPECT_EQ(bys, -1);
    EXPECT_TRUE(bb);
}

const StreamCase STREAM_CASES[] = {
    {"bools around a long",
     [](DataSync& s) {
         // Bools fill a byte from its lowest bit: 1, 0, 1 make 0x05. The long ends that byte with
         // five bits unused, so the last bool opens a byte of its own, 0x01.
         CheckBool(s, true);
         CheckBool(s, false);
         CheckBool(s, true);
         CheckLong(s, 5);
         CheckBool(s, true);
     },
     {0x05, 0x05, 0x00, 0x00, 0x00, 0x01}},
    {"nine bools take two bytes",
     [](DataSync& s) {
         for (int i = 0; i < 8; i++)
             CheckBool(s, i % 2 == 0);
         CheckBool(s, true);
     },
     {0x55, 0x01}},
    {"eight bools then a long then a bool",
     [](DataSync& s) {
         // A byte filled to the last bit must not leave an empty one behind: the long follows 0xFF
         // directly. After it, false then true give 0x02.
         for (int i = 0; i < 8; i++)
             CheckBool(s, true);
         CheckLong(s, -2);
         CheckBool(s, false);
         CheckBool(s, true);
     },
     {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0x02}},
    {"reset between bools",
     [](DataSync& s) {
         // A reset ends the byte in use and writes nothing itself. With no run open it does
         // nothing, so the second of the two in a row adds no byte.
         CheckBool(s, true);
         s.ResetBits();
         CheckBool(s, true);
         s.ResetBits();
         s.ResetBits();
         CheckBool(s, false);
     },
     {0x01, 0x01, 0x00}},
    {"empty and short strings",
     [](DataSync& s) {
         std::string e, ab = "ab";
         s.SyncString(e);
         s.SyncString(ab);
         EXPECT_EQ(e, "");
         EXPECT_EQ(ab, "ab");
     },
     {0x00, 0x00, 0x02, 0x00, 'a', 'b'}},
    {"numbers",
     [](DataSync& s) { SyncEveryWidth(s, [] {}); },
     {0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0, 0, 0, 0xC0, 0xFF, 0xFF, 0xFE, 0xFF, 200, 0xFF, 0x01}},
    {"runs of longs, floats and bools",
     [](DataSync& s) {
         // The ten flags set bits 0, 3, 4, 5 and 7 of the first byte (1 + 8 + 16 + 32 + 128 =
         // 0xB9) and bit 1 of the second (0x02). The longs end that run; 70000 is 0x11170, hence
         // 0x70, 0x11, 0x01, 0x00. Three more flags give 0x01, and the single bool after them
         // lands on bit 3, making 0x09.
         int longs[3] = {1, -2, 70000};
         float floats[2] = {1.5f, -0.25f};
         bool flags[10] = {true, false, false, true, true, true, false, true, false, true};
         s.SyncBools(flags);
         s.SyncLongs(longs);
         s.SyncFloats(floats);
         s.SyncBools(flags, 3);
         CheckBool(s, true); // goes on with the run's byte
         EXPECT_EQ(longs[2], 70000);
         EXPECT_EQ(floats[1], -0.25f);
         EXPECT_TRUE(flags[9]);
     },
     {0xB9, 0x02, 1, 0, 0,    0,    0xFE, 0xFF, 0xFF, 0xFF, 0x70, 0x11,
      0x01, 0x00, 0, 0, 0xC0, 0x3F, 0,    0,    0x80, 0xBE, 0x09}},
    {"a run of bools goes on with one begun and ends as single bools do",
     [](DataSync& s) {
         // The single bool takes bit 0, so the run starts at bit 1: 1 + 2 + 4 = 0x07, and its
         // eighth flag spills into the next byte as 0x01. After the reset, seven flags give 0x03
         // and the single bool adds 0x80 at bit 7, making 0x83.
         bool flags[8] = {true, true, false, false, false, false, false, true};
         CheckBool(s, true);
         s.SyncBools(flags);
         EXPECT_TRUE(flags[7]);
         s.ResetBits();
         s.SyncBools(flags, 7); // seven, then a single one in the same byte
         CheckBool(s, true);
         CheckBool(s, false); // a ninth starts a byte
     },
     {0x07, 0x01, 0x83, 0x00}},
    {"every width ends a bool run",
     [](DataSync& s) {
         // A bool goes in ahead of each value and must find the previous bool's byte closed, so it
         // shows up as a 0x01 of its own. Were one width to leave the run open, two of these bools
         // would share a byte as 0x03.
         SyncEveryWidth(s, [&s] { CheckBool(s, true); });
         std::string text = "ab";
         CheckBool(s, true);
         s.SyncString(text);
         CheckBool(s, true);
         EXPECT_EQ(text, "ab");
     },
     {0x01, 0,    0,    0,    0,    0,   0,    0xF0, 0x3F, 0x01, 0,    0,    0,    0xC0, 0x01, 0xFF,
      0xFF, 0x01, 0xFE, 0xFF, 0x01, 200, 0x01, 0xFF, 0x01, 0x01, 0x01, 0x02, 0x00, 'a',  'b',  0x01}},
    {"no bytes end a bool run, no values go on with it",
     [](DataSync& s) {
         // Zero raw bytes still end the run, so the next bool opens a second byte. Runs of zero
         // longs or floats leave it open: 1, 0, 1 share that byte as 0x05. The arrays have one
         // element because C++ has no array of size zero.
         int none[1] = {7};
         float noFloats[1] = {7.0f};
         CheckBool(s, true);
         s.SyncBytes(none, 0);
         CheckBool(s, true);
         s.SyncLongs(none, 0);
         s.SyncFloats(noFloats, 0);
         CheckBool(s, false);
         CheckBool(s, true);
         EXPECT_EQ(none[0], 7);
     },
     {0x01, 0x05}},
    {"raw bytes end a bool run",
     [](DataSync& s) {
         CheckBool(s, true);
         uint8_t raw[2] = {0xAA, 0xBB};
         s.SyncBytes(raw, 2);
         EXPECT_EQ(raw[1], 0xBB);
         CheckBool(s, true);
         CheckBool(s, true);
     },
     {0x01, 0xAA, 0xBB, 0x03}},
};

// Four passes over each recipe: write to memory, write to a file, read from memory, read from the
// file. Reading starts from the literal bytes, or from a file just compared with them, so a writer
// and a reader that are wrong in the same way cannot agree unnoticed.
TEST(DataSync, GoldenBytesInMemoryAndFileMode)
{
    for (const StreamCase& c : STREAM_CASES) {
        SCOPED_TRACE(c.name);
        DataSync mem;
        mem.WriteToMemory(0);
        c.sync(mem);
        EXPECT_EQ(MemoryBytes(*mem.GetWriter()), c.bytes);

        std::string path = ScratchFile("golden.dat");
        {
            // The block ends the save before the file is read back; until Close the path may still
            // hold older content.
            DataWriter fileWriter;
            ASSERT_TRUE(fileWriter.OpenFile(path));
            DataSync file(fileWriter);
            c.sync(file);
            EXPECT_TRUE(fileWriter.Close());
        }
        EXPECT_EQ(FileBytes(path), c.bytes);

        DataSync fromMemory;
        fromMemory.ReadFromMemory(c.bytes.data(), c.bytes.size(), false);
        c.sync(fromMemory);
        EXPECT_FALSE(fromMemory.GetReader()->HasBytes(1));

        DataReader fileReader;
        ASSERT_TRUE(fileReader.OpenFile(path));
        DataSync fromFile(fileReader);
        c.sync(fromFile);
        EXPECT_THROW(fileReader.ReadByte(), DataReaderException);
    }
}

// Stream classes of their own kind take the virtual reads and writes, not the inline memory path.
struct PlainWriter : DataWriter
{};
struct PlainReader : DataReader
{};

// The inline path of the memory streams writes the same bytes, and reads (or refuses) every cut-short
// stream at the same place, as the stream classes do.
TEST(DataSync, InlineMemoryPathMatchesTheStreamClasses)
{
    for (const StreamCase& c : STREAM_CASES) {
        SCOPED_TRACE(c.name);
        PlainWriter plain;
        plain.OpenMemory(0);
        DataSync slowWrite(plain);
        c.sync(slowWrite);
        EXPECT_EQ(MemoryBytes(plain), c.bytes);

        // Cuts from the empty stream to the whole one. Besides throwing alike, the two readers
        // must stop at the same byte, because a caller that catches the exception can see the
        // position.
        for (size_t cut = 0; cut <= c.bytes.size(); ++cut) {
            SCOPED_TRACE(cut);
            DataSync fast;
            fast.ReadFromMemory(c.bytes.data(), cut, false);
            PlainReader reader;
            reader.OpenMemory(c.bytes.data(), cut, false);
            DataSync slow(reader);
            bool fastThrew = false, slowThrew = false;
            try {
                c.sync(fast);
            } catch (const DataReaderException&) {
                fastThrew = true;
            }
            try {
                c.sync(slow);
            } catch (const DataReaderException&) {
                slowThrew = true;
            }
            EXPECT_EQ(fastThrew, slowThrew);
            EXPECT_EQ(fast.GetReader()->RemainingBytes(), reader.RemainingBytes());
        }
    }

    // Many records, so that the buffer grows in the middle of them.
    auto records = [](DataSync& s) {
        // A record takes 23 bytes plus a name of 0 to 39 characters. v runs from -100000 to
        // 3851581, mostly too wide for a short or a byte, so both paths must narrow it alike.
        for (int i = 0; i < 500; ++i) {
            bool b = i % 3 == 0;
            int v = i * 7919 - 100000;
            float f = float(i) / 7.0f;
            double d = -double(i) / 3.0;
            std::string name(size_t(i % 40), char('a' + i % 26));
            s.SyncBool(b);
            s.SyncLong(v);
            s.SyncShortSigned(v);
            s.SyncByte(v);
            s.SyncFloat(f);
            s.SyncDouble(d);
            s.SyncString(name);
            s.SyncBoolByte(b);
        }
    };
    DataSync fast;
    fast.WriteToMemory(0);
    records(fast);
    PlainWriter plain;
    plain.OpenMemory(0);
    DataSync slow(plain);
    records(slow);
    EXPECT_EQ(MemoryBytes(*fast.GetWriter()), MemoryBytes(plain));
}

// Callers hold the sync's reader and read or measure through it between sync reads: both must see one
// position and one run of packed bools, whichever of them read last.
TEST(DataSync, ReaderCallsBetweenSyncReadsSeeOnePosition)
{
    // 0x0D = bools 1,0,1,1; then a long 7, a long 9, a bool byte 0x02 (bools 0,1) and a short.
    const Bytes bytes = {0x0D, 7, 0, 0, 0, 9, 0, 0, 0, 0x02, 0x34, 0x12};
    DataReader reader;
    reader.OpenMemory(bytes.data(), bytes.size(), false);
    DataSync sync(reader);

    bool b = false;
    sync.SyncBool(b);
    EXPECT_TRUE(b);
    EXPECT_FALSE(reader.ReadBit()); // the reader goes on with the sync's run
    sync.SyncBool(b);
    EXPECT_TRUE(b);
    // Three bits of the first byte are used, so five of its bits and eleven whole bytes remain: 93
    // bits.
    EXPECT_EQ(reader.RemainingBits(), 11u * 8 + 5);
    EXPECT_TRUE(reader.ReadBit());
    int v = 0;
    sync.SyncLong(v);
    EXPECT_EQ(v, 7);
    EXPECT_EQ(reader.RemainingBytes(), 7u);
    EXPECT_EQ(reader.ReadLong(), 9);
    EXPECT_TRUE(reader.HasBytes(3));
    EXPECT_FALSE(reader.ReadBit());
    sync.SyncBool(b); // the sync goes on with the reader's run
    EXPECT_TRUE(b);
    // The rest of 0x02 is dropped here through the reader, and the sync must take notice: its
    // short starts at 0x34.
    reader.ResetBits();
    sync.SyncShort(v);
    EXPECT_EQ(v, 0x1234);
    EXPECT_THROW(sync.SyncByte(v), DataReaderException);
    EXPECT_THROW(reader.ReadByte(), DataReaderException);

    // Two syncs on one reader take turns with the cursor.
    reader.OpenMemory(bytes.data(), bytes.size(), false);
    DataSync first(reader), second(reader);
    first.SyncBool(b);
    // Takes bit 1 of 0x0D, which is 0. Had the second sync kept a position of its own, it would
    // have read bit 0, a 1.
    second.SyncBool(b);
    EXPECT_FALSE(b);
    second.SyncLong(v);
    first.SyncLong(v);
    EXPECT_EQ(v, 9);

    // A reader reopened on a file while attached is read from the file.
    std::string path = ScratchFile("reopened.dat");
    WriteFile(path, std::string("\x05\x00\x00\x00", 4));
    ASSERT_TRUE(reader.OpenFile(path));
    // This sync was attached while the reader was on memory, and nothing tells it of the change.
    // It must follow the reader to the file and not go on in the old block.
    first.SyncLong(v);
    EXPECT_EQ(v, 5);
    EXPECT_THROW(first.SyncLong(v), DataReaderException);

    // A reader gone before its sync leaves nothing behind for the sync to touch.
    auto shortLived = std::make_unique<DataReader>();
    shortLived->OpenMemory(bytes.data(), bytes.size(), false);
    DataSync outliving(*shortLived);
    outliving.SyncBool(b);
    // Turns the usual order round: as locals, the sync would go before the reader. Its destructor
    // at the end of the test then meets a reader that is gone.
    shortLived.reset();
}

// The same for a writer: callers write, measure and patch through it between sync writes, and a bool
// run goes on across the two.
TEST(DataSync, WriterCallsBetweenSyncWritesSeeOneStream)
{
    DataWriter writer;
    writer.OpenMemory(0);
    DataSync sync(writer);
    bool t = true, f = false;
    int v = 7;
    sync.SyncBool(t);
    // One bit already counts as a whole byte of length, so callers can take an offset or measure
    // in the middle of a run.
    EXPECT_EQ(writer.GetDataLen(), 1u);
    writer.WriteBit(false); // the writer goes on with the sync's run
    sync.SyncBool(t);
    DataOffset countAt = writer.GetOffset();
    EXPECT_EQ(countAt.mBytes, 1u);
    sync.SyncLong(v);
    writer.WriteBit(true);
    sync.SyncBool(f); // the sync goes on with the writer's run
    sync.SyncBool(t);
    // Overwrites the 7 stored at bytes 1 to 4 with 9. The bool byte after the long is still open
    // at this point and must come out as it was, 0x05.
    EXPECT_TRUE(writer.PatchLong(9, countAt));
    writer.FlushBits();
    sync.SyncBool(t);
    writer.WriteShort(0x1234);
    std::string text(40, 'x'); // past the first buffer, so the sync grows it in the middle
    sync.SyncString(text);
    // In order: 1, 0, 1 from sync, writer, sync; the patched 9; 1, 0, 1 from writer, sync, sync; a
    // lone bool after the flush; the short; the length 40. With the text that makes 51 bytes, more
    // than the 32 a new memory writer holds.
    const Bytes head = {0x05, 9, 0, 0, 0, 0x05, 0x01, 0x34, 0x12, 40, 0};
    Bytes expect = head;
    expect.insert(expect.end(), 40, 'x');
    EXPECT_EQ(MemoryBytes(writer), expect);

    // Two syncs on one writer take turns with the buffer.
    writer.OpenMemory(0);
    DataSync first(writer), second(writer);
    first.SyncBool(t);
    second.SyncBool(t);
    second.SyncLong(v);
    first.SyncLong(v);
    EXPECT_EQ(MemoryBytes(writer), (Bytes{0x03, 7, 0, 0, 0, 7, 0, 0, 0}));

    // A writer that was never opened collects into memory, as its own writes do.
    DataWriter unopened;
    DataSync intoNew(unopened);
    intoNew.SyncLong(v);
    EXPECT_EQ(MemoryBytes(unopened), (Bytes{7, 0, 0, 0}));

    // A writer reopened on a file while attached writes to the file.
    std::string path = ScratchFile("rewritten.dat");
    ASSERT_TRUE(writer.OpenFile(path));
    first.SyncBool(t);
    first.SyncLong(v);
    EXPECT_TRUE(writer.Close());
    EXPECT_EQ(FileBytes(path), (Bytes{0x01, 7, 0, 0, 0}));

    // A writer gone before its sync leaves nothing behind for the sync to touch.
    auto shortLived = std::make_unique<DataWriter>();
    shortLived->OpenMemory(0);
    DataSync outliving(*shortLived);
    outliving.SyncBool(t);
    shortLived.reset();
}

// Random scripts of sync writes mixed with the writer's own writes, patches and measures: the sync's
// cursor over a plain writer must give the bytes and lengths that the stream classes give.
TEST(DataSync, MixedWriteScriptsMatchTheStreamClasses)
{
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        DataWriter fastWriter;
        PlainWriter slowWriter;
        fastWriter.OpenMemory(0);
        slowWriter.OpenMemory(0);
        DataSync fast(fastWriter), slow(slowWriter);
        uint32_t state = seed;
        // A small linear generator, wrapping at 32 bits as unsigned arithmetic does. The fixed
        // seeds make a failing script repeatable. The low eight bits are dropped, since in such a
        // generator the lowest bits repeat after a few steps.
        auto next = [&state](uint32_t n) {
            state = state * 1664525u + 1013904223u;
            return (state >> 8) % n;
        };
        for (int step = 0; step < 300; ++step) {
            const uint32_t op = next(12);
            // Between -524288 and 524287. A negative odd number has remainder -1, so the bool
            // below tests for not 0 and not for 1.
            const int v = static_cast<int>(next(1u << 20)) - (1 << 19);
            bool b = v % 2 != 0;
            for (auto [sync, writer] : {std::pair<DataSync*, DataWriter*>{&fast, &fastWriter},
                                        std::pair<DataSync*, DataWriter*>{&slow, &slowWriter}}) {
                int value = v;
                bool bit = b;
                switch (op) {
                case 0:
                case 1:
                case 2:
                    sync->SyncBool(bit);
                    break;
                case 3:
                    sync->ResetBits();
                    break;
                case 4:
                    sync->SyncLong(value);
                    break;
                case 5:
                    sync->SyncShort(value);
                    break;
                case 6:
                    sync->SyncByte(value);
                    break;
                case 7: {
                    double d = value / 3.0;
                    sync->SyncDouble(d);
                    break;
                }
                case 8: {
                    // The mask keeps the length at 0 to 63 for a negative v too, which the cast
                    // alone would turn into a huge size.
                    std::string text(static_cast<size_t>(v & 63), 't');
                    sync->SyncString(text);
                    break;
                }
                case 9:
                    writer->WriteBit(bit);
                    break;
                case 10:
                    writer->WriteLong(value);
                    break;
                default:
                    // Patching the first long (if there is one) and measuring in the middle of a run.
                    (void)writer->PatchLong(value, DataOffset(0));
                    break;
                }
            }
            // Compared after each step, with runs open as well, so a wrong length is caught at the
            // step that caused it.
            ASSERT_EQ(fastWriter.GetDataLen(), slowWriter.GetDataLen());
        }
        EXPECT_EQ(MemoryBytes(fastWriter), MemoryBytes(slowWriter));
    }
}

// Random scripts of runs among single values: written as runs through the cursor and value by value through
// the stream classes, the bytes agree; read back as runs, cut anywhere, they give the values and fail where
// value-by-value reads do.
TEST(DataSync, RunsMatchTheirValuesOneByOne)
{
    for (uint32_t seed = 1; seed <= 30; ++seed) {
        SCOPED_TRACE(seed);
        uint32_t state = seed;
        auto next = [&state](uint32_t n) {
            state = state * 1664525u + 1013904223u;
            return (state >> 8) % n;
        };
        struct Step
        {
            uint32_t mOp;
            std::vector<int> mValues;
        };
        std::vector<Step> script;
        for (int i = 0; i < 60; ++i) {
            // Operation 0 is bools, 1 longs, 2 floats, 3 a reset and 4 a lone bool. A step holds 0
            // to 19 values, so empty runs can come up too.
            Step step{next(5), {}};
            const size_t count = next(20);
            for (size_t k = 0; k < count; ++k)
                step.mValues.push_back(static_cast<int>(next(1u << 20)) - (1 << 19));
            script.push_back(step);
        }
        // Each step synced as a run or value by value; what is read goes into values.
        auto play = [&script](DataSync& s, bool runs, std::vector<std::vector<int>>& values) {
            values.clear();
            for (const Step& step : script) {
                std::vector<int> v = step.mValues;
                const size_t n = v.size();
                if (step.mOp == 0) {
                    std::unique_ptr<bool[]> b(new bool[n + 1]);
                    for (size_t k = 0; k < n; ++k)
                        b[k] = v[k] % 2 != 0;
                    if (runs)
                        s.SyncBools(b.get(), n);
                    else
                        for (size_t k = 0; k < n; ++k)
                            s.SyncBool(b[k]);
                    for (size_t k = 0; k < n; ++k)
                        v[k] = b[k];
                } else if (step.mOp == 1) {
                    if (runs)
                        s.SyncLongs(v.data(), n);
                    else
                        for (int& x : v)
                            s.SyncLong(x);
                } else if (step.mOp == 2) {
                    std::vector<float> f(v.begin(), v.end());
                    if (runs)
                        s.SyncFloats(f.data(), n);
                    else
                        for (float& x : f)
                            s.SyncFloat(x);
                    // By their bits: a float read wrongly may be out of an int's range.
                    for (size_t k = 0; k < n; ++k)
                        v[k] = std::bit_cast<int>(f[k]);
                } else if (step.mOp == 3) {
                    s.ResetBits();
                } else {
                    bool b = n % 2 != 0;
                    s.SyncBool(b);
                    v.assign(1, b);
                }
                // Reached after a whole step. When a read throws, values keeps the steps before it
                // and nothing of the broken one.
                values.push_back(v);
            }
        };
        std::vector<std::vector<int>> written, read, expected;
        DataSync fast;
        fast.WriteToMemory(0);
        play(fast, true, written);
        PlainWriter plain;
        plain.OpenMemory(0);
        DataSync slow(plain);
        play(slow, false, written);
        const Bytes bytes = MemoryBytes(*fast.GetWriter());
        ASSERT_EQ(bytes, MemoryBytes(plain));

        // The steps widen with the length: 0 to 8 one by one, then 10, 12, 14, 16, 19 and so on,
        // so long streams are cut in fewer places than they have bytes.
        for (size_t cut = 0; cut <= bytes.size(); cut += 1 + cut / 8) {
            SCOPED_TRACE(cut);
            DataSync runs;
            runs.ReadFromMemory(bytes.data(), cut, false);
            PlainReader reader;
            reader.OpenMemory(bytes.data(), cut, false);
            DataSync single(reader);
            // The memory cursor value by value too, failing where the stream classes do.
            DataSync fastSingle;
            fastSingle.ReadFromMemory(bytes.data(), cut, false);
            std::vector<std::vector<int>> readSingly;
            bool runsThrew = false, singleThrew = false, fastSingleThrew = false;
            try {
                play(runs, true, read);
            } catch (const DataReaderException&) {
                runsThrew = true;
            }
            try {
                play(single, false, expected);
            } catch (const DataReaderException&) {
                singleThrew = true;
            }
            try {
                play(fastSingle, false, readSingly);
            } catch (const DataReaderException&) {
                fastSingleThrew = true;
            }
            EXPECT_EQ(runsThrew, singleThrew);
            EXPECT_EQ(fastSingleThrew, singleThrew);
            // Each byte of the stream belongs to some value of the script, so a stream short by
            // even one byte has to fail.
            EXPECT_EQ(runsThrew, cut < bytes.size());
            EXPECT_EQ(runs.GetReader()->RemainingBytes(), reader.RemainingBytes());
            EXPECT_EQ(fastSingle.GetReader()->RemainingBytes(), reader.RemainingBytes());
            // What was read before a failure is kept, as the stream classes keep it.
            EXPECT_EQ(readSingly, expected);
            if (!runsThrew)
                EXPECT_EQ(read, expected);
        }
    }
}

// A script of field syncs for the record test below; each step keeps what it synced, floats and doubles
// by their bits.
struct FieldStep
{
    enum Kind
    {
        BOOL,
        LONG,
        FLOAT,
        SHORT_SIGNED,
        BYTE,
        DOUBLE,
        TEXT,
        BOOL_BYTE,
        RESET,
        LONGS,
        BOOLS,
        // Ends the record: the next steps go through a new Fields.
        END_RECORD,
        // A long, a bool and the reader's or writer's own length through the sync itself, inside Nested.
        NESTED,
        // A record refusing what it read, as a loader's check does.
        REFUSE,
        // The number of kinds, used as the range of the random pick. It has to stay last, or kinds
        // after it would not be picked.
        KINDS
    };
    Kind mKind;
    std::vector<int> mValues;
};

// S is the sync itself or a record's Fields, which share these method names. out gets a value
// after its sync has returned, so a read that throws adds nothing for that step, and two outs can
// be compared however far they got.
template <class S> void SyncFieldStep(S& s, const FieldStep& step, std::vector<int64_t>& out)
{
    std::vector<int> v = step.mValues;
    const int first = v.empty() ? 0 : v[0];
    switch (step.mKind) {
    case FieldStep::BOOL: {
        bool b = first % 2 != 0;
        s.SyncBool(b);
        out.push_back(b);
        break;
    }
    case FieldStep::LONG: {
        int x = first;
        s.SyncLong(x);
        out.push_back(x);
        break;
    }
    case FieldStep::FLOAT: {
        float f = static_cast<float>(first) / 8.0f;
        s.SyncFloat(f);
        out.push_back(std::bit_cast<int32_t>(f));
        break;
    }
    case FieldStep::SHORT_SIGNED: {
        int x = first;
        s.SyncShortSigned(x);
        out.push_back(x);
        break;
    }
    case FieldStep::BYTE: {
        int x = first;
        s.SyncByte(x);
        out.push_back(x);
        break;
    }
    case FieldStep::DOUBLE: {
        double d = first / 3.0;
        s.SyncDouble(d);
        out.push_back(std::bit_cast<int64_t>(d));
        break;
    }
    case FieldStep::TEXT: {
        std::string text(static_cast<size_t>(first & 31), char('a' + (first & 15)));
        s.SyncString(text);
        out.push_back(static_cast<int64_t>(std::hash<std::string>()(text)));
        break;
    }
    case FieldStep::BOOL_BYTE: {
        bool b = first % 2 != 0;
        s.SyncBoolByte(b);
        out.push_back(b);
        break;
    }
    case FieldStep::RESET:
        s.ResetBits();
        break;
    case FieldStep::LONGS:
        s.SyncLongs(v.data(), v.size());
        out.insert(out.end(), v.begin(), v.end());
        break;
    case FieldStep::BOOLS: {
        std::unique_ptr<bool[]> b(new bool[v.size() + 1]);
        for (size_t k = 0; k < v.size(); ++k)
            b[k] = v[k] % 2 != 0;
        s.SyncBools(b.get(), v.size());
        out.insert(out.end(), b.get(), b.get() + v.size());
        break;
    }
    case FieldStep::REFUSE:
        // Writing passes by, so the stream holds the whole script and no trace of this step. A
        // read stops here even on the full stream, with what follows unread.
        if (s.IsReading())
            throw DataReaderException();
        break;
    // END_RECORD comes here in the straight run and NESTED is dealt with by the callers; neither
    // leaves a mark in the stream at this point.
    default:
        break;
    }
}

// The records' own Fields, against the same steps synced straight through a sync on the stream classes: the
// same bytes, and each cut-short stream read as far, kept as far and refused at the same place. A record ends
// anywhere, in a run of bools too, and syncs through the sync itself in between. Records go through
// SyncRecord, each way compiled apart (over the memory cursors and over the stream classes), and through
// Fields of either way.
TEST(DataSync, RecordFieldsMatchTheStreamClasses)
{
    enum Road
    {
        SYNC_RECORD,
        EITHER_WAY_FIELDS
    };
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        uint32_t state = seed;
        auto next = [&state](uint32_t n) {
            state = state * 1664525u + 1013904223u;
            return (state >> 8) % n;
        };
        std::vector<FieldStep> script;
        for (int i = 0; i < 80; ++i) {
            auto kind = static_cast<FieldStep::Kind>(next(FieldStep::KINDS));
            // Three of four such picks are turned into record ends. That leaves 1 step in 56, or
            // one to two in a script of 80; more would stop most reads near the start.
            if (kind == FieldStep::REFUSE && next(4) != 0)
                kind = FieldStep::END_RECORD;
            FieldStep step{kind, {}};
            const size_t count = kind == FieldStep::LONGS || kind == FieldStep::BOOLS ? next(20) : 1;
            for (size_t k = 0; k < count; ++k)
                step.mValues.push_back(static_cast<int>(next(1u << 20)) - (1 << 19));
            script.push_back(step);
        }
        auto nested = [](DataSync& sync, const FieldStep& step, std::vector<int64_t>& out) {
            SyncFieldStep(sync, FieldStep{FieldStep::LONG, step.mValues}, out);
            SyncFieldStep(sync, FieldStep{FieldStep::BOOL, step.mValues}, out);
            // The length shows whether the record's own progress has reached the reader or writer
            // by the time the sync inside is used. If a Fields held back some bytes, the number
            // would differ from that of the straight run.
            out.push_back(static_cast<int64_t>(sync.IsReading() ? sync.GetReader()->RemainingBytes()
                                                                : sync.GetWriter()->GetDataLen()));
        };
        // The steps of one record, up to the end of the script or past the record's end.
        auto record = [&](auto& fields, size_t& i, std::vector<int64_t>& out) {
            for (; i < script.size(); ++i) {
                const FieldStep& step = script[i];
                if (step.mKind == FieldStep::END_RECORD) {
                    // Steps past the end mark before returning; otherwise the next record would
                    // find the same mark and the loop around it would not finish.
                    ++i;
                    return;
                }
                if (step.mKind == FieldStep::NESTED)
                    fields.Nested([&](DataSync& s) { nested(s, step, out); });
                else
                    SyncFieldStep(fields, step, out);
            }
        };
        auto throughFields = [&](DataSync& sync, Road road, std::vector<int64_t>& out) {
            out.clear();
            size_t i = 0;
            do {
                if (road == SYNC_RECORD) {
                    sync.SyncRecord([&](auto& fields) { record(fields, i, out); });
                } else {
                    DataSync::Fields fields(sync);
                    record(fields, i, out);
                }
            } while (i < script.size());
        };
        auto straight = [&](DataSync& sync, std::vector<int64_t>& out) {
            out.clear();
            for (const FieldStep& step : script) {
                if (step.mKind == FieldStep::NESTED)
                    nested(sync, step, out);
                else
                    SyncFieldStep(sync, step, out);
            }
        };

        std::vector<int64_t> expected, read;
        PlainWriter plain;
        plain.OpenMemory(0);
        DataSync slow(plain);
        straight(slow, expected);
        const Bytes bytes = MemoryBytes(plain);
        for (Road road : {SYNC_RECORD, EITHER_WAY_FIELDS}) {
            SCOPED_TRACE(road);
            std::vector<int64_t> written;
            DataSync fast;
            fast.WriteToMemory(0);
            throughFields(fast, road, written);
            ASSERT_EQ(MemoryBytes(*fast.GetWriter()), bytes);
            ASSERT_EQ(written, expected);
            PlainWriter plainRecords;
            plainRecords.OpenMemory(0);
            DataSync slowRecords(plainRecords);
            throughFields(slowRecords, road, written);
            ASSERT_EQ(MemoryBytes(plainRecords), bytes);
            ASSERT_EQ(written, expected);
        }

        for (size_t cut = 0; cut <= bytes.size(); ++cut) {
            SCOPED_TRACE(cut);
            PlainReader reader;
            reader.OpenMemory(bytes.data(), cut, false);
            DataSync single(reader);
            std::vector<int64_t> kept;
            bool singleThrew = false;
            try {
                straight(single, kept);
            } catch (const DataReaderException&) {
                singleThrew = true;
            }
            // Four readings for one cut: both roads, over memory and over a stream class. They are
            // held to the straight read in three things: whether it threw, how much remains and
            // what was kept.
            for (Road road : {SYNC_RECORD, EITHER_WAY_FIELDS}) {
                for (bool memory : {true, false}) {
                    SCOPED_TRACE(testing::Message() << "road " << road << (memory ? " memory" : " stream"));
                    DataSync records;
                    PlainReader streamReader;
                    if (memory) {
                        records.ReadFromMemory(bytes.data(), cut, false);
                    } else {
                        streamReader.OpenMemory(bytes.data(), cut, false);
                        records.SetReader(&streamReader);
                    }
                    bool recordsThrew = false;
                    try {
                        throughFields(records, road, read);
                    } catch (const DataReaderException&) {
                        recordsThrew = true;
                    }
                    ASSERT_EQ(recordsThrew, singleThrew);
                    // Seen after the exception has unwound the record, so the position it had
                    // reached must have got back to the reader by then.
                    ASSERT_EQ(records.GetReader()->RemainingBytes(), reader.RemainingBytes());
                    ASSERT_EQ(read, kept);
                }
            }
        }
    }
}

TEST(DataReader, ShortReadsThrow)
{
    const uint8_t three[] = {1, 2, 3};
    DataReader r;
    r.OpenMemory(three, 3, false);
    EXPECT_TRUE(r.HasBytes(3));
    EXPECT_TRUE(r.HasBytes(0));
    // Four bytes are asked for and three are there. The reader is opened anew afterwards, so the
    // next checks do not depend on where a failed read leaves it.
    EXPECT_THROW(r.ReadLong(), DataReaderException);

    r.OpenMemory(three, 3, false);
    EXPECT_EQ(r.ReadShort(), 0x0201);
    // Gives the address of the skipped byte inside the caller's own array: without ownership the
    // memory is read in place and has to outlive the reads.
    EXPECT_EQ(r.SkipBytes(1), three + 2);
    EXPECT_FALSE(r.HasBytes(1));
    EXPECT_TRUE(r.HasBytes(0));
    EXPECT_THROW(r.ReadByte(), DataReaderException);
    EXPECT_THROW(r.SkipBytes(1), DataReaderException);

    // A string claiming more bytes than remain is refused before it is sized.
    const uint8_t longString[] = {0xFF, 0xFF, 'x'};
    r.OpenMemory(longString, 3, false);
    std::string s;
    EXPECT_THROW(r.ReadString(s), DataReaderException);

    DataReader closed;
    EXPECT_THROW(closed.ReadByte(), DataReaderException);
    EXPECT_FALSE(closed.OpenFile(ScratchFile("missing.dat")));
    EXPECT_FALSE(closed.OpenFile(LumoTest::ScratchDir()));

    // An owned block is freed by the reader (the sanitizer reports it otherwise).
    uint8_t* owned = new uint8_t[4]{0, 0, 0, 0};
    DataSync sync;
    sync.ReadFromMemory(owned, 4, true);
    int v = 1;
    sync.SyncLong(v);
    EXPECT_EQ(v, 0);
}

TEST(DataReader, FileReadsEndMidValue)
{
    std::string path = ScratchFile("short.dat");
    WriteFile(path, "\x01\x02\x03");
    DataReader r;
    ASSERT_TRUE(r.OpenFile(path));
    EXPECT_EQ(r.RemainingBytes(), 3u);
    EXPECT_THROW(r.ReadLong(), DataReaderException);
    EXPECT_THROW(r.SkipBytes(1), DataReaderException);
}

// True when PatchLong accepts an A and then a B. The call is checked for whether it compiles and
// is not run, so a wrong call can be tested without breaking the build.
template <class A, class B>
concept CanPatch = requires(DataWriter& w, A a, B b)
{
    (void)w.PatchLong(a, b);
};

TEST(DataWriter, MemoryGrowthAndPatching)
{
    DataWriter w;
    w.OpenMemory(0);
    EXPECT_EQ(w.GetCapacity(), 32u);
    uint8_t hundred[100] = {};
    w.WriteBytes(hundred, 100);
    EXPECT_EQ(w.GetCapacity(), 128u);
    EXPECT_EQ(w.GetDataLen(), 100u);

    w.OpenMemory(0);
    DataOffset countAt = w.GetOffset();
    w.WriteLong(0);
    w.WriteLong(7);
    EXPECT_TRUE(w.PatchLong(0x01020304, countAt));
    EXPECT_TRUE(w.PatchLong(9, DataOffset(4)));
    EXPECT_EQ(MemoryBytes(w), (Bytes{4, 3, 2, 1, 9, 0, 0, 0}));
    // Bytes within the capacity but not yet written cannot be patched.
    EXPECT_FALSE(w.PatchLong(1, DataOffset(5)));
    // Eight bytes are written and a patch needs four of them: offset 4 is the last that fits, and
    // 5 would already reach to 9.
    EXPECT_FALSE(w.PatchLong(1, DataOffset(8)));
    // Adding 4 to this in 32 bits wraps to 3, which looks like a place inside the stream; it must
    // be refused all the same.
    EXPECT_FALSE(w.PatchLong(1, DataOffset(0xFFFFFFFF)));
    EXPECT_EQ(MemoryBytes(w), (Bytes{4, 3, 2, 1, 9, 0, 0, 0}));

    // Swapped arguments do not compile.
    static_assert(!CanPatch<DataOffset, int>);
    static_assert(!CanPatch<int, int>);
    static_assert(!CanPatch<int, uint32_t>);
    static_assert(CanPatch<int, DataOffset>);

    w.Close();
    EXPECT_EQ(w.GetDataLen(), 0u);
    EXPECT_EQ(w.GetDataPtr(), nullptr);
}

TEST(DataWriter, FileSaveReplacesTheOldFileOnlyOnClose)
{
    std::string path = ScratchFile("save.dat");
    WriteFile(path, "old");
    DataWriter w;
    ASSERT_TRUE(w.OpenFile(path));
    w.WriteLong(0x44434241);
    // Leaves a byte with one bit in it. Close has to write it out, though nothing has ended the
    // run.
    w.WriteBit(true);
    // Until the save commits, the old file is what a crash would leave.
    EXPECT_EQ(FileBytes(path), (Bytes{'o', 'l', 'd'}));
    EXPECT_FALSE(w.PatchLong(0, DataOffset(0)));
    EXPECT_TRUE(w.Close());
    EXPECT_EQ(FileBytes(path), (Bytes{'A', 'B', 'C', 'D', 0x01}));

    DataWriter bad;
    EXPECT_FALSE(bad.OpenFile(ScratchFile("no/such/folder/x.dat")));
}

TEST(DataWriter, FilesAreFoundThroughThePathMapping)
{
    std::string folder = ScratchFile("UserData");
    std::filesystem::create_directories(folder);
    // Differs from the folder made above in case and has a backslash between the names. The
    // existing folder is found, while the new file keeps the spelling it was asked for,
    // Scores.DAT.
    std::string spelt = ScratchFile("userdata\\Scores.DAT");
    DataWriter w;
    ASSERT_TRUE(w.OpenFile(spelt));
    w.WriteLong(42);
    ASSERT_TRUE(w.Close());
    EXPECT_EQ(FileBytes(folder + "/Scores.DAT"), (Bytes{42, 0, 0, 0}));

    DataReader r;
    ASSERT_TRUE(r.OpenFile(ScratchFile("USERDATA\\scores.dat")));
    EXPECT_EQ(r.ReadLong(), 42);
}

TEST(DataWriter, SaveCutShortByAnExceptionKeepsTheOldFile)
{
    std::string path = ScratchFile("interrupted.dat");
    WriteFile(path, "good");
    try {
        DataWriter w;
        ASSERT_TRUE(w.OpenFile(path));
        DataSync sync(w);
        int v = 1;
        sync.SyncLong(v);
        // Leaves before any Close. Unwinding destroys the writer with one long written, and its
        // destructor must tell this from a normal end and keep the old file.
        throw DataReaderException("record not ready");
    } catch (const DataReaderException& e) {
        EXPECT_STREQ(e.what(), "record not ready");
    }
    EXPECT_EQ(FileBytes(path), (Bytes{'g', 'o', 'o', 'd'}));

    // A writer opened while an exception is already being handled still saves when it ends normally.
    try {
        throw 1;
    } catch (int) {
        DataWriter w;
        ASSERT_TRUE(w.OpenFile(path));
        // No Close follows: the writer's destructor commits the save as the block ends.
        w.WriteByte('n');
    }
    EXPECT_EQ(FileBytes(path), (Bytes{'n'}));
}

// Fake level objects: a family made by type id, and an unrelated counted class.
int gLive = 0;

// A node with a value and a link to another node, so synced objects can nest, repeat and form
// cycles. The state is synced for a new object; one already met is stored as its id alone.
class FakeObj : public RefCount
{
public:
    FakeObj() { gLive++; }
    ~FakeObj() override { gLive--; }
    virtual int GetType() const { return 1; }
    virtual void SyncState(DataSync& s)
    {
        s.SyncLong(mValue);
        s.SyncRefPtr<Maker>(mNext);
    }
    int mValue = 0;
    RefPtr<FakeObj> mNext;

    static FakeObj* Create(int type);
    using Maker = SyncFactory<FakeObj, &FakeObj::Create>;
};

class FakeBall : public FakeObj
{
public:
    int GetType() const override { return 4; }
    void SyncState(DataSync& s) override
    {
        FakeObj::SyncState(s);
        s.SyncFloat(mSpeed);
    }
    float mSpeed = 0;
};

FakeObj* FakeObj::Create(int type)
{
    return type == 4 ? new FakeBall() : new FakeObj();
}

// Has no type id: it is synced without a maker, and its stream is the mark for a new object
// followed at once by the count of points.
class FakeMover : public RefCount
{
public:
    FakeMover() { gLive++; }
    ~FakeMover() override { gLive--; }
    void SyncState(DataSync& s) { s.SyncVector(mPoints); }
    std::vector<int> mPoints;
};

using ObjList = std::list<RefPtr<FakeObj>>;

TEST(DataSyncPointers, SharedObjectIsStoredOnce)
{
    {
        RefPtr<FakeObj> shared = new FakeBall();
        shared->mValue = 7;
        // Ids: 0 is null, 1 announces a new object whose state follows, and from 3 up they number
        // the objects already met. So the second entry of the list is just a 3, four bytes in
        // place of the twenty that the ball takes.
        ObjList list = {shared, shared, nullptr};
        DataSync w;
        w.WriteToMemory(32);
        w.SyncRefPtrList<FakeObj::Maker>(list);
        w.ResolveFixups();
        Bytes expect = {3, 0, 0, 0,                         // count
                        1, 0, 0, 0, 4, 0, 0, 0,             // new, type id
                        7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, // value, no next, speed
                        3, 0, 0, 0,                         // the same object again
                        0, 0, 0, 0};                        // null
        EXPECT_EQ(MemoryBytes(*w.GetWriter()), expect);

        DataSync r;
        r.ReadFromMemory(expect.data(), expect.size(), false);
        ObjList back;
        r.SyncRefPtrList<FakeObj::Maker>(back);
        r.ResolveFixups();
        ASSERT_EQ(back.size(), 3u);
        FakeObj* first = back.front().Get();
        ASSERT_NE(dynamic_cast<FakeBall*>(first), nullptr);
        EXPECT_EQ(first->mValue, 7);
        EXPECT_EQ(std::next(back.begin())->Get(), first);
        // Two references for the two list entries: after ResolveFixups the sync holds none of its
        // own.
        EXPECT_EQ(first->GetRefCount(), 2);
        EXPECT_EQ(back.back().Get(), nullptr);
    }
    EXPECT_EQ(gLive, 0);
}

TEST(DataSyncPointers, SelfReferenceAndChains)
{
    {
        RefPtr<FakeObj> a = new FakeObj();
        RefPtr<FakeObj> b = new FakeObj();
        a->mValue = 1;
        b->mValue = 2;
        a->mNext = b;
        b->mNext = b; // refers to itself inside its own state
        DataSync w;
        w.WriteToMemory(0);
        // a becomes id 3 and b id 4. An object gets its number before its state is synced;
        // otherwise b, met again inside its own state, would be written as new over and over.
        w.SyncRefPtr<FakeObj::Maker>(a);
        Bytes written = MemoryBytes(*w.GetWriter());
        Bytes expect = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, // a: new, type 1, value 1
                        1, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, // b: new, type 1, value 2
                        4, 0, 0, 0};                        // b's next: b itself, id 4
        EXPECT_EQ(written, expect);

        DataSync r;
        r.ReadFromMemory(written.data(), written.size(), false);
        RefPtr<FakeObj> back;
        r.SyncRefPtr<FakeObj::Maker>(back);
        ASSERT_TRUE(back);
        ASSERT_TRUE(back->mNext);
        EXPECT_EQ(back->mNext->mValue, 2);
        EXPECT_EQ(back->mNext->mNext.Get(), back->mNext.Get());
        // Break the cycles so the objects go.
        b->mNext = nullptr;
        back->mNext->mNext = nullptr;
    }
    EXPECT_EQ(gLive, 0);
}

TEST(DataSyncPointers, IdsStartAtThreeAfterEveryFixup)
{
    RefPtr<FakeObj> a = new FakeObj(), b = new FakeObj();
    DataSync s;
    s.WriteToMemory(0);
    EXPECT_EQ(s.GetIdForPointer(nullptr), 0);
    EXPECT_EQ(s.GetIdForPointer(a.Get()), 1);
    // The first question returned 1 and registered the pointer, so asking has an effect: the same
    // pointer now has the id 3.
    EXPECT_EQ(s.GetIdForPointer(a.Get()), 3);
    EXPECT_EQ(s.GetIdForPointer(b.Get()), 1);
    EXPECT_EQ(s.GetIdForPointer(b.Get()), 4);
    // Forgets the pointers and starts the numbers again, so b, which was 4, becomes new and then
    // 3. Writer and reader have to do this at the same places, or their ids drift apart.
    s.ResolveFixups();
    EXPECT_EQ(s.GetIdForPointer(b.Get()), 1);
    EXPECT_EQ(s.GetIdForPointer(b.Get()), 3);
    EXPECT_EQ(s.GetPointerById<FakeObj>(3), b.Get());
}

struct BadPointerCase
{
    const char* name;
    Bytes bytes;
};

TEST(DataSyncPointers, BadIdsThrowAndLeakNothing)
{
    const BadPointerCase cases[] = {
        {"unregistered id 7", {1, 0, 0, 0, 1, 0, 0, 0, 5, 0, 0, 0, 7, 0, 0, 0}},
        {"id 2 never occurs", {2, 0, 0, 0}},
        {"negative id", {0xFF, 0xFF, 0xFF, 0xFF}},
        {"state cut short", {1, 0, 0, 0, 4, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"child cut short", {1, 0, 0, 0, 1, 0, 0, 0, 9, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 8}},
    };
    // In the first case the object itself is number 3 and its link asks for 7. In the last two the
    // data ends inside a float and inside a child's value, when objects have already been made.
    for (const BadPointerCase& c : cases) {
        {
            DataSync r;
            r.ReadFromMemory(c.bytes.data(), c.bytes.size(), false);
            RefPtr<FakeObj> obj;
            EXPECT_THROW(r.SyncRefPtr<FakeObj::Maker>(obj), DataReaderException) << c.name;
            // Where an object had been made and partly read, the caller's pointer still stays
            // empty. The object has to be freed with what it already links to, which the count
            // after the block shows.
            EXPECT_FALSE(obj) << c.name;
        }
        EXPECT_EQ(gLive, 0) << c.name;
    }
}

// A back-reference must name an object of the class being read.
struct Holder : RefCount
{
    void SyncState(DataSync& s)
    {
        s.SyncRefPtr(mMover);
        s.SyncRefPtr<FakeObj::Maker>(mObj);
        s.SyncRefPtr<SyncConstruct<FakeBall>>(mBall);
    }
    RefPtr<FakeMover> mMover;
    RefPtr<FakeObj> mObj;
    RefPtr<FakeBall> mBall;
};

TEST(DataSyncPointers, BackReferenceMustBeOfTheReadClass)
{
    struct Case
    {
        const char* name;
        Bytes bytes;
        bool ok;
    };
    // The first stream is a new mover with no points, a null object, then 3 for the ball, which
    // names the mover. In the last, type 4 makes a FakeBall with value 5, no link and speed 1.0
    // (0x3F800000), so 3 is of the right class although it was read as a FakeObj.
    const Case cases[] = {
        {"mover where a ball is read", {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0}, false},
        {"plain object where a ball is read",
         {0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0},
         false},
        {"mover where an object is read", {1, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0}, false},
        {"ball made by the factory read back as a ball",
         {0, 0, 0, 0, 1, 0, 0, 0, 4, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x3F, 3, 0, 0, 0},
         true},
    };
    for (const Case& c : cases) {
        {
            DataSync r;
            r.ReadFromMemory(c.bytes.data(), c.bytes.size(), false);
            Holder h;
            h.AddRef();
            if (c.ok) {
                EXPECT_NO_THROW(h.SyncState(r)) << c.name;
                EXPECT_EQ(h.mBall.Get(), h.mObj.Get()) << c.name;
                EXPECT_EQ(h.mBall->mSpeed, 1.0f) << c.name;
            } else {
                EXPECT_THROW(h.SyncState(r), DataReaderException) << c.name;
            }
            h.mMover = nullptr;
            h.mObj = nullptr;
            h.mBall = nullptr;
        }
        EXPECT_EQ(gLive, 0) << c.name;
    }
}

// Builds a stream by hand, low byte first: the count, then the longs 0, 1, 2 and so on. The two
// arguments may disagree, which gives streams that promise more than they hold. A count of -5
// becomes 0xFB, 0xFF, 0xFF, 0xFF.
Bytes CountThenLongs(int count, int longs)
{
    Bytes b;
    for (int v : {count})
        for (int i = 0; i < 4; i++)
            b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
    for (int k = 0; k < longs; k++)
        for (int i = 0; i < 4; i++)
            b.push_back(static_cast<uint8_t>(k >> (8 * i)));
    return b;
}

TEST(DataSyncContainers, VectorCounts)
{
    struct Case
    {
        const char* name;
        int count;
        int longs;
        bool throws;
        size_t size;
    };
    // The limit is 100000. A negative count is taken as empty and not refused, while a count above
    // the limit throws even when all its data is there.
    const Case cases[] = {
        {"zero", 0, 0, false, 0},
        {"negative", -5, 0, false, 0},
        {"the limit", DataSync::MAX_VECTOR_COUNT, DataSync::MAX_VECTOR_COUNT, false, 100000},
        {"past the limit", DataSync::MAX_VECTOR_COUNT + 1, DataSync::MAX_VECTOR_COUNT + 1, true, 0},
        {"huge count, little data", 0x7FFFFFFF, 2, true, 0},
        {"count runs past the data", 3, 2, true, 0},
    };
    for (const Case& c : cases) {
        Bytes bytes = CountThenLongs(c.count, c.longs);
        DataSync r;
        r.ReadFromMemory(bytes.data(), bytes.size(), false);
        // Holds an element so that the empty cases show that reading clears what was there.
        std::vector<int> v = {99};
        int elementsRead = 0;
        auto sync = [&](DataSync& s, int& e) {
            elementsRead++;
            s.SyncLong(e);
        };
        if (c.throws) {
            EXPECT_THROW(r.SyncVector(v, sync), DataReaderException) << c.name;
            // Above the limit the count is refused before any element. With 3 counted and 2
            // present, elements may be read before the data runs out, so nothing is claimed there.
            if (c.count > DataSync::MAX_VECTOR_COUNT) {
                EXPECT_EQ(elementsRead, 0) << c.name;
            }
        } else {
            EXPECT_NO_THROW(r.SyncVector(v, sync)) << c.name;
            EXPECT_EQ(v.size(), c.size) << c.name;
        }
    }

    // The unlimited instance takes more than the limit when the data is there.
    Bytes bytes;
    {
        DataSync w;
        w.WriteToMemory(0);
        std::vector<std::string> many(DataSync::MAX_VECTOR_COUNT + 1, "s");
        w.SyncVectorUnlimited(many);
        bytes = MemoryBytes(*w.GetWriter());
    }
    DataSync r;
    r.ReadFromMemory(bytes.data(), bytes.size(), false);
    std::vector<std::string> back;
    r.SyncVectorUnlimited(back);
    EXPECT_EQ(back.size(), static_cast<size_t>(DataSync::MAX_VECTOR_COUNT + 1));
    EXPECT_EQ(back.back(), "s");
}

TEST(DataSyncContainers, HugeCountsWithLittleDataAreRefused)
{
    Bytes bytes = CountThenLongs(0x7FFFFFFF, 1);
    DataSync r;
    std::list<int> list;
    // Opening the sync again starts at the first byte, so one block serves all four containers.
    // After the count it holds a single long, 0, which the object list would take as a null
    // pointer; a second element cannot be read.
    r.ReadFromMemory(bytes.data(), bytes.size(), false);
    EXPECT_THROW(r.SyncList(list), DataReaderException);
    std::set<int> set;
    r.ReadFromMemory(bytes.data(), bytes.size(), false);
    EXPECT_THROW(r.SyncSet(set), DataReaderException);
    std::map<int, int> map;
    r.ReadFromMemory(bytes.data(), bytes.size(), false);
    EXPECT_THROW(r.SyncMap(map), DataReaderException);
    ObjList objs;
    r.ReadFromMemory(bytes.data(), bytes.size(), false);
    EXPECT_THROW(r.SyncRefPtrList<FakeObj::Maker>(objs), DataReaderException);
}

struct Entry
{
    std::string mName;
    int mScore = 0;
    void Sync(DataSync& s)
    {
        s.SyncString(mName);
        s.SyncLong(mScore);
    }
    bool operator==(const Entry&) const = default;
};

TEST(DataSyncContainers, SetsMapsAndListsRoundTrip)
{
    // A set stream holding 2, 1, 2 reads as {1, 2}.
    Bytes setBytes = {3, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0};
    DataSync r;
    r.ReadFromMemory(setBytes.data(), setBytes.size(), false);
    // The 9 must be gone afterwards, and the 2 that comes twice goes in once, though it counts as
    // one of the three elements read.
    std::set<int> set = {9};
    r.SyncSet(set);
    EXPECT_EQ(set, (std::set<int>{1, 2}));

    std::map<int, int> ints = {{5, 50}, {-1, 10}};
    std::set<std::string> names = {"b", "a"};
    std::map<std::string, std::list<Entry>> scores = {{"lvl2", {{"x", 1}, {"y", 2}}}, {"lvl1", {}}};
    std::vector<std::pair<float, float>> points = {{1.5f, -2.0f}};
    std::multimap<int, int> multi = {{1, 1}, {1, 2}};

    DataSync w;
    w.WriteToMemory(0);
    w.SyncMap(ints);
    w.SyncSet(names);
    // The values are lists, so a function says how to sync one.
    w.SyncMap(scores, [](DataSync& s, std::list<Entry>& l) { s.SyncList(l); });
    w.SyncVector(points);
    w.SyncMap(multi);
    Bytes bytes = MemoryBytes(*w.GetWriter());
    // Maps go in ascending key order.
    Bytes head = {2, 0,  0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 10, 0, 0, 0,   5, 0, 0,
                  0, 50, 0, 0, 0,    2,    0,    0,    0,  1, 0, 'a', 1, 0, 'b'};
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + static_cast<long>(head.size())), head);

    DataSync rr;
    rr.ReadFromMemory(bytes.data(), bytes.size(), false);
    std::map<int, int> ints2 = {{7, 7}};
    std::set<std::string> names2;
    std::map<std::string, std::list<Entry>> scores2;
    std::vector<std::pair<float, float>> points2;
    std::multimap<int, int> multi2;
    rr.SyncMap(ints2);
    rr.SyncSet(names2);
    rr.SyncMap(scores2, [](DataSync& s, std::list<Entry>& l) { s.SyncList(l); });
    rr.SyncVector(points2);
    rr.SyncMap(multi2);
    EXPECT_EQ(ints2, ints);
    EXPECT_EQ(names2, names);
    EXPECT_EQ(scores2, scores);
    EXPECT_EQ(points2, points);
    EXPECT_EQ(multi2, multi);
    EXPECT_FALSE(rr.GetReader()->HasBytes(1));

    // A repeated map key syncs into the entry already there.
    Bytes repeated = {2, 0, 0, 0, 1, 0, 0, 0, 10, 0, 0, 0, 1, 0, 0, 0, 20, 0, 0, 0};
    DataSync rep;
    rep.ReadFromMemory(repeated.data(), repeated.size(), false);
    std::map<int, int> one;
    rep.SyncMap(one);
    EXPECT_EQ(one, (std::map<int, int>{{1, 20}}));
}

TEST(DataSyncContainers, NothingAttachedFailsCleanly)
{
    DataSync s;
    int v = 0;
    // A sync with neither reader nor writer throws the reader's exception here, although IsReading
    // says false.
    EXPECT_THROW(s.SyncLong(v), DataReaderException);
    EXPECT_FALSE(s.IsReading());
}

} // namespace

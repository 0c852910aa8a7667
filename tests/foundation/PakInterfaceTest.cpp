/*
 * Tests pak archives from writing to reading. PakWriter builds the bytes, the fixture stores them
 * in the test's own current folder, AddPakFile mounts them, and ReadAll fetches entries through
 * the interface published in the process slot. Tests for damaged input patch or cut the bytes
 * first, and those that try many variants mount each in a fresh PakInterface, so that no earlier
 * mount can answer a lookup. The rest covers name matching, mount order, falling back to disk and
 * searching.
 */
#include "PakFixture.h"
#include "foundation/PakFormat.h"
#include "foundation/PakHandle.h"
#include "platform/FileSystem.h"

#include <algorithm>
#include <random>

using PakTest::Bytes;
using PakTest::PakFixture;

namespace {

// XOR with one fixed byte undoes itself, so this also masks plain bytes again. The argument is a
// copy, which leaves the caller's bytes unchanged.
std::vector<uint8_t> Unmask(std::vector<uint8_t> bytes)
{
    for (uint8_t& b : bytes)
        b ^= Lumo::PAK_MASK;
    return bytes;
}

using PakInterfaceTest = PakFixture;

TEST_F(PakInterfaceTest, SmallArchiveHasTheDocumentedLayout)
{
    Lumo::PakWriter writer;
    ASSERT_TRUE(writer.AddEntry("a.txt", Bytes("abc"), 0x0123456789ABCDEFull));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(writer.Build(bytes));
    // Four magic bytes and a four-byte version come first. The record follows: a zero flag, the
    // name length 5, the name, the size 3 in four bytes and the 64-bit value in eight, both lowest
    // byte first. The flag 0x80 ends the directory, and the contents follow directly.
    const std::vector<uint8_t> expected = {0xC0, 0x4A, 0xC0, 0xBA, 0, 0, 0, 0, 0x00, 0x05, 'a', '.', 't', 'x', 't',
                                           3,    0,    0,    0,    0xEF, 0xCD, 0xAB, 0x89, 0x67, 0x45, 0x23, 0x01,
                                           0x80, 'a',  'b',  'c'};
    EXPECT_EQ(Unmask(bytes), expected);
    EXPECT_NE(bytes, expected) << "stored bytes are masked";

    WriteBytes("small.pak", bytes);
    ASSERT_TRUE(mPak.AddPakFile("small.pak")) << mPak.GetLastError();
    EXPECT_EQ(ReadAll("A.TXT"), "abc");
    EXPECT_EQ(ReadAll("a.txt"), "abc");
    // The archive's own entry covers every byte, masked header included.
    EXPECT_EQ(ReadAll("small.pak").size(), bytes.size());
}

TEST_F(PakInterfaceTest, GoldenArchiveReadsBackEntryForEntry)
{
    // Holds every byte value once, including zero and line ends, so any text translation or early
    // stop would show.
    std::string binary;
    for (int i = 0; i < 256; ++i)
        binary += static_cast<char>(i);
    // The 70000-byte entry is longer than a 16-bit size could express, and the empty one has no
    // data at all.
    const std::vector<std::pair<std::string, std::string>> entries = {
        {"images\\ball.png", binary},
        {"levels\\stage1\\level01.dat", std::string(70000, 'x')},
        {"empty.txt", ""},
        {"text\\crlf.txt", "one\r\ntwo\r\n"},
        {"Mixed Case\\Name.TXT", "mixed"},
    };
    WriteBytes("golden.pak", Build(entries));
    ASSERT_TRUE(mPak.AddPakFile("golden.pak")) << mPak.GetLastError();
    for (const auto& [name, content] : entries) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ReadAll(name), content) << "Read returns the bytes as stored";
        Lumo::PakHandle* h = Lumo::PakOpen(name, "rb");
        ASSERT_NE(h, nullptr);
        // Seeking to the end and asking for the position yields the entry's size, without its
        // neighbours in the archive.
        EXPECT_EQ(Lumo::PakSeek(h, 0, SEEK_END), 0);
        EXPECT_EQ(Lumo::PakTell(h), static_cast<int64_t>(content.size()));
        Lumo::PakClose(h);
    }
}

TEST_F(PakInterfaceTest, WriterPacksAFolderTree)
{
    WriteDisk("data/images/Ball.png", "png");
    WriteDisk("data/levels/a.dat", "level a");
    WriteDisk("data/top.txt", "top");
    Lumo::PakWriter writer;
    ASSERT_TRUE(writer.AddFolder("data", "")) << writer.GetLastError();
    // Only files become entries; the folders images and levels are not counted.
    EXPECT_EQ(writer.GetEntryCount(), 3u);
    ASSERT_TRUE(writer.WriteFile("tree.pak")) << writer.GetLastError();
    // With the source folder gone, the contents can come only from the archive.
    std::filesystem::remove_all(mFolder + "/data");
    ASSERT_TRUE(mPak.AddPakFile("tree.pak"));
    EXPECT_EQ(ReadAll("images\\ball.png"), "png");
    EXPECT_EQ(ReadAll("levels/A.DAT"), "level a");
    EXPECT_EQ(ReadAll("top.txt"), "top");
}

TEST_F(PakInterfaceTest, WriterRefusesNamesThatCannotBeFound)
{
    // Lookups fold separators and dot parts before comparing, so a stored name that still holds
    // such forms could never match.
    const char* bad[] = {"", "a/b", "\\lead", "a\\\\b", "a\\..\\b", ".\\a", "trail\\"};
    for (const char* name : bad) {
        Lumo::PakWriter writer;
        EXPECT_FALSE(writer.AddEntry(name, {}, 0)) << name;
    }
    Lumo::PakWriter writer;
    // The name length is stored in a single byte, so 255 is the longest that fits.
    EXPECT_FALSE(writer.AddEntry(std::string(256, 'n'), {}, 0));
    EXPECT_TRUE(writer.AddEntry(std::string(255, 'n'), {}, 0));
    // Dots matter only when they make up a whole path part.
    EXPECT_TRUE(writer.AddEntry("a..b\\.hidden", {}, 0));
}

TEST_F(PakInterfaceTest, LookupsIgnoreCaseAndSeparator)
{
    WriteBytes("look.pak", Build({{"images\\ball.png", "ball"}, {"A\\C.PNG", "c"}, {"x\\slash", "s"}}));
    ASSERT_TRUE(mPak.AddPakFile("look.pak"));
    struct Case
    {
        const char* name;
        const char* expected;
    };
    // A parent step removes the part before it without checking that it exists:
    // fonts/../images/ball.png becomes images\\ball.png although the archive has no fonts folder.
    // The whole path must match, so ball.png alone finds nothing.
    const Case cases[] = {
        {"Images/Ball.PNG", "ball"},     {"IMAGES\\BALL.PNG", "ball"}, {"images//ball.png", "ball"},
        {"fonts/../images/ball.png", "ball"}, {"a/b/../c.png", "c"},   {"a\\c.png", "c"},
        {"images/ball.pn", "<missing>"}, {"ball.png", "<missing>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadAll(c.name), c.expected) << c.name;
    // An absolute path under the current folder is made relative, as a drive path is on Windows.
    EXPECT_EQ(ReadAll(mFolder + "/images/ball.png"), "ball");
}

TEST_F(PakInterfaceTest, StoredForwardSlashNameIsNeverFound)
{
    std::vector<uint8_t> bytes = Build({{"x\\y", "y"}});
    // Turn the stored separator into '/': keys are only upper-cased, so no lookup can reach it.
    auto at = std::find(bytes.begin(), bytes.end(), static_cast<uint8_t>('\\' ^ Lumo::PAK_MASK));
    // The search stops at the first hit. Header, flag and name length contain no masked backslash,
    // so this is the separator inside the name.
    ASSERT_NE(at, bytes.end());
    *at = '/' ^ Lumo::PAK_MASK;
    WriteBytes("slash.pak", bytes);
    ASSERT_TRUE(mPak.AddPakFile("slash.pak"));
    EXPECT_EQ(ReadAll("x/y"), "<missing>");
    EXPECT_EQ(ReadAll("x\\y"), "<missing>");
}

TEST_F(PakInterfaceTest, ArchiveMountedLastWins)
{
    WriteBytes("first.pak", Build({{"shared.txt", "first"}, {"only1.txt", "1"}}));
    // The different case still gives the same key, so this entry replaces the first one, while
    // names found in only one archive stay reachable.
    WriteBytes("second.pak", Build({{"SHARED.TXT", "second"}, {"only2.txt", "2"}}));
    ASSERT_TRUE(mPak.AddPakFile("first.pak"));
    ASSERT_TRUE(mPak.AddPakFile("second.pak"));
    EXPECT_EQ(ReadAll("shared.txt"), "second");
    EXPECT_EQ(ReadAll("only1.txt"), "1");
    EXPECT_EQ(ReadAll("only2.txt"), "2");
}

TEST_F(PakInterfaceTest, ArchiveEntriesComeBeforeDiskForReadingOnly)
{
    WriteDisk("dup.txt", "disk");
    WriteBytes("dup.pak", Build({{"dup.txt", "archive"}}));
    ASSERT_TRUE(mPak.AddPakFile("dup.pak"));
    // Any letter case of a read mode looks in the archives first.
    for (const char* mode : {"r", "rb", "rt", "RB", "Rt"})
        EXPECT_EQ(ReadAll("dup.txt", mode), "archive") << mode;
    // Append and write modes skip the archives; IsEntry() tells which kind of handle came back.
    Lumo::PakHandle* h = Lumo::PakOpen("dup.txt", "a");
    ASSERT_NE(h, nullptr);
    EXPECT_FALSE(h->IsEntry());
    Lumo::PakClose(h);
    h = Lumo::PakOpen("dup.txt", "wb");
    ASSERT_NE(h, nullptr);
    EXPECT_FALSE(h->IsEntry());
    Lumo::PakClose(h);
    // For a regular file is_empty tests for size 0: opening with wb cut off the four bytes of the
    // disk copy.
    EXPECT_TRUE(std::filesystem::is_empty(mFolder + "/dup.txt")) << "writing reaches the real file";
    EXPECT_EQ(ReadAll("missing.txt"), "<missing>");
}

TEST_F(PakInterfaceTest, BadHeadersAreRefused)
{
    std::vector<uint8_t> good = Build({{"a.txt", "abc"}});
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* reason;
    };
    std::vector<uint8_t> badMagic = good;
    // Masking is a plain XOR, so flipping a stored bit flips the same bit in the value that is
    // read.
    badMagic[0] ^= 1;
    std::vector<uint8_t> version1 = good;
    // The version starts at offset 4 with its lowest byte, which must be stored masked to read
    // back as 1.
    version1[4] = 1 ^ Lumo::PAK_MASK;
    std::vector<uint8_t> unmasked = Unmask(good);
    // The reason is searched for inside the error text, so the rest of the message may change
    // freely. Six bytes are two short of a full header.
    const Case cases[] = {
        {"wrong magic", badMagic, "magic"},
        {"version 1", version1, "version 1"},
        {"stored without the mask", unmasked, "magic"},
        {"header cut short", std::vector<uint8_t>(good.begin(), good.begin() + 6), "cut short"},
        {"empty file", {}, "cut short"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PakInterface pak;
        WriteBytes("bad.pak", c.bytes);
        EXPECT_FALSE(pak.AddPakFile("bad.pak"));
        EXPECT_NE(pak.GetLastError().find(c.reason), std::string::npos) << pak.GetLastError();
        // A refused archive must leave no entries behind, and no a.txt exists on disk to answer
        // instead.
        EXPECT_EQ(pak.OpenFile("a.txt", "rb"), nullptr);
    }
    EXPECT_FALSE(mPak.AddPakFile("no-such.pak"));
    EXPECT_NE(mPak.GetLastError().find("no-such.pak"), std::string::npos);
}

TEST_F(PakInterfaceTest, DirectoryRunningIntoTheEndEndsThere)
{
    // Only the header and the first, empty entry's record survive; the second record is cut in its name.
    std::vector<uint8_t> bytes = Build({{"empty.txt", ""}, {"second.txt", "data"}});
    // The 9 is the length of empty.txt, so the record ends at 8 + 14 + 9 = 31. The cuts at 31, 32,
    // 36 and 46 fall before the second record, after its flag, after three letters of its name and
    // after three of its four size bytes.
    size_t firstRecordEnd = Lumo::PAK_HEADER_SIZE + Lumo::PAK_RECORD_FIXED_SIZE + 9;
    for (size_t cut : {firstRecordEnd, firstRecordEnd + 1, firstRecordEnd + 5, firstRecordEnd + 2 + 10 + 3}) {
        SCOPED_TRACE(cut);
        PakInterface pak;
        WriteBytes("cut.pak", std::vector<uint8_t>(bytes.begin(), bytes.begin() + cut));
        // Running out of bytes counts as the end of the directory, not as an error, so mounting
        // succeeds.
        ASSERT_TRUE(pak.AddPakFile("cut.pak")) << pak.GetLastError();
        Lumo::PakHandle* h = pak.OpenFile("EMPTY.TXT", "rb");
        ASSERT_NE(h, nullptr);
        // An empty entry is at its end at once, before any read has been tried.
        EXPECT_TRUE(pak.AtEnd(h));
        EXPECT_EQ(pak.GetChar(h), -1);
        pak.CloseFile(h);
        EXPECT_EQ(pak.OpenFile("second.txt", "rb"), nullptr);
    }
}

TEST_F(PakInterfaceTest, EntryRunningPastTheEndIsRefused)
{
    WriteBytes("base.pak", Build({{"b.txt", "from base"}}));
    ASSERT_TRUE(mPak.AddPakFile("base.pak"));
    std::vector<uint8_t> bytes = Build({{"a.txt", "abc"}, {"b.txt", "0123456789"}});
    // The entry b.txt declares 10 bytes but only 8 remain, while a.txt lies before it and stays
    // whole.
    bytes.resize(bytes.size() - 2);
    WriteBytes("short.pak", bytes);
    ASSERT_TRUE(mPak.AddPakFile("short.pak"));
    // Mounting succeeds although one entry was dropped; only the error text names it.
    EXPECT_NE(mPak.GetLastError().find("'b.txt'"), std::string::npos) << mPak.GetLastError();
    EXPECT_EQ(ReadAll("a.txt"), "abc");
    EXPECT_EQ(ReadAll("b.txt"), "from base") << "a refused entry overwrites nothing";
}

TEST_F(PakInterfaceTest, HugeSizesDoNotWrapTheBoundsCheck)
{
    // Sizes that overflow 32 bits when summed must still be refused, not wrapped into range.
    std::vector<uint8_t> bytes = Unmask(Build({{"a", "x"}, {"b", "y"}}));
    // Writes the size lowest byte first, 3 bytes into the record: after the flag, the name length
    // and a one-letter name. It expects unmasked bytes.
    auto patchSize = [&](size_t recordStart, uint32_t size) {
        for (int i = 0; i < 4; ++i)
            bytes[recordStart + 3 + i] = static_cast<uint8_t>(size >> (8 * i));
    };
    size_t first = Lumo::PAK_HEADER_SIZE;
    patchSize(first, 0xFFFFFFFFu);
    // The second entry would end at 0xFFFFFFFF + 2, which is 1 in 32 bits and would look like a
    // valid position; the sum has to be made in a wider type.
    patchSize(first + Lumo::PAK_RECORD_FIXED_SIZE + 1, 2);
    WriteBytes("huge.pak", Unmask(bytes));
    ASSERT_TRUE(mPak.AddPakFile("huge.pak"));
    EXPECT_EQ(mPak.OpenFile("a", "rb"), nullptr);
    EXPECT_EQ(mPak.OpenFile("b", "rb"), nullptr);
}

TEST_F(PakInterfaceTest, DamagedArchivesNeverReadOutOfBounds)
{
    const std::vector<std::pair<std::string, std::string>> entries = {
        {"a.txt", "alpha"}, {"dir\\b.bin", std::string(300, 'b')}, {"c", ""}, {"dir\\d.txt", "d\r\nd"}};
    const std::vector<uint8_t> good = Build(entries);
    // The fixed seed repeats the same damage on each run, so a failing run number can be
    // reproduced.
    std::mt19937 rng(99);
    for (int run = 0; run < 300; ++run) {
        std::vector<uint8_t> bytes = good;
        int damage = 1 + static_cast<int>(rng() % 4);
        for (int i = 0; i < damage; ++i) {
            // Mostly in the header and directory, where sizes and lengths live.
            size_t at = rng() % std::min<size_t>(bytes.size(), 80);
            bytes[at] = static_cast<uint8_t>(rng());
        }
        // About a third of the runs also lose their tail, possibly down to an empty file.
        if (rng() % 3 == 0)
            bytes.resize(rng() % bytes.size());
        WriteBytes("damaged.pak", bytes);
        PakInterface pak;
        // The result is ignored on purpose: mounting may succeed or fail here, and only the reads
        // afterwards are judged.
        pak.AddPakFile("damaged.pak");
        Platform::FindData data;
        if (Lumo::PakFindHandle* find = pak.FindFirstFile("*", &data)) {
            while (pak.FindNextFile(find, &data)) {
            }
            pak.FindClose(find);
        }
        for (const auto& entry : entries) {
            Lumo::PakHandle* h = pak.OpenFile(entry.first, "rb");
            if (!h)
                continue;
            char buffer[512];
            size_t total = 0;
            // Read counts whole items of 3 bytes, at most 5 at a time, so got * 3 is the number of
            // bytes counted. An incomplete last item adds nothing.
            for (size_t got; (got = pak.Read(buffer, 3, 5, h)) > 0;)
                total += got * 3;
            pak.Seek(h, 0, SEEK_END);
            // Mapped bytes are not watched by the sanitizer, so check that entries stay inside the file.
            EXPECT_LE(pak.Tell(h), static_cast<int64_t>(bytes.size()));
            EXPECT_LE(total, bytes.size());
            pak.Seek(h, 0, SEEK_SET);
            // Reads the same bytes once more by lines, since that path looks for line ends by
            // itself.
            while (pak.GetLine(buffer, sizeof buffer, h)) {
            }
            pak.CloseFile(h);
        }
    }
}

TEST_F(PakInterfaceTest, EmptyDirectoryMounts)
{
    WriteBytes("empty.pak", Build({}));
    EXPECT_TRUE(mPak.AddPakFile("empty.pak")) << mPak.GetLastError();
    // The single byte after the header is the flag that ends the directory.
    EXPECT_EQ(ReadAll("empty.pak").size(), Lumo::PAK_HEADER_SIZE + 1u);
}

TEST_F(PakInterfaceTest, FindListsArchiveEntriesThenDisk)
{
    WriteDisk("levels/disk.dat", "d");
    WriteBytes("find.pak", Build({{"levels\\b.dat", "b"},
                                  {"levels\\a.dat", "a"},
                                  {"levels\\sub\\c.dat", "c"},
                                  {"levels\\readme.txt", "r"},
                                  {"other\\x.dat", "x"}}));
    ASSERT_TRUE(mPak.AddPakFile("find.pak"));
    // FindFirstFile already fills in the first hit, so its name is taken before FindNextFile is
    // called. A null handle means no match and needs no closing.
    auto list = [&](const char* pattern) {
        std::vector<std::string> names;
        Platform::FindData data;
        Lumo::PakFindHandle* find = mPak.FindFirstFile(pattern, &data);
        if (!find)
            return names;
        do
            names.push_back(data.mName);
        while (mPak.FindNextFile(find, &data));
        EXPECT_EQ(mPak.FindClose(find), 1);
        return names;
    };
    // Archive hits come in order of their names, not in the order written. The star also spans
    // separators, so levels\\sub\\c.dat matches and is reported as plain c.dat.
    EXPECT_EQ(list("levels/*.dat"), (std::vector<std::string>{"a.dat", "b.dat", "c.dat", "disk.dat"}));
    EXPECT_EQ(list("LEVELS\\A.DAT"), std::vector<std::string>{}) << "no star: disk only, and no such file";
    EXPECT_EQ(list("levels\\disk.dat"), std::vector<std::string>{"disk.dat"});
    // The file c.dat follows readme.txt because the sorting uses the full path, where sub comes
    // after readme. The dot entries come from the disk folder.
    EXPECT_EQ(list("LEVELS\\*.*"),
              (std::vector<std::string>{"a.dat", "b.dat", "readme.txt", "c.dat", ".", "..", "disk.dat"}));
    EXPECT_EQ(list("nothing\\*.zip"), std::vector<std::string>{});

    Platform::FindData data;
    Lumo::PakFindHandle* find = mPak.FindFirstFile("levels\\a*", &data);
    ASSERT_NE(find, nullptr);
    EXPECT_EQ(data.mSize, 1u);
    EXPECT_EQ(data.mAttributes, 0u);
    // The search is closed before it is exhausted, which is allowed at any point.
    mPak.FindClose(find);
}

} // namespace

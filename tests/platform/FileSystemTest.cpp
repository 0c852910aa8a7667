/*
 * Exercises a file layer that offers Windows-style calls on a case-sensitive file system:
 * backslashes and other spellings of a name are accepted, wildcards and attributes follow Windows
 * habits, and times are counted in FILETIME units. Path resolution is tested first because the
 * later calls to find, move, copy, delete and create lean on it and are often given spellings that
 * differ from the disk. Fixture tests build their files under mRoot and check results through
 * std::filesystem or stat as well as through the layer itself. The last test puts things that are
 * not regular files where a file is expected.
 */
#include "platform/FileSystem.h"

#include "ScratchFolderTest.h"
#include "common/HostileFiles.h"
#include "platform/FileMapping.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

using FileSystemTest = LumoTest::ScratchFolderTest;

TEST_F(FileSystemTest, ResolvesSpellingsWithoutRegardToCase)
{
    // "Levels" and "LEVELS" both exist; so do "readme.txt" and "README.TXT".
    WriteFile(mRoot + "/Data/Levels/Stage1.DAT", "1");
    // The two folders hold different files, so a resolver that settles on the first folder that
    // fits would miss one of them. Both spellings can exist side by side because the file system
    // is case-sensitive.
    WriteFile(mRoot + "/Data/LEVELS/stage2.dat", "2");
    WriteFile(mRoot + "/Data/readme.txt", "lower");
    WriteFile(mRoot + "/Data/README.TXT", "upper");

    // An exact spelling wins at each level; otherwise byte order decides, where capitals sort
    // before small letters. So "ReadMe.Txt" gives "README.TXT", and a new file under "levels" goes
    // to "LEVELS". Existing content outranks that order: "levels/stage1.dat" ends in "Levels", the
    // one folder that has it. From the first missing component on, the text is kept as spelt.
    struct Case
    {
        const char* mName;
        const char* mSpelt;
        const char* mResolved;
    } cases[] = {
        {"exact", "/Data/Levels/Stage1.DAT", "/Data/Levels/Stage1.DAT"},
        {"backslashes", "\\Data\\Levels\\Stage1.DAT", "/Data/Levels/Stage1.DAT"},
        {"all lower, file only under the second spelling", "/data/levels/stage1.dat",
         "/Data/Levels/Stage1.DAT"},
        {"all upper, file only under the first spelling", "/DATA/LEVELS/STAGE2.DAT",
         "/Data/LEVELS/stage2.dat"},
        {"exact file spelling wins", "/Data/readme.txt", "/Data/readme.txt"},
        {"exact file spelling wins, folder folded", "/DATA/README.TXT", "/Data/README.TXT"},
        {"neither spelling exact: byte order", "/data/ReadMe.Txt", "/Data/README.TXT"},
        {"missing file under folded folders", "/data/levels/new.dat", "/Data/LEVELS/new.dat"},
        {"missing folder keeps the rest as spelt", "/DATA/Saves/Slot1.sav", "/Data/Saves/Slot1.sav"},
        {"trailing separator", "/data/levels/", "/Data/LEVELS/"},
        {"doubled separators", "/data//levels\\\\stage1.dat", "/Data/Levels/Stage1.DAT"},
        {"dot components", "/data/./LEVELS/../readme.TXT", "/Data/./LEVELS/../README.TXT"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Platform::ResolvePath(mRoot + c.mSpelt), mRoot + c.mResolved) << c.mName;

    // Neither "readme.txt" nor "README.TXT" equals "readme.TXT", so byte order picks the capitals,
    // and the content proves which file was reached.
    EXPECT_EQ(ReadFile(Platform::ResolvePath(mRoot + "/data/readme.TXT")), "upper");
    // Separators are converted even when no component exists, so a path for a file still to be
    // made is usable too.
    EXPECT_EQ(Platform::ResolvePath("no\\such\\thing"), "no/such/thing");
    EXPECT_EQ(Platform::ResolvePath(""), "");
}

TEST(FileSystem, MatchesWindowsWildcards)
{
    // The pattern has to cover the whole name, which is why "ab" does not match "a". A question
    // mark takes one character, so "level?.dat" refuses "level12.dat". As on Windows, "*.*" also
    // accepts a name without a dot, and "readme.*" accepts "readme" but not "readme2".
    struct Case
    {
        const char* mName;
        const char* mPattern;
        bool mMatches;
    } cases[] = {
        {"level1.dat", "*.dat", true},
        {"LEVEL1.DAT", "*.dat", true},
        {"level1.dat.bak", "*.dat", false},
        {"level1.dat", "level?.dat", true},
        {"level12.dat", "level?.dat", false},
        {"noext", "*.*", true},
        {"a.b.c", "*.*", true},
        {"user3.dat", "USER*.DAT", true},
        {"readme", "readme.*", true},
        {"readme.txt", "readme.*", true},
        {"readme2", "readme.*", false},
        {"abc", "a*b*c", true},
        {"aXbYc", "a*b*c", true},
        {"acb", "a*b*c", false},
        {"x", "*", true},
        {"", "*", true},
        {"ab", "a", false},
        {"halvane12.dmo", "halvane*.dmo", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Platform::MatchesWildcard(c.mName, c.mPattern), c.mMatches)
            << c.mName << " ~ " << c.mPattern;
}

TEST_F(FileSystemTest, FindsEntriesByPattern)
{
    WriteFile(mRoot + "/Pack/a.dat", "aa");
    WriteFile(mRoot + "/Pack/B.DAT", "bbbb");
    WriteFile(mRoot + "/Pack/c.txt", "c");
    fs::create_directories(mRoot + "/Pack/sub");

    // Names are expected in byte order whatever order the disk lists them in, so "B.DAT" comes
    // before "a.dat", and the dot entries come first. The folder part is resolved without regard
    // to case like any other path. A path that ends in a separator has an empty pattern and finds
    // nothing.
    struct Case
    {
        const char* mPattern;
        std::vector<std::string> mNames;
    } cases[] = {
        {"\\Pack\\*.dat", {"B.DAT", "a.dat"}},
        {"\\PACK\\*.DAT", {"B.DAT", "a.dat"}},
        {"/pack/?.txt", {"c.txt"}},
        {"/Pack/*", {".", "..", "B.DAT", "a.dat", "c.txt", "sub"}},
        {"/Pack/*.*", {".", "..", "B.DAT", "a.dat", "c.txt", "sub"}},
        {"/Pack/b.dat", {"B.DAT"}},
        {"/Pack/*.png", {}},
        {"/Missing/*", {}},
        {"/Pack/", {}},
    };
    for (const Case& c : cases) {
        Platform::FileFind find;
        Platform::FindData data;
        std::vector<std::string> names;
        // First delivers the first match itself, so its result must be used before Next is called;
        // a false from either one ends the walk.
        for (bool more = find.First(mRoot + c.mPattern, data); more; more = find.Next(data))
            names.push_back(data.mName);
        EXPECT_EQ(names, c.mNames) << c.mPattern;
    }

    Platform::FileFind find;
    Platform::FindData data;
    // The size of 4 comes from the content "bbbb", which tells this entry from "a.dat" with 2
    // bytes.
    ASSERT_TRUE(find.First(mRoot + "/pack/b*", data));
    EXPECT_EQ(data.mSize, 4u);
    EXPECT_EQ(data.mAttributes & Platform::FILE_ATTRIBUTE_DIRECTORY, 0u);
    uint64_t written = 0;
    // The find record and the direct query must agree on the time, since callers may compare one
    // with the other.
    ASSERT_TRUE(Platform::GetLastWriteTime(mRoot + "/Pack/B.DAT", written));
    EXPECT_EQ(data.mTimes.mLastWrite, written);
    EXPECT_FALSE(find.Next(data));

    // The finder has run to its end here; a new First starts over on the same object. A pattern
    // without wildcards finds a folder by name and reports the spelling on disk.
    ASSERT_TRUE(find.First(mRoot + "/Pack/SUB", data));
    EXPECT_EQ(data.mName, "sub");
    EXPECT_NE(data.mAttributes & Platform::FILE_ATTRIBUTE_DIRECTORY, 0u);
}

TEST(FileSystem, ConvertsTimesToFileTime)
{
    // A file time counts units of 100 ns from 1601, which lies 11644473600 seconds before the Unix
    // epoch. One second and 250 ns therefore adds 10000000 + 2 to the epoch value, and the last 50
    // ns are lost. Times before 1601 have no unsigned value and are held at 0.
    struct Case
    {
        const char* mName;
        int64_t mSeconds;
        uint32_t mNanoseconds;
        uint64_t mFileTime;
    } cases[] = {
        {"Unix epoch", 0, 0, 116444736000000000ull},
        {"sub-unit nanoseconds truncate", 1, 250, 116444736010000002ull},
        {"2000-01-01", 946684800, 0, 125911584000000000ull},
        {"past 2038", 4102444800, 0, 157469184000000000ull},
        {"1601-01-01", -11644473600, 0, 0},
        {"before 1601", -11644473601, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Platform::UnixTimeToFileTime(c.mSeconds, c.mNanoseconds), c.mFileTime) << c.mName;
        // A time held at 0 converts back to 1601 and not to its own second, so the return trip is
        // left out for it.
        if (c.mSeconds < -11644473600)
            continue;
        int64_t seconds = 0;
        uint32_t nanoseconds = 0;
        Platform::FileTimeToUnixTime(c.mFileTime, seconds, nanoseconds);
        EXPECT_EQ(seconds, c.mSeconds) << c.mName;
        // The return trip brings back whole units: 250 ns comes back as 200.
        EXPECT_EQ(nanoseconds, c.mNanoseconds / 100 * 100) << c.mName;
    }
}

TEST_F(FileSystemTest, ReportsFileTimesAndSize)
{
    std::string path = mRoot + "/Timed.bin";
    WriteFile(path, "12345");
    // utimensat takes the access time first and the write time second. The write time gives
    // 1234567890 * 10000000 + 1234567 units, which is the sum expected below.
    struct timespec times[2] = {{1000000000, 0}, {1234567890, 123456700}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);

    Platform::FileTimes fileTimes;
    ASSERT_TRUE(Platform::GetFileTimes(mRoot + "/timed.BIN", fileTimes));
    EXPECT_EQ(fileTimes.mLastWrite, 116444736000000000ull + 12345678901234567ull);
    EXPECT_EQ(fileTimes.mLastAccess, 116444736000000000ull + 10000000000000000ull);
    // utimensat cannot set a creation time, so there is no exact value to compare with.
    EXPECT_NE(fileTimes.mCreation, 0u);
    uint64_t size = 0;
    EXPECT_TRUE(Platform::GetFileSize(path, size));
    EXPECT_EQ(size, 5u);

    // Starting from 99 shows that a failed query writes 0 and does not leave the old value
    // standing.
    uint64_t written = 99;
    EXPECT_FALSE(Platform::GetLastWriteTime(mRoot + "/absent", written));
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(Platform::GetFileAttributes(mRoot + "/absent"), Platform::INVALID_FILE_ATTRIBUTES);
}

TEST_F(FileSystemTest, MovesCopiesAndDeletes)
{
    WriteFile(mRoot + "/one.txt", "one");
    WriteFile(mRoot + "/two.txt", "two");

    // The target resolves to the existing "two.txt", so a spelling in another case must not slip
    // past the check for an existing file.
    EXPECT_FALSE(Platform::MoveFile(mRoot + "/one.txt", mRoot + "/TWO.txt")) << "an existing target stays";
    EXPECT_EQ(ReadFile(mRoot + "/two.txt"), "two");
    // Here the resolved target is the source itself. Treating that as an existing target would
    // make it impossible to change the case of a name.
    EXPECT_TRUE(Platform::MoveFile(mRoot + "/ONE.txt", mRoot + "/One.txt")) << "a change of case only";
    EXPECT_TRUE(fs::exists(mRoot + "/One.txt"));
    EXPECT_FALSE(fs::exists(mRoot + "/one.txt"));
    EXPECT_TRUE(Platform::MoveFile(mRoot + "/one.txt", mRoot + "/three.txt"));
    EXPECT_EQ(ReadFile(mRoot + "/three.txt"), "one");
    EXPECT_FALSE(Platform::MoveFile(mRoot + "/gone.txt", mRoot + "/four.txt"));

    // An old, fixed write time makes the later comparison meaningful: the copy can match it only
    // if CopyFile carries the time over, not because both files were written at the same moment.
    struct timespec times[2] = {{1000000000, 0}, {1200000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (mRoot + "/two.txt").c_str(), times, 0), 0);
    // The last argument asks for failure when the target exists; with false the target is
    // overwritten.
    EXPECT_FALSE(Platform::CopyFile(mRoot + "/two.txt", mRoot + "/three.txt", true));
    EXPECT_EQ(ReadFile(mRoot + "/three.txt"), "one");
    EXPECT_TRUE(Platform::CopyFile(mRoot + "/two.txt", mRoot + "/three.txt", false));
    EXPECT_EQ(ReadFile(mRoot + "/three.txt"), "two");
    EXPECT_TRUE(Platform::CopyFile(mRoot + "/Two.txt", mRoot + "/copy.txt", true));
    uint64_t source = 0, copy = 0;
    EXPECT_TRUE(Platform::GetLastWriteTime(mRoot + "/two.txt", source));
    EXPECT_TRUE(Platform::GetLastWriteTime(mRoot + "/copy.txt", copy));
    EXPECT_EQ(copy, source);
    EXPECT_FALSE(Platform::CopyFile(mRoot + "/gone.txt", mRoot + "/copy2.txt", false));
    // A failed copy must not leave an empty target behind.
    EXPECT_FALSE(fs::exists(mRoot + "/copy2.txt"));

    fs::create_directories(mRoot + "/Dir/sub");
    EXPECT_TRUE(Platform::MoveFile(mRoot + "/dir", mRoot + "/Moved")) << "folders move too";
    EXPECT_TRUE(fs::is_directory(mRoot + "/Moved/sub"));

    std::FILE* file = Platform::OpenFile(mRoot + "/THREE.TXT", "rb");
    ASSERT_NE(file, nullptr);
    // By now "three.txt" holds "two"; its former content "one" would give 'o'.
    EXPECT_EQ(std::fgetc(file), 't');
    std::fclose(file);
    // On Linux fopen can open a folder for reading and fail at the first read, so the refusal has
    // to come from OpenFile.
    EXPECT_EQ(Platform::OpenFile(mRoot + "/moved", "rb"), nullptr) << "a folder does not open";

    ASSERT_TRUE(Platform::CreateFolder(mRoot + "/Folder"));
    EXPECT_FALSE(Platform::CreateFolder(mRoot + "/folder")) << "exists in another case";
    WriteFile(mRoot + "/Folder/inside", "x");
    // The folder has to be emptied before it can be removed, so the order of these calls matters.
    // DeleteFile refuses a folder and RemoveFolder refuses one with content.
    EXPECT_FALSE(Platform::DeleteFile(mRoot + "/folder")) << "not a file";
    EXPECT_FALSE(Platform::RemoveFolder(mRoot + "/folder")) << "not empty";
    EXPECT_TRUE(Platform::DeleteFile(mRoot + "/FOLDER/INSIDE"));
    EXPECT_TRUE(Platform::RemoveFolder(mRoot + "/folder"));
    EXPECT_FALSE(Platform::FolderExists(mRoot + "/Folder"));
    EXPECT_FALSE(Platform::DeleteFile(mRoot + "/FOLDER/INSIDE"));
}

TEST_F(FileSystemTest, CreatesFolderPathsPrivately)
{
    fs::create_directories(mRoot + "/UserData");
    ASSERT_TRUE(Platform::CreateFolderPath(mRoot + "\\userdata\\Replays\\Old"));
    EXPECT_TRUE(fs::is_directory(mRoot + "/UserData/Replays/Old")) << "existing folder reused in its case";
    EXPECT_FALSE(fs::exists(mRoot + "/userdata"));
    struct stat st;
    ASSERT_EQ(stat((mRoot + "/UserData/Replays").c_str(), &st), 0);
    // Folders made on the way are open to their owner alone, including the middle ones and not
    // just the last.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(Platform::CreateFolderPath(mRoot + "/UserData/Replays/")) << "existing path is no error";
    EXPECT_TRUE(Platform::FolderExists(mRoot + "/USERDATA/replays/old"));

    WriteFile(mRoot + "/plain", "x");
    // A plain file in the middle of the path cannot hold a folder, and the next check shows that
    // it is left in place.
    EXPECT_FALSE(Platform::CreateFolderPath(mRoot + "/plain/below"));
    EXPECT_TRUE(Platform::FileExists(mRoot + "/PLAIN"));
    EXPECT_FALSE(Platform::FileExists(mRoot + "/UserData"));
}

TEST_F(FileSystemTest, AttributesFollowPermissionsAndMarkLinks)
{
    std::string path = mRoot + "/locked.dat";
    WriteFile(path, "x");
    EXPECT_EQ(Platform::GetFileAttributes(path), Platform::FILE_ATTRIBUTE_ARCHIVE);
    // Attributes are set as a whole: READONLY is added to the ARCHIVE that a regular file reports
    // anyway, and setting ARCHIVE without READONLY makes the file writable again.
    ASSERT_TRUE(Platform::SetFileAttributes(path, Platform::FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(Platform::GetFileAttributes(path),
              Platform::FILE_ATTRIBUTE_ARCHIVE | Platform::FILE_ATTRIBUTE_READONLY);
    ASSERT_TRUE(Platform::SetFileAttributes(path, Platform::FILE_ATTRIBUTE_ARCHIVE));
    EXPECT_EQ(Platform::GetFileAttributes(path), Platform::FILE_ATTRIBUTE_ARCHIVE);
    EXPECT_EQ(Platform::GetFileAttributes(mRoot), Platform::FILE_ATTRIBUTE_DIRECTORY);

    fs::create_directories(mRoot + "/tree/inner");
    fs::create_directory_symlink(mRoot + "/tree/inner", mRoot + "/tree/linked");
    // The target does not exist, so following the link fails. The entry must still be listed, as a
    // file with the link mark, and not dropped.
    fs::create_symlink(mRoot + "/tree/nothing", mRoot + "/tree/dangling");
    Platform::FileFind find;
    Platform::FindData data;
    std::vector<std::pair<std::string, uint32_t>> entries;
    for (bool more = find.First(mRoot + "/tree/*", data); more; more = find.Next(data))
        entries.emplace_back(data.mName, data.mAttributes);
    using Entries = std::vector<std::pair<std::string, uint32_t>>;
    // A link to a folder carries both marks, so code that walks a tree can see the link and avoid
    // following it, for example into a loop.
    EXPECT_EQ(
        entries,
        (Entries{{".", Platform::FILE_ATTRIBUTE_DIRECTORY},
                 {"..", Platform::FILE_ATTRIBUTE_DIRECTORY},
                 {"dangling", Platform::FILE_ATTRIBUTE_ARCHIVE | Platform::FILE_ATTRIBUTE_REPARSE_POINT},
                 {"inner", Platform::FILE_ATTRIBUTE_DIRECTORY},
                 {"linked", Platform::FILE_ATTRIBUTE_DIRECTORY | Platform::FILE_ATTRIBUTE_REPARSE_POINT}}));
    // A real folder is refused by DeleteFile, but a link to one is removed as a name, and the
    // folder it points to stays.
    EXPECT_TRUE(Platform::DeleteFile(mRoot + "/tree/linked")) << "a link is deleted as a file";
    EXPECT_TRUE(fs::is_directory(mRoot + "/tree/inner"));
}

// Every reader of outside files opens the same way: what is not a regular file is refused at once.
TEST_F(FileSystemTest, AFifoALinkOrAFolderInPlaceOfAFileIsRefusedWithoutWaiting)
{
    const std::string good = mRoot + "/good.dat";
    WriteFile(good, "good bytes");
    for (const LumoTest::HostileFile& hostile : LumoTest::HOSTILE_FILES) {
        const std::string path = mRoot + "/hostile.dat";
        // Clears what the previous round left; remove_all takes away a link itself and does not
        // follow it to the good file.
        fs::remove_all(path);
        hostile.mMake(path, good);
        // Opening a FIFO to read normally blocks until somebody opens it to write. The deadline
        // turns such a wait into a failure instead of a hung test run.
        LumoTest::RunWithDeadline(hostile.mName, [&] {
            std::FILE* file = Platform::OpenFile(path, "rb");
            EXPECT_EQ(file, nullptr) << hostile.mName << ": open to read";
            if (file != nullptr)
                std::fclose(file);
            Platform::FileMapping mapping;
            EXPECT_FALSE(mapping.Open(path)) << hostile.mName << ": mapping";
            // Old content shows that a refused read empties the string, so a caller cannot mistake
            // earlier bytes for the file.
            std::string bytes = "left over";
            EXPECT_FALSE(Platform::ReadRegularFile(path, 1024, bytes)) << hostile.mName << ": whole read";
            EXPECT_EQ(bytes, "");
            EXPECT_FALSE(Platform::CopyFile(path, mRoot + "/copy.dat", false)) << hostile.mName << ": copy";
        });
    }
    std::string bytes;
    EXPECT_TRUE(Platform::ReadRegularFile(good, 1024, bytes));
    EXPECT_EQ(bytes, "good bytes");
    // The file has 10 bytes, so a limit of 9 refuses it whole. The result is empty, not the first
    // 9 bytes.
    EXPECT_FALSE(Platform::ReadRegularFile(good, 9, bytes)) << "larger than asked for";
    EXPECT_EQ(bytes, "");
}

} // namespace

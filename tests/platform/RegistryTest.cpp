/*
 * Drives the registry calls against real files: one store for the current user, which each change
 * outside a batch saves at once, and a read-only one for the machine. Which file a root uses is
 * process-wide state set by SetRegistryFile, and the fixture points both roots into a scratch
 * folder and collects the debug output. The tests follow a value from a call to the disk and back,
 * through a reopened store, a second process, damaged or odd files and failed saves. Batches put
 * the save off until the outermost one ends, and writers killed halfway show that a save happens
 * entirely or not at all.
 */
#include "platform/Registry.h"

#include "ScratchFolderTest.h"
#include "common/HostileFiles.h"
#include "common/KilledWriter.h"
#include "platform/DebugOutput.h"

#include <csignal>
#include <cstring>
#include <filesystem>
#include <optional>
#include <utility>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace Platform;

const char* KEY = "SOFTWARE\\Halvane Games\\Vexilorb";

// Gives each test its own pair of registry files and gathers debug output in mReports, so a test
// can check what was reported and also that nothing was.
class Registry : public LumoTest::ScratchFolderTest
{
protected:
    void SetUp() override
    {
        ScratchFolderTest::SetUp();
        mUserFile = mRoot + "/config/registry.dat";
        mMachineFile = mRoot + "/program/machine-registry.dat";
        SetRegistryFile(HKEY_CURRENT_USER, mUserFile);
        SetRegistryFile(HKEY_LOCAL_MACHINE, mMachineFile);
        SetDebugOutputSink([this](std::string_view text) { mReports += text; });
    }
    void TearDown() override
    {
        // The sink holds a pointer to this fixture, so it has to be taken away before the fixture
        // is gone.
        SetDebugOutputSink({});
        // An empty path puts the root back on its default file. The setting outlives the fixture,
        // and without this the next test in the process would start on a path in this scratch
        // folder.
        SetRegistryFile(HKEY_CURRENT_USER, "");
        SetRegistryFile(HKEY_LOCAL_MACHINE, "");
        ScratchFolderTest::TearDown();
    }

    // A fresh look at the files, as a restarted program would have.
    void Reopen()
    {
        SetRegistryFile(HKEY_CURRENT_USER, mUserFile);
        SetRegistryFile(HKEY_LOCAL_MACHINE, mMachineFile);
    }

    // Reads a DWORD from KEY and checks the result against expect within the helper, so a call
    // that ignores the return value is still a check. When nothing is read, the -1 set at the
    // start is returned.
    static int32_t ReadInt(RegRoot root, const char* name, RegResult expect = RegResult::Ok)
    {
        int32_t value = -1;
        uint32_t type = 0, size = 4;
        EXPECT_EQ(RegReadValue(root, KEY, name, &type, &value, &size), expect) << name;
        if (expect == RegResult::Ok) {
            EXPECT_EQ(type, REG_DWORD) << name;
        }
        return value;
    }
    // Hands the result back unchecked, because several tests expect the write to be refused.
    static RegResult WriteInt(RegRoot root, const char* name, int32_t value)
    {
        return RegWriteValue(root, KEY, name, REG_DWORD, &value, 4);
    }

    std::string mUserFile;
    std::string mMachineFile;
    std::string mReports;
};

TEST_F(Registry, DefaultFilesAreInTheConfigFolderAndBesideTheProgram)
{
    SetRegistryFile(HKEY_CURRENT_USER, "");
    SetRegistryFile(HKEY_LOCAL_MACHINE, "");
    EXPECT_EQ(GetRegistryFile(HKEY_CURRENT_USER), LumoTest::ScratchDir() + "/config/vexilorb/registry.dat");
    EXPECT_EQ(GetRegistryFile(HKEY_LOCAL_MACHINE), std::string(LUMO_TEST_BIN_DIR) + "/machine-registry.dat");
    // A root other than the two supported ones has no file, which shows as an empty path.
    EXPECT_EQ(GetRegistryFile(0x80000003u), "");
}

TEST_F(Registry, EveryChangePersistsAtOnce)
{
    ASSERT_EQ(WriteInt(HKEY_CURRENT_USER, "MusicVolume", 75), RegResult::Ok);
    ASSERT_EQ(RegWriteValue(HKEY_CURRENT_USER, KEY, "CurUser", REG_SZ, "Ann", 4), RegResult::Ok);
    ASSERT_EQ(RegWriteValue(HKEY_CURRENT_USER, std::string(KEY) + "\\Test3D", "DisplayGUID", REG_BINARY,
                            "0123456789abcdef", 16),
              RegResult::Ok);
    ASSERT_EQ(RegCreateKey(HKEY_CURRENT_USER, "Software\\Empty"), RegResult::Ok);
    ASSERT_EQ(WriteInt(HKEY_CURRENT_USER, "Muted", 1), RegResult::Ok);
    // Deleting is a change too and has to reach the file like the writes before it; the name is
    // given in other letters on purpose.
    ASSERT_EQ(RegDeleteValue(HKEY_CURRENT_USER, KEY, "muted"), RegResult::Ok);

    // From here on the answers must come from the file and not from what the calls above left in
    // memory.
    Reopen();
    EXPECT_EQ(ReadInt(HKEY_CURRENT_USER, "musicvolume"), 75);
    ReadInt(HKEY_CURRENT_USER, "Muted", RegResult::NotFound);
    char text[8] = {};
    uint32_t size = sizeof text;
    EXPECT_EQ(RegReadValue(HKEY_CURRENT_USER, KEY, "CurUser", nullptr, text, &size), RegResult::Ok);
    EXPECT_EQ(std::string(text, size), std::string("Ann", 4));
    char guid[16];
    // One byte less than the 16 stored, so the read is refused and size comes back as 16.
    size = 15;
    EXPECT_EQ(
        RegReadValue(HKEY_CURRENT_USER, std::string(KEY) + "\\test3d", "DisplayGUID", nullptr, guid, &size),
        RegResult::MoreData);
    EXPECT_EQ(size, 16u);
    EXPECT_TRUE(RegKeyExists(HKEY_CURRENT_USER, "SOFTWARE\\EMPTY"));
    EXPECT_EQ(mReports, "");
}

TEST_F(Registry, AnotherProcessesWriteIsSeen)
{
    ASSERT_EQ(WriteInt(HKEY_CURRENT_USER, "MaxStage", 3), RegResult::Ok);
    EXPECT_EQ(ReadInt(HKEY_CURRENT_USER, "MaxStage"), 3);
    // The child starts with a copy of this process's memory, including the store already read. Its
    // write changes the file but not the parent's copy, which is the situation of two running
    // programs.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    // _exit ends the child without running the test framework's cleanup or flushing output buffers
    // inherited from the parent. The result of the write travels back as the exit code.
    if (child == 0)
        _exit(WriteInt(HKEY_CURRENT_USER, "MaxStage", 4) == RegResult::Ok ? 0 : 1);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // There is no Reopen before this read, so the call itself has to notice that the file has
    // changed.
    EXPECT_EQ(ReadInt(HKEY_CURRENT_USER, "MaxStage"), 4);
    // And our next write keeps it rather than saving a stale copy over it.
    ASSERT_EQ(WriteInt(HKEY_CURRENT_USER, "MaxLevel", 9), RegResult::Ok);
    Reopen();
    EXPECT_EQ(ReadInt(HKEY_CURRENT_USER, "MaxStage"), 4);
}

TEST_F(Registry, DamagedStoreReadsEmptyAndStaysUntilTheNextWrite)
{
    ASSERT_EQ(WriteInt(HKEY_CURRENT_USER, "MaxStage", 3), RegResult::Ok);
    std::string good = ReadFile(mUserFile);
    std::string pastTheEnd = good;
    // The frame header takes 16 bytes and the key count 4, which makes offset 20 the lowest byte
    // of the length; 0x7f raises it to at least 127.
    pastTheEnd[20] = '\x7f'; // the first key path's length, far past the end (checksum left wrong too)
    const struct
    {
        const char* mName;
        std::string mBytes;
    } cases[] = {
        {"truncated", good.substr(0, good.size() - 5)},
        {"bad magic", "XREG" + good.substr(4)},
        {"length past the end", pastTheEnd},
        {"garbage", std::string(3, '\xff')},
    };
    for (const auto& c : cases) {
        WriteFile(mUserFile, c.mBytes);
        Reopen();
        // Cleared in each round, so that the report looked for below belongs to this damaged file
        // and not to the one before.
        mReports.clear();
        ReadInt(HKEY_CURRENT_USER, "MaxStage", RegResult::NotFound);
        EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, KEY)) << c.mName;
        EXPECT_NE(mReports.find("damaged"), std::string::npos) << c.mName << ": " << mReports;
        EXPECT_NE(mReports.find(mUserFile), std::string::npos) << c.mName;
        // Reported once, not at every read.
        std::string once = mReports;
        ReadInt(HKEY_CURRENT_USER, "MaxStage", RegResult::NotFound);
        EXPECT_EQ(mReports, once) << c.mName;
        // Neither reads nor a refused write touch the file.
        EXPECT_EQ(RegWriteValue(HKEY_CURRENT_USER, KEY, "Bad", REG_DWORD, "ab", 2),
                  RegResult::InvalidParameter);
        // Deleting from a store that reads as empty finds nothing, so there is no change and no
        // reason to save over the damaged bytes.
        EXPECT_EQ(RegDeleteValue(HKEY_CURRENT_USER, KEY, "MaxStage"), RegResult::NotFound);
        EXPECT_EQ(ReadFile(mUserFile), c.mBytes) << c.mName;
        // The next successful write replaces it with a sound store.
        ASSERT_EQ(WriteInt(HKEY_CURRENT_USER, "MaxLevel", 2), RegResult::Ok) << c.mName;
        // Reading the file afresh proves that the write left a sound store on the disk, since a
        // damaged one would be reported again.
        Reopen();
        mReports.clear();
        EXPECT_EQ(ReadInt(HKEY_CURRENT_USER, "MaxLevel"), 2) << c.mName;
        EXPECT_EQ(mReports, "") << c.mName;
    }
}

TEST_F(Registry, AFifoALinkOrAFolderInPlaceOfTheStoreReadsEmptyAtOnce)
{
    ASSERT_EQ(WriteInt(HKEY_CURRENT_USER, "MaxStage", 3), RegResult::Ok);
    const std::string elsewhere = mRoot + "/elsewhere.dat";
    // The sound store is kept under another name for the links to point at. If a link were
    // followed, MaxStage would be found and the check below would fail.
    std::filesystem::rename(mUserFile, elsewhere);
    for (const LumoTest::HostileFile& hostile : LumoTest::HOSTILE_FILES) {
        // Clears away what the round before put here; in the first round nothing is there, which
        // remove_all accepts.
        std::filesystem::remove_all(mUserFile);
        hostile.mMake(mUserFile, elsewhere);
        // Opening a FIFO for reading normally waits until someone writes to it, so without a
        // deadline a failure here would hang the whole run. Reopen is inside as well, in case the
        // file is opened there.
        LumoTest::RunWithDeadline(hostile.mName, [&] {
            Reopen();
            ReadInt(HKEY_CURRENT_USER, "MaxStage", RegResult::NotFound);
        });
    }
}

TEST_F(Registry, MachineRootIsReadOnlyAndMayBeAbsent)
{
    // A missing machine file is an ordinary state: values are not found, and the empty mReports
    // below shows that no complaint is made.
    ReadInt(HKEY_LOCAL_MACHINE, "DontUpdate", RegResult::NotFound);
    EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, KEY));
    EXPECT_EQ(WriteInt(HKEY_LOCAL_MACHINE, "DontUpdate", 1), RegResult::AccessDenied);
    EXPECT_EQ(RegCreateKey(HKEY_LOCAL_MACHINE, KEY), RegResult::AccessDenied);
    // The refused calls must not have created the file on their way to the refusal.
    EXPECT_FALSE(std::filesystem::exists(mMachineFile));
    EXPECT_EQ(mReports, "");

    // An installer's file is read.
    RegistryStore machine;
    int32_t one = 1;
    machine.Write(KEY, "DontUpdate", REG_DWORD, &one, 4);
    // The store is built and written directly, because the registry calls refuse to write to this
    // root.
    WriteFile(mMachineFile, machine.Serialize());
    Reopen();
    EXPECT_EQ(ReadInt(HKEY_LOCAL_MACHINE, "dontupdate"), 1);
    EXPECT_EQ(RegCreateKey(HKEY_LOCAL_MACHINE, KEY), RegResult::Ok); // opening an existing key
    EXPECT_EQ(RegDeleteValue(HKEY_LOCAL_MACHINE, KEY, "DontUpdate"), RegResult::AccessDenied);
    // Neither the refused delete nor opening the existing key may have rewritten the file.
    EXPECT_EQ(ReadFile(mMachineFile), machine.Serialize());
    // The roots are separate.
    ReadInt(HKEY_CURRENT_USER, "DontUpdate", RegResult::NotFound);
    EXPECT_EQ(WriteInt(0x80000003u, "X", 1), RegResult::InvalidHandle);
}

TEST_F(Registry, FailedSaveChangesNothing)
{
    ASSERT_EQ(WriteInt(HKEY_CURRENT_USER, "MaxStage", 3), RegResult::Ok);
    // A file where the store's folder would have to be.
    WriteFile(mRoot + "/blocked", "x");
    // A plain file in the place of a folder stops the save for every user, whereas missing
    // permissions would not stop a run as root.
    std::string blocked = mRoot + "/blocked/registry.dat";
    SetRegistryFile(HKEY_CURRENT_USER, blocked);
    EXPECT_EQ(WriteInt(HKEY_CURRENT_USER, "MaxStage", 4), RegResult::WriteFailed);
    // The value that could not be saved must not linger in memory, or the program would go on with
    // a setting that is lost at the next start.
    ReadInt(HKEY_CURRENT_USER, "MaxStage", RegResult::NotFound);
    EXPECT_NE(mReports.find("cannot be saved"), std::string::npos);
    SetRegistryFile(HKEY_CURRENT_USER, mUserFile);
    EXPECT_EQ(ReadInt(HKEY_CURRENT_USER, "MaxStage"), 3);
}

// Every save replaces the file by a new one, so a save shows as a new inode.
ino_t InodeOf(const std::string& path)
{
    struct stat st;
    // A missing file gives 0, which is why the test asserts that the first inode is not 0 before
    // comparing others with it.
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

TEST_F(Registry, ABatchIsReadAtOnceAndSavedOnceAtItsEnd)
{
    ASSERT_EQ(WriteInt(HKEY_CURRENT_USER, "MaxStage", 3), RegResult::Ok);
    const ino_t before = InodeOf(mUserFile);
    ASSERT_NE(before, 0u);
    // Storing what is stored already is no change to save.
    ASSERT_EQ(WriteInt(HKEY_CURRENT_USER, "MaxStage", 3), RegResult::Ok);
    EXPECT_EQ(InodeOf(mUserFile), before);
    {
        // Batches nest. The end of the inner one saves nothing; the save comes when outer goes out
        // of scope.
        RegistryBatch outer;
        {
            RegistryBatch inner;
            ASSERT_EQ(WriteInt(HKEY_CURRENT_USER, "MaxStage", 4), RegResult::Ok);
            ASSERT_EQ(RegWriteValue(HKEY_CURRENT_USER, KEY, "CurUser", REG_SZ, "Ann", 3), RegResult::Ok);
        }
        // CurUser is written and deleted within the same batch, so it must neither be readable now
        // nor turn up in the file later.
        ASSERT_EQ(RegDeleteValue(HKEY_CURRENT_USER, KEY, "curuser"), RegResult::Ok);
        ASSERT_EQ(WriteInt(HKEY_CURRENT_USER, "MaxLevel", 7), RegResult::Ok);
        // Reads inside a batch see its changes, even though the file still holds 3.
        EXPECT_EQ(ReadInt(HKEY_CURRENT_USER, "MaxStage"), 4);
        ReadInt(HKEY_CURRENT_USER, "CurUser", RegResult::NotFound);
        EXPECT_EQ(InodeOf(mUserFile), before) << "saved before the last batch ended";
    }
    const ino_t after = InodeOf(mUserFile);
    EXPECT_NE(after, before);
    Reopen();
    EXPECT_EQ(ReadInt(HKEY_CURRENT_USER, "MaxStage"), 4);
    EXPECT_EQ(ReadInt(HKEY_CURRENT_USER, "MaxLevel"), 7);
    ReadInt(HKEY_CURRENT_USER, "CurUser", RegResult::NotFound);
    // A batch without a change saves nothing.
    {
        // Writing the 7 that is stored already leaves nothing to save, so the inode has to stay
        // the same after the batch.
        RegistryBatch unchanged;
        ASSERT_EQ(WriteInt(HKEY_CURRENT_USER, "MaxLevel", 7), RegResult::Ok);
    }
    EXPECT_EQ(InodeOf(mUserFile), after);
    EXPECT_EQ(mReports, "");

    // A batch that cannot be saved is told, and what is read afterwards is what the disk holds.
    WriteFile(mRoot + "/blocked", "x");
    SetRegistryFile(HKEY_CURRENT_USER, mRoot + "/blocked/registry.dat");
    {
        RegistryBatch blocked;
        // Inside a batch the write reports Ok although this path cannot be saved, since nothing is
        // tried before the batch ends. The failure then shows up in the debug output, not in a
        // return value.
        ASSERT_EQ(WriteInt(HKEY_CURRENT_USER, "MaxStage", 5), RegResult::Ok);
    }
    EXPECT_NE(mReports.find("cannot be saved"), std::string::npos);
    ReadInt(HKEY_CURRENT_USER, "MaxStage", RegResult::NotFound);
}

const char* const BATCH_VALUES[] = {"A", "B", "C", "D", "E"};

// The five values of a batch written one call at a time, generation n in the n-th batch, as a program's
// settings are written together at exit; each call's end is a point where the writer can be killed.
bool WriteInBatches(int call)
{
    // The batch has to outlive a single call, hence the static. At every fifth call emplace first
    // destroys the old batch, which saves it, and then starts the next one. Calls 0 to 4 form
    // generation 1; call 5 saves them and opens generation 2.
    static std::optional<RegistryBatch> batch;
    if (call % 5 == 0)
        batch.emplace();
    const uint32_t generation = static_cast<uint32_t>(call / 5 + 1);
    std::string blob(64 * 1024, static_cast<char>(generation & 0xFF));
    // The first 4 bytes carry the generation number and the rest repeat its low byte, so a reader
    // can tell which batch a value is from and whether it is whole.
    std::memcpy(blob.data(), &generation, 4);
    return RegWriteValue(HKEY_CURRENT_USER, KEY, BATCH_VALUES[call % 5], REG_BINARY, blob.data(),
                         static_cast<uint32_t>(blob.size())) == RegResult::Ok;
}

TEST_F(Registry, AWriterKilledInTheMiddleOfABatchLeavesTheWholeBatchBefore)
{
    // Killed after the first batches and some values of the next one.
    for (const auto& [batches, values] : {std::pair{1, 2}, {2, 4}, {3, 1}, {2, 3}}) {
        // For {2, 4} that makes 14 calls, numbered 0 to 13. Call 10 saved generation 2 as it
        // opened the third batch, whose values were never saved, so generation 2 is expected in
        // all five values. The last pair goes back from 3 to 2, so the file left by the round
        // before it cannot satisfy the check.
        ASSERT_TRUE(LumoTest::KillWriterAfter(5 * batches + values, WriteInBatches)) << batches;
        mReports.clear();
        for (const char* name : BATCH_VALUES) {
            std::string blob(64 * 1024, '\0');
            uint32_t size = static_cast<uint32_t>(blob.size());
            ASSERT_EQ(RegReadValue(HKEY_CURRENT_USER, KEY, name, nullptr, blob.data(), &size), RegResult::Ok)
                << batches << name;
            uint32_t generation = 0;
            std::memcpy(&generation, blob.data(), 4);
            EXPECT_EQ(generation, static_cast<uint32_t>(batches)) << "value " << name << " after " << batches
                                                                 << " batches and " << values << " values";
            // The search starts behind the number and finds no other byte if the whole value comes
            // from one generation.
            EXPECT_EQ(blob.find_first_not_of(static_cast<char>(generation & 0xFF), 4), std::string::npos);
        }
        EXPECT_EQ(mReports, "") << batches;
    }
}

// Writes ever larger generations of one value.
bool WriteGeneration(uint32_t generation)
{
    // A value this large makes the save take longer, which leaves more time for the kill to fall
    // in the middle of it.
    std::string blob(256 * 1024, '\0');
    std::memcpy(blob.data(), &generation, 4);
    std::memset(blob.data() + 4, static_cast<int>(generation & 0xFF), blob.size() - 4);
    return RegWriteValue(HKEY_CURRENT_USER, KEY, "Blob", REG_BINARY, blob.data(),
                         static_cast<uint32_t>(blob.size())) == RegResult::Ok;
}

TEST_F(Registry, KilledWriterLeavesTheOldOrTheNewStore)
{
    // The rounds allow 2 to 7 finished saves, so the kill comes after a different number of saves
    // each time.
    for (int round = 0; round < 6; ++round) {
        // Let it finish a few saves, then kill it in the middle of the next.
        ASSERT_TRUE(LumoTest::KillWriterAfter(
            2 + round, [](int save) { return WriteGeneration(static_cast<uint32_t>(save) + 1); }))
            << "the writer stopped in round " << round;

        mReports.clear();
        std::string blob(256 * 1024, '\0');
        uint32_t size = static_cast<uint32_t>(blob.size());
        // Read without a Reopen: the writer was another process, and its last complete file has to
        // be noticed here. A half-written store would read as empty and fail with NotFound.
        ASSERT_EQ(RegReadValue(HKEY_CURRENT_USER, KEY, "Blob", nullptr, blob.data(), &size), RegResult::Ok)
            << round;
        EXPECT_EQ(mReports, "") << round;
        uint32_t generation = 0;
        std::memcpy(&generation, blob.data(), 4);
        // Every acknowledged generation reached the disk; the one cut off may have, too.
        EXPECT_GE(generation, static_cast<uint32_t>(2 + round)) << round;
        // Either generation is acceptable, but not a mixture: every byte behind the number must
        // match it.
        EXPECT_EQ(blob.find_first_not_of(static_cast<char>(generation & 0xFF), 4), std::string::npos)
            << round;
    }
}

} // namespace

/*
 * Checks that a save replaces its target whole or leaves it alone, both through the one-call
 * SaveFileAtomically and through AtomicSaveStream's steps of opening, writing and committing. The
 * tests work in the fixture's scratch folder and compare the target's bytes and the list of names
 * there, since a leftover temporary file shows up only in that list. Two tests fork children and
 * kill them part way, with pipes carrying word of how far each child has got.
 */
#include "platform/AtomicSave.h"

#include "ScratchFolderTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::vector<std::string> FolderNames(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // directory_iterator gives entries in no set order, so only a sorted list can be compared with
    // a fixed one.
    std::sort(names.begin(), names.end());
    return names;
}

class AtomicSaveTest : public LumoTest::ScratchFolderTest
{
protected:
    void SetUp() override
    {
        ScratchFolderTest::SetUp();
        mTarget = mRoot + "/users.dat";
    }

    // The temporary stream closes at the end of the statement, so the bytes are in the file on
    // return. Opening truncates, so this also resets a target left by an earlier case.
    void WriteOld() { std::ofstream(mTarget, std::ios::binary) << "old content"; }

    std::string mTarget;
};

TEST_F(AtomicSaveTest, SavesNewAndReplacesOldLeavingNoTemporaryFile)
{
    ASSERT_TRUE(Platform::SaveFileAtomically(mTarget, "first"));
    EXPECT_EQ(ReadFile(mTarget), "first");
    // The length of 8 counts six letters, the zero byte and the x; without it the view would end
    // at the zero. The name differs from users.dat in case alone, and a second file under it would
    // fail the folder check below.
    ASSERT_TRUE(Platform::SaveFileAtomically(mRoot + "/USERS.DAT", std::string_view("second\0x", 8)));
    EXPECT_EQ(ReadFile(mTarget), std::string("second\0x", 8)) << "the existing spelling is replaced";
    ASSERT_TRUE(Platform::SaveFileAtomically(mTarget, ""));
    EXPECT_EQ(ReadFile(mTarget), "");
    EXPECT_EQ(FolderNames(mRoot), std::vector<std::string>{"users.dat"});
}

TEST_F(AtomicSaveTest, KeepsPermissionsOfTheFileItReplaces)
{
    WriteOld();
    ASSERT_EQ(chmod(mTarget.c_str(), 0640), 0);
    ASSERT_TRUE(Platform::SaveFileAtomically(mTarget, "new"));
    struct stat st;
    ASSERT_EQ(stat(mTarget.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(AtomicSaveTest, ReportsFailuresAndLeavesTheOldFile)
{
    std::string error;
    EXPECT_FALSE(Platform::SaveFileAtomically(mRoot + "/missing/users.dat", "x", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(fs::exists(mRoot + "/missing"));

    fs::create_directories(mRoot + "/folder");
    EXPECT_FALSE(Platform::SaveFileAtomically(mRoot + "/folder", "x", &error)) << "a folder is not replaced";
    EXPECT_TRUE(fs::is_directory(mRoot + "/folder"));

    Platform::AtomicSaveStream idle;
    EXPECT_FALSE(idle.Commit()) << "nothing opened";

    // Root passes permission checks, so the read-only folder would not stop its save.
    if (geteuid() != 0) {
        WriteOld();
        // Mode 0500 takes away the right to add or rename entries in the folder, while the
        // target's own mode is left alone.
        ASSERT_EQ(chmod(mRoot.c_str(), 0500), 0);
        EXPECT_FALSE(Platform::SaveFileAtomically(mTarget, "new", &error));
        ASSERT_EQ(chmod(mRoot.c_str(), 0700), 0);
        EXPECT_EQ(ReadFile(mTarget), "old content");
    }
}

TEST_F(AtomicSaveTest, StreamCommitsOnlyWhenClosed)
{
    WriteOld();
    {
        Platform::AtomicSaveStream stream;
        ASSERT_TRUE(stream.Open(mTarget));
        ASSERT_TRUE(stream.Write("abandoned", 9));
        // Pushes the nine bytes out of the stdio buffer, so the next check covers data really
        // written and not merely buffered.
        std::fflush(stream.GetFile());
        EXPECT_EQ(ReadFile(mTarget), "old content");
    }
    EXPECT_EQ(ReadFile(mTarget), "old content");
    EXPECT_EQ(FolderNames(mRoot), std::vector<std::string>{"users.dat"}) << "temporary file removed";

    Platform::AtomicSaveStream stream;
    ASSERT_TRUE(stream.Open(mTarget));
    ASSERT_TRUE(stream.Write("new ", 4));
    std::fputs("content", stream.GetFile());
    EXPECT_TRUE(stream.Close());
    EXPECT_FALSE(stream.IsOpen());
    EXPECT_EQ(ReadFile(mTarget), "new content");
    EXPECT_EQ(FolderNames(mRoot), std::vector<std::string>{"users.dat"});

    // The same object opens again after Close. The refused CommitNew must also clear its temporary
    // file while the stream is still in scope.
    ASSERT_TRUE(stream.Open(mTarget));
    ASSERT_TRUE(stream.Write("x", 1));
    EXPECT_FALSE(stream.CommitNew()) << "the target exists";
    EXPECT_EQ(ReadFile(mTarget), "new content");
    EXPECT_EQ(FolderNames(mRoot), std::vector<std::string>{"users.dat"});
}

// A child process starts a streaming save and is killed at one point of it; the file must hold either the
// old content or the new, whole.
TEST_F(AtomicSaveTest, KilledSaveLeavesOldOrNewNeverTorn)
{
    enum class Point
    {
        AfterOpen,
        MidWrite,
        BeforeCommit,
        AfterCommit
    };
    struct Case
    {
        const char* mName;
        Point mPoint;
        bool mExpectNew;
    } cases[] = {
        {"after open", Point::AfterOpen, false},
        {"mid write", Point::MidWrite, false},
        {"before commit", Point::BeforeCommit, false},
        {"after commit", Point::AfterCommit, true},
    };
    const std::string newContent(200000, 'n');
    for (const Case& c : cases) {
        WriteOld();
        // The child writes to ready once it reaches its point; hold is never written and just
        // keeps the child blocked.
        int ready[2];
        int hold[2];
        ASSERT_EQ(pipe(ready), 0);
        ASSERT_EQ(pipe(hold), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(ready[0]);
            // With its own copy of the write end closed, the child's read of hold ends if the
            // parent dies, and the child exits instead of lingering.
            close(hold[1]);
            Platform::AtomicSaveStream stream;
            if (!stream.Open(mTarget))
                _exit(1);
            size_t half = newContent.size() / 2;
            if (c.mPoint != Point::AfterOpen) {
                stream.Write(newContent.data(), half);
                std::fflush(stream.GetFile());
            }
            // The second half is not flushed here, so before a commit part of it may still sit in
            // the child's memory when the kill comes.
            if (c.mPoint == Point::BeforeCommit || c.mPoint == Point::AfterCommit)
                stream.Write(newContent.data() + half, newContent.size() - half);
            if (c.mPoint == Point::AfterCommit && !stream.Commit())
                _exit(2);
            char byte = 1;
            if (write(ready[1], &byte, 1) != 1)
                _exit(3);
            if (read(hold[0], &byte, 1) < 0) // blocks until killed
                _exit(5);
            _exit(4);
        }
        // Once the parent's copy is closed, a child that exits early makes the read below return 0
        // instead of blocking for good.
        close(ready[1]);
        close(hold[0]);
        char byte = 0;
        EXPECT_EQ(read(ready[0], &byte, 1), 1) << c.mName << ": child failed before the kill point";
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        close(ready[0]);
        close(hold[1]);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << c.mName;

        std::string content = ReadFile(mTarget);
        EXPECT_TRUE(content == "old content" || content == newContent) << c.mName << ": torn file";
        EXPECT_EQ(content == newContent, c.mExpectNew) << c.mName;
    }
}

TEST_F(AtomicSaveTest, TemporaryFilesOfKilledSavesAreSweptButHeldOnesStay)
{
    // Savers are killed at random points of their progress (a byte per chunk written), never by a timer.
    const std::string chunk(8192, 'k');
    const int chunksPerSave = 12;
    std::mt19937 random(1234);
    int leftOver = 0;
    for (int round = 0; round < 40; ++round) {
        int progress[2];
        ASSERT_EQ(pipe(progress), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(progress[0]);
            for (int save = 0; save < 1000; ++save) {
                Platform::AtomicSaveStream stream;
                if (!stream.Open(mTarget))
                    _exit(1);
                for (int i = 0; i < chunksPerSave; ++i) {
                    char byte = 1;
                    if (!stream.Write(chunk.data(), chunk.size()) || write(progress[1], &byte, 1) != 1)
                        _exit(2);
                }
                if (!stream.Commit())
                    _exit(3);
            }
            _exit(4);
        }
        close(progress[1]);
        // One byte stands for one chunk and a save has 12, so the range 1 to 36 spans three saves:
        // 30 means two full saves and six chunks of the third. The child does not wait for the
        // reader, so it may be further on when killed.
        const int steps = std::uniform_int_distribution<int>(1, 3 * chunksPerSave)(random);
        char byte;
        for (int i = 0; i < steps; ++i)
            ASSERT_EQ(read(progress[0], &byte, 1), 1) << "the saver stopped early";
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        close(progress[0]);
        ASSERT_TRUE(WIFSIGNALED(status)) << "saver failed with " << WEXITSTATUS(status);
        leftOver = std::max(leftOver, static_cast<int>(FolderNames(mRoot).size()) - 1);
    }
    EXPECT_LE(leftOver, 1) << "each save sweeps what the kills before it left";

    // A save still being written keeps its file through another save of the same target.
    Platform::AtomicSaveStream held;
    ASSERT_TRUE(held.Open(mTarget));
    ASSERT_TRUE(held.Write("held", 4));
    ASSERT_TRUE(Platform::SaveFileAtomically(mTarget, "other"));
    // The two names are the target and the held stream's temporary file. The held stream commits
    // last, so its content replaces the other's.
    EXPECT_EQ(FolderNames(mRoot).size(), 2u);
    ASSERT_TRUE(held.Commit());
    EXPECT_EQ(FolderNames(mRoot), std::vector<std::string>{"users.dat"});
    EXPECT_EQ(ReadFile(mTarget), "held");
}

} // namespace

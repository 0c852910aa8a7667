/*
 * Runs paktool as a child process and judges it by its exit code and by the archive it leaves.
 * Source trees are written to a scratch folder and packed, and the result is opened through
 * PakInterface to compare the contents. A second test passes bad arguments and expects an error
 * code for each and no archive.
 */
#include "common/TestEnv.h"
#include "foundation/PakFile.h"
#include "foundation/PakInterface.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

int RunPakTool(std::vector<std::string> args)
{
    const char* tools = std::getenv("LUMO_TEST_TOOLS");
    std::string program = std::string(tools ? tools : LUMO_TEST_BIN_DIR) + "/paktool";
    // This must come before the pointers below are taken: inserting moves the strings, and argv
    // points into their buffers.
    args.insert(args.begin(), program);
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid;
    // posix_spawn returns its error number directly. The -1 cannot be mistaken for an exit code,
    // which lies in 0 to 255.
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A failed assertion in here leaves this helper, not the calling test.
void Write(const std::filesystem::path& path, const std::string& content)
{
    std::filesystem::create_directories(path.parent_path());
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(content.data(), 1, content.size(), f);
    std::fclose(f);
}

// The marker tells an absent entry from an empty one, which gives an empty string.
std::string ReadEntry(PakInterface& pak, const std::string& name)
{
    Lumo::PakHandle* h = pak.OpenFile(name, "rb");
    if (!h)
        return "<missing>";
    std::string text;
    char buffer[64];
    size_t got;
    while ((got = pak.Read(buffer, 1, sizeof buffer, h)) > 0)
        text.append(buffer, got);
    pak.CloseFile(h);
    return text;
}

TEST(PakTool, PacksFoldersAndFilesThatReadBack)
{
    std::filesystem::path root = LumoTest::ScratchDir() + "/paktool";
    Write(root / "data/images/Ball.png", "ball");
    Write(root / "data/levels/one/a.dat", "level\r\n");
    Write(root / "extra.txt", "extra");
    std::string archive = (root / "out/test.pak").string();
    std::filesystem::create_directories(root / "out");
    ASSERT_EQ(RunPakTool({archive, (root / "data").string(), (root / "extra.txt").string()}), 0);

    PakInterface pak;
    ASSERT_TRUE(pak.AddPakFile(archive)) << pak.GetLastError();
    // A folder's contents are stored relative to that folder, so data/images/Ball.png is found
    // under images; lookup ignores case and slash direction.
    EXPECT_EQ(ReadEntry(pak, "images\\ball.png"), "ball");
    EXPECT_EQ(ReadEntry(pak, "LEVELS/ONE/A.DAT"), "level\r\n");
    EXPECT_EQ(ReadEntry(pak, "extra.txt"), "extra");
}

TEST(PakTool, RefusesBadInput)
{
    std::filesystem::path root = LumoTest::ScratchDir() + "/paktool-bad";
    Write(root / "a/same.txt", "1");
    Write(root / "b/SAME.TXT", "2");
    std::string archive = (root / "bad.pak").string();
    EXPECT_EQ(RunPakTool({}), 2) << "usage";
    EXPECT_EQ(RunPakTool({archive, (root / "missing").string()}), 1);
    EXPECT_EQ(RunPakTool({archive, (root / "a").string(), (root / "b").string()}), 1)
        << "names differing only in case would hide each other";
    // Neither failed pack may leave a partial archive behind.
    EXPECT_FALSE(std::filesystem::exists(archive));
}

} // namespace

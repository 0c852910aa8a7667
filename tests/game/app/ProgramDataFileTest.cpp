#include "common/TestEnv.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// The built program in a folder of its own (it reads its data beside itself), run headless with its output
// kept; the exit code, or -1 when it did not exit.
int RunProgramIn(const std::string& folder, const std::string& output)
{
    const std::string program = folder + "vexilorb";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if(spawned != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A link where the file system allows one: the program is large.
void PlaceBeside(const std::string& from, const std::string& folder)
{
    const fs::path to = fs::path(folder) / fs::path(from).filename();
    std::error_code error;
    fs::create_hard_link(from, to, error);
    if(error)
        fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}

} // namespace

TEST(ProgramDataFileTest, WithoutItsArchiveTheProgramNamesTheMissingFileAndWhereItLookedThenEnds)
{
    const std::string bin = LUMO_TEST_BIN_DIR;
    if(!fs::exists(bin + "/vexilorb") || !fs::exists(bin + "/bass.so"))
        GTEST_SKIP() << "the program is not built";
    const std::string folder = LumoTest::ScratchDir() + "/no-archive/";
    fs::remove_all(folder);
    fs::create_directories(folder);
    PlaceBeside(bin + "/vexilorb", folder);
    PlaceBeside(bin + "/bass.so", folder);

    const std::string output = LumoTest::ScratchDir() + "/no-archive.txt";
    EXPECT_EQ(RunProgramIn(folder, output), 0);
    const std::string said = LumoTest::ReadFileBytes(output);
    const std::string where = fs::canonical(folder).string() + "/main.pak";
    EXPECT_NE(said.find("A file of the game is missing: main.pak"), std::string::npos) << said;
    EXPECT_NE(said.find("The game looked for it here:\n" + where + "\n"), std::string::npos) << said;
    EXPECT_EQ(said.find("resources.xml"), std::string::npos) << "a name inside the archive tells the player nothing";
    fs::remove_all(folder);
}

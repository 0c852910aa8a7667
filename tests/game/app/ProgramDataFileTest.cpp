#include "common/TestEnv.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <vector>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// The built program in a folder of its own (it reads its data beside itself), run headless with its output
// kept and the environment changed as given; the exit code, or -1 when it did not exit within a minute
// (it is then killed).
int RunProgramIn(const std::string& folder, const std::string& output, const std::vector<std::string>& env = {})
{
    const std::string program = folder + "vexilorb";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    std::vector<std::string> settings = env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const std::string& set : env)
            replaced = replaced || set.compare(0, name.size() + 1, name + "=") == 0;
        if (!replaced)
            settings.push_back(entry);
    }
    std::vector<char*> envp;
    for (std::string& entry : settings)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if(spawned != 0)
        return -1;
    const int handle = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    pollfd ended{handle, POLLIN, 0};
    if(handle < 0 || poll(&ended, 1, 60000) != 1)
        kill(pid, SIGKILL);
    if(handle >= 0)
        close(handle);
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

// A fresh folder in the scratch folder holding the program and its music module but not its data;
// empty when the program is not built.
std::string ProgramWithoutData(const std::string& name)
{
    const std::string bin = LUMO_TEST_BIN_DIR;
    if(!fs::exists(bin + "/vexilorb") || !fs::exists(bin + "/bass.so"))
        return std::string();
    const std::string folder = LumoTest::ScratchDir() + "/" + name + "/";
    fs::remove_all(folder);
    fs::create_directories(folder);
    PlaceBeside(bin + "/vexilorb", folder);
    PlaceBeside(bin + "/bass.so", folder);
    return folder;
}

} // namespace

TEST(ProgramDataFileTest, WithoutItsArchiveTheProgramNamesTheMissingFileAndWhereItLookedThenEnds)
{
    const std::string folder = ProgramWithoutData("no-archive");
    if(folder.empty())
        GTEST_SKIP() << "the program is not built";

    const std::string output = LumoTest::ScratchDir() + "/no-archive.txt";
    EXPECT_EQ(RunProgramIn(folder, output), 1);
    const std::string said = LumoTest::ReadFileBytes(output);
    const std::string where = fs::canonical(folder).string() + "/main.pak";
    EXPECT_NE(said.find("A file of the game is missing: main.pak"), std::string::npos) << said;
    EXPECT_NE(said.find("The game looked for it here:\n" + where + "\n"), std::string::npos) << said;
    EXPECT_EQ(said.find("resources.xml"), std::string::npos) << "a name inside the archive tells the player nothing";
    fs::remove_all(folder);
}

// A FIFO where the settings store is expected once held the program at start-up for good: it now starts
// as it would without the store (here, to tell that its archive is missing) and ends.
TEST(ProgramDataFileTest, AFifoInPlaceOfTheSettingsStoreDoesNotHoldTheStart)
{
    const std::string folder = ProgramWithoutData("fifo-store");
    if(folder.empty())
        GTEST_SKIP() << "the program is not built";
    fs::create_directories(folder + "config/vexilorb");
    ASSERT_EQ(mkfifo((folder + "config/vexilorb/registry.dat").c_str(), 0600), 0);

    const std::string output = LumoTest::ScratchDir() + "/fifo-store.txt";
    EXPECT_EQ(RunProgramIn(folder, output, {"XDG_CONFIG_HOME=" + folder + "config"}), 1);
    EXPECT_NE(LumoTest::ReadFileBytes(output).find("A file of the game is missing: main.pak"), std::string::npos);
    fs::remove_all(folder);
}

// The program as a packager installs it: the build's install step into a fresh prefix, then the program
// started through the link on the prefix's path, from a working folder of its own, as a player starts it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "common/ProgramProcess.h"
#include "common/TestEnv.h"

namespace fs = std::filesystem;

namespace {

constexpr int INSTALL_MS = 5 * 60 * 1000;
// Start-up under the sanitizers on a busy machine is slow.
constexpr int GAME_READY_MS = 5 * 60 * 1000;
// The loading screen's word that the data set and the songs are in.
constexpr const char* LOADING_DONE = "Done with level music loading";

// Every file below root with its size and change time, to see that a run wrote nothing there.
std::map<std::string, std::pair<uintmax_t, int64_t>> Files(const fs::path& root)
{
    std::map<std::string, std::pair<uintmax_t, int64_t>> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        struct stat st;
        if (::lstat(entry.path().c_str(), &st) == 0)
            files[fs::relative(entry.path(), root).string()] = {
                static_cast<uintmax_t>(st.st_size), static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec};
    }
    return files;
}

TEST(InstalledProgramTest, RunsFromItsInstalledFolderAndWritesNothingThere)
{
    const std::string build = LUMO_BUILD_DIR;
    if (!fs::exists(build + "/bin/vexilorb") || !fs::exists(build + "/bin/main.pak"))
        GTEST_SKIP() << "the program or its data set is not built";
    const std::string root = LumoTest::ScratchDir() + "/inst";
    fs::remove_all(root);
    const std::string prefix = root + "/usr";

    LumoTest::ProgramProcess install;
    ASSERT_TRUE(install.Start(LUMO_CMAKE_COMMAND, {"--install", build, "--prefix", prefix}, root, {}, "install"));
    ASSERT_TRUE(install.WaitForExit(INSTALL_MS));
    ASSERT_EQ(install.ExitCode(), 0) << install.Stdout() << install.Stderr();

    // Only a link stands on the path; the program lives with its modules and data set.
    const fs::path link = prefix + "/bin/vexilorb";
    ASSERT_TRUE(fs::is_symlink(link));
    EXPECT_TRUE(fs::read_symlink(link).is_relative()) << "the staged tree must stay whole when moved";
    const fs::path folder = fs::canonical(link).parent_path();
    for (const char* shipped : {"main.pak", "NOTICE.txt", "bass.so", "fonts/lumo-fonts.conf", "levels/stages.cfg",
                                "characters/characters.cfg", "LevelEditor/panels.cfg", "music"})
        EXPECT_TRUE(fs::exists(folder / shipped)) << shipped;
    // Nothing the build makes for itself, its tests or its benches.
    for (const char* unshipped : {"testmodule.so", "libpresent_counter.so", "databuild", "paktool"})
        EXPECT_FALSE(fs::exists(folder / unshipped)) << unshipped;

    const auto before = Files(prefix);
    LumoTest::ProgramFolders user(root + "/user");
    std::map<std::string, std::string> env = user.Environment();
    env["LUMO_DEBUG_OUTPUT"] = "1";
    LumoTest::ProgramProcess game;
    ASSERT_TRUE(game.Start(link.string(), {}, root + "/elsewhere", env, "game"));
    EXPECT_TRUE(game.WaitForOutput(LOADING_DONE, GAME_READY_MS)) << game.Stderr();
    EXPECT_TRUE(game.Running()) << game.Stderr();
    game.Kill();
    EXPECT_EQ(Files(prefix), before) << "the installed folder is the packager's, not the player's";
}

} // namespace

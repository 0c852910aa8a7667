#include "common/ProgramProcess.h"
#include "common/TestEnv.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

struct Ran
{
    int mExitCode = -1; // -1 when it did not end within a minute (it is then killed)
    std::string mSaid;  // standard output, then standard error
};

// The built program in a folder of its own (it reads its data beside itself), run there headless with the
// environment changed as given.
Ran RunProgramIn(const std::string& folder, const std::map<std::string, std::string>& env = {})
{
    LumoTest::ProgramProcess program;
    if(!program.Start(folder + "vexilorb", {}, folder, env))
        return {};
    Ran ran;
    if(program.WaitForExit(60000))
        ran.mExitCode = program.ExitCode();
    program.Kill();
    ran.mSaid = program.Stdout() + program.Stderr();
    return ran;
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

    const Ran ran = RunProgramIn(folder);
    EXPECT_EQ(ran.mExitCode, 1);
    const std::string& said = ran.mSaid;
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

    const Ran ran = RunProgramIn(folder, {{"XDG_CONFIG_HOME", folder + "config"}});
    EXPECT_EQ(ran.mExitCode, 1);
    EXPECT_NE(ran.mSaid.find("A file of the game is missing: main.pak"), std::string::npos) << ran.mSaid;
    fs::remove_all(folder);
}

// The shipped program started as a user starts it, with options on its command line: nothing here fills
// the command line of an application object; every run is the built program in a child process.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <time.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/ProductVersion.h"
#include "game/StandIns.h"
#include "common/ProgramProcess.h"
#include "common/TestEnv.h"
#include "common/XvfbServer.h"
#include "foundation/SystemHelpers.h"
#include "game/data/PlayerInfo.h"
#include "game/data/ProfileMgr.h"
#include "game/board/Board.h"

using LumoTest::ProgramFolders;
using LumoTest::ProgramProcess;

namespace {

// Start-up under the sanitizers on a busy machine is slow; these bound a run that went wrong.
constexpr int QUICK_EXIT_MS = 60 * 1000;
constexpr int GAME_READY_MS = 5 * 60 * 1000;

// The game's diagnostics name every level song it starts; only a board plays one, and nothing starts a
// board on its own before the player acts, so the line tells that a replay is being played.
constexpr const char* LEVEL_SONG_STARTED = "Song: ";
// The loading screen's word that the songs are in; the instance lock is long taken by then.
constexpr const char* LOADING_DONE = "Done with level music loading";

std::string ProgramPath() { return LUMO_PROGRAM_PATH; }
bool HasProgramAndData()
{
    return std::filesystem::exists(ProgramPath()) &&
           std::filesystem::exists(std::filesystem::path(ProgramPath()).parent_path() / "main.pak");
}

// A click at a point of the frame of the only window shown on display, through xdotool.
bool ClickWindow(const std::string& display, int x, int y)
{
    const std::string find = "DISPLAY=" + display + " xdotool search --onlyvisible --name . 2>/dev/null";
    std::string window;
    if (FILE* pipe = popen(find.c_str(), "r")) {
        char line[64];
        while (fgets(line, sizeof line, pipe) != nullptr)
            window = line;
        pclose(pipe);
    }
    while (!window.empty() && (window.back() == '\n' || window.back() == ' '))
        window.pop_back();
    if (window.empty())
        return false;
    const std::string click = "DISPLAY=" + display + " xdotool mousemove --window " + window + " " +
                              std::to_string(x) + " " + std::to_string(y) + " click 1 >/dev/null 2>&1";
    return std::system(click.c_str()) == 0;
}

class ProgramCommandLineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Kept short: the instance lock's socket lives below it, and socket paths are short.
        static int runs = 0;
        mRoot = LumoTest::ScratchDir() + "/prog" + std::to_string(++runs);
        std::filesystem::remove_all(mRoot);
        mFolders = std::make_unique<ProgramFolders>(mRoot);
        mEnv = mFolders->Environment();
        mEnv["LUMO_DEBUG_OUTPUT"] = "1";
    }

    // The game's data folder for these user folders.
    std::string GameDataFolder() const { return mRoot + "/data/Halvane Games/PinzoSkarn/"; }

    // A player who already exists, so the game goes past the first-run questions by itself.
    void AddProfile(const std::string& name)
    {
        const std::string saved = Lumo::GetAppDataFolder();
        Lumo::SetAppDataFolder(GameDataFolder());
        {
            Lumo::ProfileMgr profiles;
            Lumo::PlayerInfo* profile = profiles.CreateProfile(name);
            ASSERT_NE(profile, nullptr);
            profile->Save();
            profiles.Save();
        }
        Lumo::SetAppDataFolder(saved);
    }

    // A replay of one shot, as the replay controls write it, at a path with a blank in it.
    std::string WriteReplay(const std::string& name)
    {
        Lumo::Board board(LumoTest::NoServices(), LumoTest::NoDialogs());
        board.PushSnapshot();
        const std::vector<uint8_t> bytes = board.WriteReplayBuffer();
        const std::string path = mRoot + "/" + name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    std::string mRoot;
    std::unique_ptr<ProgramFolders> mFolders;
    std::map<std::string, std::string> mEnv;
};

// An option refused, or a recording that cannot be played, ends with a failing exit code, so a script or a
// launcher that starts the program hears that it did not run.
TEST_F(ProgramCommandLineTest, VersionAndAnUnknownOptionEachShowTheirBoxAndEndBeforeTheWindow)
{
    if (!std::filesystem::exists(ProgramPath()))
        GTEST_SKIP() << "the program is not built";
    const std::string version = Lumo::GetBuildProductVersion();
    ASSERT_FALSE(version.empty());
    struct Case
    {
        std::vector<std::string> args;
        std::vector<std::string> shown;
        int exitCode;
    } cases[] = {
        {{"-version"},
         {"[message box] Version Info", "Product: PinzoSkarn\r\nVersion: " + version + "\r\nBuild Num: 0\r\n"},
         0},
        {{"-bogus-option"}, {"[message box] FATAL ERROR", "Invalid command line parameter: -bogus-option"}, 1},
        {{"--help"}, {"Invalid command line parameter: --help"}, 1},
        // A quoted value with a blank stays one parameter: the option after it is the one refused.
        {{"-demofile=my demo.dmo", "-nope"}, {"Invalid command line parameter: -nope\n"}, 1},
        {{"-play", "-demofile=none here.dmo"}, {"[message box] FATAL ERROR", "Demo file not found: "}, 1},
        // A folder to run from that is not there, or is a file, is refused before anything is read.
        {{"-changedir=" + mRoot + "/no such folder"},
         {"[message box] FATAL ERROR", "Invalid command line parameter: -changedir",
          "The folder was not found or cannot be opened: " + mRoot + "/no such folder"},
         1},
        {{"-changedir=" + mRoot + "/a file", "-version"}, {"The folder was not found or cannot be opened: "}, 1},
        {{"-changedir=" + mRoot, "-version"}, {"[message box] Version Info"}, 0},
    };
    std::ofstream(mRoot + "/a file") << "not a folder";
    int run = 0;
    for (const Case& c : cases) {
        ProgramProcess program;
        ASSERT_TRUE(program.Start(ProgramPath(), c.args, mRoot, mEnv, "run" + std::to_string(run++)));
        ASSERT_TRUE(program.WaitForExit(QUICK_EXIT_MS)) << c.args[0];
        EXPECT_EQ(program.ExitCode(), c.exitCode) << c.args[0];
        const std::string err = program.Stderr();
        for (const std::string& text : c.shown)
            EXPECT_NE(err.find(text), std::string::npos) << c.args[0] << " shows " << text << "\n" << err;
        EXPECT_EQ(err.find("Invalid command line parameter: my"), std::string::npos) << err;
        // It ends in the command line, before the sound layer is asked for.
        EXPECT_EQ(err.find("bass.dll"), std::string::npos) << err;
    }
}

// The deliberate crash: the crash window and the report file, and the end a crash has, not a clean one.
TEST_F(ProgramCommandLineTest, CrashLeavesItsReportAndEndsAsACrashDoes)
{
    if (!std::filesystem::exists(ProgramPath()))
        GTEST_SKIP() << "the program is not built";
    ProgramProcess program;
    ASSERT_TRUE(program.Start(ProgramPath(), {"-crash"}, mRoot, mEnv));
    ASSERT_TRUE(program.WaitForExit(QUICK_EXIT_MS)) << program.Stderr();
    EXPECT_EQ(program.ExitCode(), 128 + SIGTRAP) << program.Stderr();
    EXPECT_NE(program.Stderr().find("[message box] Fatal Error!"), std::string::npos) << program.Stderr();
    const std::string report = LumoTest::ReadFileBytes(GameDataFolder() + "crash.txt");
    EXPECT_EQ(report.rfind("Exception: Breakpoint (code 0x80000003)", 0), 0u) << report;
}

// Without its music library the program cannot run: it says so and ends with a failing exit code.
TEST_F(ProgramCommandLineTest, AMissingMusicLibraryEndsWithItsMessageAndAFailingExitCode)
{
    if (!HasProgramAndData())
        GTEST_SKIP() << "the program or its data set is not built";
    // The program looks for its modules beside its own file: a copy in a folder without the library.
    const std::string folder = mRoot + "/install";
    std::filesystem::create_directories(folder);
    for (const char* name : {"vexilorb", "main.pak"}) {
        const std::filesystem::path from = std::filesystem::path(ProgramPath()).parent_path() / name;
        std::error_code error;
        std::filesystem::create_hard_link(from, folder + "/" + name, error);
        if (error)
            std::filesystem::copy_file(from, folder + "/" + name);
    }
    ProgramProcess program;
    ASSERT_TRUE(program.Start(folder + "/vexilorb", {}, mRoot, mEnv));
    ASSERT_TRUE(program.WaitForExit(QUICK_EXIT_MS)) << program.Stderr();
    EXPECT_EQ(program.ExitCode(), 1) << program.Stderr();
    EXPECT_NE(program.Stderr().find("[message box] Error\nCan't find bass.dll."), std::string::npos)
        << program.Stderr();
}

// A replay holds the player's name and play: saved from the replay controls, it is the player's alone,
// as the rest of their data is.
TEST_F(ProgramCommandLineTest, ASavedReplayAndItsFolderArePrivateToThePlayer)
{
    if (!HasProgramAndData())
        GTEST_SKIP() << "the program or its data set is not built";
    LumoTest::XvfbServer server("1024x768x24");
    if (!server.Start())
        GTEST_SKIP() << "Xvfb is not available";
    if (std::system(("DISPLAY=" + server.mDisplay + " xdotool version >/dev/null 2>&1").c_str()) != 0)
        GTEST_SKIP() << "xdotool is not installed";
    AddProfile("Tester");
    const std::string replay = WriteReplay("my shot.rplx");
    mEnv["DISPLAY"] = server.mDisplay;
    mEnv["SDL_VIDEODRIVER"] = "x11";
    mEnv["SDL_RENDER_DRIVER"] = "software";
    ProgramProcess game;
    ASSERT_TRUE(game.Start(ProgramPath(), {replay}, mRoot, mEnv));
    ASSERT_TRUE(game.WaitForOutput(LEVEL_SONG_STARTED, GAME_READY_MS)) << game.Stderr();

    // The column's Save opens the replay dialog, whose Save writes the file under its offered name. Each
    // press is repeated until the file is there: the column and the dialog slide in at the game's pace.
    const std::string folder = GameDataFolder() + "userdata/replays";
    const std::string saved = folder + "/Replay1.rplx";
    const auto savedWithin = [&](int ms) {
        for (int waited = 0; waited < ms && !std::filesystem::exists(saved); waited += 50) {
            const timespec pause{0, 50 * 1000 * 1000};
            ::nanosleep(&pause, nullptr);
        }
        return std::filesystem::exists(saved);
    };
    for (int attempt = 0; attempt < 20 && !std::filesystem::exists(saved); ++attempt) {
        ASSERT_TRUE(game.Running()) << game.Stderr();
        ClickWindow(server.mDisplay, 765, 558);
        if (savedWithin(1500))
            break;
        ClickWindow(server.mDisplay, 396, 409);
        savedWithin(1500);
    }
    ASSERT_TRUE(std::filesystem::exists(saved)) << game.Stderr();
    const auto mode = [](const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
    };
    EXPECT_EQ(mode(folder), 0700) << std::oct << mode(folder);
    EXPECT_EQ(mode(saved), 0600) << std::oct << mode(saved);
}

TEST_F(ProgramCommandLineTest, AReplayPathOnTheCommandLineIsPlayed)
{
    if (!HasProgramAndData())
        GTEST_SKIP() << "the program or its data set is not built";
    AddProfile("Tester");
    const std::string replay = WriteReplay("my shot.rplx");
    ProgramProcess game;
    ASSERT_TRUE(game.Start(ProgramPath(), {replay}, mRoot, mEnv));
    EXPECT_TRUE(game.WaitForOutput(LEVEL_SONG_STARTED, GAME_READY_MS)) << game.Stderr();
    EXPECT_TRUE(game.Running()) << game.Stderr();
    EXPECT_EQ(game.Stderr().find("Invalid command line parameter"), std::string::npos) << game.Stderr();
}

TEST_F(ProgramCommandLineTest, ASecondCopyWithAReplayHandsItToTheFirstAndEnds)
{
    if (!HasProgramAndData())
        GTEST_SKIP() << "the program or its data set is not built";
    AddProfile("Tester");
    const std::string replay = WriteReplay("handed shot.rplx");
    ProgramProcess first;
    ASSERT_TRUE(first.Start(ProgramPath(), {}, mRoot, mEnv, "first"));
    ASSERT_TRUE(first.WaitForOutput(LOADING_DONE, GAME_READY_MS)) << first.Stderr();
    EXPECT_EQ(first.Stderr().find(LEVEL_SONG_STARTED), std::string::npos) << "no board before the hand-over";

    ProgramProcess second;
    ASSERT_TRUE(second.Start(ProgramPath(), {replay}, mRoot, mEnv, "second"));
    ASSERT_TRUE(second.WaitForExit(QUICK_EXIT_MS)) << second.Stderr();
    EXPECT_EQ(second.ExitCode(), 0) << second.Stderr();

    EXPECT_TRUE(first.WaitForOutput(LEVEL_SONG_STARTED, GAME_READY_MS)) << first.Stderr();
    EXPECT_TRUE(first.Running());
    EXPECT_FALSE(std::filesystem::exists(GameDataFolder() + "replayfile.txt")) << "read and deleted";
    EXPECT_EQ(second.Stderr().find(LOADING_DONE), std::string::npos) << "the second copy never loads";
}

} // namespace

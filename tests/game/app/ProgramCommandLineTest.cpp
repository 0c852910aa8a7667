// The shipped program started as a user starts it, with options on its command line: nothing here fills
// the command line of an application object; every run is the built program in a child process.
#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <time.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "OwnProgramFolder.h"
#include "app/ProductVersion.h"
#include "game/StandIns.h"
#include "common/ProgramProcess.h"
#include "common/TestEnv.h"
#include "common/XvfbServer.h"
#include "foundation/SystemHelpers.h"
#include "game/data/PlayerInfo.h"
#include "game/data/ProfileMgr.h"
#include "game/board/Board.h"
#include "game/physics/LevelFile.h"
#include "platform/RegistryStore.h"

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

// The only window shown on a display of the test's own, driven through xdotool as a user drives it.
class ShownWindow
{
public:
    explicit ShownWindow(std::string display) : mDisplay(std::move(display)) {}
    bool Available() const { return Run("version"); }
    // A press of a mouse button at a point of the window; buttons 4 and 5 turn the wheel.
    bool Click(int x, int y, int button = 1) const
    {
        return OnWindow("mousemove --window %W " + std::to_string(x) + " " + std::to_string(y) + " click " +
                        std::to_string(button));
    }
    bool Key(const std::string& keys) const { return OnWindow("key --window %W " + keys); }
    bool Point(int x, int y) const
    {
        return OnWindow("mousemove --window %W " + std::to_string(x) + " " + std::to_string(y));
    }
    // Keys pressed or released on the keyboard itself ("keydown alt", "keyup Return"): they go to the window
    // with the focus and repeat while held, as a player's do.
    bool Keyboard(const std::string& args) const { return Run(args); }
    // The shown window's X id; empty while none is shown.
    std::string Id() const
    {
        std::string window;
        if (FILE* pipe = popen(("DISPLAY=" + mDisplay + " xdotool search --onlyvisible --name . 2>/dev/null").c_str(),
                               "r")) {
            char line[64];
            while (fgets(line, sizeof line, pipe) != nullptr)
                window = line;
            pclose(pipe);
        }
        while (!window.empty() && (window.back() == '\n' || window.back() == ' '))
            window.pop_back();
        return window;
    }

private:
    bool Run(const std::string& args) const
    {
        return std::system(("DISPLAY=" + mDisplay + " xdotool " + args + " >/dev/null 2>&1").c_str()) == 0;
    }
    bool OnWindow(std::string args) const
    {
        const std::string window = Id();
        const size_t at = args.find("%W");
        if (window.empty() || at == std::string::npos)
            return false;
        return Run(args.replace(at, 2, window));
    }

    std::string mDisplay;
};

// Waits up to ms for done to hold, looking every 50 ms; whether it held.
template <class Done>
bool HoldsWithin(int ms, Done done)
{
    for (int waited = 0; waited < ms && !done(); waited += 50) {
        const timespec pause{0, 50 * 1000 * 1000};
        ::nanosleep(&pause, nullptr);
    }
    return done();
}

// A picture's height in the data set's resource table.
int TableHeight(const char* name)
{
#define RES_IMAGE(id, group, w, h, ...)                                                                            \
    if (std::strcmp(#id, name) == 0)                                                                               \
        return h;
#define RES_SOUND(...)
#define RES_FONT(...)
#include "game/data/ResourceTable.inc"
#undef RES_IMAGE
#undef RES_SOUND
#undef RES_FONT
    ADD_FAILURE() << "no picture " << name;
    return 0;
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

    // A display of the test's own for the program's window (drawn by SDL's software paths), driven through
    // xdotool, and a player who exists; what the machine lacks for it, when it lacks something.
    std::string StartDisplay()
    {
        if (!HasProgramAndData())
            return "the program or its data set is not built";
        mServer = std::make_unique<LumoTest::XvfbServer>("1024x768x24");
        if (!mServer->Start())
            return "Xvfb is not available";
        mWindow = std::make_unique<ShownWindow>(mServer->mDisplay);
        if (!mWindow->Available())
            return "xdotool is not installed";
        mEnv["DISPLAY"] = mServer->mDisplay;
        mEnv["SDL_VIDEODRIVER"] = "x11";
        mEnv["SDL_RENDER_DRIVER"] = "software";
        AddProfile("Tester");
        return {};
    }

    std::unique_ptr<LumoTest::XvfbServer> mServer;
    std::unique_ptr<ShownWindow> mWindow;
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

// The id of the top-level window of the display named title, or "" when there is none (xwininfo lists the
// tree as it is, with no window manager's help; the message box sets no class for xdotool to find).
std::string TopWindowNamed(const std::string& display, const std::string& title)
{
    std::string id;
    if (FILE* pipe = popen(("DISPLAY=" + display + " xwininfo -root -children 2>/dev/null").c_str(), "r")) {
        char line[512];
        while (fgets(line, sizeof line, pipe) != nullptr) {
            const std::string text = line;
            if (text.find("\"" + title + "\"") == std::string::npos)
                continue;
            const size_t start = text.find("0x");
            if (start != std::string::npos)
                id = text.substr(start, text.find(' ', start) - start);
        }
        pclose(pipe);
    }
    return id;
}

// A player who starts the game from a desktop with an option it refuses sees why in a box on that desktop,
// before any window of the game; the box's text also goes to standard error, and the program ends only once
// the player has answered it.
TEST_F(ProgramCommandLineTest, ARefusedOptionIsShownInABoxOnTheDesktopAndOnStandardError)
{
    if (!std::filesystem::exists(ProgramPath()))
        GTEST_SKIP() << "the program is not built";
    LumoTest::XvfbServer server("1024x768x24");
    if (!server.Start())
        GTEST_SKIP() << "Xvfb is not available";
    if (std::system("command -v xwininfo >/dev/null 2>&1 && command -v xdotool >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xwininfo or xdotool is not installed";
    mEnv["DISPLAY"] = server.mDisplay;
    mEnv["SDL_VIDEODRIVER"] = "x11";
    ProgramProcess program;
    ASSERT_TRUE(program.Start(ProgramPath(), {"-bogus-option"}, mRoot, mEnv));
    std::string box;
    ASSERT_TRUE(HoldsWithin(QUICK_EXIT_MS, [&] {
        box = TopWindowNamed(server.mDisplay, "FATAL ERROR");
        return !box.empty() || !program.Running();
    }));
    ASSERT_FALSE(box.empty()) << "no box was shown; exit " << program.ExitCode() << "\n" << program.Stderr();
    EXPECT_TRUE(program.Running()) << "the program waits for the player's answer";
    ASSERT_EQ(std::system(("DISPLAY=" + server.mDisplay + " xdotool key --window " + box + " Return >/dev/null 2>&1")
                              .c_str()),
              0);
    ASSERT_TRUE(program.WaitForExit(QUICK_EXIT_MS)) << program.Stderr();
    EXPECT_EQ(program.ExitCode(), 1);
    EXPECT_NE(program.Stderr().find("[message box] FATAL ERROR\nInvalid command line parameter: -bogus-option\n"
                                    "[answered: OK]"),
              std::string::npos)
        << program.Stderr();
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
    const std::string missing = StartDisplay();
    if (!missing.empty())
        GTEST_SKIP() << missing;
    const ShownWindow& window = *mWindow;
    const std::string replay = WriteReplay("my shot.rplx");
    ProgramProcess game;
    ASSERT_TRUE(game.Start(ProgramPath(), {replay}, mRoot, mEnv));
    ASSERT_TRUE(game.WaitForOutput(LEVEL_SONG_STARTED, GAME_READY_MS)) << game.Stderr();

    // The column's Save opens the replay dialog, whose Save writes the file under its offered name. Each
    // press is repeated until the file is there: the column and the dialog slide in at the game's pace.
    const std::string folder = GameDataFolder() + "userdata/replays";
    const std::string saved = folder + "/Replay1.rplx";
    const auto isSaved = [&] { return std::filesystem::exists(saved); };
    // The short column (Replay, Save, Done) stands on the window's bottom edge: its top piece, then a
    // segment per button, each piece 2 pixels over the one before; Save is the first button, 83 down.
    const int column = TableHeight("IMAGE_DLG_REPLAYTOP") - 2 + 2 * (TableHeight("IMAGE_DLG_REPLAYSEGMENT") - 2);
    const int saveY = 600 - column + 83 + TableHeight("IMAGE_DLG_PURPLEBUTTON") / 6;
    for (int attempt = 0; attempt < 20 && !isSaved(); ++attempt) {
        ASSERT_TRUE(game.Running()) << game.Stderr();
        window.Click(765, saveY);
        if (HoldsWithin(1500, isSaved))
            break;
        window.Click(396, 409);
        HoldsWithin(1500, isSaved);
    }
    ASSERT_TRUE(isSaved()) << game.Stderr();
    const auto mode = [](const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
    };
    EXPECT_EQ(mode(folder), 0700) << std::oct << mode(folder);
    EXPECT_EQ(mode(saved), 0600) << std::oct << mode(saved);
}

// The level editor opened on the shown Board with the developer keys, as its users open it. A level object
// picked while a new one still followed the mouse stays in the level that the test play hands over.
TEST_F(ProgramCommandLineTest, TheEditorsTestPlayKeepsAnObjectPickedWhileANewOneFollowedTheMouse)
{
    const std::string missing = StartDisplay();
    if (!missing.empty())
        GTEST_SKIP() << missing;
    const ShownWindow& window = *mWindow;
    // The editor writes beside the data set, in the program folder: one of the test's own.
    namespace fs = std::filesystem;
    const fs::path bin = fs::path(ProgramPath()).parent_path();
    const std::string folder = mRoot + "/install";
    GameRun::MakeOwnProgramFolder(bin, folder);
    const std::string replay = WriteReplay("edited shot.rplx");
    ProgramProcess game;
    ASSERT_TRUE(game.Start(ProgramPath(), {"-changedir=" + folder, replay}, mRoot, mEnv));
    ASSERT_TRUE(game.WaitForOutput(LEVEL_SONG_STARTED, GAME_READY_MS)) << game.Stderr();

    const std::string handed = folder + "/LevelEditor/editlevel.dat";
    const auto objectsHanded = [&] {
        const std::string bytes = LumoTest::ReadFileBytes(handed);
        std::vector<Lumo::RefPtr<Lumo::PhysObj>> objects;
        std::string error;
        Lumo::LevelFile::Read(bytes.data(), bytes.size(), objects, &error);
        return objects;
    };
    // A new peg from the wheel, placed with a click, and a test play: the level as the player made it.
    window.Key("ctrl+alt+d");
    for (int attempt = 0; attempt < 10 && !fs::exists(handed); ++attempt) {
        ASSERT_TRUE(game.Running()) << game.Stderr();
        window.Key("F9");
        // The editor comes up within a frame or two; nothing the program prints tells when.
        HoldsWithin(3000, [] { return false; });
        window.Click(300, 300, 5);
        window.Click(300, 300);
        window.Key("ctrl+e");
        HoldsWithin(3000, [&] { return fs::exists(handed); });
    }
    const auto made = objectsHanded();
    ASSERT_FALSE(made.empty()) << game.Stderr();
    const std::string first = LumoTest::ReadFileBytes(handed);

    // Another new peg follows the mouse; with single select on, the wheel picks the level's objects in
    // its stead; then the test play.
    window.Key("F9");
    HoldsWithin(3000, [] { return false; });
    window.Click(360, 300, 5);
    window.Key("s");
    window.Click(360, 300, 4);
    window.Key("ctrl+e");
    ASSERT_TRUE(HoldsWithin(10000, [&] { return LumoTest::ReadFileBytes(handed) != first; })) << game.Stderr();
    const auto played = objectsHanded();
    EXPECT_EQ(played.size(), made.size() + 1) << "every object of the level and the new peg";
}

// Alt+Enter held a little long, as a player may hold it: the window is built once for full screen. Every
// window built after it heard the still-held keys as a new press, and the screen flickered between the
// modes until the keys were let go.
TEST_F(ProgramCommandLineTest, AltEnterHeldDownSwitchesToFullScreenOnce)
{
    const std::string missing = StartDisplay();
    if (!missing.empty())
        GTEST_SKIP() << missing;
    const ShownWindow& window = *mWindow;
    ProgramProcess game;
    ASSERT_TRUE(game.Start(ProgramPath(), {}, mRoot, mEnv));
    ASSERT_TRUE(game.WaitForOutput(LOADING_DONE, GAME_READY_MS)) << game.Stderr();
    ASSERT_TRUE(HoldsWithin(QUICK_EXIT_MS, [&] { return !window.Id().empty(); }));
    std::set<std::string> windows{window.Id()};
    // The pointer over the window gives it the keyboard, with no window manager on this display.
    window.Point(400, 300);
    ASSERT_TRUE(window.Keyboard("keydown alt keydown Return"));
    // Held past the keyboard's repeat delay, while the new window is looked for.
    HoldsWithin(2500, [&] {
        windows.insert(window.Id());
        return false;
    });
    ASSERT_TRUE(window.Keyboard("keyup Return keyup alt"));
    HoldsWithin(1000, [&] {
        windows.insert(window.Id());
        return false;
    });
    windows.erase("");
    EXPECT_EQ(windows.size(), 2u) << "windows built: " << windows.size() - 1;
    EXPECT_TRUE(game.Running()) << game.Stderr();
}

// The settings an ended game writes reach the disk in one save of the store, not one (with its flushes) per
// value, and the store they leave is whole and holds them.
TEST_F(ProgramCommandLineTest, AnEndingGameSavesItsSettingsOnceAndWhole)
{
    if (!HasProgramAndData())
        GTEST_SKIP() << "the program or its data set is not built";
    AddProfile("Tester");
    ProgramProcess game;
    ASSERT_TRUE(game.Start(ProgramPath(), {}, mRoot, mEnv));
    ASSERT_TRUE(game.WaitForOutput(LOADING_DONE, GAME_READY_MS)) << game.Stderr();
    // Every save renames a finished temporary file of its own name over the store (equal events of the
    // store's own name would be merged).
    const std::string folder = mRoot + "/config/vexilorb";
    const int watch = inotify_init1(IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, folder.c_str(), IN_MOVED_FROM), 0) << folder;
    ASSERT_TRUE(game.Signal(SIGTERM));
    ASSERT_TRUE(game.WaitForExit(QUICK_EXIT_MS)) << game.Stderr();
    EXPECT_EQ(game.ExitCode(), 0) << game.Stderr();
    int saves = 0;
    alignas(inotify_event) char events[16384];
    for (ssize_t got; (got = read(watch, events, sizeof events)) > 0;)
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(events + at);
            saves += event->len > 0 && std::string(event->name).rfind(".registry.dat.", 0) == 0;
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    close(watch);
    EXPECT_EQ(saves, 1);

    Platform::RegistryStore store;
    std::string error;
    ASSERT_TRUE(store.Parse(LumoTest::ReadFileBytes(folder + "/registry.dat"), &error)) << error;
    const std::string key = "SOFTWARE\\Halvane\\PinzoSkarn";
    int32_t inProgress = -1;
    uint32_t size = 4;
    EXPECT_EQ(store.Read(key, "InProgress", nullptr, &inProgress, &size), Platform::RegResult::Ok);
    EXPECT_EQ(inProgress, 0) << "the run ended cleanly";
    char user[16] = {};
    size = sizeof user;
    EXPECT_EQ(store.Read(key, "CurUser", nullptr, user, &size), Platform::RegResult::Ok);
    EXPECT_EQ(std::string(user, size), "Tester");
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

// The shipped program as a player leaves it running: started as a child process on the X server in
// DISPLAY (an Xvfb is enough) with dummy audio and fresh data and user folders, walked with xdotool to a
// screen the player idles on (the main menu, a dialog over it, the statistics, the story page, a board
// aiming, with a ball in flight, under its menu or its help, a board in a window without the focus). For
// each state: the share of one core the process uses (its user and system time over the wall time), the
// frames it hands to its window a second, counted by a preloaded shim (bench/shim/PresentCounter.c), and,
// when LUMO_BENCH_X_SERVER names the X server's process id, the share the X server spends showing them.
//
// LUMO_BENCH_GAME names the program (default: vexilorb beside this bench), LUMO_BENCH_SHOTS a folder that
// receives a screenshot of each state to look at.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string BenchFolder()
{
    std::error_code error;
    return fs::canonical("/proc/self/exe", error).parent_path().string();
}

pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0)
        return -1;
    return pid;
}

std::vector<std::string> InheritedEnvironment()
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    return env;
}

// A helper program run to its end (xdotool, import); false when it could not run or failed.
bool Run(const std::vector<std::string>& args)
{
    pid_t pid = Spawn(args, InheritedEnvironment());
    if (pid < 0)
        return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string Capture(const std::vector<std::string>& args)
{
    char path[] = "/tmp/lumo-run-bench-out-XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0)
        return {};
    close(fd);
    std::vector<std::string> shell = args;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, path, O_WRONLY | O_TRUNC, 0600);
    std::vector<char*> argv;
    for (const std::string& a : shell)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    std::string out;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        out = text.str();
    }
    posix_spawn_file_actions_destroy(&actions);
    unlink(path);
    return out;
}

// User and system time of the process so far, all its threads, in seconds.
double CpuSeconds(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t close = text.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    double ticks = 0;
    // After the name: state is field 3; utime and stime are fields 14 and 15.
    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i == 14 || i == 15)
            ticks += std::stod(field);
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

struct Figures
{
    double mCoreShare = 0;
    double mFramesPerSecond = 0;
    double mServerShare = -1; // -1 when the X server's process is not known
};

pid_t XServer()
{
    const char* named = std::getenv("LUMO_BENCH_X_SERVER");
    return named && *named ? static_cast<pid_t>(std::atoi(named)) : -1;
}

class GameRun
{
public:
    bool Start(std::string& error)
    {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) {
            error = "no X server in DISPLAY (start an Xvfb)";
            return false;
        }
        if (!Run({"xdotool", "version"})) {
            error = "xdotool is not installed";
            return false;
        }
        const char* named = std::getenv("LUMO_BENCH_GAME");
        std::string program = named ? named : BenchFolder() + "/vexilorb";
        std::string shim = BenchFolder() + "/libpresent_counter.so";
        if (!fs::exists(program) || !fs::exists(shim)) {
            error = "the program or the counting shim is not built: " + program;
            return false;
        }
        char pattern[] = "/tmp/lumo-run-bench-XXXXXX";
        mFolder = mkdtemp(pattern);
        std::vector<std::string> env;
        for (const std::string& e : InheritedEnvironment())
            if (e.rfind("XDG_", 0) != 0 && e.rfind("HOME=", 0) != 0 && e.rfind("SDL_", 0) != 0 &&
                e.rfind("LD_PRELOAD=", 0) != 0)
                env.push_back(e);
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "HOME"}) {
            std::string path = mFolder + "/" + name;
            fs::create_directories(path);
            chmod(path.c_str(), 0700);
            env.push_back(std::string(name) + "=" + path);
        }
        mCounterPath = mFolder + "/presented";
        {
            std::ofstream counter(mCounterPath, std::ios::binary);
            const uint64_t zero = 0;
            counter.write(reinterpret_cast<const char*>(&zero), sizeof zero);
        }
        int fd = open(mCounterPath.c_str(), O_RDONLY);
        void* page = mmap(nullptr, sizeof(uint64_t), PROT_READ, MAP_SHARED, fd, 0);
        close(fd);
        if (page == MAP_FAILED) {
            error = "cannot map the frame counter";
            return false;
        }
        mCounter = static_cast<volatile uint64_t*>(page);
        env.push_back("SDL_AUDIODRIVER=dummy");
        env.push_back("LD_PRELOAD=" + shim);
        env.push_back("LUMO_BENCH_PRESENT_COUNTER=" + mCounterPath);
        mPid = Spawn({program}, env);
        if (mPid < 0) {
            error = "cannot start " + program;
            return false;
        }
        // The window appears at start-up (a first one may come and go before it).
        for (int i = 0; i < 600 && FindWindow().empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (FindWindow().empty()) {
            error = "the game's window never appeared";
            return false;
        }
        return true;
    }

    ~GameRun()
    {
        if (mPid > 0) {
            kill(mPid, SIGTERM);
            int status = 0;
            for (int i = 0; i < 50 && waitpid(mPid, &status, WNOHANG) == 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (waitpid(mPid, &status, WNOHANG) == 0) {
                kill(mPid, SIGKILL);
                waitpid(mPid, &status, 0);
            }
        }
        if (mCounter)
            munmap(const_cast<uint64_t*>(mCounter), sizeof(uint64_t));
        if (!mFolder.empty()) {
            std::error_code error;
            fs::remove_all(mFolder, error);
        }
    }

    // A click at a point of the game's 800 x 600 frame, wherever the window shows it: a full-screen window
    // shows the frame scaled to fit, centred.
    void Click(int x, int y)
    {
        const auto [left, top, scale] = Placement();
        Run({"xdotool", "mousemove", "--window", FindWindow(), std::to_string(left + static_cast<int>(x * scale)),
             std::to_string(top + static_cast<int>(y * scale)), "click", "1"});
    }

    // Where the frame's origin lies in the window, and its scale.
    std::tuple<int, int, double> Placement()
    {
        int width = 800, height = 600;
        std::istringstream shell(Capture({"xdotool", "getwindowgeometry", "--shell", FindWindow()}));
        for (std::string line; std::getline(shell, line);) {
            if (line.rfind("WIDTH=", 0) == 0)
                width = std::stoi(line.substr(6));
            if (line.rfind("HEIGHT=", 0) == 0)
                height = std::stoi(line.substr(7));
        }
        double scale = std::min(width / 800.0, height / 600.0);
        return {static_cast<int>((width - 800 * scale) / 2), static_cast<int>((height - 600 * scale) / 2), scale};
    }
    void Type(const std::string& text)
    {
        Run({"xdotool", "type", "--window", FindWindow(), text});
        Run({"xdotool", "key", "--window", FindWindow(), "Return"});
    }
    void Key(const std::string& keys) { Run({"xdotool", "key", "--window", FindWindow(), keys}); }
    void Wait(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

    Figures Measure(double seconds)
    {
        const pid_t server = XServer();
        const double cpu0 = CpuSeconds(mPid);
        const double server0 = server > 0 ? CpuSeconds(server) : 0;
        const uint64_t frames0 = *mCounter;
        const auto wall0 = Clock::now();
        Wait(seconds);
        const double cpu1 = CpuSeconds(mPid);
        const double server1 = server > 0 ? CpuSeconds(server) : 0;
        const uint64_t frames1 = *mCounter;
        const double wall = std::chrono::duration<double>(Clock::now() - wall0).count();
        return Figures{(cpu1 - cpu0) / wall, static_cast<double>(frames1 - frames0) / wall,
                       server > 0 ? (server1 - server0) / wall : -1};
    }

    void MovePointer(int x, int y)
    {
        const auto [left, top, scale] = Placement();
        Run({"xdotool", "mousemove", "--window", FindWindow(), std::to_string(left + static_cast<int>(x * scale)),
             std::to_string(top + static_cast<int>(y * scale))});
    }

    // The focus goes to the desktop's root window: the game's window stays shown, without the focus.
    void Unfocus()
    {
        std::istringstream info(Capture({"xwininfo", "-root"}));
        for (std::string line; std::getline(info, line);) {
            const size_t at = line.find("Window id: ");
            if (at != std::string::npos) {
                std::istringstream id(line.substr(at + 11));
                std::string root;
                id >> root;
                Run({"xdotool", "windowfocus", root});
                return;
            }
        }
    }

    void Shot(const std::string& name)
    {
        if (const char* folder = std::getenv("LUMO_BENCH_SHOTS"))
            Run({"import", "-window", "root", std::string(folder) + "/" + name + ".png"});
    }

    // The game's visible window now, empty while it has none.
    std::string FindWindow()
    {
        std::string found = Capture({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(mPid)});
        std::istringstream lines(found);
        std::string window;
        for (std::string line; std::getline(lines, line);)
            if (!line.empty())
                window = line;
        return window;
    }

    bool Alive() { return mPid > 0 && waitpid(mPid, nullptr, WNOHANG) == 0; }

private:
    pid_t mPid = -1;
    std::string mFolder;
    std::string mCounterPath;
    volatile uint64_t* mCounter = nullptr;
};

// The first run's road: loading, "Play Now", the name on the certificate, the main menu left alone.
bool ToMainMenu(GameRun& game)
{
    game.Wait(20);
    game.Click(400, 524);
    game.Wait(3);
    game.Type("Bench");
    game.Wait(6);
    return game.Alive();
}

using Step = std::function<bool(GameRun&)>;

// A press at a point of the frame, then time for what it opens to come in.
Step Press(int x, int y, double seconds)
{
    return [x, y, seconds](GameRun& game) {
        game.Click(x, y);
        game.Wait(seconds);
        return game.Alive();
    };
}

// From the main menu: the adventure's story page, clicked through to its first level, whose hint is up.
bool ToBoardHint(GameRun& game)
{
    return Press(668, 58, 6)(game) && Press(400, 300, 8)(game);
}

// The hint dismissed (it has long come in) and the pointer left on the board: the launcher aims, nothing
// flies. A second press would fire.
bool ToBoardAiming(GameRun& game)
{
    if (!Press(398, 392, 2)(game))
        return false;
    game.MovePointer(350, 420);
    game.Wait(2);
    return game.Alive();
}

// On a board: the developer keys on, and the level editor opened over the board.
bool ToLevelEditor(GameRun& game)
{
    game.Key("ctrl+alt+d");
    game.Wait(0.5);
    game.Key("F9");
    game.Wait(4);
    return game.Alive();
}

// One screen a player idles on: how it is reached from the main menu, and how long it is measured.
struct Stop
{
    const char* mName;
    std::vector<Step> mRoad;
    double mSeconds = 4;
};

bool ToUnfocused(GameRun& game)
{
    game.Unfocus();
    game.Wait(2);
    return game.Alive();
}

// One run of the game from its first start to a state, measured there.
void MeasureStop(benchmark::State& state, const Stop& stop)
{
    for (auto _ : state) {
        GameRun game;
        std::string error;
        if (!game.Start(error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        bool there = ToMainMenu(game);
        for (auto step : stop.mRoad)
            there = there && step(game);
        if (!there) {
            state.SkipWithError("the game ended on its way there");
            return;
        }
        game.Shot(std::string(stop.mName) + "-before");
        Figures f = game.Measure(stop.mSeconds);
        game.Shot(std::string(stop.mName) + "-after");
        state.counters["core_share"] = f.mCoreShare;
        state.counters["frames_per_s"] = f.mFramesPerSecond;
        if (f.mServerShare >= 0)
            state.counters["x_server_share"] = f.mServerShare;
    }
}

const Stop kStops[] = {
    {"IdleMainMenu", {}, 5},
    {"OptionsOverMainMenu", {Press(339, 578, 3)}},
    {"Statistics", {Press(182, 578, 4)}},
    {"StoryPage", {Press(668, 58, 6)}},
    // The pointer stays over a level's picture.
    {"QuickPlayLevels", {Press(663, 204, 4)}},
    {"BoardHint", {ToBoardHint}},
    {"BoardAiming", {ToBoardHint, ToBoardAiming}},
    // The ball stays in flight for some seconds after the shot: the measurement keeps inside them.
    {"BoardBallInFlight", {ToBoardHint, ToBoardAiming, Press(350, 420, 0.3)}, 2.5},
    {"BoardMenu", {ToBoardHint, ToBoardAiming, Press(63, 566, 3)}},
    // The help page, from the board's menu.
    {"BoardHelp", {ToBoardHint, ToBoardAiming, Press(63, 566, 3), Press(306, 413, 3)}},
    {"BoardUnfocused", {ToBoardHint, ToBoardAiming, ToUnfocused}},
    {"LevelEditor", {ToBoardHint, ToBoardAiming, ToLevelEditor}},
};

const bool kRegistered = [] {
    for (const Stop& stop : kStops)
        benchmark::RegisterBenchmark((std::string("BM_") + stop.mName).c_str(),
                                     [&stop](benchmark::State& state) { MeasureStop(state, stop); })
            ->Iterations(1)
            ->Unit(benchmark::kSecond);
    return true;
}();

} // namespace

// Cold start of the game with the generated data set: to its first drawn screen, and on until every
// loading group is in, beside the time to read the data set's files alone.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include "game/app/GameMain.h"
#include "game/app/VexilorbApp.h"
#include "game/screens/ScreenFactory.h"
#include "platform/Registry.h"

namespace {

// Headless, with its own empty data folder and registry, as a first run on a new machine.
void PrepareHeadlessFirstRun()
{
    static bool done = false;
    if(done)
        return;
    done = true;
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    char pattern[] = "/tmp/vexilorb-bench-XXXXXX";
    const std::string folder = mkdtemp(pattern);
    for(const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"})
    {
        const std::string path = folder + "/" + name;
        std::filesystem::create_directories(path);
        setenv(name, path.c_str(), 1);
    }
    Platform::SetRegistryFile(Platform::HKEY_CURRENT_USER, folder + "/user.dat");
    Platform::SetRegistryFile(Platform::HKEY_LOCAL_MACHINE, folder + "/machine.dat");
}

std::string ProgramFolder()
{
    std::error_code error;
    return std::filesystem::canonical("/proc/self/exe", error).parent_path().string();
}

// Ends the run once the loading screen has been drawn, or once loading has been taken up.
class TimedGame : public Lumo::VexilorbApp
{
public:
    explicit TimedGame(bool untilLoaded) : mUntilLoaded(untilLoaded)
    {
        SetScreenFactory(std::make_unique<Lumo::ScreenFactory>(GetScreenHost()));
    }
    void UpdateFrames() override
    {
        VexilorbApp::UpdateFrames();
        if(mUntilLoaded ? mLoadingHandled : mDrawCount > 0)
            Shutdown();
    }
    bool mUntilLoaded;
};

void RunGameOnce(benchmark::State& state, bool untilLoaded)
{
    PrepareHeadlessFirstRun();
    if(!std::filesystem::exists(ProgramFolder() + "/main.pak"))
    {
        state.SkipWithError("the data set is not built beside the program");
        return;
    }
    for(auto _ : state)
    {
        TimedGame game(untilLoaded);
        benchmark::DoNotOptimize(Lumo::RunGame(game));
    }
}

void BM_ColdStartToFirstScreen(benchmark::State& state) { RunGameOnce(state, false); }
void BM_ColdStartUntilEverythingIsLoaded(benchmark::State& state) { RunGameOnce(state, true); }

// The floor under both: every file of the data set read into memory.
void BM_ReadDataSetFilesAlone(benchmark::State& state)
{
    const std::string folder = ProgramFolder();
    std::vector<std::string> files = {folder + "/main.pak"};
    std::error_code error;
    for(const auto& entry : std::filesystem::recursive_directory_iterator(folder + "/music", error))
        if(entry.is_regular_file())
            files.push_back(entry.path().string());
    for(const auto& entry : std::filesystem::recursive_directory_iterator(folder + "/levels", error))
        if(entry.is_regular_file())
            files.push_back(entry.path().string());
    size_t bytes = 0;
    for(auto _ : state)
    {
        bytes = 0;
        for(const std::string& path : files)
        {
            std::ifstream in(path, std::ios::binary);
            std::vector<char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            bytes += data.size();
            benchmark::DoNotOptimize(data.data());
        }
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

} // namespace

BENCHMARK(BM_ReadDataSetFilesAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColdStartToFirstScreen)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ColdStartUntilEverythingIsLoaded)->Unit(benchmark::kMillisecond)->Iterations(3);

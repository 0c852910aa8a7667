/*
 * Loads named resource groups one resource at a time, counting the steps for another thread to
 * read, and can turn the times of those steps into a C header. RunLoadingGroups takes a
 * LoadingSource through start, load and bind for each group; ResourceManagerSource forwards those
 * calls to the resource manager and the binding by name. A LoadTimeProfile adds one clock reading
 * per counted step between Start and WriteHeader.
 */
#include "game/app/LoadingProcedure.h"
#include "app/ResourceManager.h"
#include "game/data/ResourceBindings.h"
#include <cstdio>

namespace Lumo {

const std::vector<std::string> LOADING_THREAD_GROUPS = {"LoadingThread", "Game",     "MainMenu", "LevelSelect",
                                                        "Help",          "Interface", "IP",       "Dialog",
                                                        "Trophy",        "Character", "Upsell"};

int ResourceManagerSource::GetNumResources(const std::string& group) { return mManager.GetNumResources(group); }
void ResourceManagerSource::StartLoadGroup(const std::string& group) { mManager.StartLoadGroup(group); }
bool ResourceManagerSource::LoadNextResource() { return mManager.LoadNextResource(); }
bool ResourceManagerSource::HadError() { return mManager.HadError(); }
bool ResourceManagerSource::BindGroup(const std::string& group) { return ExtractResourcesByName(&mManager, group); }

LoadTimeProfile::LoadTimeProfile(std::function<uint32_t()> clock) : mClock(std::move(clock)) {}

void LoadTimeProfile::Start()
{
    mRecording = true;
    mSamples.clear();
    mStart = mClock();
}

void LoadTimeProfile::Sample()
{
    if(mRecording)
        mSamples.push_back(mClock());
}

// Each sample becomes its share of the span from start to end: start 1000, end 3000 and a first
// sample of 1500 give case 1 the value 0.250. The unsigned differences stay right if the clock
// wraps once in between.
std::string LoadTimeProfile::HeaderText(uint32_t end) const
{
    std::string text = "#ifndef __LOADTIME_H__\n#define __LOADTIME_H__\nfloat GetLoadTime(int theNumLoaded)\n{\n"
                       "\tswitch(theNumLoaded)\n\t{\n\tcase 0: return 0.0f;\n";
    const uint32_t whole = end - mStart;
    for(size_t n = 0; n < mSamples.size(); ++n)
    {
        // A zero-length load would divide by zero; every step then counts as the end.
        const float share = whole == 0 ? 1.0f
                                       : static_cast<float>(static_cast<double>(mSamples[n] - mStart) / whole);
        char line[64];
        std::snprintf(line, sizeof line, "\tcase %d: return %.3ff;\n", static_cast<int>(n + 1),
                      static_cast<double>(share));
        text += line;
    }
    text += "\tdefault: return 1.0f;\n\t}\n}\n#endif\n";
    return text;
}

void LoadTimeProfile::WriteHeader(const std::string& folder)
{
    if(!mRecording)
        return;
    // Cleared before the file is opened, so a second call writes nothing until Start runs again,
    // even if the open failed.
    mRecording = false;
    const std::string text = HeaderText(mClock());
    const std::string path = folder.empty() ? "LoadTime.h" : folder + "/LoadTime.h";
    if(FILE* file = std::fopen(path.c_str(), "w"))
    {
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }
}

LoadingResult RunLoadingGroups(LoadingSource& source, const std::vector<std::string>& groups,
                               std::atomic<int>& total, std::atomic<int>& done,
                               const std::function<bool()>& shutdownRequested, LoadTimeProfile& profile)
{
    int steps = 0;
    for(const std::string& group : groups)
        steps += source.GetNumResources(group);
    total.store(steps, std::memory_order_release);

    for(const std::string& group : groups)
    {
        source.StartLoadGroup(group);
        while(source.LoadNextResource())
        {
            // The check follows the load, so a resource that finishes after a shutdown request is
            // neither sampled nor counted.
            if(shutdownRequested())
                return LoadingResult::SHUTDOWN;
            profile.Sample();
            done.fetch_add(1, std::memory_order_release);
        }
        // Asked again before the error test, so a shutdown requested by now is reported as
        // SHUTDOWN even if the group also failed.
        if(shutdownRequested())
            return LoadingResult::SHUTDOWN;
        if(source.HadError() || !source.BindGroup(group))
            return LoadingResult::FAILED;
    }
    return LoadingResult::DONE;
}

} // namespace Lumo

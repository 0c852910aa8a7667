#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Lumo {

class ResourceManager;

// The groups the loading thread loads, in order; "Init" and "Load" are loaded at start-up.
extern const std::vector<std::string> LOADING_THREAD_GROUPS;

// What the loading procedure needs of the resource manager and the bindings; the application wraps its
// manager and the generated binding, tests script one.
class LoadingSource
{
public:
    virtual ~LoadingSource() = default;
    virtual int GetNumResources(const std::string& group) = 0;
    virtual void StartLoadGroup(const std::string& group) = 0;
    virtual bool LoadNextResource() = 0;
    virtual bool HadError() = 0;
    virtual bool BindGroup(const std::string& group) = 0;
};

// The resource manager and the generated binding.
class ResourceManagerSource : public LoadingSource
{
public:
    explicit ResourceManagerSource(ResourceManager& manager) : mManager(manager) {}
    int GetNumResources(const std::string& group) override;
    void StartLoadGroup(const std::string& group) override;
    bool LoadNextResource() override;
    bool HadError() override;
    bool BindGroup(const std::string& group) override;

private:
    ResourceManager& mManager;
};

// Millisecond times of each completed step, for the loading screen's progress curve.
class LoadTimeProfile
{
public:
    explicit LoadTimeProfile(std::function<uint32_t()> clock);
    void Start();
    void Sample();
    bool IsRecording() const { return mRecording; }
    // "LoadTime.h" in the given folder; nothing unless recording.
    void WriteHeader(const std::string& folder);
    // The header's text for the samples taken, with the given end time.
    std::string HeaderText(uint32_t end) const;

private:
    std::function<uint32_t()> mClock;
    std::vector<uint32_t> mSamples;
    uint32_t mStart = 0;
    bool mRecording = false;
};

enum class LoadingResult
{
    DONE,
    SHUTDOWN,
    FAILED
};

// Loads the groups one resource at a time. The total is published before the first step; each completed
// step is counted with release order so that the main thread's progress never runs ahead of the loads.
LoadingResult RunLoadingGroups(LoadingSource& source, const std::vector<std::string>& groups,
                               std::atomic<int>& total, std::atomic<int>& done,
                               const std::function<bool()>& shutdownRequested, LoadTimeProfile& profile);

} // namespace Lumo

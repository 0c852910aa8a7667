#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Lumo {

// One mark in the profile: a named section begun or ended at a time-stamp count.
struct ProfilerSample
{
    const char* mName; // a constant text; the profiler keeps no copy until it folds the sample
    uint64_t mStamp;
    bool mBegin;
};

// Statistics of one named section.
struct ProfilerSection
{
    int mCalls = 0;
    int mNesting = 0;
    uint64_t mBeginStamp = 0;
    uint64_t mTotalTicks = 0;
    double mTotalMs = 0.0;
    double mLongest = 0.0; // ticks while folding, milliseconds after a stop
};

// The process-wide named-section profiler, toggled by a debug key; main thread only.
class Profiler
{
public:
    static void Start();
    static void Stop();
    static bool IsRunning();
    static std::string GetResults();

    // Marks entering and leaving a named section; ignored while the profiler is idle.
    static void BeginSection(const char* name);
    static void EndSection(const char* name);

    // Folds one sample into the statistics.
    static void RecordSample(const ProfilerSample& sample);

private:
    struct NoCaseLess
    {
        bool operator()(const std::string& a, const std::string& b) const;
    };

    static void AddSample(const char* name, bool begin);
    static void FoldPending();

    static bool sRunning;
    static uint64_t sStartStamp;
    static uint64_t sOverhead;
    static double sTotalTime;
    static std::vector<ProfilerSample> sPending;
    static std::map<std::string, ProfilerSection, NoCaseLess> sSections;
};

// Profiles the enclosing block as the named section.
class ProfileScope
{
public:
    explicit ProfileScope(const char* name) : mName(name) { Profiler::BeginSection(name); }
    ~ProfileScope() { Profiler::EndSection(mName); }
    ProfileScope(const ProfileScope&) = delete;
    ProfileScope& operator=(const ProfileScope&) = delete;

private:
    const char* mName;
};

} // namespace Lumo

/*
 * Turns begin and end marks of named sections into call counts, total times and longest times.
 * BeginSection and EndSection queue stamped samples; a full batch or Stop makes FoldPending replay
 * the queue in order through RecordSample, which pairs the marks by name. Stop also converts ticks
 * to milliseconds, so GetResults is meant to be read after it. All state is static, and Start
 * discards the sections of the previous profile.
 */
#include "foundation/Profiler.h"

#include "foundation/CPUSpeed.h"
#include "foundation/FormatString.h"
#include "foundation/PerfCounter.h"

#include <cctype>

namespace Lumo {

namespace {
// Pending samples are folded in batches so a long profile does not grow without end.
constexpr size_t kFoldBatch = 4096;

int Precision(double value)
{
    return value < 0.01 ? 6 : 3;
}
} // namespace

bool Profiler::sRunning = false;
uint64_t Profiler::sStartStamp = 0;
uint64_t Profiler::sOverhead = 0;
double Profiler::sTotalTime = 0.0;
std::vector<ProfilerSample> Profiler::sPending;
std::map<std::string, ProfilerSection, Profiler::NoCaseLess> Profiler::sSections;

// Compares lower-cased bytes, and a name that is a prefix of another sorts first. "Draw" and
// "DRAW" therefore share one section, listed under the spelling seen first.
bool Profiler::NoCaseLess::operator()(const std::string& a, const std::string& b) const
{
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        const int ca = std::tolower(static_cast<unsigned char>(a[i]));
        const int cb = std::tolower(static_cast<unsigned char>(b[i]));
        if (ca != cb)
            return ca < cb;
    }
    return a.size() < b.size();
}

void Profiler::Start()
{
    sSections.clear();
    sPending.clear();
    sOverhead = 0;
    sRunning = true;
    // Read last, so clearing the old profile is not counted in the new one.
    sStartStamp = ReadTimeStamp();
}

void Profiler::Stop()
{
    const uint64_t end = ReadTimeStamp();
    FoldPending();
    sRunning = false;

    const double cpu = static_cast<double>(GetCPUSpeed());
    const uint64_t span = end - sStartStamp;
    // Both counts are unsigned; without the test, an overhead above the span would wrap to a huge
    // time.
    const uint64_t profiled = span > sOverhead ? span - sOverhead : 0;
    sTotalTime = static_cast<double>(profiled) * 1000.0 / cpu;
    for (auto& [name, section] : sSections) {
        section.mTotalMs = static_cast<double>(section.mTotalTicks) * 1000.0 / cpu;
        section.mLongest = section.mLongest * 1000.0 / cpu;
    }
}

bool Profiler::IsRunning()
{
    return sRunning;
}

std::string Profiler::GetResults()
{
    std::string text = FormatString("Total Time: %.2f\n", sTotalTime);
    for (const auto& [name, section] : sSections) {
        // A profile stopped at once has no time to share out; show 0% rather than nan.
        const double share = sTotalTime > 0.0 ? section.mTotalMs / sTotalTime * 100.0 : 0.0;
        // No division by zero here: a section is created only by a begin, which counts a call at
        // once.
        const double average = section.mTotalMs / section.mCalls;
        text += FormatString("%s (%d calls, %.2f%% time): %.*f (%.*f avg, %.*f longest)\n", name.c_str(),
                             section.mCalls, share, Precision(section.mTotalMs), section.mTotalMs,
                             Precision(average), average, Precision(section.mLongest), section.mLongest);
    }
    return text;
}

void Profiler::BeginSection(const char* name)
{
    AddSample(name, true);
}

void Profiler::EndSection(const char* name)
{
    AddSample(name, false);
}

void Profiler::AddSample(const char* name, bool begin)
{
    if (!sRunning || name == nullptr)
        return;
    sPending.push_back(ProfilerSample{name, ReadTimeStamp(), begin});
    // Folding here keeps the queue bounded; its cost goes to sOverhead, which Stop subtracts from
    // the total time.
    if (sPending.size() >= kFoldBatch)
        FoldPending();
}

void Profiler::RecordSample(const ProfilerSample& sample)
{
    if (sample.mName == nullptr)
        return;
    if (sample.mBegin) {
        ProfilerSection& section = sSections[sample.mName];
        ++section.mCalls;
        // Only the outermost begin sets the stamp, so recursion is not timed twice. Begins at 100
        // and 120 with ends at 150 and 180 give two calls and 80 ticks.
        if (section.mNesting == 0)
            section.mBeginStamp = sample.mStamp;
        ++section.mNesting;
        return;
    }

    // Uses find rather than operator[], so a stray end does not create a section with zero calls.
    auto found = sSections.find(sample.mName);
    if (found == sSections.end())
        return;
    ProfilerSection& section = found->second;
    // An end without an open begin would otherwise drive the nesting negative and time nothing.
    if (section.mNesting <= 0)
        return;
    if (--section.mNesting == 0) {
        const uint64_t elapsed = sample.mStamp - section.mBeginStamp;
        section.mTotalTicks += elapsed;
        if (static_cast<double>(elapsed) > section.mLongest)
            section.mLongest = static_cast<double>(elapsed);
    }
}

void Profiler::FoldPending()
{
    const uint64_t before = ReadTimeStamp();
    for (const ProfilerSample& sample : sPending)
        RecordSample(sample);
    sPending.clear();
    sOverhead += ReadTimeStamp() - before;
}

} // namespace Lumo

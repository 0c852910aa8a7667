/*
 * Keeps a locked table of live allocations by address and turns it into a text report that goes
 * both to a file and to the debug output. One heap-allocated tracker serves the process, created
 * by the first request or by the static initialiser here, whichever runs first. With
 * LUMO_TRACK_ALLOCATIONS defined, an exit handler writes the report and then deletes the tracker.
 */
#include "foundation/LeakReport.h"

#include "foundation/AutoCrit.h"
#include "foundation/DebugPrint.h"
#include "foundation/FormatString.h"
#include "platform/AtomicSave.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace Lumo {

void LeakTracker::AddTrack(const void* address, int size, const char* file, int line)
{
    AutoCrit lock(mCritSect);
    // An address recorded twice keeps just the newer entry; a null file name becomes "", since
    // std::string cannot be built from null.
    mAllocations[address] = Allocation{size, file != nullptr ? file : "", line};
}

void LeakTracker::RemoveTrack(const void* address)
{
    AutoCrit lock(mCritSect);
    mAllocations.erase(address);
}

bool LeakTracker::WriteReport(const std::string& path)
{
    // Held until the report is done, so the table cannot change during the walk.
    AutoCrit lock(mCritSect);
    Platform::AtomicSaveStream stream;
    if (!stream.Open(path))
        return false;
    std::FILE* file = stream.GetFile();

    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char when[64]; // asctime's form, which ends in its own newline
    std::strftime(when, sizeof(when), "%a %b %e %H:%M:%S %Y\n", &local);

    // The date brings its own newline, so the header ends in a blank line.
    const std::string header = FormatString("Memory Leak Report for %s\n", when);
    std::fputs(header.c_str(), file);
    DebugPrint("\n");
    DebugPrint("%s", header.c_str());

    long long total = 0;
    for (const auto& [address, allocation] : mAllocations) {
        const std::string line =
            FormatString("%s(%d) : Leak %d byte%s\n", allocation.mFile.c_str(), allocation.mLine,
                         allocation.mSize, allocation.mSize > 1 ? "s" : "");
        DebugPrint("%s", line.c_str());
        std::fputs(line.c_str(), file);
        total += allocation.mSize;
    }

    const char* separator = "-----------------------------------------------------------\n";
    std::fputs(separator, file);
    DebugPrint("%s", separator);

    const std::string summary = FormatString("Total Unfreed: %lld bytes (%lldKB)\n\n", total, total / 1024);
    DebugPrint("%s", summary.c_str());
    std::fputs(summary.c_str(), file);
    return stream.Commit();
}

namespace {

// Constant-initialised, so a tracker created early by another global's constructor is not reset to
// null later.
LeakTracker* gLeakTracker = nullptr;

#ifdef LUMO_TRACK_ALLOCATIONS
void DumpAndTearDown()
{
    DumpUnfreed();
    delete gLeakTracker;
    gLeakTracker = nullptr;
}
#endif

struct LeakTrackerInit
{
    LeakTrackerInit()
    {
        GetLeakTracker();
#ifdef LUMO_TRACK_ALLOCATIONS
        std::atexit(DumpAndTearDown);
#endif
    }
};
LeakTrackerInit gLeakTrackerInit;

} // namespace

LeakTracker& GetLeakTracker()
{
    if (gLeakTracker == nullptr) // may be asked for by another global's constructor first
        gLeakTracker = new LeakTracker;
    return *gLeakTracker;
}

void DumpUnfreed()
{
    if (gLeakTracker != nullptr)
        gLeakTracker->WriteReport("mem_leaks.txt");
}

} // namespace Lumo

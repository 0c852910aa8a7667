#pragma once
#include <map>
#include <string>

#include "foundation/CritSect.h"

namespace Lumo {

// The table of live tracked allocations behind the memory-leak report. Only builds defining
// LUMO_TRACK_ALLOCATIONS write "mem_leaks.txt" at exit; nothing else records into the table.
class LeakTracker
{
public:
    struct Allocation
    {
        int mSize = 0;
        std::string mFile;
        int mLine = 0;
    };

    void AddTrack(const void* address, int size, const char* file, int line);
    void RemoveTrack(const void* address);

    // Writes the report to the file at path and to the debugger output; false when the file
    // cannot be created.
    bool WriteReport(const std::string& path);

private:
    CritSect mCritSect;
    std::map<const void*, Allocation> mAllocations;
};

// The process-wide tracker.
LeakTracker& GetLeakTracker();

// Writes the process-wide report "mem_leaks.txt" into the current folder (run at program exit
// in builds that track allocations).
void DumpUnfreed();

} // namespace Lumo

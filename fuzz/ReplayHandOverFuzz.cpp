// Any byte string as what a second copy of the program hands over: the hand-over file's contents and a
// whole command line. The file gives at most one trimmed line and is gone afterwards; a path read from
// either is one line the running copy can write back and read again unchanged.
#include "game/data/ReplayHandOff.h"
#include "support/FuzzEnv.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <unistd.h>

namespace RH = Lumo::ReplayHandOff;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string file = LumoFuzz::WriteInput(RH::HANDOFF_FILE, data, size);
    std::string path = "untouched";
    if (!RH::TakeHandOffFile(file, path) || access(file.c_str(), F_OK) == 0)
        __builtin_trap();
    if (path.size() > RH::MAX_HANDOFF_LINE || path.find('\n') != std::string::npos)
        __builtin_trap();
    const std::string handed = RH::PathOfHandedCommandLine(std::string(reinterpret_cast<const char*>(data), size));
    for (const std::string& candidate : {path, handed}) {
        std::string back;
        if (!RH::WriteHandOffFile(file, candidate))
            continue;
        const size_t first = candidate.find_first_not_of(" \t\r\n");
        const std::string trimmed =
            first == std::string::npos
                ? std::string()
                : candidate.substr(first, candidate.find_last_not_of(" \t\r\n") - first + 1);
        if (!RH::TakeHandOffFile(file, back) || back != trimmed)
            __builtin_trap();
    }
    return 0;
}

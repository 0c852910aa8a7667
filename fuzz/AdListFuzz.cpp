// Any byte string as an ad list: every line is parsed, the pick rebuilt, and each entry written back out
// must read back as the same line. Names that could leave the ad folder must never be queued.
#include "online/InternetManager.h"
#include "support/FuzzEnv.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& scratch = LumoFuzz::Environment();
    std::string text(reinterpret_cast<const char*>(data), size);
    Lumo::InternetManager manager;
    manager.SetAdFolder(scratch + "/fuzz-ads");
    size_t start = 0;
    bool fresh = false;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        manager.ParseAdLine(text.substr(start, end - start), fresh);
        fresh = !fresh;
        start = end + 1;
    }
    if (manager.mEntries.size() > Lumo::InternetManager::MAX_ENTRIES)
        __builtin_trap();
    for (const std::string& path : manager.mDownloadQueue)
        if (!Lumo::InternetManager::IsValidAdPath(path))
            __builtin_trap();
    manager.RebuildMoreEntries();
    for (const Lumo::AdEntry& entry : manager.mEntries) {
        std::string line = Lumo::InternetManager::FormatAdLine(entry);
        if (line.size() > Lumo::InternetManager::MAX_LINE_LENGTH)
            continue;
        Lumo::InternetManager again;
        again.SetAdFolder(manager.GetAdFolder());
        if (!again.ParseAdLine(line, false) ||
            Lumo::InternetManager::FormatAdLine(again.mEntries.front()) != line)
            __builtin_trap();
        again.mEntries.clear();
    }
    // Nothing is saved: the list belongs to this input only.
    manager.mEntries.clear();
    return 0;
}

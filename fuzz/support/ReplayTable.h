#pragma once
// The harnesses the replay program holds, by name (the table is made by fuzz/CMakeLists.txt).
#include <cstddef>
#include <cstdint>

namespace LumoFuzz {

struct ReplayEntry {
    const char* name;
    int (*run)(const uint8_t* data, size_t size);
};

extern const ReplayEntry kReplayEntries[];
extern const size_t kReplayEntryCount;

} // namespace LumoFuzz

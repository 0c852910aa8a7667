// Replays a harness's corpus without libFuzzer: every file of the given folders (or the given files) once
// through the named harness's entry point, so an input that once crashed keeps being run by the ordinary
// tests. Usage: fuzzreplay <harness> <folder or file>...
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/ReplayTable.h"

int main(int argc, char** argv)
{
    namespace fs = std::filesystem;
    const LumoFuzz::ReplayEntry* harness = nullptr;
    for (size_t i = 0; argc > 1 && i < LumoFuzz::kReplayEntryCount; ++i)
        if (std::strcmp(argv[1], LumoFuzz::kReplayEntries[i].name) == 0)
            harness = &LumoFuzz::kReplayEntries[i];
    if (harness == nullptr) {
        std::fprintf(stderr, "usage: %s <harness> <folder or file>...\nharnesses:", argv[0]);
        for (size_t i = 0; i < LumoFuzz::kReplayEntryCount; ++i)
            std::fprintf(stderr, " %s", LumoFuzz::kReplayEntries[i].name);
        std::fprintf(stderr, "\n");
        return 2;
    }
    std::vector<fs::path> inputs;
    for (int i = 2; i < argc; ++i) {
        fs::path arg = argv[i];
        if (fs::is_directory(arg)) {
            for (const auto& entry : fs::directory_iterator(arg))
                if (entry.is_regular_file())
                    inputs.push_back(entry.path());
        } else if (fs::is_regular_file(arg)) {
            inputs.push_back(arg);
        }
    }
    std::sort(inputs.begin(), inputs.end());
    if (inputs.empty()) {
        std::fprintf(stderr, "no corpus inputs found\n");
        return 1;
    }
    for (const fs::path& path : inputs) {
        std::ifstream in(path, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::fprintf(stderr, "%s (%zu bytes)\n", path.filename().string().c_str(), bytes.size());
        // A copy of exactly the input's size, so that a read past its end is seen by the sanitizer.
        std::vector<uint8_t> exact(bytes);
        harness->run(exact.empty() ? nullptr : exact.data(), exact.size());
    }
    std::fprintf(stderr, "%zu inputs replayed\n", inputs.size());
    return 0;
}

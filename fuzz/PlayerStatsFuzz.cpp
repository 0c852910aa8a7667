// Any byte string as a play statistics file: it loads or is refused (leaving the statistics cleared), and
// what loads saves and loads back to the same bytes.
#include "game/data/PlayerStats.h"
#include "support/FuzzEnv.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string path = LumoFuzz::WriteInput("stats.dat", data, size);
    Lumo::PlayerStats stats;
    if (!stats.Load(path))
        return 0;
    std::string saved = LumoFuzz::Environment() + "/stats-saved.dat";
    if (!stats.Save(saved))
        return 0;
    Lumo::PlayerStats again;
    std::string resaved = LumoFuzz::Environment() + "/stats-resaved.dat";
    if (!again.Load(saved) || !again.Save(resaved) || ReadAll(saved) != ReadAll(resaved))
        __builtin_trap();
    return 0;
}

// Any byte string as the high-score file: it loads or is refused, and the lists it leaves can be asked
// for, scored into and saved.
#include "game/data/HighScoreMgr.h"
#include "support/FuzzEnv.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    LumoFuzz::Environment();
    LumoFuzz::RemoveSetAside();
    std::string path = Lumo::HighScoreMgr::GetFilePath();
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::string name = std::filesystem::path(path).filename().string();
    std::filesystem::rename(LumoFuzz::WriteInput(name, data, size), path);
    Lumo::HighScoreMgr scores;
    scores.SeedNames(1);
    scores.Load();
    for (const auto& [key, list] : scores.GetLists()) {
        volatile size_t entries = list.size();
        (void)entries;
    }
    scores.SubmitScore(Lumo::HighScoreMgr::ADVENTURE_KEY, "fuzz", 12345, false, -1);
    scores.GetScoreList("level1", false, -1);
    return 0;
}

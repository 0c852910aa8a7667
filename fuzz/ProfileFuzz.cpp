// Any byte string as a player profile file: it loads (a damaged one resets the profile) and the profile it
// leaves answers questions and saves.
#include "game/data/PlayerInfo.h"
#include "support/FuzzEnv.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    LumoFuzz::Environment();
    LumoFuzz::RemoveSetAside();
    Lumo::PlayerInfo profile;
    std::filesystem::path path = profile.GetFilePath();
    std::filesystem::create_directories(path.parent_path());
    std::filesystem::rename(LumoFuzz::WriteInput("profile.dat", data, size), path);
    if (!profile.Load())
        return 0;
    volatile int answers[] = {profile.GetAdventureProgress(), profile.GetEfficiencyBonus()};
    (void)answers;
    profile.IsLevelUnlocked(0, 0);
    profile.ShouldResetAdventure();
    profile.Save();
    return 0;
}

// Any byte string as the profile roster: it loads (a damaged one empties the roster), and the roster it
// leaves takes a new profile, trims and saves.
#include "game/data/PlayerInfo.h"
#include "game/data/ProfileMgr.h"
#include "support/FuzzEnv.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    LumoFuzz::Environment();
    LumoFuzz::RemoveSetAside();
    std::filesystem::path path = Lumo::ProfileMgr::GetFilePath();
    std::filesystem::create_directories(path.parent_path());
    std::filesystem::rename(LumoFuzz::WriteInput("users.dat", data, size), path);
    Lumo::ProfileMgr roster;
    roster.Load();
    roster.CreateProfile("Fuzz");
    roster.TrimRoster();
    roster.Save();
    return 0;
}

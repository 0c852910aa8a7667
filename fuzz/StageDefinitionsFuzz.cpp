// Any byte string as a level pack's stage definitions: they are read or refused with an error, and the
// stages they leave can be walked and picked from.
#include "game/data/PlayerInfo.h"
#include "game/data/StageMgr.h"
#include "support/FuzzEnv.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    LumoFuzz::Environment();
    std::string path = LumoFuzz::WriteInput("pack.cfg", data, size);
    Lumo::StageMgr stages;
    stages.Load(&path);
    stages.CountStages(false);
    stages.CountLevels(false);
    for (int i = 0; i < 3; ++i)
        stages.GetCyclicString(i);
    Lumo::PlayerInfo profile;
    int stage = 0, level = 0;
    stages.PickUnlockedLevel(profile, 1, false, stage, level);
    return 0;
}

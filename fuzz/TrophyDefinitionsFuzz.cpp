// Any byte string as the trophy definitions: they are read or refused with an error, never a fault.
#include "game/data/TrophyMgr.h"
#include "support/FuzzEnv.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Lumo::TrophyMgr trophies;
    trophies.ReadFile(LumoFuzz::WriteInput("trophies.cfg", data, size));
    return 0;
}

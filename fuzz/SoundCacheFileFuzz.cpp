// Any byte string as a decoded-sound cache file: its source record is checked (a stale or source-less file
// is refused) and what loads plays through the mixer.
#include "support/FuzzSound.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return LumoFuzz::LoadAndMix(
        data, size, "cached.wav",
        [](Lumo::DSoundManager& m, const std::string& path) { return m.LoadWAV(0, path, true); });
}

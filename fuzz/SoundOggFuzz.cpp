// Any byte string as an Ogg Vorbis file: it loads or is refused, and what loads plays through the mixer.
#include "support/FuzzSound.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return LumoFuzz::LoadAndMix(data, size, "input.ogg", [](Lumo::DSoundManager& m, const std::string& path) {
        return m.LoadOGG(0, path);
    });
}

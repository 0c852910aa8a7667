// Any byte string as a Sun audio file: it loads or is refused, and what loads plays through the mixer.
#include "support/FuzzSound.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return LumoFuzz::LoadAndMix(data, size, "input.au", [](Lumo::DSoundManager& m, const std::string& path) {
        return m.LoadAU(0, path);
    });
}

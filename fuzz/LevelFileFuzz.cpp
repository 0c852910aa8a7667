// Any byte string as a level file: reading must end in success or a refusal, without a fault, a hang or
// an allocation the data cannot justify; what it accepts must write back to bytes that read the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "game/physics/LevelFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<Lumo::RefPtr<Lumo::PhysObj>> objects;
    if (!Lumo::LevelFile::Read(data, size, objects, nullptr))
        return 0;
    const std::vector<uint8_t> first = Lumo::LevelFile::Write(objects);
    std::vector<Lumo::RefPtr<Lumo::PhysObj>> again;
    if (!Lumo::LevelFile::Read(first.data(), first.size(), again, nullptr))
        std::abort();
    if (Lumo::LevelFile::Write(again) != first)
        std::abort();
    return 0;
}

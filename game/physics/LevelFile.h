#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/RefPtr.h"
#include "game/physics/PhysObj.h"

namespace Lumo {

// The framing of a level file: version, purpose flag, object count, then each object as a reference
// with its type id and record. Used by the game and by the data-set builder, which writes the game's
// levels through these same records.
class LevelFile
{
public:
    static constexpr int32_t VERSION = 82;

    // Writes the objects as a level file. Moving balls, the launcher and base-level objects are left out
    // (a level never carries them); every object is written as at the start of its path (mover step 0).
    static std::vector<uint8_t> Write(const std::vector<RefPtr<PhysObj>>& objects);

    // Reads a level file into objects (emptied first). False with a message and no objects when the data
    // is damaged, too new or holds an object that a level cannot carry.
    static bool Read(const void* data, size_t size, std::vector<RefPtr<PhysObj>>& objects, std::string* error);
};

} // namespace Lumo

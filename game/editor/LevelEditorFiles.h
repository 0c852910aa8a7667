#pragma once
#include <cstdint>
#include <vector>

namespace Lumo {

class LevelEditor;

// The level file the editor would save now: the Board's objects without the copies still being placed.
std::vector<uint8_t> EditedLevelBytes(const LevelEditor& editor);

} // namespace Lumo

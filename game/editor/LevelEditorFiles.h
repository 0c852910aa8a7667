#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace Lumo {

class LevelEditor;

// The level file the editor would save now: the Board's objects without the copies still being placed.
std::vector<uint8_t> EditedLevelBytes(const LevelEditor& editor);

// A message box whose answer goes through the input recorder; a playback shows nothing and answers as
// the recorded run did.
int EditorMsgBox(const std::string& text, const std::string& caption, uint32_t flags);

} // namespace Lumo

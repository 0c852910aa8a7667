#pragma once
#include <string>

// The level editor's property panels: their groups of rows, the choice lists and the keyboard reference,
// as "LevelEditor/panels.cfg".
namespace Lumo::DataGen {

std::string BuildEditorPanels();

// Reads folder/LevelEditor/panels.cfg with the editor's own reader; "" when it reads, else the error.
std::string CheckEditorPanels(const std::string& folder);

} // namespace Lumo::DataGen

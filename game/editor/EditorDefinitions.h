#pragma once
#include <map>
#include <string>
#include <vector>

#include "game/editor/EditorWidget.h"

namespace Lumo {

// The groups, rows and choice lists of the level editor's property panels, as the game ships them.
struct EditorDefinitions
{
    static constexpr const char* FILE_NAME = "LevelEditor/panels.cfg";

    std::vector<EditorGroup> mGroups;
    std::map<std::string, EditorChoiceList> mChoiceLists;
};

// Reads a panel definition file:
//   Group "Name" { Row: kind, key, "label" [, choice list [, global]]; ... }
//   Choices "name" { Choice: "value", "label"; ... }
// with the kinds none, number, hex2, hex4, hex6, hex8, yesno and text. False with the error and its
// "(file:line)" trail; the definitions are then left empty.
bool ReadEditorDefinitions(const std::string& path, EditorDefinitions& out, std::string& error);

} // namespace Lumo

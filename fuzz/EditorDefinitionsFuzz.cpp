// Any byte string as the level editor's panel definitions: read, giving only rows the panel can show, or
// refused with an error that leaves no definitions behind.
#include "game/editor/EditorDefinitions.h"
#include "support/FuzzEnv.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    LumoFuzz::Environment();
    Lumo::EditorDefinitions definitions;
    std::string error;
    const std::string path = LumoFuzz::WriteInput("panels.cfg", data, size);
    if (!Lumo::ReadEditorDefinitions(path, definitions, error)) {
        if (error.empty() || !definitions.mGroups.empty() || !definitions.mChoiceLists.empty())
            __builtin_trap();
        return 0;
    }
    if (!error.empty())
        __builtin_trap();
    for (const Lumo::EditorGroup& group : definitions.mGroups)
        for (const Lumo::EditorRow& row : group.mRows)
            if (row.mKind < Lumo::ROW_NONE || row.mKind > Lumo::ROW_TEXT ||
                (row.mKey.empty() && row.mKind != Lumo::ROW_NONE))
                __builtin_trap();
    return 0;
}

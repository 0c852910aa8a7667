// The game's ways into the level editor: the Alt characters the Board takes and the developer key that
// opens the editor on the shown Board.
#include "game/app/VexilorbApp.h"

#include "game/board/Board.h"
#include "game/editor/LevelEditor.h"
#include "widgets/KeyCodes.h"

namespace Lumo {

bool VexilorbApp::IsSystemKeyHandled(int c)
{
    if (LumoApp::IsSystemKeyHandled(c))
        return true;
    return mBoard != nullptr && mBoard->mManager != nullptr && mBoard->KeyCharFilter(static_cast<char>(c));
}

bool VexilorbApp::DebugKeyDown(int key)
{
    // Developer keys are not part of a recording, and an open editor stops the Board's play: a recorded
    // run or its playback never opens it.
    if (key == KEYCODE_F9 && !mRecording && !mPlaying && mBoard != nullptr)
        return OpenLevelEditor(*mBoard);
    return LumoApp::DebugKeyDown(key);
}

} // namespace Lumo

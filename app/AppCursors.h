#pragma once

namespace Lumo {

// The two cursors the framework draws itself, 32 x 32, in the window layer's pattern form.
extern const char* const gHandCursorRows[32];
extern const char* const gDragCursorRows[32];
constexpr int HAND_CURSOR_HOT_X = 11;
constexpr int HAND_CURSOR_HOT_Y = 4;
constexpr int DRAG_CURSOR_HOT_X = 15;
constexpr int DRAG_CURSOR_HOT_Y = 10;

} // namespace Lumo

#pragma once
// The keyboard side of the window layer: a frozen table from SDL keys to virtual-key codes, and the
// control characters Windows types after certain key-downs.
#include <cstdint>

namespace Platform {

struct VirtualKey
{
    int mCode = 0;          // 0 for a key the table does not know
    bool mExtended = false; // the key-message lparam's extended-key bit
};

// The virtual key of an SDL key (its keycode, or for keys the layout leaves without one, its scancode).
VirtualKey VirtualKeyFromSdl(int32_t sdlKeycode, int sdlScancode);

// The character Windows types after a key-down (8, 9, 13, 27; Control with a letter gives 1..26), or -1.
int ControlCharForKey(int virtualKey, bool ctrlHeld);

} // namespace Platform

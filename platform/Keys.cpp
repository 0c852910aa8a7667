/*
 * Turns SDL keys into Windows virtual-key codes and says which of those codes type a control
 * character. VirtualKeyFromSdl tries the keycode first, through ranges and then KEY_TABLE, and
 * falls back to the physical position only when the layout's character is unknown.
 * ControlCharForKey takes a virtual-key code, not an SDL one. Both are pure lookups that keep no
 * state.
 */
#include "platform/Keys.h"

#include <SDL.h>

#include "platform/WindowMessages.h"

namespace Platform {

namespace {

struct KeyEntry
{
    int32_t mSdl;
    int mCode;
    // Tells apart keys that share a code: Enter and keypad Enter are both VK_RETURN, and only the
    // keypad one is extended.
    bool mExtended;
};

// Frozen: recordings store these codes, so an entry never changes once a build has shipped.
constexpr KeyEntry KEY_TABLE[] = {
    {SDLK_BACKSPACE, VK_BACK, false},
    {SDLK_TAB, VK_TAB, false},
    {SDLK_CLEAR, VK_CLEAR, false},
    {SDLK_RETURN, VK_RETURN, false},
    {SDLK_KP_ENTER, VK_RETURN, true},
    {SDLK_LSHIFT, VK_SHIFT, false},
    {SDLK_RSHIFT, VK_SHIFT, false},
    {SDLK_LCTRL, VK_CONTROL, false},
    {SDLK_RCTRL, VK_CONTROL, true},
    {SDLK_LALT, VK_MENU, false},
    {SDLK_RALT, VK_MENU, true},
    {SDLK_PAUSE, VK_PAUSE, false},
    {SDLK_CAPSLOCK, VK_CAPITAL, false},
    {SDLK_ESCAPE, VK_ESCAPE, false},
    {SDLK_SPACE, VK_SPACE, false},
    {SDLK_PAGEUP, VK_PRIOR, true},
    {SDLK_PAGEDOWN, VK_NEXT, true},
    {SDLK_END, VK_END, true},
    {SDLK_HOME, VK_HOME, true},
    {SDLK_LEFT, VK_LEFT, true},
    {SDLK_UP, VK_UP, true},
    {SDLK_RIGHT, VK_RIGHT, true},
    {SDLK_DOWN, VK_DOWN, true},
    {SDLK_SELECT, VK_SELECT, false},
    {SDLK_EXECUTE, VK_EXECUTE, false},
    {SDLK_PRINTSCREEN, VK_SNAPSHOT, true},
    {SDLK_INSERT, VK_INSERT, true},
    {SDLK_DELETE, VK_DELETE, true},
    {SDLK_HELP, VK_HELP, false},
    {SDLK_LGUI, VK_LWIN, true},
    {SDLK_RGUI, VK_RWIN, true},
    {SDLK_APPLICATION, VK_APPS, true},
    {SDLK_KP_0, VK_NUMPAD0 + 0, false},
    {SDLK_KP_1, VK_NUMPAD0 + 1, false},
    {SDLK_KP_2, VK_NUMPAD0 + 2, false},
    {SDLK_KP_3, VK_NUMPAD0 + 3, false},
    {SDLK_KP_4, VK_NUMPAD0 + 4, false},
    {SDLK_KP_5, VK_NUMPAD0 + 5, false},
    {SDLK_KP_6, VK_NUMPAD0 + 6, false},
    {SDLK_KP_7, VK_NUMPAD0 + 7, false},
    {SDLK_KP_8, VK_NUMPAD0 + 8, false},
    {SDLK_KP_9, VK_NUMPAD0 + 9, false},
    {SDLK_KP_MULTIPLY, VK_MULTIPLY, false},
    {SDLK_KP_PLUS, VK_ADD, false},
    {SDLK_KP_MINUS, VK_SUBTRACT, false},
    {SDLK_KP_PERIOD, VK_DECIMAL, false},
    {SDLK_KP_DIVIDE, VK_DIVIDE, true},
    {SDLK_NUMLOCKCLEAR, VK_NUMLOCK, true},
    {SDLK_SCROLLLOCK, VK_SCROLL, false},
    {SDLK_SEMICOLON, VK_OEM_1, false},
    {SDLK_EQUALS, VK_OEM_PLUS, false},
    {SDLK_COMMA, VK_OEM_COMMA, false},
    {SDLK_MINUS, VK_OEM_MINUS, false},
    {SDLK_PERIOD, VK_OEM_PERIOD, false},
    {SDLK_SLASH, VK_OEM_2, false},
    {SDLK_BACKQUOTE, VK_OEM_3, false},
    {SDLK_LEFTBRACKET, VK_OEM_4, false},
    {SDLK_BACKSLASH, VK_OEM_5, false},
    {SDLK_RIGHTBRACKET, VK_OEM_6, false},
    {SDLK_QUOTE, VK_OEM_7, false},
};

// Keys of other layouts whose keycode is a character the table does not know: their US position decides.
constexpr struct
{
    // Reached for characters missing from KEY_TABLE: the German ö key has the semicolon's position
    // and gives VK_OEM_1.
    int mScancode;
    int mCode;
} SCANCODE_TABLE[] = {
    {SDL_SCANCODE_SEMICOLON, VK_OEM_1},    {SDL_SCANCODE_EQUALS, VK_OEM_PLUS},
    {SDL_SCANCODE_COMMA, VK_OEM_COMMA},    {SDL_SCANCODE_MINUS, VK_OEM_MINUS},
    {SDL_SCANCODE_PERIOD, VK_OEM_PERIOD},  {SDL_SCANCODE_SLASH, VK_OEM_2},
    {SDL_SCANCODE_GRAVE, VK_OEM_3},        {SDL_SCANCODE_LEFTBRACKET, VK_OEM_4},
    {SDL_SCANCODE_BACKSLASH, VK_OEM_5},    {SDL_SCANCODE_RIGHTBRACKET, VK_OEM_6},
    {SDL_SCANCODE_APOSTROPHE, VK_OEM_7},   {SDL_SCANCODE_NONUSBACKSLASH, VK_OEM_102},
};

} // namespace

VirtualKey VirtualKeyFromSdl(int32_t sdlKeycode, int sdlScancode)
{
    // Virtual-key codes for letters and digits are their upper-case ASCII values, while SDL's
    // letter keycodes are lower case, hence the shift to 'A'.
    if (sdlKeycode >= SDLK_a && sdlKeycode <= SDLK_z)
        return {static_cast<int>('A' + (sdlKeycode - SDLK_a)), false};
    if (sdlKeycode >= SDLK_0 && sdlKeycode <= SDLK_9)
        return {static_cast<int>('0' + (sdlKeycode - SDLK_0)), false};
    if (sdlKeycode >= SDLK_F1 && sdlKeycode <= SDLK_F12)
        return {VK_F1 + static_cast<int>(sdlKeycode - SDLK_F1), false};
    // SDL numbers F13 to F24 apart from F1 to F12, so one range would not do; F13 becomes VK_F12 +
    // 1.
    if (sdlKeycode >= SDLK_F13 && sdlKeycode <= SDLK_F24)
        return {VK_F12 + 1 + static_cast<int>(sdlKeycode - SDLK_F13), false};
    // The keycode has to be tried before the position: on a French layout the key in the US M
    // position types a comma, and must give VK_OEM_COMMA, not 'M'.
    for (const KeyEntry& entry : KEY_TABLE)
        if (entry.mSdl == sdlKeycode)
            return {entry.mCode, entry.mExtended};
    // A letter key of another layout still types its letter position.
    if (sdlScancode >= SDL_SCANCODE_A && sdlScancode <= SDL_SCANCODE_Z)
        return {'A' + (sdlScancode - SDL_SCANCODE_A), false};
    for (const auto& entry : SCANCODE_TABLE)
        if (entry.mScancode == sdlScancode)
            return {entry.mCode, false};
    return {};
}

int ControlCharForKey(int virtualKey, bool ctrlHeld)
{
    // These four give their character with or without Control.
    switch (virtualKey) {
    case VK_BACK:
        return 8;
    case VK_TAB:
        return 9;
    case VK_RETURN:
        return 13;
    case VK_ESCAPE:
        return 27;
    default:
        break;
    }
    // Control with C gives 67 - 65 + 1 = 3. Only upper case is matched, because the value of 'a',
    // 0x61, is VK_NUMPAD1 among virtual keys.
    if (ctrlHeld && virtualKey >= 'A' && virtualKey <= 'Z')
        return virtualKey - 'A' + 1;
    return -1;
}

} // namespace Platform

#include <SDL.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/MessageBox.h"
#include "platform/Window.h"

namespace Platform {

namespace {

bool Named(const char* variable)
{
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0';
}

// Before the window layer is up (the command line is read first) SDL can still show a box on its own
// connection to the desktop, as long as there is a desktop and no headless driver was asked for.
bool DesktopBeforeWindowing()
{
    const char* hint = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    const std::string driver = hint != nullptr ? hint : "";
    if (driver == "dummy" || driver == "offscreen" || driver == "evdev")
        return false;
    return Named("DISPLAY") || Named("WAYLAND_DISPLAY");
}

} // namespace

int ShowWindowLayerMessageBox(void* parent, std::string_view text, std::string_view caption, uint32_t type)
{
    // Headless drivers have no box to show; the caller answers headless instead.
    if (IsWindowingUp() ? !HasRealDisplay() : !DesktopBeforeWindowing())
        return 0;
    std::vector<int> results = GetMessageBoxButtons(type);
    if (results.empty())
        return 0;
    const int defaultAnswer = GetMessageBoxDefaultAnswer(type);
    // Escape answers as on Windows: Cancel where there is one, No never, OK when it is the only button.
    int escapeAnswer = 0;
    for (int result : results)
        if (result == IDCANCEL)
            escapeAnswer = IDCANCEL;
    if (results.size() == 1)
        escapeAnswer = results[0];
    std::vector<SDL_MessageBoxButtonData> buttons;
    for (int result : results) {
        SDL_MessageBoxButtonData button{};
        button.buttonid = result;
        button.text = GetMessageBoxButtonLabel(result);
        if (result == defaultAnswer)
            button.flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        if (result == escapeAnswer)
            button.flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        buttons.push_back(button);
    }
    const uint32_t icon = type & MB_ICONMASK;
    uint32_t flags = icon == MB_ICONERROR     ? SDL_MESSAGEBOX_ERROR
                     : icon == MB_ICONWARNING ? SDL_MESSAGEBOX_WARNING
                                              : SDL_MESSAGEBOX_INFORMATION;
#if SDL_VERSION_ATLEAST(2, 0, 12)
    flags |= SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
#endif
    const std::string title(caption);
    const std::string message(text);
    SDL_MessageBoxData data{};
    data.flags = flags;
    data.window = IsWindowingUp() ? SDL_GetWindowFromID(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(parent)))
                                  : nullptr;
    data.title = title.c_str();
    data.message = message.c_str();
    data.numbuttons = static_cast<int>(buttons.size());
    data.buttons = buttons.data();
    int chosen = -1;
    if (SDL_ShowMessageBox(&data, &chosen) != 0)
        return 0;
    // Closing the box without a button is Escape.
    if (chosen < 0)
        return escapeAnswer != 0 ? escapeAnswer : defaultAnswer;
    return chosen;
}

} // namespace Platform

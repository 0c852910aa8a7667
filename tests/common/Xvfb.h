#pragma once
// The environment that points SDL's X11 driver at an Xvfb of the test's own.
#include <cstdlib>
#include <string>

#include "common/XvfbServer.h"

namespace LumoTest {

// Points SDL at the server's display for the scope, with SDL's software paths, which keep the desktop's GL
// drivers out of a run that is about the window; restores the headless settings afterwards.
class ScopedXvfbDisplay
{
public:
    explicit ScopedXvfbDisplay(const XvfbServer& server)
    {
        const char* old = std::getenv("DISPLAY");
        mHadDisplay = old != nullptr;
        if(old)
            mOldDisplay = old;
        setenv("DISPLAY", server.mDisplay.c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        setenv("SDL_RENDER_DRIVER", "software", 1);
        setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
    }
    ~ScopedXvfbDisplay()
    {
        unsetenv("SDL_RENDER_DRIVER");
        unsetenv("SDL_FRAMEBUFFER_ACCELERATION");
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        if(mHadDisplay)
            setenv("DISPLAY", mOldDisplay.c_str(), 1);
        else
            unsetenv("DISPLAY");
    }
    ScopedXvfbDisplay(const ScopedXvfbDisplay&) = delete;
    ScopedXvfbDisplay& operator=(const ScopedXvfbDisplay&) = delete;

private:
    bool mHadDisplay = false;
    std::string mOldDisplay;
};

} // namespace LumoTest

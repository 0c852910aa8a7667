// Presentation through a real X server: an Xvfb of our own, skipped when Xvfb is not installed.
#include <SDL.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "app/LumoAppBase.h"
#include "common/XvfbServer.h"
#include "display/DDImage.h"
#include "display/DDInterface.h"
#include "graphics/Graphics.h"
#include "platform/DirectDraw.h"
#include "platform/Window.h"

using namespace Lumo;
using namespace Platform;
using LumoTest::XvfbServer;

extern char** environ;

namespace {

// The X libraries keep a little memory to the end of the process, which the leak checker would report:
// the checks run in a child process that leaves without the exit-time checks and reports by its exit code.
enum XvfbFailure
{
    XVFB_OK = 0,
    XVFB_NO_WINDOW,
    XVFB_INIT,
    XVFB_PRESENT,
    XVFB_NOT_FULL_SCREEN,
    XVFB_WRONG_PIXELS,
    XVFB_FRAME_DIFFERS,
    XVFB_SERVER_WINDOW_SMALL,
};

// The window's width as the X server has it (SDL's own idea can differ), from xwininfo; -1 when it cannot
// be asked.
int ServerWindowWidth(const char* title)
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    const char* args[] = {"xwininfo", "-name", title, nullptr};
    pid_t pid = -1;
    int spawned = posix_spawnp(&pid, "xwininfo", &actions, nullptr, const_cast<char* const*>(args), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string text;
    char buffer[512];
    for (ssize_t n; spawned == 0 && (n = read(fds[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    size_t at = text.find("Width:");
    return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + 6);
}

// A windowed display, a full-screen one on a window that was windowed before, and one on a window the
// layer made full screen from the start (as the program's full-screen windows are).
enum class Road
{
    Windowed,
    FullScreen,
    FullScreenWindow,
};

int PresentUnderX(Road road)
{
    const bool windowed = road == Road::Windowed;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return XVFB_NO_WINDOW;
    LumoAppBase app;
    app.mWidth = 160;
    app.mHeight = 120;
    GetDirectDrawFaults().mCapturePresented = true;
    DDInterface display(&app);
    SDL_Window* window = nullptr;
    if (road == Road::FullScreenWindow) {
        if (!InitWindowing())
            return XVFB_NO_WINDOW;
        WindowDesc desc;
        desc.mTitle = "display";
        desc.mClientWidth = 160;
        desc.mClientHeight = 120;
        desc.mFullScreen = true;
        desc.mVisible = true;
        WindowId id = CreateWindow(desc, [](WindowId, uint32_t, uintptr_t, intptr_t) -> intptr_t { return 0; });
        window = id != kNoWindow ? SDL_GetWindowFromID(id) : nullptr;
    } else {
        window = SDL_CreateWindow("display", 0, 0, 160, 120, SDL_WINDOW_SHOWN);
    }
    if (!window)
        return XVFB_NO_WINDOW;
    if (display.Init(SDL_GetWindowID(window), windowed) != RESULT_OK)
        return XVFB_INIT;
    // The X server resizes a window going full screen in its own time: wait for its event.
    int wantW = windowed ? 160 : 640;
    int w = 0, h = 0;
    SDL_Event event;
    for (int i = 0; i < 50; ++i) {
        SDL_GetWindowSize(window, &w, &h);
        if (w == wantW)
            break;
        SDL_WaitEventTimeout(&event, 100);
    }
    if (w != wantW)
        return XVFB_NOT_FULL_SCREEN;
    // Without a window manager nobody but the program resizes a window going full screen: a frame fitted
    // to the screen in a window left at its old size shows only its corner, enlarged.
    int serverWidth = ServerWindowWidth("display");
    if (!windowed && serverWidth >= 0 && serverWidth != wantW)
        return XVFB_SERVER_WINDOW_SMALL;
    while (SDL_PollEvent(&event)) {
    }
    Graphics g(display.GetScreenImage());
    g.SetColor(Color(255, 0, 0, 255));
    g.FillRect(0, 0, 160, 120);
    g.SetColor(Color(0, 0, 255, 255));
    g.FillRect(40, 30, 80, 60);
    if (!display.Present())
        return XVFB_PRESENT;
    PresentedFrame frame = GetPresentedFrame();
    if (frame.mWidth <= 0)
        return XVFB_PRESENT;
    // Windowed the frame is the client area; full screen it is scaled to the server's screen.
    auto at = [&](int x, int y) {
        return frame.mPixels[static_cast<size_t>(y * frame.mHeight / 120) * frame.mWidth +
                             static_cast<size_t>(x * frame.mWidth / 160)] &
               0xF8F8F8;
    };
    if (at(10, 10) != 0xF80000u || at(80, 60) != 0x0000F8u)
        return XVFB_WRONG_PIXELS;
    if (windowed) {
        DDImage image(&display);
        image.AdoptSurface(display.mDrawSurface);
        const uint32_t* drawn = image.GetPixels();
        if (frame.mPixels.size() != image.PixelCount())
            return XVFB_FRAME_DIFFERS;
        for (size_t i = 0; i < frame.mPixels.size(); ++i)
            if ((frame.mPixels[i] & 0xFFFFFF) != (drawn[i] & 0xFFFFFF))
                return XVFB_FRAME_DIFFERS;
    }
    return XVFB_OK;
}

TEST(XvfbPresent, TheWindowShowsTheDrawnFrame)
{
    LumoTest::XvfbServer server;
    if (!server.Start())
        GTEST_SKIP() << "Xvfb is not available";
    for (Road road : {Road::Windowed, Road::FullScreen, Road::FullScreenWindow}) {
        SCOPED_TRACE(static_cast<int>(road));
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            setenv("DISPLAY", server.mDisplay.c_str(), 1);
            setenv("SDL_VIDEODRIVER", "x11", 1);
            _exit(PresentUnderX(road));
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), XVFB_OK) << "the failure's number in XvfbFailure";
    }
}

} // namespace

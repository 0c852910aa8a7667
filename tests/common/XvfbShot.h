#pragma once
// The screenshot tests' shared steps: a child process on the test's own X server, and the frame the
// display presented last written as a PNG.
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "common/XvfbServer.h"
#include "graphics/ImageLib.h"
#include "platform/DirectDraw.h"

namespace LumoTest {

// Runs shoot in a child on the server's display, which leaves without the exit-time leak checks (the X
// libraries keep a little memory to the end); answers its exit code, or -1 when it did not exit.
inline int RunUnderXvfb(const XvfbServer& server, const std::function<int()>& shoot)
{
    const pid_t child = fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        setenv("DISPLAY", server.mDisplay.c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        _exit(shoot());
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// The last presented frame, opaque, as a PNG; false when the frame is not width x height or the file
// cannot be written.
inline bool SavePresentedFrame(const std::string& path, int width, int height)
{
    Platform::PresentedFrame frame = Platform::GetPresentedFrame();
    if (frame.mWidth != width || frame.mHeight != height)
        return false;
    ImageLib::Image picture;
    picture.mWidth = frame.mWidth;
    picture.mHeight = frame.mHeight;
    picture.mBits.reset(new uint32_t[frame.mPixels.size()]);
    for (size_t i = 0; i < frame.mPixels.size(); ++i)
        picture.mBits[i] = 0xFF000000u | frame.mPixels[i];
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    return ImageLib::WritePNG(path, picture);
}

} // namespace LumoTest

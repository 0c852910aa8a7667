#pragma once
// An X server of the test's own, and the environment that points SDL's X11 driver at it.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace LumoTest {

// An X server of our own on a display number nobody uses, stopped when the test ends.
class Xvfb
{
public:
    bool Start(std::string& why)
    {
        for (int n = 90; n < 190 && mPid == 0; ++n) {
            const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
            if (std::filesystem::exists(socket) || std::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock"))
                continue;
            const std::string display = ":" + std::to_string(n);
            const char* argv[] = {"Xvfb", display.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp", nullptr};
            pid_t pid = 0;
            if (posix_spawnp(&pid, "Xvfb", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) {
                why = "Xvfb is not installed";
                return false;
            }
            mPid = pid;
            mDisplay = display;
            mSocket = socket;
        }
        if (mPid == 0) {
            why = "no free display number";
            return false;
        }
        // A bounded wait for the server to accept connections.
        for (int i = 0; i < 500; ++i) {
            if (Accepts())
                return true;
            int status;
            if (waitpid(mPid, &status, WNOHANG) == mPid) {
                mPid = 0;
                why = "Xvfb exited at start";
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        why = "Xvfb did not accept connections";
        return false;
    }
    ~Xvfb()
    {
        if (mPid > 0) {
            kill(mPid, SIGTERM);
            int status;
            waitpid(mPid, &status, 0);
        }
    }
    const std::string& Display() const { return mDisplay; }

private:
    bool Accepts() const
    {
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd < 0)
            return false;
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", mSocket.c_str());
        const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
        close(fd);
        return ok;
    }

    pid_t mPid = 0;
    std::string mDisplay;
    std::string mSocket;
};

// Points SDL at the server's display for the scope, with SDL's software paths, which keep the desktop's GL
// drivers out of a run that is about the window; restores the headless settings afterwards.
class ScopedXvfbDisplay
{
public:
    explicit ScopedXvfbDisplay(const Xvfb& server)
    {
        const char* old = std::getenv("DISPLAY");
        mHadDisplay = old != nullptr;
        if(old)
            mOldDisplay = old;
        setenv("DISPLAY", server.Display().c_str(), 1);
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

#pragma once
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

extern char** environ;

namespace LumoTest {

// An Xvfb of the test's own. It announces its display number on a pipe once it accepts clients, so
// nothing waits for a guessed time; Start is false (and the caller skips) when Xvfb is not installed.
// The screen is given to the constructor or to Start.
class XvfbServer
{
public:
    explicit XvfbServer(const char* screen = "640x480x24") : mScreen(screen) {}
    bool Start(const char* screen = nullptr)
    {
        if (screen != nullptr)
            mScreen = screen;
        int fds[2];
        if (pipe(fds) != 0)
            return false;
        std::string fd = std::to_string(fds[1]);
        const char* argv[] = {"Xvfb",  "-displayfd", fd.c_str(), "-screen", "0",
                              mScreen, "-nolisten",  "tcp",      nullptr};
        int spawned = posix_spawnp(&mPid, "Xvfb", nullptr, nullptr, const_cast<char**>(argv), environ);
        close(fds[1]);
        std::string number;
        char c = 0;
        while (spawned == 0 && read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (spawned != 0)
            mPid = -1;
        mDisplay = ":" + number;
        return spawned == 0 && !number.empty();
    }
    ~XvfbServer()
    {
        if (mPid > 0) {
            kill(mPid, SIGTERM);
            waitpid(mPid, nullptr, 0);
        }
    }
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    std::string mDisplay;

private:
    const char* mScreen;
    pid_t mPid = -1;
};

} // namespace LumoTest

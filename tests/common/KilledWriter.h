#pragma once
// A writer killed in the middle of a save: it runs in a child that saves again and again, reporting each
// finished save with one byte on a pipe, and is killed with SIGKILL right after the given number of them.
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

namespace LumoTest {

// saveOnce returns false when a save failed; the child then stops. False when the child stopped by itself.
inline bool KillWriterAfter(int saves, const std::function<bool(int save)>& saveOnce)
{
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        close(fds[0]);
        for (int save = 0;; ++save) {
            char done = 1;
            if (!saveOnce(save) || write(fds[1], &done, 1) != 1)
                _exit(1);
        }
    }
    close(fds[1]);
    bool running = true;
    for (int i = 0; i < saves && running; ++i) {
        char done = 0;
        running = read(fds[0], &done, 1) == 1;
    }
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    close(fds[0]);
    return running && WIFSIGNALED(status);
}

} // namespace LumoTest

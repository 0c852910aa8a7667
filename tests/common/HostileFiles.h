#pragma once
// What a hostile user can leave where the program expects one of its files: a FIFO (an open that waits for
// a writer forever), a link to a file elsewhere, and a folder. Each case is run in a child of its own with
// a deadline, so a reader that blocks fails the test instead of hanging it.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace LumoTest {

struct HostileFile
{
    const char* mName;
    // Puts the hostile thing at path; target is a good file elsewhere that a link may point to.
    std::function<void(const std::string& path, const std::string& target)> mMake;
};

inline const HostileFile HOSTILE_FILES[] = {
    {"a FIFO", [](const std::string& path, const std::string&) { mkfifo(path.c_str(), 0600); }},
    {"a link", [](const std::string& path, const std::string& target) {
         std::filesystem::create_symlink(target, path);
     }},
    {"a folder", [](const std::string& path, const std::string&) { std::filesystem::create_directory(path); }},
};

// Runs body in a forked child that must end within the deadline without a failed expectation.
inline void RunWithDeadline(const std::string& what, const std::function<void()>& body, unsigned seconds = 10)
{
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        alarm(seconds);
        body();
        _exit(testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_FALSE(WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) << what << ": still waiting at the deadline";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << what << ": status " << status;
}

} // namespace LumoTest

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const char* const EXIT_ASKED = "LUMO_TEST_EXIT_INSIDE";

// Its own program started again with only this test, which then ends the program with code 0 before it
// finishes: the program must still fail, and say which test ended it.
TEST(TestMainTest, AProgramEndedInsideATestFails)
{
    if (std::getenv(EXIT_ASKED) != nullptr)
        std::exit(0);
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dup2(out[1], STDERR_FILENO);
        close(out[0]);
        setenv(EXIT_ASKED, "1", 1);
        execl("/proc/self/exe", "test", "--gtest_filter=TestMainTest.AProgramEndedInsideATestFails",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    std::string text;
    char buffer[512];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, size_t(n));
    close(out[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(text.find("TestMainTest.AProgramEndedInsideATestFails ended the program in the middle of the test"),
              std::string::npos)
        << text;
}

} // namespace

/*
 * Checks which addresses and folders the platform layer hands to the desktop's opener, and what
 * its callers are told. The first two tests swap in a recording opener through Opened, so nothing
 * really opens; the PATH test leaves the real one in place and hides it instead. Return value and
 * recorded targets are checked together, since a refusal must also leave the opener uncalled.
 */
#include "platform/Shell.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/TestEnv.h"

namespace {

struct Opened
{
    Opened()
    {
        // The lambda keeps this object's address, so an Opened must stay where it was built until
        // its destructor takes the opener out again.
        Platform::SetShellOpenerForTest([this](const std::string& target) {
            mTargets.push_back(target);
            return true;
        });
    }
    ~Opened() { Platform::SetShellOpenerForTest(nullptr); }
    std::vector<std::string> mTargets;
};

TEST(ShellTest, OnlyWebAddressesReachTheOpener)
{
    struct Case
    {
        const char* url;
        bool opens;
    } cases[] = {
        {"http://example.com/", true},
        {"HTTPS://example.com/a?b=c&d", true},
        {"https://", false},
        {"http:///etc/passwd", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://example.com", false},
        {"http://a b", false},
        {"http://a\nb", false},
        {"--help", false},
        {"", false},
    };
    for (const Case& c : cases) {
        Opened opened;
        EXPECT_EQ(Platform::OpenWebAddress(c.url), c.opens) << c.url;
        EXPECT_EQ(opened.mTargets.size(), c.opens ? 1u : 0u) << c.url;
    }
}

TEST(ShellTest, FoldersOpenOnlyWhenTheyExistAsOneEscapedAddress)
{
    const std::string folder = LumoTest::ScratchDir() + "/my folder;x";
    std::filesystem::create_directories(folder);
    Opened opened;
    EXPECT_TRUE(Platform::OpenFolder(folder));
    // Stops here on a wrong count, as the lines below index the first target.
    ASSERT_EQ(opened.mTargets.size(), 1u);
    EXPECT_EQ(opened.mTargets[0].rfind("file:///", 0), 0u);
    EXPECT_NE(opened.mTargets[0].find("my%20folder%3Bx"), std::string::npos) << opened.mTargets[0];
    EXPECT_FALSE(Platform::OpenFolder(folder + "/missing"));
    EXPECT_FALSE(Platform::OpenFolder(""));
    EXPECT_EQ(opened.mTargets.size(), 1u);
}

} // namespace

// Without the desktop's opener on PATH a folder is not opened, and the caller hears so: SDL alone would
// report success for an opener it could not start.
TEST(ShellTest, WithoutTheDesktopsOpenerNothingOpensAndTheCallerIsTold)
{
    const std::string folder = LumoTest::ScratchDir() + "/no-opener";
    std::filesystem::create_directories(folder);
    const char* old = std::getenv("PATH");
    // Copied because the pointer from getenv may no longer hold after setenv.
    const std::string saved = old != nullptr ? old : "";
    setenv("PATH", folder.c_str(), 1);
    EXPECT_FALSE(Platform::OpenFolder(folder));
    EXPECT_FALSE(Platform::OpenWebAddress("https://example.com/"));
    setenv("PATH", saved.c_str(), 1);
}

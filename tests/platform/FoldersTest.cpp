/*
 * Checks where the program looks for its own files, its data, its configuration and its runtime
 * sockets. Environment variables steer these folders and are shared by the whole process, so each
 * change goes through EnvOverride, which undoes it at the end of its scope. The runtime test goes
 * through the choices in order: the XDG folder, a private folder under TMPDIR, one in the data
 * folder, and finally none.
 */
#include "platform/Folders.h"

#include "ScratchFolderTest.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Sets or unsets an environment variable for one scope.
class EnvOverride
{
public:
    // The old value is copied into a string because the pointer from getenv may go stale at the
    // next setenv. The new value is copied by setenv, so a temporary is enough for it.
    EnvOverride(const char* name, const char* value) : mName(name)
    {
        if (const char* old = std::getenv(name))
            mOld = old;
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // An empty mOld means the variable was not set, which is different from set to empty text, so
    // it is unset again.
    ~EnvOverride()
    {
        if (mOld)
            setenv(mName, mOld->c_str(), 1);
        else
            unsetenv(mName);
    }

private:
    // Kept as a pointer and used again in the destructor, so the name must outlive the object;
    // string literals do.
    const char* mName;
    std::optional<std::string> mOld;
};

using FoldersTest = LumoTest::ScratchFolderTest;

TEST_F(FoldersTest, ProgramFolderIsTheExecutablesFolder)
{
    // Both sides are made canonical, so a build folder reached through a link still compares
    // equal.
    EXPECT_EQ(std::filesystem::canonical(Platform::GetProgramFolder()),
              std::filesystem::canonical(LUMO_TEST_BIN_DIR));
}

TEST_F(FoldersTest, DataAndConfigFoldersFollowXdgThenHome)
{
    struct Case
    {
        const char* mName;
        const char* mXdg; // nullptr: unset
        const char* mHome;
        const char* mData;
        const char* mConfig;
    } cases[] = {
        {"xdg set", "/xdg/base/", "/home/u", "/xdg/base", "/xdg/base"},
        {"xdg unset", nullptr, "/home/u", "/home/u/.local/share", "/home/u/.config"},
        {"xdg relative is ignored", "rel/path", "/home/u/", "/home/u/.local/share", "/home/u/.config"},
        {"xdg empty is ignored", "", "/home/u", "/home/u/.local/share", "/home/u/.config"},
    };
    for (const Case& c : cases) {
        // These live for one round of the loop, so each case starts from the test environment and
        // not from the values of the case before.
        EnvOverride home("HOME", c.mHome);
        EnvOverride data("XDG_DATA_HOME", c.mXdg);
        EnvOverride config("XDG_CONFIG_HOME", c.mXdg);
        EXPECT_EQ(Platform::GetDataBaseFolder(), c.mData) << c.mName;
        EXPECT_EQ(Platform::GetConfigFolder(), c.mConfig) << c.mName;
    }
    EXPECT_EQ(Platform::GetConfigFolder(), LumoTest::ScratchDir() + "/config") << "test environment restored";
}

TEST_F(FoldersTest, RuntimeFallbackIsAPrivateFolderOfOurs)
{
    EXPECT_EQ(Platform::GetRuntimeFolder(), LumoTest::ScratchDir() + "/runtime");

    EnvOverride runtime("XDG_RUNTIME_DIR", nullptr);
    EnvOverride tmp("TMPDIR", mRoot.c_str());
    std::string expected = mRoot + "/lumo-" + std::to_string(geteuid());
    ASSERT_EQ(Platform::GetRuntimeFolder(), expected);
    struct stat st;
    // lstat describes the name itself; stat would follow a link and report its target as a folder.
    ASSERT_EQ(lstat(expected.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // Loosens the rights by hand: a folder that already belongs to us is repaired to 0700, not
    // refused.
    ASSERT_EQ(chmod(expected.c_str(), 0777), 0);
    EXPECT_EQ(Platform::GetRuntimeFolder(), expected) << "our own folder is made private again";
    ASSERT_EQ(lstat(expected.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // Someone else's folder, a planted link or a file is refused, and a private folder in our own data
    // folder (made with its parents) takes its place.
    EnvOverride data("XDG_DATA_HOME", (mRoot + "/home/share").c_str());
    const std::string fallback = mRoot + "/home/share/lumo-runtime";
    std::filesystem::create_directories(mRoot + "/elsewhere");
    const struct
    {
        const char* mName;
        std::function<void()> mPlant;
    } cases[] = {
        {"a link", [&] { std::filesystem::create_directory_symlink(mRoot + "/elsewhere", expected); }},
        {"a file", [&] { std::ofstream(expected) << "x"; }},
        {"another user's folder",
         [&] {
             std::filesystem::create_directories(expected);
             // Changing the owner needs root, which is why the loop leaves this case out for other
             // users.
             if (geteuid() == 0)
                 ASSERT_EQ(chown(expected.c_str(), 12345, 12345), 0);
         }},
    };
    for (const auto& c : cases) {
        if (std::string(c.mName) == "another user's folder" && geteuid() != 0)
            continue;
        // Frees the name for the next plant. The first round removes the folder made above; later
        // rounds remove the link or file, and a link goes without its target.
        std::filesystem::remove(expected);
        c.mPlant();
        EXPECT_EQ(Platform::GetRuntimeFolder(), fallback) << c.mName;
        ASSERT_EQ(lstat(fallback.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        // Still empty, so nothing was created through the planted link.
        EXPECT_TRUE(std::filesystem::is_empty(mRoot + "/elsewhere")) << c.mName;
    }
    // A fallback name that is itself taken leaves the program without a private folder.
    std::filesystem::remove(fallback);
    std::filesystem::create_directory_symlink(mRoot + "/elsewhere", fallback);
    // With both names refused the answer is an empty path, which callers have to check before they
    // build a file name from it.
    EXPECT_EQ(Platform::GetRuntimeFolder(), "");
}

} // namespace

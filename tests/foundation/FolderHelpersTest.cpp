/*
 * Checks creating and deleting folder trees on the real file system. Each test works below mRoot,
 * a folder named after the test that SetUp empties and TearDown removes. The deletion tests fix
 * the contract: links are removed but not entered, unsuitable paths return false, and one failure
 * does not stop the rest of the work.
 */
#include "foundation/FolderHelpers.h"

#include "common/TestEnv.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace Lumo;
namespace fs = std::filesystem;

namespace {

class FolderHelpersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mRoot = LumoTest::ScratchDir() + "/folders_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(mRoot);
        fs::create_directories(mRoot);
    }
    void TearDown() override
    {
        std::error_code ignored;
        // Only the root regains its rights here, not the folders below it. The error_code
        // overloads keep cleanup from throwing.
        fs::permissions(mRoot, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(mRoot, ignored);
    }
    void WriteFile(const std::string& path) { std::ofstream(path) << "data"; }

    std::string mRoot;
};

} // namespace

TEST_F(FolderHelpersTest, CreateDirectoryPathMakesEveryLevel)
{
    // Both separators split the path, so this makes the three levels a, b and c.
    CreateDirectoryPath(mRoot + "/a\\b/c");
    EXPECT_TRUE(fs::is_directory(mRoot + "/a/b/c"));
    CreateDirectoryPath(mRoot + "/a/b/c"); // existing folders are fine
    CreateDirectoryPath(mRoot + "/a/b/d/");
    EXPECT_TRUE(fs::is_directory(mRoot + "/a/b/d"));
}

TEST_F(FolderHelpersTest, DeletesWholeTree)
{
    const std::string tree = mRoot + "/tree";
    fs::create_directories(tree + "/sub/deeper");
    fs::create_directories(tree + "/empty");
    WriteFile(tree + "/top.txt");
    WriteFile(tree + "/sub/mid.dat");
    WriteFile(tree + "/sub/deeper/low");
    EXPECT_TRUE(DeleteFolderTree(tree));
    EXPECT_FALSE(fs::exists(tree));
}

TEST_F(FolderHelpersTest, NeverFollowsLinksOutOfTheTree)
{
    const std::string outside = mRoot + "/outside";
    fs::create_directories(outside + "/keep");
    WriteFile(outside + "/precious.txt");
    WriteFile(outside + "/keep/also.txt");

    const std::string tree = mRoot + "/tree";
    fs::create_directories(tree + "/sub");
    fs::create_directory_symlink(outside, tree + "/linkdir");
    fs::create_directory_symlink(outside, tree + "/sub/linkdir2");
    fs::create_symlink(outside + "/precious.txt", tree + "/linkfile");
    // A check that follows links reports this one as absent, yet it still has to be unlinked
    // before the folder counts as empty.
    fs::create_symlink(mRoot + "/missing", tree + "/dangling");

    EXPECT_TRUE(DeleteFolderTree(tree + "/")); // a trailing separator is accepted
    EXPECT_FALSE(fs::exists(fs::symlink_status(tree)));
    EXPECT_TRUE(fs::exists(outside + "/precious.txt"));
    EXPECT_TRUE(fs::exists(outside + "/keep/also.txt"));

    // A folder path that is itself a link is refused and its target left alone.
    fs::create_directory_symlink(outside, mRoot + "/alias");
    EXPECT_FALSE(DeleteFolderTree(mRoot + "/alias"));
    // With a trailing slash the system resolves the link to its target, so the separator must be
    // dropped before testing for a link.
    EXPECT_FALSE(DeleteFolderTree(mRoot + "/alias/"));
    EXPECT_FALSE(DeleteFolderTree(mRoot + "/alias\\"));
    EXPECT_TRUE(fs::exists(outside + "/precious.txt"));
    EXPECT_TRUE(fs::exists(outside + "/keep/also.txt"));
}

TEST_F(FolderHelpersTest, RefusesBadPaths)
{
    EXPECT_FALSE(DeleteFolderTree(mRoot + "/missing"));
    EXPECT_FALSE(DeleteFolderTree("x"));
    EXPECT_FALSE(DeleteFolderTree(""));
    WriteFile(mRoot + "/plain.txt");
    EXPECT_FALSE(DeleteFolderTree(mRoot + "/plain.txt"));
    EXPECT_TRUE(fs::exists(mRoot + "/plain.txt"));
}

TEST_F(FolderHelpersTest, GoesOnPastFailuresAndReportsThem)
{
    // Root may delete from the locked folder anyway, so the expected failure would not occur.
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind root";
    const std::string tree = mRoot + "/tree";
    fs::create_directories(tree + "/locked");
    fs::create_directories(tree + "/open");
    WriteFile(tree + "/locked/stuck.txt");
    WriteFile(tree + "/open/gone.txt");
    // Removing a file needs write permission on its folder. Read and execute stay, so the folder
    // can still be listed and only the deletion fails.
    fs::permissions(tree + "/locked", fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_FALSE(DeleteFolderTree(tree));
    EXPECT_FALSE(fs::exists(tree + "/open"));
    EXPECT_TRUE(fs::exists(tree + "/locked/stuck.txt"));
    // TearDown cannot delete the stuck file unless this folder is writable again.
    fs::permissions(tree + "/locked", fs::perms::owner_all);
}

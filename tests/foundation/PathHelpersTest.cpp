/*
 * Runs the path helpers through tables of inputs and expected strings. The tables fix which
 * separators each helper understands, what becomes of empty and root paths, and how far .. may
 * climb. Apart from the current folder used at the end of the ResolvePath test, the cases are
 * plain text and need no files.
 */
#include "foundation/PathHelpers.h"

#include <gtest/gtest.h>

using namespace Lumo;

TEST(PathHelpers, NameAndFolderParts)
{
    struct Case
    {
        const char* name;
        std::string got;
        std::string want;
    };
    // Each row calls its helper while the table is built, so calls with different arguments share
    // one loop. The row name then tells which call failed.
    const Case cases[] = {
        {"name after /", GetFileName("a/b/c.txt"), "c.txt"},
        {"name after \\", GetFileName("a\\b\\c.txt"), "c.txt"},
        {"later \\ wins", GetFileName("a/b\\c"), "c"},
        {"later / wins", GetFileName("a\\b/c"), "c"},
        {"strip ext", GetFileName("dir/file.png", true), "file"},
        {"dot in folder only", GetFileName("a/b.c/d", true), "d"},
        {"last dot", GetFileName("x.tar.gz", true), "x.tar"},
        {"bare name", GetFileName("readme"), "readme"},
        {"trailing sep", GetFileName("dir/"), ""},
        {"dir", GetFileDir("a/b/c.txt"), "a/b"},
        {"dir keep sep", GetFileDir("a\\b\\c.txt", true), "a\\b\\"},
        {"dir of bare name", GetFileDir("c.txt"), ""},
        {"dir of root file", GetFileDir("/c.txt"), ""},
        {"remove one slash", RemoveTrailingSlash("a//"), "a/"},
        {"remove backslash", RemoveTrailingSlash("a\\"), "a"},
        {"remove none", RemoveTrailingSlash("a"), "a"},
        {"add to empty", AddTrailingSlash(""), ""},
        {"add", AddTrailingSlash("a"), "a\\"},
        {"add kept", AddTrailingSlash("a/"), "a/"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.want) << c.name;
}

TEST(PathHelpers, ResolvePath)
{
    struct Case
    {
        const char* path;
        const char* base;
        const char* want;
    };
    // The base counts as a folder, so ..\x against C:\a\b drops b. A path with its own root
    // ignores the base. Against ../up the first .. removes up and the second joins the .. that is
    // left, giving ../../f.
    const Case cases[] = {
        {"..\\x", "C:\\a\\b", "C:\\a\\x"},
        {"d:/y", "C:\\anything", "d:/y"},
        {"./p/q", "/r/s", "/r/s/p/q"},
        {"x", "C:", "C:x"},
        {"..\\..\\x", "C:\\a", "C:x"},   // climbs above the root
        {"p/q", "C:\\a", "C:\\a\\p\\q"}, // separators follow the base
        {"/abs/file", "/r/s", "/abs/file"},
        {"a/./b/../c", "/base/", "/base/a/c"},
        {"../../f", "../up", "../../f"},
        {"../../f", "../..", "../../../../f"}, // a base of climbs grows
        {"f", "", "f"},
        {"a//b", "/r", "/b"}, // a doubled separator restarts at the root
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResolvePath(c.path, c.base), c.want) << c.path << " against " << c.base;

    EXPECT_EQ(GetFullPath("x/y"), GetCurrentDir() + "/x/y");
    EXPECT_FALSE(GetCurrentDir().empty());
}

TEST(PathHelpers, CollapseParentDirs)
{
    struct Case
    {
        const char* path;
        const char* want;
    };
    // Folding repeats until no pair is left: a/b/c/../../d becomes a/b/../d and then a/d. A first
    // folder with no slash in front of it, as in x/../y, is kept, and so are paths written with
    // backslashes.
    const Case cases[] = {
        {"levels/packs/../x.cfg", "levels/x.cfg"},
        {"a/b/../c", "a/c"},
        {"x/../y", "x/../y"},
        {"a/b/c/../../d", "a/d"},
        {"/a/../b", "/b"},
        {"a\\b\\..\\c", "a\\b\\..\\c"},
        {"plain", "plain"},
    };
    for (const Case& c : cases) {
        std::string path = c.path;
        CollapseParentDirs(path);
        EXPECT_EQ(path, c.want) << c.path;
    }
}

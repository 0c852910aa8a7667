/*
 * Checks the answers to the Windows version queries and the trailing separator of the application
 * data folder.
 */
#include "foundation/SystemHelpers.h"

#include <gtest/gtest.h>

using namespace Lumo;

TEST(SystemHelpers, ModernWindowsAnswers)
{
    EXPECT_FALSE(IsWin9x());
    EXPECT_TRUE(IsVistaOrLater());
    EXPECT_TRUE(GrantEveryoneAccess("/nonexistent/anything"));
}

TEST(SystemHelpers, AppDataFolderEndsInSeparator)
{
    // The folder outlives the test, so it is put back at the end for tests that run later.
    const std::string before = GetAppDataFolder();
    struct Case
    {
        const char* set;
        const char* want;
    };
    // Either slash counts as a separator; a backslash is added only when both are missing, and an
    // empty folder stays empty.
    const Case cases[] = {
        {"/data/Halvane Games/Vexilorb", "/data/Halvane Games/Vexilorb\\"},
        {"/data/x/", "/data/x/"},
        {"C:\\data\\", "C:\\data\\"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SetAppDataFolder(c.set);
        EXPECT_EQ(GetAppDataFolder(), c.want) << c.set;
    }
    SetAppDataFolder(before);
}

/*
 * Checks listing and pruning of files named by a prefix, a number and a suffix, using real files
 * in a scratch folder.
 */
#include "foundation/NumberedFiles.h"

#include "common/TestEnv.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

TEST(NumberedFiles, ListAndDeleteOldest)
{
    const std::filesystem::path folder = std::filesystem::path(LumoTest::ScratchDir()) / "autosaves";
    std::filesystem::create_directories(folder);
    for (const char* name :
         {"autosave3.sav", "autosave7.sav", "autosave7x.sav", "autosaveA.sav", "other1.sav"})
        std::ofstream(folder / name) << "x";
    const std::string prefix = folder.string() + "/autosave";

    // The 42 shows that the set is replaced, not added to. Only 3 and 7 qualify, since 7x and A
    // are not whole numbers.
    std::set<int> numbers{42};
    EXPECT_TRUE(Lumo::ListNumberedFiles(prefix, ".sav", &numbers));
    EXPECT_EQ(numbers, (std::set<int>{3, 7}));

    // With two files present, a limit of 3 deletes nothing and a limit of 2 deletes the lowest
    // number, leaving one. Both calls return the highest number, 7.
    EXPECT_EQ(Lumo::DeleteNumberedFiles(prefix, ".sav", 3, true), 7);
    EXPECT_TRUE(std::filesystem::exists(folder / "autosave3.sav"));
    EXPECT_EQ(Lumo::DeleteNumberedFiles(prefix, ".sav", 2, true), 7);
    EXPECT_FALSE(std::filesystem::exists(folder / "autosave3.sav"));
    EXPECT_TRUE(std::filesystem::exists(folder / "autosave7.sav"));

    EXPECT_FALSE(Lumo::ListNumberedFiles(folder.string() + "/none", ".sav", &numbers));
    EXPECT_TRUE(numbers.empty());
    EXPECT_EQ(Lumo::DeleteNumberedFiles(folder.string() + "/none", ".sav", 0, true), 0);
    EXPECT_FALSE(Lumo::ListNumberedFiles(LumoTest::ScratchDir() + "/missing/autosave", ".sav", nullptr));
}

} // namespace

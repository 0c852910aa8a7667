/*
 * Checks the move of an old player folder out of the program folder into the data folder, on real
 * folders below the scratch directory. Each test builds its own old folder, calls the migration
 * and then looks at both places, since the return value alone does not show what was moved.
 */
#include "common/TestEnv.h"
#include "game/data/DataMigration.h"
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace Lumo;
namespace fs = std::filesystem;

namespace {

struct DataMigrationTest : ::testing::Test
{
    fs::path root = fs::path(LumoTest::ScratchDir()) / "migration";
    // Both folder strings end in a slash, which the migration is given as is and the "missing/"
    // case builds on.
    std::string program = (root / "program").string() + "/";
    std::string data = (root / "data" / "Halvane").string() + "/";

    void SetUp() override
    {
        // Clears what an interrupted run may have left. The data folder is not created, so the
        // migration has to make it.
        fs::remove_all(root);
        fs::create_directories(root / "program");
    }
    void TearDown() override { fs::remove_all(root); }
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // migration runs.
    static void Write(const fs::path& path) { std::ofstream(path) << "profile"; }
};

} // namespace

TEST_F(DataMigrationTest, MovesTheOldFolderOnceIntoAPrivateDataFolder)
{
    fs::create_directories(root / "program" / "userdata");
    Write(root / "program" / "userdata" / "users.dat");
    ASSERT_TRUE(MigrateOldPlayerFolder(program, data));
    EXPECT_TRUE(fs::exists(fs::path(data) / "userdata" / "users.dat"));
    EXPECT_FALSE(fs::exists(root / "program" / "userdata"));
    struct stat info{};
    ASSERT_EQ(stat((root / "data" / "Halvane").c_str(), &info), 0);
    // The mask 077 keeps the group and other bits: 0700 gives 0, while 0750 would give 050 and
    // fail.
    EXPECT_EQ(info.st_mode & 077, 0u); // no access for group or others

    // A second start finds the data folder's "userdata" and leaves a new old folder where it is.
    fs::create_directories(root / "program" / "userdata");
    EXPECT_FALSE(MigrateOldPlayerFolder(program, data));
    EXPECT_TRUE(fs::exists(root / "program" / "userdata"));
}

TEST_F(DataMigrationTest, NeverMovesALinkOrAFile)
{
    fs::create_directories(root / "elsewhere");
    Write(root / "elsewhere" / "users.dat");
    fs::create_directory_symlink(root / "elsewhere", root / "program" / "userdata");
    EXPECT_FALSE(MigrateOldPlayerFolder(program, data));
    EXPECT_FALSE(fs::exists(fs::path(data) / "userdata"));
    // The link's target must keep its content as well.
    EXPECT_TRUE(fs::exists(root / "elsewhere" / "users.dat"));

    // Removes the link itself and not its target, which frees the name for a plain file.
    fs::remove(root / "program" / "userdata");
    Write(root / "program" / "userdata");
    EXPECT_FALSE(MigrateOldPlayerFolder(program, data));
    EXPECT_FALSE(MigrateOldPlayerFolder(program + "missing/", data));
}

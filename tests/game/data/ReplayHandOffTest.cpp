/*
 * Checks the ways a replay path reaches the game, which are a command line, a dropped file and a
 * small hand-off file, and then which replay files are accepted. The path tests compare plain
 * strings. The others build container bytes in memory, often with one field that contradicts the
 * rest, and check them directly or through files in a scratch folder. The hand-off file is written
 * by one call and consumed by another, and the tests also kill a writer midway to see what it
 * leaves.
 */
#include "common/KilledWriter.h"
#include "common/TestEnv.h"
#include "game/data/ReplayHandOff.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>


using namespace Lumo;
namespace RH = Lumo::ReplayHandOff;

namespace {

// Writes the low byte first whatever the machine's own order: 82 becomes 82, 0, 0, 0.
void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A container of the given version with snapshots of the given lengths (filled with 0xAB).
std::vector<uint8_t> Container(uint32_t version, std::vector<uint32_t> lengths, int claimed = -1)
{
    std::vector<uint8_t> out;
    PutU32(out, version);
    // Versions from 70 on carry four more bytes, the score, ahead of the count. The count thus
    // starts at offset 8 in those and at offset 4 in older ones.
    if (version >= 70)
        PutU32(out, 1234);
    // A claimed count of zero or more replaces the real one, which lets a test announce more
    // snapshots than it stores. The default of -1 uses the real count.
    const int count = claimed >= 0 ? claimed : static_cast<int>(lengths.size());
    out.push_back(static_cast<uint8_t>(count));
    out.push_back(static_cast<uint8_t>(count >> 8));
    for (uint32_t length : lengths) {
        PutU32(out, length);
        out.insert(out.end(), length, 0xAB);
    }
    return out;
}

std::string Scratch(const std::string& name)
{
    const std::string folder = LumoTest::ScratchDir() + "/replay-handoff/";
    std::filesystem::create_directories(folder);
    const std::string path = folder + name;
    // Clears what an earlier run or test left, so the returned path has nothing at it. When
    // nothing is there, remove just returns false. A link is removed itself, not its target.
    std::filesystem::remove(path);
    return path;
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // The stream is a temporary that closes at the end of this statement, so the whole file is
    // written when the function returns.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<std::streamsize>(bytes.size()));
}

} // namespace

TEST(ReplayHandOffTest, ParametersNameAReplayOnlyInTheirTwoForms)
{
    // The option name must be exactly "-replay" and then yields its value. Otherwise the name
    // itself is taken as the path if it contains ".rplx" in lower case. The value is not searched,
    // which is why "-Replay" with "best.rplx" gives nothing.
    struct Case
    {
        const char* name;
        const char* value;
        const char* path;
    } cases[] = {
        {"-replay", "shots/best.rplx", "shots/best.rplx"},
        {"-replay", "", ""},
        {"-Replay", "best.rplx", ""},             // the option is exact
        {"/home/p/best.rplx", "", "/home/p/best.rplx"}, // a bare path is taken whole
        {"best.rplx.old", "", "best.rplx.old"}, // ".rplx" anywhere
        {"BEST.RPLX", "", ""},                    // letter case as written on the command line
        {"-crash", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RH::PathOfParam(c.name, c.value), c.path) << c.name << "=" << c.value;
}

TEST(ReplayHandOffTest, AHandedCommandLineGivesOnlyItsReplayAndRunsNothingElse)
{
    // The quotes keep the blank inside the path and are stripped from the result. The other
    // options, with or without a value, add nothing to it.
    EXPECT_EQ(RH::PathOfHandedCommandLine("-crash -record -demofile=/tmp/x -replay=\"my shots/a.rplx\" -bogus"),
              "my shots/a.rplx");
    // A bare path and the option compete on equal terms; position decides.
    EXPECT_EQ(RH::PathOfHandedCommandLine("first.rplx -replay=second.rplx"), "second.rplx") << "the last wins";
    EXPECT_EQ(RH::PathOfHandedCommandLine("-crash -screensaver -unknown"), "");
}

TEST(ReplayHandOffTest, OnlyTheFirstDroppedFileCounts)
{
    EXPECT_EQ(RH::PathOfDrop({"/d/Shot.RPLX", "/d/other.rplx"}), "/d/Shot.RPLX") << "any case when dropped";
    EXPECT_EQ(RH::PathOfDrop({"/d/notes.txt", "/d/shot.rplx"}), "") << "a later replay does not count";
    EXPECT_EQ(RH::PathOfDrop({}), "");
}

TEST(ReplayHandOffTest, TheContainerIsBoundsChecked)
{
    // The rows sit at the limits: version 82 is accepted and 83 is not, and fifty snapshots are
    // too many. Version 49 passes with a count of zero, while the same count fails at version 82.
    // The last row has nine bytes, which covers the version, the score and half of the two-byte
    // count.
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        bool ok;
    } cases[] = {
        {"version 49 is one snapshot", Container(49, {}, 0), true},
        {"version 69 has no score", Container(69, {30}), true},
        {"one snapshot", Container(82, {30}), true},
        {"three snapshots", Container(82, {30, 1, 400}), true},
        {"newer than the game", Container(83, {30}), false},
        {"negative version", Container(0xFFFFFFFFu, {30}), false},
        {"no snapshot", Container(82, {}, 0), false},
        {"more snapshots than play keeps", Container(82, std::vector<uint32_t>(50, 1)), false},
        {"an empty snapshot", Container(82, {30, 0}), false},
        {"count above the data", Container(82, {30, 30}, 3), false},
        {"too short for the count", std::vector<uint8_t>{82, 0, 0, 0, 1, 2, 3, 4, 1}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RH::CheckContainer(c.bytes.data(), c.bytes.size()), c.ok) << c.what;
    // A length past the end, including one that would wrap the offset.
    std::vector<uint8_t> lying = Container(82, {30});
    // Offsets 10 to 13 hold the first snapshot's length, after 4 bytes of version, 4 of score and
    // 2 of count. Its data starts at 14, and 14 + 0xFFFFFFFF wraps to 13 in 32 bits, which would
    // look like an offset inside the data.
    lying[10] = 0xFF, lying[11] = 0xFF, lying[12] = 0xFF, lying[13] = 0xFF;
    EXPECT_FALSE(RH::CheckContainer(lying.data(), lying.size()));
}

TEST(ReplayHandOffTest, OnlyARegularReplayFileOfASaneSizeIsRead)
{
    const std::vector<uint8_t> good = Container(82, {40});
    const std::string file = Scratch("good.rplx");
    WriteBytes(file, good);
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(RH::ReadReplayFile(file, bytes));
    EXPECT_EQ(bytes, good);

    const std::string upper = Scratch("GOOD.RPLX");
    WriteBytes(upper, good);
    // On disk the extension may be in upper case, as with a dropped file but unlike a bare path on
    // the command line.
    EXPECT_TRUE(RH::ReadReplayFile(upper, bytes));

    const std::string link = Scratch("link.rplx");
    std::filesystem::create_symlink(file, link);
    EXPECT_FALSE(RH::ReadReplayFile(link, bytes)) << "a link is not followed";
    // The vector still held the replay from the read before, so a refused read has to empty it.
    EXPECT_TRUE(bytes.empty());

    const std::string wrongName = Scratch("good.rplx.txt");
    WriteBytes(wrongName, good);
    EXPECT_FALSE(RH::ReadReplayFile(wrongName, bytes));

    const std::string tiny = Scratch("tiny.rplx");
    WriteBytes(tiny, std::vector<uint8_t>(RH::MIN_REPLAY_BYTES, 0));
    EXPECT_FALSE(RH::ReadReplayFile(tiny, bytes));

    const std::string huge = Scratch("huge.rplx");
    // The comma operator writes the file first and then yields its path, because resize_file needs
    // an existing file. The result starts with a valid container and is one byte above the limit.
    std::filesystem::resize_file((WriteBytes(huge, good), huge), RH::MAX_REPLAY_BYTES + 1);
    EXPECT_FALSE(RH::ReadReplayFile(huge, bytes));

    const std::string folder = Scratch("folder.rplx");
    std::filesystem::create_directories(folder);
    EXPECT_FALSE(RH::ReadReplayFile(folder, bytes));
    std::filesystem::remove(folder);

    const std::string damaged = Scratch("damaged.rplx");
    // Announces five snapshots but stores two, so the name and kind of file are fine and the
    // content is what fails.
    WriteBytes(damaged, Container(82, {40, 40}, 5));
    EXPECT_FALSE(RH::ReadReplayFile(damaged, bytes));
    EXPECT_FALSE(RH::ReadReplayFile(Scratch("absent.rplx"), bytes));
}

TEST(ReplayHandOffTest, AKilledWriterLeavesTheOldOrTheNewHandOffAndItIsPrivate)
{
    const std::string file = Scratch("killed-replayfile.txt");
    std::filesystem::remove(file);
    // The file exists beforehand with wider permissions, to show that writing ends with owner read
    // and write alone and does not inherit the old mode.
    std::ofstream(file) << "left by someone\n";
    std::filesystem::permissions(file, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                           std::filesystem::perms::others_read);
    ASSERT_TRUE(RH::WriteHandOffFile(file, "/first.rplx"));
    EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
        << "a file that was there keeps no mode of its own";
    // Both lines are 407 bytes long and differ in 400 of them. A mix of the two would have the
    // right size but match neither.
    const std::string lines[2] = {"/" + std::string(400, 'a') + ".rplx\n", "/" + std::string(400, 'b') + ".rplx\n"};
    for (int round = 0; round < 10; ++round) {
        // The first argument grows from 2 to 11 over the rounds, so the kill does not fall at the
        // same point each time. The writer alternates between the two lines.
        ASSERT_TRUE(LumoTest::KillWriterAfter(2 + round, [&](int save) {
            const std::string& line = lines[save % 2];
            // The line end is cut off here because WriteHandOffFile refuses a path containing one
            // and adds its own, which the comparison below includes.
            return RH::WriteHandOffFile(file, line.substr(0, line.size() - 1));
        })) << "the writer stopped in round " << round;
        std::ifstream in(file, std::ios::binary);
        const std::string held((std::istreambuf_iterator<char>(in)), {});
        // "/first.rplx" is not accepted either, so at least one save must have finished before the
        // kill in round 0.
        EXPECT_TRUE(held == lines[0] || held == lines[1]) << "round " << round << " left " << held.size() << " bytes";
    }
}

TEST(ReplayHandOffTest, TheHandOffFileCarriesOneTrimmedLineAndIsUsedOnce)
{
    const std::string file = Scratch("replayfile.txt");
    ASSERT_TRUE(RH::WriteHandOffFile(file, "/home/p/my shot.rplx"));
    EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    std::string path;
    ASSERT_TRUE(RH::TakeHandOffFile(file, path));
    EXPECT_EQ(path, "/home/p/my shot.rplx");
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_FALSE(RH::TakeHandOffFile(file, path)) << "gone after one read";

    // Blanks and tabs before the path go, as does the carriage return after it, and the second
    // line is ignored.
    std::ofstream(file) << " \t/a/b.rplx\r\n second line\n";
    ASSERT_TRUE(RH::TakeHandOffFile(file, path));
    EXPECT_EQ(path, "/a/b.rplx");
    // Creates an empty file. Taking it succeeds and must overwrite the path left from the step
    // before.
    std::ofstream(file) << "";
    ASSERT_TRUE(RH::TakeHandOffFile(file, path));
    EXPECT_EQ(path, "") << "an empty file empties the path";

    EXPECT_FALSE(RH::WriteHandOffFile(file, "two\nlines.rplx")) << "a line end would change the line";

    // A link in place of the file is removed, and what it points at is neither read nor touched.
    const std::string target = Scratch("target.txt");
    std::ofstream(target) << "/secret.rplx\n";
    // Needs the name to be free, as create_symlink fails on an existing one. It is, because the
    // last take removed the file and the refused write left none.
    std::filesystem::create_symlink(target, file);
    ASSERT_TRUE(RH::TakeHandOffFile(file, path));
    EXPECT_EQ(path, "");
    // Asks about the link itself; a plain exists would follow it to the target.
    EXPECT_FALSE(std::filesystem::is_symlink(file));
    EXPECT_TRUE(std::filesystem::exists(target));
}

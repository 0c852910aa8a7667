/*
 * Checks how a file dialog request turns into a zenity command line, and how the outcome of
 * running such a program comes back as a path or as plain false. The first test compares argument
 * lists without starting a process. The other two put a fake program in place of the chooser and
 * then call RunFileDialog. The chosen program is process-wide state, so both of them hold a
 * ProgramReset for their whole length.
 */
#include "platform/FileDialogProgram.h"

#include "common/FakeDialogProgram.h"
#include "common/TestEnv.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using Platform::FileDialogRequest;

using LumoTest::MakeFakeProgram;

// Gives an empty string when the file cannot be opened, so a fake that left no argument record
// shows up as a plain mismatch.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Works through its destructor so the setting is put back even when an ASSERT leaves the test
// early; otherwise later tests would inherit a fake.
struct ProgramReset
{
    ~ProgramReset() { Platform::SetFileDialogProgram(""); }
};

TEST(FileDialogProgram, ArgumentList)
{
    struct Case
    {
        const char* name;
        FileDialogRequest request;
        std::vector<std::string> args;
    };
    // Computed at run time because the expected start path depends on where the tests run: folder
    // "levels\packs" and file "one.dat" become this prefix plus "levels/packs/one.dat".
    const std::string here = std::filesystem::current_path().string() + "/";
    // Zenity splits a filter at the bar, so a bar inside a description turns into a slash: "a|b"
    // with "*.dat;*.txt" gives "a/b | *.dat *.txt". A filter without a description shows its
    // pattern instead.
    const Case cases[] = {
        {"bare open", {}, {"zenity", "--file-selection"}},
        // The chooser does not share our working folder's meaning: a relative start goes from it.
        {"save with prompt, folder and file",
         {true, true, "Save Level", {{"*.dat", "Level files"}}, "one.dat", "levels\\packs"},
         {"zenity", "--file-selection", "--save", "--confirm-overwrite", "--title=Save Level",
          "--filename=" + here + "levels/packs/one.dat", "--file-filter=Level files | *.dat"}},
        {"a relative folder alone", {true, false, "", {}, "", "./levels"},
         {"zenity", "--file-selection", "--save", "--filename=" + here + "levels/"}},
        {"prompt ignored for open, several globs, bar in the description",
         {false, true, "", {{"*.dat;*.txt", "a|b"}, {"*.*", ""}}, "", "/tmp/"},
         {"zenity", "--file-selection", "--filename=/tmp/", "--file-filter=a/b | *.dat *.txt",
          "--file-filter=*.* | *.*"}},
        {"absolute file name wins over the folder",
         {false, false, "", {}, "/home/x/a.dat", "/tmp"},
         {"zenity", "--file-selection", "--filename=/home/x/a.dat"}},
        {"shell characters stay plain arguments",
         {false, false, "$(rm -rf ~); `x`", {}, "", ""},
         {"zenity", "--file-selection", "--title=$(rm -rf ~); `x`"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Platform::BuildFileDialogArguments(c.request), c.args) << c.name;
}

TEST(FileDialogProgram, RunsTheProgramAndReadsTheChoice)
{
    ProgramReset reset;
    std::string program = MakeFakeProgram("chooser-ok", "/data/levels/my level.dat\n", 0);
    Platform::SetFileDialogProgram(program);
    FileDialogRequest request;
    request.mTitle = "Load 'Level' \"x\"";
    std::string chosen;
    ASSERT_TRUE(Platform::RunFileDialog(request, chosen));
    EXPECT_EQ(chosen, "/data/levels/my level.dat");
    // One argument per line: the quotes in the title arrive untouched, since no shell parses them.
    // The newline after the printed path is cut, while the space inside it stays.
    EXPECT_EQ(ReadAll(program + ".args"), "--file-selection\n--title=Load 'Level' \"x\"\n");
}

TEST(FileDialogProgram, CancelAndFailuresGiveFalse)
{
    ProgramReset reset;
    struct Case
    {
        const char* name;
        std::string program;
    };
    const Case cases[] = {
        {"cancelled", MakeFakeProgram("chooser-cancel", "", 1)},
        {"empty answer", MakeFakeProgram("chooser-empty", "", 0)},
        {"path too long", MakeFakeProgram("chooser-long", std::string(9000, 'a'), 0)},
        {"not installed", LumoTest::ScratchDir() + "/no-such-chooser"},
    };
    for (const Case& c : cases) {
        Platform::SetFileDialogProgram(c.program);
        // Wrapping the literal in std::string compares the text; two bare pointers would compare
        // addresses.
        EXPECT_EQ(Platform::IsFileDialogAvailable(), c.name != std::string("not installed")) << c.name;
        // A known value shows that a failed run leaves the caller's string alone.
        std::string chosen = "unchanged";
        EXPECT_FALSE(Platform::RunFileDialog({}, chosen)) << c.name;
        EXPECT_EQ(chosen, "unchanged") << c.name;
    }
}

} // namespace

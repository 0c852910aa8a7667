/*
 * Drives FileDialog against a small shell script that takes the place of the external chooser, so
 * no window opens. Answer() writes and installs the script, DoDialog() runs it, and its printed
 * line and exit code act as the user's choice. The remembered folder and file are registry values
 * under KEY, named by a prefix plus _dir or _file; tests use separate prefixes so that one does
 * not see another's values.
 */
#include "foundation/FileDialog.h"

#include "common/TestEnv.h"
#include "platform/FileDialogProgram.h"
#include "platform/Registry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

const char* const KEY = "SOFTWARE\\Halvane Games\\DialogTest";

// The chooser stand-in answers with a fixed reply and notes the arguments it was given on one line.
class FileDialogTest : public ::testing::Test
{
protected:
    // The program path is set for the whole process, so a later test would otherwise run this
    // script.
    void TearDown() override { Platform::SetFileDialogProgram(""); }

    void Answer(const std::string& reply, int exitCode)
    {
        std::string path = LumoTest::ScratchDir() + "/fake-chooser";
        {
            // The inner scope closes the stream before the script runs: text could still be
            // buffered, and Linux refuses to execute a file that is open for writing.
            std::ofstream script(path);
            // Single quotes keep spaces in the reply, but a reply that contains a single quote
            // would break the script.
            script << "#!/bin/sh\necho \"$@\" > '" << path << ".seen'\nprintf '%s\\n' '" << reply
                   << "'\nexit " << exitCode << "\n";
        }
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        Platform::SetFileDialogProgram(path);
        mSeen = path + ".seen";
        // Drops the arguments noted by an earlier script, so Seen() stays empty until a new dialog
        // has run.
        std::filesystem::remove(mSeen);
    }

    std::string Seen() const
    {
        std::ifstream in(mSeen);
        std::string line;
        std::getline(in, line);
        return line;
    }

    static void Remember(const std::string& prefix, const std::string& dir, const std::string& file)
    {
        // The extra byte stores the terminating zero, which a value needs to be restored as a
        // string.
        Platform::RegWriteValue(Platform::HKEY_CURRENT_USER, KEY, prefix + "_dir", Platform::REG_SZ,
                                dir.c_str(), static_cast<uint32_t>(dir.size() + 1));
        Platform::RegWriteValue(Platform::HKEY_CURRENT_USER, KEY, prefix + "_file", Platform::REG_SZ,
                                file.c_str(), static_cast<uint32_t>(file.size() + 1));
    }

    std::string mSeen;
};

TEST_F(FileDialogTest, OptionsFollowTheKindOfDialog)
{
    FileDialog open(false);
    open.SetOverwritePrompt(true);
    EXPECT_FALSE(open.GetOverwritePrompt());
    EXPECT_TRUE(open.GetFileMustExist());

    FileDialog save(true);
    save.SetOverwritePrompt(true);
    EXPECT_TRUE(save.GetOverwritePrompt());
    EXPECT_FALSE(save.GetFileMustExist());
    EXPECT_EQ(save.GetFileName(), "");
}

TEST_F(FileDialogTest, ChoosingRemembersFileAndFolder)
{
    Answer("/home/p/levels/Pack One/castle.dat", 0);
    FileDialog save(true);
    save.SetRegistryKey(KEY, "LevelFile");
    save.SetTitle("Save Level");
    save.AddFilter("*.dat", "Levels");
    ASSERT_TRUE(save.DoDialog(nullptr));
    EXPECT_EQ(save.GetFileName(), "/home/p/levels/Pack One/castle.dat");
    EXPECT_EQ(save.LoadLastFile(), "castle.dat");
    EXPECT_EQ(save.LoadLastDir(), "/home/p/levels/Pack One");

    // The next dialog starts where the last one ended.
    Answer("plain.dat", 0);
    FileDialog again(false);
    again.SetRegistryKey(KEY, "LevelFile");
    ASSERT_TRUE(again.DoDialog(nullptr));
    // The remembered folder and file are joined again with a slash; echo shows no quotes around
    // the space.
    EXPECT_EQ(Seen(), "--file-selection --filename=/home/p/levels/Pack One/castle.dat");
    // A bare file name has no folder part.
    EXPECT_EQ(again.LoadLastFile(), "plain.dat");
    EXPECT_EQ(again.LoadLastDir(), "");
}

TEST_F(FileDialogTest, CancelChangesNothingElse)
{
    Remember("Cancel", "/kept", "kept.dat");
    // The script prints a path even here, so only exit code 1 marks the cancel.
    Answer("/ignored/x.dat", 1);
    FileDialog open(false);
    open.SetRegistryKey(KEY, "Cancel");
    EXPECT_FALSE(open.DoDialog(nullptr));
    EXPECT_EQ(open.GetFileName(), "");
    EXPECT_EQ(open.LoadLastDir(), "/kept");
    EXPECT_EQ(open.LoadLastFile(), "kept.dat");

    Platform::SetFileDialogProgram(LumoTest::ScratchDir() + "/not-installed");
    EXPECT_FALSE(open.DoDialog(nullptr));
}

TEST_F(FileDialogTest, InitialFolderAndRememberedValues)
{
    Remember("Init", "C:\\games\\levels", "a.dat");
    FileDialog keep(false);
    keep.SetRegistryKey(KEY, "Init");
    // Unforced, the call gives way to the remembered folder; forced, it wins. Without a registry
    // key nothing is remembered, so the unforced call takes effect as well.
    keep.SetInitialDir("/other", false);
    EXPECT_EQ(keep.GetInitialDir(), "");
    keep.SetInitialDir("/other", true);
    EXPECT_EQ(keep.GetInitialDir(), "/other");

    FileDialog noKey(false);
    noKey.SetInitialDir("/other", false);
    EXPECT_EQ(noKey.GetInitialDir(), "/other");
    EXPECT_EQ(noKey.LoadLastDir(), "");

    // 4095 characters fit the value area with their terminating zero; 4096 do not.
    struct Case
    {
        size_t length;
        bool restored;
    };
    for (Case c : {Case{4095, true}, Case{4096, false}, Case{10000, false}}) {
        std::string dir(c.length, 'd');
        Remember("Long", dir, "f");
        FileDialog d(false);
        d.SetRegistryKey(KEY, "Long");
        EXPECT_EQ(d.LoadLastDir(), c.restored ? dir : std::string()) << c.length;
        // The two values are restored independently, so an overlong folder does not cost the file
        // name.
        EXPECT_EQ(d.LoadLastFile(), "f");
    }
    // Values stored without their zero or of another type are not strings to restore.
    std::string full(4096, 'e');
    // These 4096 bytes fill the value area exactly and leave no room for an ending zero.
    Platform::RegWriteValue(Platform::HKEY_CURRENT_USER, KEY, "Raw_dir", Platform::REG_SZ, full.data(), 4096);
    uint32_t number = 7;
    Platform::RegWriteValue(Platform::HKEY_CURRENT_USER, KEY, "Raw_file", Platform::REG_DWORD, &number, 4);
    FileDialog raw(false);
    raw.SetRegistryKey(KEY, "Raw");
    EXPECT_EQ(raw.LoadLastDir(), "");
    EXPECT_EQ(raw.LoadLastFile(), "");
}

} // namespace

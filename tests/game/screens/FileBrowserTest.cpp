/*
 * Drives the replay and level file browsers against real files in a scratch folder, with the fake
 * hosts standing in for the game and the board. A test creates files, builds a dialog, then calls
 * its handlers directly and checks three things: the list and name field, the files on disk, and
 * the calls the hosts logged. Dialogs on the stack serve tests that need no application. Those
 * that open further dialogs are allocated with new and handed to mApp, and are killed and flushed
 * through the safe-delete list before the test ends.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "FakeScreenHosts.h"
#include "game/StandIns.h"
#include "SkinFixture.h"
#include "common/TestEnv.h"
#include "foundation/DataWriter.h"
#include "game/data/PlayerInfo.h"
#include "game/board/Board.h"
#include "game/screens/EditDialog.h"
#include "game/screens/LevelFileDialog.h"
#include "game/screens/ReplayFileDialog.h"
#include "game/screens/SkinFactories.h"
#include "platform/Shell.h"
#include "widgets/DialogButton.h"
#include "widgets/ListWidget.h"

using namespace Lumo;
using namespace ScreenTest;
namespace fs = std::filesystem;

namespace {

// Copies the list's text so that a whole listing can be compared at once, order included.
std::vector<std::string> Lines(ListWidget& list)
{
    std::vector<std::string> lines;
    for (int i = 0; i < list.GetLineCount(); ++i)
        lines.push_back(list.GetStringAt(i));
    return lines;
}

// The stream is a temporary, so the file is flushed and closed before the function returns and a
// dialog built next sees all its bytes. It creates no folders: the parent has to exist already.
void Touch(const std::string& path, const std::string& bytes = "x")
{
    std::ofstream(path, std::ios::binary) << bytes;
}

class FileBrowserTest : public LumoTest::SkinTest
{
protected:
    // Names the folder after the running test, so tests don't see each other's files, and empties
    // it first because an earlier run may have left some behind. The path ends in a slash, since
    // file names are appended to it directly.
    FileBrowserTest()
    {
        mFolder = LumoTest::ScratchDir() + "/browser-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
        fs::remove_all(mFolder);
        fs::create_directories(mFolder + "userdata/replays");
        fs::create_directories(mFolder + "levelpacks");
        mHost.mDataFolder = mFolder;
    }
    std::string Replays() const { return mFolder + "userdata/replays/"; }

    std::string mFolder;
    // These are destroyed before the members of the base class, so a dialog holding references to
    // them must not be left for the base class to clean up. That is why tests flush the
    // safe-delete list themselves.
    FakeScreenHost mHost;
    FakeBoardHost mBoard;
};

TEST(FileBrowserNames, ATypedNameCannotReachOutsideItsFolder)
{
    // The table fixes the rules for a typed name. A dot, slash, backslash or tab is refused
    // wherever it stands, and a space or an opening bracket is refused at the start. Device names
    // fail in any case, also with more text after a space ("Lpt9 x"), while "Console" and "COM"
    // are no device names and pass. The last two rows set the limit: 26 letters and 6 digits make
    // 32 characters and pass, one digit more fails.
    const std::pair<const char*, bool> cases[] = {
        {"Replay3", true},      {"My shot (2)", true}, {"a-b_c", true},  {"", false},
        {"..", false},          {"../etc", false},     {"a/b", false},   {"a\\b", false},
        {".hidden", false},     {" lead", false},      {"(x", false},    {"CON", false},
        {"nul", false},         {"com1", false},       {"Lpt9 x", false}, {"Console", true},
        {"COM", true},          {"a.b", false},        {"tab\there", false},
        {"abcdefghijklmnopqrstuvwxyz0123456", false}, {"abcdefghijklmnopqrstuvwxyz012345", true},
    };
    for (const auto& [name, safe] : cases)
        EXPECT_EQ(FileBrowserDialog::IsSafeName(name), safe) << name;
}

TEST_F(FileBrowserTest, AnEmptyFolderOffersReplay1)
{
    // Removes the folder itself, not just its contents, so the browser must also cope with a
    // folder that is not there.
    fs::remove_all(Replays());
    ReplayFileDialog dialog(mHost, mBoard, true, -1, false);
    EXPECT_TRUE(Lines(*dialog.mList).empty());
    EXPECT_EQ(dialog.GetNameText(), "Replay1");
    EXPECT_EQ(dialog.mYesButton->mLabel, "Save");
    EXPECT_EQ(dialog.mNoButton->mLabel, "Cancel");
}

TEST_F(FileBrowserTest, ReplaysAreListedCapitalisedAndSortedAndTheDefaultNameFollowsTheHighestNumber)
{
    for (const char* name : {"Replay3.rplx", "replay7.rplx", "Best.rplx", "notes.txt"})
        Touch(Replays() + name);
    ReplayFileDialog dialog(mHost, mBoard, true, -1, false);
    // The file notes.txt is left out because only .rplx files count as replays. The list shows
    // "Replay7" for replay7.rplx, so a line's text need not equal the file name.
    EXPECT_EQ(Lines(*dialog.mList), (std::vector<std::string>{"Best", "Replay3", "Replay7"}));
    // One more than the highest number found, 7, not the first free number: Replay1 and Replay2
    // are unused here, yet neither is offered.
    EXPECT_EQ(dialog.GetNameText(), "Replay8");
    EXPECT_EQ(dialog.GetReplayPath("Replay7"), Replays() + "replay7.rplx") << "shown capitalised, found in any case";
    // No file matches, so the path is built from the name as typed; that is where a new replay
    // would be saved. An unsafe name gives an empty path instead.
    EXPECT_EQ(dialog.GetReplayPath("Fresh"), Replays() + "Fresh.rplx");
    EXPECT_EQ(dialog.GetReplayPath("../Best"), "");

    // Typing a listed name selects its line; one that sorts between lines selects none.
    dialog.mNameEdit->SetText("replay3");
    dialog.SyncListToName();
    EXPECT_EQ(dialog.mList->mSelectIdx, 1);
    dialog.mNameEdit->SetText("C");
    dialog.SyncListToName();
    EXPECT_EQ(dialog.mList->mSelectIdx, -1);

    dialog.mNameEdit->SetText("");
    dialog.mNameEdit->mCursorPos = 0;
    EXPECT_FALSE(dialog.AllowChar(0, '(')) << "never the first character";
    EXPECT_TRUE(dialog.AllowChar(0, 'R'));
    dialog.mNameEdit->SetText("R");
    // AllowChar depends on where the character would land, so the cursor is placed by hand. With
    // it behind the "R" a bracket is no longer first and is accepted, while a dot and a slash stay
    // refused.
    dialog.mNameEdit->mCursorPos = 1;
    dialog.mNameEdit->mHilitePos = -1;
    EXPECT_TRUE(dialog.AllowChar(0, '('));
    EXPECT_FALSE(dialog.AllowChar(0, '.'));
    EXPECT_FALSE(dialog.AllowChar(0, '/'));
}

TEST_F(FileBrowserTest, OpenModeSelectsTheProfilesLastReplay)
{
    Touch(Replays() + "Best.rplx");
    Touch(Replays() + "Zed.rplx");
    PlayerInfo profile;
    // Stored in lower case on purpose: the browser must find "Zed" regardless of case and show the
    // name as listed. The profile is declared before the dialog, so it outlives it.
    profile.mLastReplayName = "zed";
    mHost.mProfile = &profile;
    mBoard.mReplayMode = true;
    ReplayFileDialog dialog(mHost, mBoard, false, -1, false);
    EXPECT_EQ(dialog.GetNameText(), "Zed");
    EXPECT_EQ(dialog.mList->mSelectIdx, 1);
    EXPECT_EQ(dialog.mYesButton->mLabel, "Play");
    EXPECT_EQ(dialog.mNoButton->mLabel, "Main Menu");
}

TEST_F(FileBrowserTest, RenamingIgnoresACaseOnlyChangeAndRefusesAnExistingName)
{
    Touch(Replays() + "Replay2.rplx", "two");
    Touch(Replays() + "Best.rplx", "best");
    // Allocated with new because mApp takes the dialog over; KillDialog and ProcessSafeDeleteList
    // at the end of the test get rid of it.
    auto* dialog = new ReplayFileDialog(mHost, mBoard, false, -1, false);
    LayoutDialog(dialog, 400, false, 60);
    mApp.AddDialog(ReplayFileDialog::REPLAY_FILE_DIALOG_ID, dialog);
    dialog->mNameEdit->SetText("Replay2");
    dialog->ButtonReleased(ReplayFileDialog::RENAME_ID);
    // The rename button opens a second dialog that starts with the current name. Rename is then
    // called directly: it reads this dialog's text and returns true when the dialog may close.
    auto* rename = dynamic_cast<EditDialog*>(mApp.GetDialog(ReplayFileDialog::RENAME_DIALOG_ID));
    ASSERT_NE(rename, nullptr);
    EXPECT_EQ(rename->mDialogHeader, "Rename Replay");
    EXPECT_EQ(rename->GetText(), "Replay2");

    // Differs from the current name only in case. That counts as done, with no file moved and no
    // message, instead of as a clash of the replay with itself.
    rename->SetText("replay2");
    EXPECT_TRUE(dialog->Rename());
    EXPECT_TRUE(fs::exists(Replays() + "Replay2.rplx"));
    EXPECT_FALSE(fs::exists(Replays() + "replay2.rplx"));
    EXPECT_EQ(mApp.GetDialog(ReplayFileDialog::MESSAGE_ID), nullptr);

    // Clashes with Best.rplx although the case differs. False keeps the rename dialog open, so the
    // player can type another name.
    rename->SetText("best");
    EXPECT_FALSE(dialog->Rename()) << "the rename dialog stays open";
    auto* message = dynamic_cast<VexilDialog*>(mApp.GetDialog(ReplayFileDialog::MESSAGE_ID));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->mDialogHeader, "Rename Error");
    EXPECT_EQ(message->mDialogLines, "There is already another replay with that name.");
    EXPECT_TRUE(fs::exists(Replays() + "Replay2.rplx"));

    // The old message has to go first, since the next lookup uses the same id and would find it
    // instead of the new one.
    mApp.KillDialog(ReplayFileDialog::MESSAGE_ID);
    rename->SetText("..");
    EXPECT_FALSE(dialog->Rename()) << "a name that would leave the folder";
    message = dynamic_cast<VexilDialog*>(mApp.GetDialog(ReplayFileDialog::MESSAGE_ID));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->mDialogHeader, "Rename Error");

    // While a recording plays back nothing is moved.
    mHost.mPlayingRecording = true;
    rename->SetText("Fresh");
    // Reports success so that the dialog can close, but the file stays. Once the flag is cleared,
    // the same call with the same text moves it, and both list and name field follow.
    EXPECT_TRUE(dialog->Rename());
    EXPECT_TRUE(fs::exists(Replays() + "Replay2.rplx"));
    mHost.mPlayingRecording = false;
    EXPECT_TRUE(dialog->Rename());
    EXPECT_FALSE(fs::exists(Replays() + "Replay2.rplx"));
    EXPECT_TRUE(fs::exists(Replays() + "Fresh.rplx"));
    EXPECT_EQ(dialog->GetNameText(), "Fresh");
    EXPECT_EQ(Lines(*dialog->mList), (std::vector<std::string>{"Best", "Fresh"}));
    mApp.KillDialog(ReplayFileDialog::MESSAGE_ID);
    mApp.KillDialog(ReplayFileDialog::RENAME_DIALOG_ID);
    mApp.KillDialog(ReplayFileDialog::REPLAY_FILE_DIALOG_ID);
    mApp.ProcessSafeDeleteList();
}

TEST_F(FileBrowserTest, DeletingTheSelectedFirstLineSelectsTheNewFirstLine)
{
    for (const char* name : {"A.rplx", "B.rplx", "C.rplx"})
        Touch(Replays() + name);
    ReplayFileDialog dialog(mHost, mBoard, false, -1, false);
    // The last argument is the click count: 1 selects the line, while 2 would play it.
    dialog.ListClicked(0, 0, 1);
    // Set directly in place of asking for confirmation, so DeleteReplay knows which line to
    // remove.
    dialog.mDeleteLine = "A";
    dialog.DeleteReplay();
    EXPECT_FALSE(fs::exists(Replays() + "A.rplx"));
    EXPECT_EQ(Lines(*dialog.mList), (std::vector<std::string>{"B", "C"}));
    // "B" moves up into index 0, so the selection keeps its place and the name field takes over
    // the new line's text.
    EXPECT_EQ(dialog.mList->mSelectIdx, 0);
    EXPECT_EQ(dialog.GetNameText(), "B");
}

// The file written holds version 82, the last shot's score, the count and each snapshot with its length,
// and the board reads the same snapshots back.
TEST_F(FileBrowserTest, TheReplayFileIsWrittenAndReadBackForOneAndForSeveralShots)
{
    mBoard.mSnapshots = {{1, 2, 3}, {4, 5, 6, 7}, {8}};
    mBoard.mLastShotScore = 2500;
    struct Case
    {
        const char* name;
        // An index into the snapshots, with two special values: -1 takes the newest one and
        // ALL_SHOTS takes them all.
        int shot;
        std::vector<std::vector<uint8_t>> expected;
    };
    const Case cases[] = {
        {"the latest shot", -1, {{8}}},
        {"a chosen shot", 1, {{4, 5, 6, 7}}},
        {"all shots", ReplayFileDialog::ALL_SHOTS, {{1, 2, 3}, {4, 5, 6, 7}, {8}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReplayFileDialog dialog(mHost, mBoard, true, c.shot, false);
        // The first letter of the case name picks the file. Calling WriteReplayFile directly
        // raises no overwrite question, so two cases can use the same name.
        const std::string path = dialog.GetReplayPath(c.name[0] == 'a' ? "Many" : "One");
        ASSERT_TRUE(dialog.WriteReplayFile(path));
        std::ifstream in(path, std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(bytes, ReplayFileDialog::BuildReplayFile(2500, c.expected));
        // Stops the test here if the file is too short for the byte checks that follow.
        ASSERT_GE(bytes.size(), 10u);
        EXPECT_EQ(bytes[0], 82);
        // The score is stored low byte first: 2500 is 196 + 9 * 256, so byte 4 holds 196 and byte
        // 5 holds 9.
        EXPECT_EQ(bytes[4] | bytes[5] << 8, 2500);
        EXPECT_EQ(bytes[8], c.expected.size());

        // A real board reads the file, so writer and reader are checked against each other and not
        // only against BuildReplayFile. The newest snapshot must be the last one written: {8} when
        // all three are saved.
        Board board(LumoTest::NoServices(), LumoTest::NoDialogs());
        ASSERT_TRUE(board.ReadReplayBuffer(bytes));
        EXPECT_EQ(board.mLastShotScore, 2500);
        ASSERT_EQ(board.SnapshotCount(), c.expected.size());
        DataWriter* newest = board.NewestSnapshot();
        EXPECT_EQ(std::vector<uint8_t>(newest->GetDataPtr(), newest->GetDataPtr() + newest->GetDataLen()),
                  c.expected.back());
    }
}

TEST_F(FileBrowserTest, SavingAsksBeforeOverwritingThenAboutSavingAllAndTouchesNoFileDuringPlayback)
{
    mBoard.mSnapshots = {{1}, {2}};
    Touch(Replays() + "Replay1.rplx", "old");
    auto* dialog = new ReplayFileDialog(mHost, mBoard, true, 0, true);
    LayoutDialog(dialog, 400, false, 60);
    mApp.AddDialog(ReplayFileDialog::REPLAY_FILE_DIALOG_ID, dialog);
    dialog->mNameEdit->SetText("Replay1");
    dialog->ButtonReleased(Dialog::ID_YES);
    auto* overwrite = dynamic_cast<VexilDialog*>(mApp.GetDialog(ReplayFileDialog::OVERWRITE_QUESTION_ID));
    ASSERT_NE(overwrite, nullptr);
    EXPECT_EQ(overwrite->mDialogLines, "Replay1 already exists.  Do you want to overwrite it?");
    // The answer is delivered by calling the handler, as no button is clicked. Agreeing to
    // overwrite doesn't save yet: with two snapshots in hand, the browser next asks whether to
    // save all or one.
    dialog->DialogButtonReleased(ReplayFileDialog::OVERWRITE_QUESTION_ID, Dialog::ID_YES);
    auto* saveAll = dynamic_cast<VexilDialog*>(mApp.GetDialog(ReplayFileDialog::SAVE_ALL_QUESTION_ID));
    ASSERT_NE(saveAll, nullptr);
    EXPECT_EQ(saveAll->mYesButton->mLabel, "Save All");
    EXPECT_EQ(saveAll->mNoButton->mLabel, "Save Single");

    // Even with both questions answered, playback of a recording must leave the file alone, so it
    // still holds "old".
    mHost.mPlayingRecording = true;
    dialog->DialogButtonReleased(ReplayFileDialog::SAVE_ALL_QUESTION_ID, Dialog::ID_YES);
    std::ifstream kept(Replays() + "Replay1.rplx");
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>()), "old");
    mHost.mPlayingRecording = false;
    // Passing true stands for consent to overwrite, so no question comes up again. The size
    // matches a file with both snapshots, though the browser was opened for shot 0; the score is 0
    // because mLastShotScore was left at its default.
    ASSERT_TRUE(dialog->AcceptWithConsent(true));
    EXPECT_EQ(fs::file_size(Replays() + "Replay1.rplx"), ReplayFileDialog::BuildReplayFile(0, {{1}, {2}}).size());
    mApp.KillDialog(ReplayFileDialog::REPLAY_FILE_DIALOG_ID);
    mApp.ProcessSafeDeleteList();
}

// A replay that cannot be written says so.
TEST_F(FileBrowserTest, AReplayThatCannotBeSavedShowsFileError)
{
    mBoard.mSnapshots = {{1}};
    // A folder bearing the replay's file name makes opening it for writing fail. Consent is passed
    // as true below, so the failure comes from the write and not from the overwrite question.
    fs::create_directories(Replays() + "Stuck.rplx");
    auto* dialog = new ReplayFileDialog(mHost, mBoard, true, 0, true);
    LayoutDialog(dialog, 400, false, 60);
    mApp.AddDialog(ReplayFileDialog::REPLAY_FILE_DIALOG_ID, dialog);
    dialog->mNameEdit->SetText("Stuck");
    EXPECT_FALSE(dialog->AcceptWithConsent(true));
    auto* message = dynamic_cast<VexilDialog*>(mApp.GetDialog(ReplayFileDialog::MESSAGE_ID));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->mDialogHeader, "File Error");
    EXPECT_EQ(message->mDialogLines, "Unable to save replay file.");
    mApp.KillDialog(ReplayFileDialog::MESSAGE_ID);

    mApp.KillDialog(ReplayFileDialog::REPLAY_FILE_DIALOG_ID);
    mApp.ProcessSafeDeleteList();
}

TEST_F(FileBrowserTest, OpeningAMissingReplayShowsFileErrorAndAGoodOnePlays)
{
    Touch(Replays() + "Best.rplx");
    PlayerInfo profile;
    mHost.mProfile = &profile;
    mBoard.mVisible = false;
    auto* dialog = new ReplayFileDialog(mHost, mBoard, false, -1, false);
    LayoutDialog(dialog, 400, false, 60);
    mApp.AddDialog(ReplayFileDialog::REPLAY_FILE_DIALOG_ID, dialog);
    dialog->mNameEdit->SetText("Gone");
    EXPECT_FALSE(dialog->AcceptWithConsent(false));
    auto* message = dynamic_cast<VexilDialog*>(mApp.GetDialog(ReplayFileDialog::MESSAGE_ID));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->mDialogHeader, "File Error");
    EXPECT_EQ(message->mDialogLines, "Unable to open replay file.");
    // Drops whatever the failed attempt logged, so the next check sees only the calls made by the
    // double click.
    mBoard.Take();

    dialog->ListClicked(0, 0, 2);
    // The order matters: the replay must be loaded before it is started, and the board is released
    // from its pause last.
    EXPECT_EQ(mBoard.Take(),
              (std::vector<std::string>{"load replay Best.rplx", "start loaded replay", "unpause"}));
    // The name is remembered in the profile, which is where an open browser looks for the line to
    // select first.
    EXPECT_EQ(profile.mLastReplayName, "Best");
    mApp.KillDialog(ReplayFileDialog::MESSAGE_ID);
    mApp.ProcessSafeDeleteList();
}

TEST_F(FileBrowserTest, LevelFilesAreListedInTheSystemsOrderAndPlayedByName)
{
    Touch(mFolder + "levelpacks/castle.dat");
    Touch(mFolder + "levelpacks/Arena.dat");
    // A folder whose name ends in .dat is listed like a level file. Its line, index 2, is checked
    // below for its own colour.
    fs::create_directories(mFolder + "levelpacks/old.dat");
    mBoard.mVisible = false;
    auto* dialog = new LevelFileDialog(mHost, mBoard);
    LayoutDialog(dialog, 400, false, -1);
    mApp.AddDialog(LevelFileDialog::LEVEL_FILE_DIALOG_ID, dialog);
    EXPECT_EQ(Lines(*dialog->mList), (std::vector<std::string>{"Arena", "Castle", "Old"}));
    EXPECT_EQ(dialog->GetLevelPath("Castle"), mFolder + "levelpacks/castle.dat");
    EXPECT_EQ(dialog->GetLevelPath("a/b"), "");
    EXPECT_EQ(dialog->mList->mLineColors[2], Color(0x88FF88, 255));
    EXPECT_EQ(dialog->mYesButton->mLabel, "Play");
    EXPECT_EQ(dialog->mNoButton->mLabel, "Cancel");

    dialog->mNameEdit->SetText("arena");
    dialog->SyncListToName();
    EXPECT_EQ(dialog->mList->mSelectIdx, 0);
    // The start of a name is not enough: "ar" doesn't select "Arena", only the full name in any
    // case does.
    dialog->mNameEdit->SetText("ar");
    dialog->SyncListToName();
    EXPECT_EQ(dialog->mList->mSelectIdx, -1);

    dialog->mNameEdit->SetText("");
    dialog->ButtonReleased(Dialog::ID_YES);
    EXPECT_TRUE(mHost.Take().empty()) << "an empty name does nothing";

    // No such file exists, yet the browser closes and passes the path on. Unlike the replay
    // browser, it leaves a missing file to whoever loads the level.
    dialog->mNameEdit->SetText("Nowhere");
    dialog->ButtonReleased(Dialog::ID_YES);
    EXPECT_EQ(mHost.Take(), (std::vector<std::string>{"reveal board", "close 35"}));
    EXPECT_EQ(mBoard.Take(), (std::vector<std::string>{"custom level " + mFolder + "levelpacks/Nowhere.dat", "unpause"}));
    // The browser was already closed through the host, so there is no KillDialog here, only the
    // flush.
    mApp.ProcessSafeDeleteList();
}

// Open Folder hands the browser's folder to the desktop; where the desktop cannot open it, the button must
// not do nothing at all: the player is told where the folder is.
TEST_F(FileBrowserTest, OpenFolderOpensTheFolderOrTellsWhereItIs)
{
    std::vector<std::string> opened;
    bool desktopOpens = true;
    // The callback holds references to two local variables, so it must be taken out again before
    // they go out of scope; the last line of the test does that. Changing desktopOpens switches
    // the answer without installing it anew.
    Platform::SetShellOpenerForTest([&](const std::string& target) {
        opened.push_back(target);
        return desktopOpens;
    });
    for (const bool levels : {false, true}) {
        for (const bool opens : {true, false}) {
            SCOPED_TRACE(std::string(levels ? "level browser" : "replay browser") + (opens ? ", opened" : ", refused"));
            desktopOpens = opens;
            opened.clear();
            // The cast gives both branches a common type, since pointers to two sibling classes
            // don't convert to each other.
            FileBrowserDialog* dialog = levels ? static_cast<FileBrowserDialog*>(new LevelFileDialog(mHost, mBoard))
                                               : new ReplayFileDialog(mHost, mBoard, false, -1, false);
            const int id = levels ? LevelFileDialog::LEVEL_FILE_DIALOG_ID : ReplayFileDialog::REPLAY_FILE_DIALOG_ID;
            LayoutDialog(dialog, 400, false, -1);
            mApp.AddDialog(id, dialog);
            dialog->ButtonReleased(levels ? LevelFileDialog::OPEN_FOLDER_ID : ReplayFileDialog::OPEN_FOLDER_ID);
            // Shown from "~" when it lies in the home folder.
            const std::string folder = levels ? "levelpacks" : "userdata/replays";
            // Checked in both rounds: a refusal must still come from one real attempt to open the
            // folder, not from skipping it.
            ASSERT_EQ(opened.size(), 1u);
            EXPECT_NE(opened[0].find(levels ? "levelpacks" : "userdata"), std::string::npos) << opened[0];
            auto* notice = dynamic_cast<VexilDialog*>(mApp.GetDialog(FileBrowserDialog::NOTICE_ID));
            if (opens)
                EXPECT_EQ(notice, nullptr);
            else {
                ASSERT_NE(notice, nullptr);
                EXPECT_NE(notice->mDialogLines.find(folder), std::string::npos) << notice->mDialogLines;
                // Notice and browser are removed in each round, as the next round looks up the
                // same ids and must find its own dialogs.
                mApp.KillDialog(FileBrowserDialog::NOTICE_ID);
            }
            mApp.KillDialog(id);
            mApp.ProcessSafeDeleteList();
        }
    }
    Platform::SetShellOpenerForTest(nullptr);
}

TEST_F(FileBrowserTest, CancellingTheLevelBrowserReturnsToTheMainMenu)
{
    auto* dialog = new LevelFileDialog(mHost, mBoard);
    LayoutDialog(dialog, 400, false, -1);
    mApp.AddDialog(LevelFileDialog::LEVEL_FILE_DIALOG_ID, dialog);
    dialog->ButtonReleased(Dialog::ID_NO);
    EXPECT_EQ(mHost.Take(), (std::vector<std::string>{"close 35", "main menu"}));
    // Cancelling leaves the board alone: unlike playing a level, it doesn't even release the
    // pause.
    EXPECT_TRUE(mBoard.Take().empty());
    mApp.ProcessSafeDeleteList();
}

TEST_F(FileBrowserTest, TheClickThatFocusesTheNameFieldKeepsItsWholeTextSelected)
{
    ReplayFileDialog dialog(mHost, mBoard, true, -1, false);
    BrowserNameEdit& edit = *dialog.mNameEdit;
    // Gaining focus selects the whole text, from 0 up to the cursor at the end, so that typing
    // replaces the suggested name. The click that gave focus arrives afterwards and would
    // otherwise move the cursor and lose the selection.
    edit.GotFocus();
    EXPECT_EQ(edit.mHilitePos, 0);
    EXPECT_EQ(edit.mCursorPos, static_cast<int>(edit.mText.size()));
    edit.MouseDown(2, 2, 0, 1);
    edit.MouseUp(2, 2, 0, 1);
    EXPECT_EQ(edit.mHilitePos, 0) << "the focusing click is swallowed";
    // An update ends the moment of gaining focus, so the next click is an ordinary one that may
    // place the cursor.
    edit.Update();
    EXPECT_FALSE(edit.mJustFocused);
    edit.MouseDown(2, 2, 0, 1);
    EXPECT_FALSE(edit.mSwallowClick);
}

} // namespace

TEST_F(FileBrowserTest, BothBrowsersLookAgainOnlyOnceTheGameSaysFilesMayHaveChanged)
{
    Touch(Replays() + "Best.rplx");
    Touch(mFolder + "levelpacks/Arena.dat");
    ReplayFileDialog replays(mHost, mBoard, true, -1, false);
    LevelFileDialog levels(mHost, mBoard);
    // Written by another program while the game was in the background.
    Touch(Replays() + "later.rplx");
    Touch(mFolder + "levelpacks/Castle.dat");
    // Without the flag an update doesn't read the folder again, so both lists still show what was
    // there when the dialogs were built.
    replays.Update();
    levels.Update();
    EXPECT_EQ(Lines(*replays.mList), (std::vector<std::string>{"Best"}));
    EXPECT_EQ(Lines(*levels.mList), (std::vector<std::string>{"Arena"}));

    mHost.mFilesChanged = true;
    // The typed name had no line before. After the new look at the folder the list is matched
    // against it again, which selects "Later" at index 1.
    replays.mNameEdit->SetText("later");
    replays.Update();
    EXPECT_FALSE(mHost.mFilesChanged) << "one look answers the flag";
    EXPECT_EQ(Lines(*replays.mList), (std::vector<std::string>{"Best", "Later"}));
    EXPECT_EQ(replays.mList->mSelectIdx, 1) << "the typed name finds its new line";
    // Raised a second time because both browsers share one host and the replay browser has just
    // cleared the flag.
    mHost.mFilesChanged = true;
    levels.Update();
    EXPECT_FALSE(mHost.mFilesChanged);
    auto listed = Lines(*levels.mList);
    // Sorted here because this test is about which levels are listed, not in what order.
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{"Arena", "Castle"}));
}

/*
 * Exercises the level editor's file handling: the ring of numbered autosaves, level saves and
 * loads, the file chooser, the settings file, selection buffers and the handover to a test play.
 * The tests act through the fixture's mEditor and mBoard, then compare the files found under
 * LevelEditor and levels with fields such as mLevelChanged, mLevelPath and mAutosavePath.
 * mLevelChanged ties much of this together: a save that succeeds clears it, a failed one leaves it
 * set, and an unforced autosave depends on it. The later tests also put the board into the widget
 * manager, because leaving the editor has to pass focus, pegs and rules on to it.
 */
#include "game/editor/EditorFixture.h"

#include <cstring>
#include <functional>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/DataSync.h"
#include "game/physics/Gun.h"
#include "platform/FileDialogProgram.h"
#include "game/physics/Mover.h"
#include "game/board/LogicMgr.h"
#include "widgets/KeyCodes.h"

using namespace Lumo;
using namespace LumoTest;

namespace {

// Reads four bytes with the lowest first, so 82, 0, 0, 0 gives 82. The top byte is made unsigned
// before the shift, because a value of 128 or more moved up by 24 would not fit a signed int. An
// offset too near the end gives -12345, so a truncated file fails the comparison instead of being
// read past its end.
int32_t LongAt(const std::vector<uint8_t>& bytes, size_t offset)
{
    if (offset + 4 > bytes.size())
        return -12345;
    return static_cast<int32_t>(bytes[offset] | bytes[offset + 1] << 8 | bytes[offset + 2] << 16 |
                                static_cast<uint32_t>(bytes[offset + 3]) << 24);
}

// Probes the names one by one from 0 to 40, so a higher number on disk goes unnoticed here. The
// set is ordered, which lets callers take its last element as the newest autosave.
std::set<int> AutosavesOnDisk()
{
    std::set<int> numbers;
    for (int n = 0; n <= 40; ++n)
        if (Platform::FileExists("LevelEditor/autosave" + std::to_string(n) + ".dat"))
            numbers.insert(n);
    return numbers;
}

// The three bytes are only filler. Use this where the presence or name of a file matters, and
// write real level bytes where the file is going to be loaded.
void Touch(const std::string& path)
{
    WriteWholeFile(path, {1, 2, 3});
}

using FilesTest = EditorTest;

// The next number is one above the highest present, so 3 and 7 lead to 8 and the gap at 4 is not
// filled. Once 25 files exist, the lowest number makes room for the new one.
TEST_F(FilesTest, TheAutosaveRingKeepsTwentyFiveAndNumbersOnlyGrow)
{
    AddPeg(100, 100);
    struct Case
    {
        std::set<int> present;
        std::set<int> after;
    } cases[] = {
        {{}, {1}},
        {{3, 7}, {3, 7, 8}},
        {{}, {}},
    };
    std::set<int> full;
    for (int n = 1; n <= 25; ++n)
        full.insert(n);
    std::set<int> fullAfter = full;
    fullAfter.erase(1);
    fullAfter.insert(26);
    // The last row is filled in here because its sets come from a loop: 1 to 25 on disk must
    // become 2 to 26.
    cases[2] = {full, fullAfter};
    for (const Case& c : cases) {
        Platform::CreateFolderPath("LevelEditor");
        // Files left by the previous row would raise the next number, so each row starts from an
        // emptied ring.
        for (int n : AutosavesOnDisk())
            Platform::DeleteFile("LevelEditor/autosave" + std::to_string(n) + ".dat");
        for (int n : c.present)
            Touch("LevelEditor/autosave" + std::to_string(n) + ".dat");
        // The flag has to be set again for each row, since the autosave of the row before cleared
        // it and an unforced call skips an unchanged level.
        mEditor->mLevelChanged = true;
        mEditor->Autosave(false);
        EXPECT_EQ(AutosavesOnDisk(), c.after);
        EXPECT_FALSE(mEditor->mLevelChanged);
        EXPECT_EQ(mEditor->mAutosavePath,
                  "LevelEditor/autosave" + std::to_string(*c.after.rbegin()) + ".dat");
    }
    // The flag is still clear from the last row, so no 27 appears and the ring stays at 2 to 26.
    mEditor->Autosave(false);
    EXPECT_EQ(AutosavesOnDisk(), fullAfter) << "nothing changed: nothing written";
}

// Several entries look like autosaves, but only number 9 may count, which makes 10 the next one.
// Counting the folder would lead to 31 and counting the link to 21, so the resulting name shows
// which entry slipped through.
TEST_F(FilesTest, TheRingIgnoresFoldersLinksAndNamesOutsideItsRange)
{
    AddPeg(100, 100);
    Platform::CreateFolderPath("LevelEditor/autosave30.dat");
    Touch("LevelEditor/AUTOSAVE9.DAT");
    Touch("LevelEditor/autosave-1.dat");
    Touch("LevelEditor/autosave99999999999.dat");
    Touch("LevelEditor/autosaveX.dat");
    Touch("LevelEditor/target.dat");
    // The link's target is relative to its own folder and exists there, so the entry is passed
    // over for being a link and not for being broken.
    ASSERT_EQ(symlink("target.dat", "LevelEditor/autosave20.dat"), 0);
    mEditor->Autosave(true);
    EXPECT_EQ(mEditor->mAutosavePath, "LevelEditor/autosave10.dat") << "9 counts in any letter case";
    EXPECT_TRUE(Platform::FileExists("LevelEditor/autosave10.dat"));
}

TEST_F(FilesTest, NoAutosaveRunsWhileARecordingIsMadeOrPlayed)
{
    AddPeg(100, 100);
    // One flag is set per pass, which shows that recording and playback each hold back the
    // autosave on their own, even a forced one.
    for (bool recording : {true, false}) {
        mApp.mRecording = recording;
        mApp.mPlaying = !recording;
        mEditor->mLevelChanged = true;
        mEditor->Autosave(true);
        EXPECT_TRUE(mEditor->mLevelChanged) << "the run and its playback keep the same state";
        EXPECT_TRUE(AutosavesOnDisk().empty());
    }
    mApp.mRecording = mApp.mPlaying = false;
}

// Here the changed flag is cleared although nothing is written. The capital A in the path shows
// that a ring name is recognised in any letter case.
TEST_F(FilesTest, ALevelLoadedFromTheRingIsNotAutosavedAgain)
{
    AddPeg(100, 100);
    mBoard->mLevelPath = "LevelEditor/Autosave4.dat";
    mEditor->mLevelChanged = true;
    mEditor->Autosave(false);
    EXPECT_FALSE(mEditor->mLevelChanged);
    EXPECT_TRUE(AutosavesOnDisk().empty());
}

TEST_F(FilesTest, BrowsingStepsThroughTheRingAndWraps)
{
    AddPeg(100, 100);
    mEditor->SaveLevel("levels/plain.dat");
    for (int n : {3, 7, 8}) {
        mEditor->mLevelChanged = true;
        // The board is put back on an ordinary path before each save, because a level whose path
        // lies in the ring is treated differently by the editor.
        mBoard->mLevelPath = "levels/plain.dat";
        ASSERT_TRUE(mEditor->SaveLevel("LevelEditor/autosave" + std::to_string(n) + ".dat"));
    }
    mBoard->mLevelPath = "levels/plain.dat";
    // Queues the answer No for the question asked when browsing starts from a level outside the
    // ring.
    mApp.mAnswers = {7};
    mEditor->LoadAutosave(true);
    EXPECT_EQ(mBoard->mLevelPath, "levels/plain.dat") << "No: nothing loaded";
    ASSERT_EQ(mApp.mBoxes.back(), "Inspect AutoSaves?|Would you like to inspect AutoSaves?|35");

    std::vector<std::string> older;
    // From a level outside the ring the first step goes to the newest autosave. The next ones go
    // down through 7 and 3, and below the lowest the walk starts again at 8.
    for (int i = 0; i < 4; ++i) {
        mEditor->LoadAutosave(true);
        older.push_back(GetFileName(mBoard->mLevelPath, false));
    }
    EXPECT_EQ(older, (std::vector<std::string>{"autosave8.dat", "autosave7.dat", "autosave3.dat", "autosave8.dat"}));
    // Starting from 7, the other direction goes up to 8 and then wraps round to the lowest, 3.
    mBoard->mLevelPath = "LevelEditor/autosave7.dat";
    std::vector<std::string> newer;
    for (int i = 0; i < 2; ++i) {
        mEditor->LoadAutosave(false);
        newer.push_back(GetFileName(mBoard->mLevelPath, false));
    }
    EXPECT_EQ(newer, (std::vector<std::string>{"autosave8.dat", "autosave3.dat"}));
    // Each autosave holds one peg, so a count of one after all these loads means that a load
    // replaces the objects and does not add to them.
    EXPECT_EQ(mBoard->Objects().size(), 1u);
}

TEST_F(FilesTest, BrowsingAnEmptyRingSaysSo)
{
    mEditor->LoadAutosave(true);
    EXPECT_EQ(mApp.mBoxes, (std::vector<std::string>{"No autosaves|No autosave data available|0"}));
}

// Four objects are on the board, but only the plain peg may reach the file: the base object, the
// ball and the gun are left out.
TEST_F(FilesTest, ASavedLevelLeavesOutBallsTheLauncherAndBaseObjectsAndLoadsBack)
{
    RefPtr<PhysObj> peg = AddPeg(100, 100, 2);
    RefPtr<PhysObj> base = AddPeg(300, 300);
    base->mBaseObj = true;
    RefPtr<PhysObj> ball(new Ball(false));
    mEditor->AddToBoard(ball.Get());
    RefPtr<PhysObj> gun(new Gun());
    mEditor->AddToBoard(gun.Get());
    ASSERT_TRUE(mEditor->SaveLevel("levels/kept.dat"));
    const std::vector<uint8_t> bytes = ReadWholeFile("levels/kept.dat");
    EXPECT_EQ(LongAt(bytes, 0), 82);
    EXPECT_EQ(bytes.at(4), 1) << "the level-file flag";
    // The count starts at offset 5, right behind the one-byte flag, so the fields are packed
    // without padding.
    EXPECT_EQ(LongAt(bytes, 5), 1) << "one object written";
    EXPECT_FALSE(mEditor->mLevelChanged);

    Touch("levels/_base.dat");
    // With an empty base level, whatever is on the board after the load comes from kept.dat alone.
    WriteWholeFile("levels/_base.dat", LevelFile::Write({}));
    ASSERT_TRUE(mEditor->LoadLevel("levels/kept.dat"));
    ASSERT_EQ(mBoard->Objects().size(), 1u);
    EXPECT_EQ(mBoard->Objects().front()->GetX(), 100.0f);
    EXPECT_EQ(mBoard->Objects().front()->GetPeg()->mType, 2);
    // Comparing whole files catches a field that is lost or altered on the way through load and
    // save, even one this test does not name.
    EXPECT_EQ(EditedLevelBytes(*mEditor), bytes) << "the loaded level saves to the same bytes";
}

TEST_F(FilesTest, ASaveThatCannotBeWrittenDoesNotPassForOne)
{
    AddPeg(100, 100);
    // A plain file takes the place of a folder, so no path below it can be created.
    Touch("levels/blocker");
    mEditor->mLevelChanged = true;
    EXPECT_FALSE(mEditor->SaveLevel("levels/blocker/inside.dat"));
    EXPECT_TRUE(mEditor->mLevelChanged);

    // The ring's folder cannot be made: the level stays changed and nothing is handed to a test play.
    Touch("LevelEditor");
    mEditor->Autosave(false);
    EXPECT_TRUE(mEditor->mLevelChanged);
    EXPECT_EQ(mEditor->mAutosavePath, "");
}

TEST_F(FilesTest, ACancelledSaveDialogWritesNothing)
{
    AddPeg(100, 100);
    mEditor->mLevelChanged = true;
    // An empty path makes SaveLevel ask the file chooser. No program exists at this place, so no
    // path comes back and there is nothing to write to.
    Platform::SetFileDialogProgram("/nonexistent/dialog");
    EXPECT_FALSE(mEditor->SaveLevel(""));
    // The chooser program is set through Platform and not on the editor, so it is reset straight
    // after the save and does not carry over into later tests.
    Platform::SetFileDialogProgram("");
    EXPECT_TRUE(mEditor->mLevelChanged);
}

// Ctrl+S that saves nothing says why, unless the player cancelled: no chooser to show, or a place that
// cannot be written. The level stays changed, so the ring still keeps it.
TEST_F(FilesTest, ASaveThePlayerAskedForThatWritesNothingSaysWhy)
{
    AddPeg(100, 100);
    Touch("levels/blocker");
    struct Case
    {
        const char* name;
        const char* script; // the chooser's body; null for no chooser at all
        const char* shown;  // the start of the box, "" for none
    } cases[] = {
        {"no chooser", nullptr,
         "Save Level|The file chooser could not be opened: the program zenity was not found.\n\nNothing was saved."},
        {"a place that cannot be written", "echo levels/blocker/inside.dat",
         "Save Level|The level could not be saved to\nlevels/blocker/inside.dat\n\nCannot create a temporary file"},
        {"cancelled", "exit 1", ""},
    };
    const std::string program = mFolder + "/chooser.sh";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.script != nullptr) {
            {
                // The inner block closes the stream before the script is run. Otherwise its text
                // might still sit in the buffer, and Linux refuses to execute a file that is open
                // for writing.
                std::ofstream script(program);
                script << "#!/bin/sh\n" << c.script << "\n";
            }
            ASSERT_EQ(chmod(program.c_str(), 0700), 0);
        }
        // A null script points the setting at a name that does not exist in the test folder, which
        // gives the case without a chooser.
        Platform::SetFileDialogProgram(c.script != nullptr ? program : mFolder + "/no such chooser");
        // Boxes from earlier rows must go, because the checks below expect exactly one box or
        // none.
        mApp.mBoxes.clear();
        mEditor->mLevelChanged = true;
        EXPECT_FALSE(mEditor->SaveLevel(""));
        Platform::SetFileDialogProgram("");
        EXPECT_TRUE(mEditor->mLevelChanged);
        // A cancel must stay silent. The failure text reads the first box, but it is evaluated
        // only when the check fails, and then there is a box to read.
        if (*c.shown == '\0') {
            EXPECT_TRUE(mApp.mBoxes.empty()) << mApp.mBoxes.front();
            continue;
        }
        ASSERT_EQ(mApp.mBoxes.size(), 1u);
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test. Whatever follows the prefix, such as further detail on the error, may vary.
        EXPECT_EQ(mApp.mBoxes[0].rfind(c.shown, 0), 0u) << mApp.mBoxes[0];
    }
}

// The dot is looked for in the whole path and not just in the file name. That is why .hidden/lvl
// stays as it is although lvl has no extension, while levels/plain becomes levels/plain.dat.
TEST_F(FilesTest, ASavePathFromTheDialogGetsDatWhenItHasNoDotAnywhere)
{
    AddPeg(100, 100);
    struct Case
    {
        const char* chosen;
        const char* saved;
    } cases[] = {
        {"levels/plain", "levels/plain.dat"},
        {".hidden/lvl", ".hidden/lvl"},
        {"levels/two.parts", "levels/two.parts"},
    };
    const std::string program = mFolder + "/chooser.sh";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        Platform::CreateFolderPath(".hidden");
        {
            std::ofstream script(program);
            script << "#!/bin/sh\necho '" << c.chosen << "'\n";
        }
        ASSERT_EQ(chmod(program.c_str(), 0700), 0);
        Platform::SetFileDialogProgram(program);
        ASSERT_TRUE(mEditor->SaveLevel(""));
        Platform::SetFileDialogProgram("");
        EXPECT_TRUE(Platform::FileExists(c.saved));
        // The board takes over the path as finally saved, with any added extension, and the title
        // shows the file name without its folder.
        EXPECT_EQ(mBoard->mLevelPath, c.saved);
        EXPECT_EQ(mServices.mTitles.back(), GetFileName(c.saved, false));
    }
}

TEST_F(FilesTest, NextLevelFollowsTheFolderInCaseBlindOrder)
{
    WriteWholeFile("levels/_base.dat", LevelFile::Write({}));
    for (const char* name : {"levels/b.dat", "levels/A.dat", "levels/c.dat"})
        WriteWholeFile(name, LevelFile::Write({}));
    // This folder is named like a level and would sort between b.dat and c.dat, so it would turn
    // up in the list below if folders were not skipped.
    Platform::CreateFolderPath("levels/B2.dat");
    ASSERT_TRUE(mEditor->LoadLevel("levels/A.dat"));
    std::vector<std::string> seen;
    for (int i = 0; i < 3; ++i) {
        mEditor->LoadNextLevel();
        seen.push_back(GetFileName(mBoard->mLevelPath, false));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"b.dat", "c.dat", "c.dat"})) << "the last level stays";
}

TEST_F(FilesTest, TheSettingsFileIsAHundredBytesWrittenWhenTheEditorCloses)
{
    mEditor->mGridWidth = 10;
    // The settings are written on closing, so the file can be read only after this call.
    Close();
    const std::vector<uint8_t> bytes = ReadWholeFile("LevelEditor/globals.dat");
    ASSERT_EQ(bytes.size(), 100u);
    EXPECT_EQ(LongAt(bytes, 0), 2);
    EXPECT_EQ(LongAt(bytes, 24), 1) << "one panel";
    // The offsets pin down the layout: the values at 28 and 29 are single bytes, while the one at
    // 32 takes four bytes although it also holds just 1.
    EXPECT_EQ(bytes[28], 0);
    EXPECT_EQ(bytes[29], 1) << "selection marks shown";
    EXPECT_EQ(LongAt(bytes, 32), 1) << "handles shown";
    EXPECT_EQ(LongAt(bytes, 44), 10);
    float radius = 0;
    // The radius is stored as the raw bytes of a float. Copying them out avoids reading a byte
    // buffer through a float pointer.
    std::memcpy(&radius, &bytes[52], 4);
    EXPECT_EQ(radius, 35.0f);
    EXPECT_EQ(LongAt(bytes, 76), 2) << "brick subdivisions";
}

// Three of the four pegs are selected, and the same bytes must end up in the numbered file and in
// the buffer in memory.
TEST_F(FilesTest, BuffersHoldTheSelectionAndKeepTheirContentWhenNothingIsSelected)
{
    RefPtr<PhysObj> a = AddPeg(10, 10), b = AddPeg(20, 20), c = AddPeg(30, 30);
    AddPeg(40, 40);
    Select(a);
    Select(b);
    Select(c, true);
    ASSERT_TRUE(mEditor->SaveBuffer(3));
    const std::vector<uint8_t> file = ReadWholeFile("LevelEditor/buffer3.dat");
    EXPECT_EQ(LongAt(file, 0), 82);
    // The count follows the first value directly, at offset 4. A buffer has no flag byte in
    // between, unlike a level file, where the count is at 5.
    EXPECT_EQ(LongAt(file, 4), 3);
    // This is a reference, so the check after the refused save looks at the live buffer and not at
    // an earlier copy.
    const DataWriter& buffer = mEditor->mBuffers[3];
    EXPECT_EQ(std::vector<uint8_t>(buffer.GetDataPtr(), buffer.GetDataPtr() + buffer.GetDataLen()), file);

    mEditor->ClearSelection();
    EXPECT_FALSE(mEditor->SaveBuffer(3));
    // Saving with nothing selected must fail before the buffer is touched, so the three objects
    // from before are still in it.
    EXPECT_EQ(LongAt(std::vector<uint8_t>(buffer.GetDataPtr(), buffer.GetDataPtr() + buffer.GetDataLen()), 4), 3);
    EXPECT_FALSE(mEditor->SaveBuffer(10));
    EXPECT_FALSE(Platform::FileExists("LevelEditor/buffer10.dat"));
}

TEST_F(FilesTest, TestPlayHandsTheEditedLevelToTheBoardAndTheEditorOpensOnItAgain)
{
    WriteWholeFile("levels/_base.dat", LevelFile::Write({}));
    // The board joins the manager so that it can receive the focus when the editor leaves. The
    // editor is then brought to the front again, to be the widget in use.
    Manager().AddWidget(mBoard.get());
    Manager().BringToFront(mEditor);
    AddPeg(100, 100);
    ASSERT_TRUE(mEditor->SaveLevel("levels/mine.dat"));
    mBoard->mLevelPath = "levels/mine.dat";
    // Saved and unchanged: nothing to hand over, the Board keeps its path.
    mEditor->CloseForTestPlay();
    EXPECT_EQ(mEditor->mManager, nullptr);
    EXPECT_EQ(Manager().mFocusWidget, mBoard.get());
    EXPECT_EQ(mBoard->mLevelPath, "levels/mine.dat");
    EXPECT_FALSE(Platform::FileExists("LevelEditor/editlevel.dat"));

    Open();
    AddPeg(200, 100);
    mEditor->mLevelChanged = true;
    // Any value other than 0.05 will do, so that the check below shows that leaving for a test
    // play sets the gravity.
    gGravity = 0.3f;
    mEditor->CloseForTestPlay();
    EXPECT_EQ(mBoard->mLevelPath, "LevelEditor/editlevel.dat");
    const std::vector<uint8_t> handed = ReadWholeFile("LevelEditor/editlevel.dat");
    // An edited level is autosaved first, and the handed-over file has the same bytes as that
    // autosave. The editor's fields can still be read, since closing only takes it out of the
    // manager.
    EXPECT_EQ(handed, ReadWholeFile(mEditor->mAutosavePath));
    EXPECT_EQ(gGravity, 0.05f);
    EXPECT_EQ(mBoard->Objects().size(), 2u) << "the Board plays the level as edited";

    // Back in the editor, the level is the one handed over; and the Board can load that file itself.
    Open();
    EXPECT_EQ(EditedLevelBytes(*mEditor), handed);
    Close();
    ASSERT_TRUE(mBoard->LoadLevel(mBoard->mLevelPath));
    EXPECT_EQ(mBoard->Objects().size(), 2u);
    // The board is held by a smart pointer outside the manager, so it is taken out before the test
    // ends and the manager is not left with its pointer.
    Manager().RemoveWidget(mBoard.get());
}

TEST_F(FilesTest, AfterLoadingAnotherLevelATestPlayDoesNotCopyTheOldLevelsAutosave)
{
    WriteWholeFile("levels/_base.dat", LevelFile::Write({}));
    WriteWholeFile("levels/other.dat", LevelFile::Write({}));
    AddPeg(100, 100);
    mEditor->Autosave(true);
    EXPECT_EQ(mEditor->mAutosavePath, "LevelEditor/autosave1.dat");
    ASSERT_TRUE(mEditor->LoadLevel("levels/other.dat"));
    // Loading another level forgets the autosave of the old one. If the path stayed, the test play
    // could hand the old level to the board in place of other.dat.
    EXPECT_EQ(mEditor->mAutosavePath, "");
    mEditor->CloseForTestPlay();
    EXPECT_EQ(mBoard->mLevelPath, "levels/other.dat");
    EXPECT_FALSE(Platform::FileExists("LevelEditor/editlevel.dat"));
}

TEST_F(FilesTest, ATestPlayKeepsThePegsAsPlacedUntilTheGameChoosesALevel)
{
    Manager().AddWidget(mBoard.get());
    Manager().BringToFront(mEditor);
    // A peg the game may give any role, placed as purple.
    RefPtr<PhysObj> peg = AddPeg(100, 100, 3);
    // mVariable lets the game choose the role of this peg, so only the test mode can keep it at 3.
    peg->GetPeg()->mVariable = true;
    // Ctrl with a letter arrives as its place in the alphabet, and E is the fifth letter.
    Manager().KeyChar(5);
    ASSERT_EQ(mEditor->mManager, nullptr) << "Ctrl+E left for the test play";
    EXPECT_TRUE(mBoard->mEditorTestMode);
    mBoard->Rules().SetupLevel(true, true, false);
    EXPECT_EQ(peg->GetPeg()->mType, 3) << "the level starts with the roles as placed";
    EXPECT_EQ(mBoard->Rules().OthersLeftCount(), 1) << "and the rules know its pegs";
    EXPECT_EQ(mBoard->Rules().mState, LogicMgr::STATE_LEVEL_INTRO);

    // The same call is repeated with only the test mode off, so any change of role comes from that
    // flag.
    mBoard->mEditorTestMode = false;
    mBoard->Rules().SetupLevel(true, true, false);
    EXPECT_NE(peg->GetPeg()->mType, 3) << "outside a test play the game hands out the roles";

    mBoard->mEditorTestMode = true;
    mServices.mGameMode = 2;
    // Starting a level this way ends the test mode, so the placed roles hold only for the level
    // that came from the editor.
    mBoard->StartLevel(false);
    EXPECT_FALSE(mBoard->mEditorTestMode) << "a level of the game's choosing is played as the game plays it";
    Manager().RemoveWidget(mBoard.get());
}

TEST_F(FilesTest, ATestPlayGivesTheRulesThePegsAsTheEditLeftThem)
{
    Manager().AddWidget(mBoard.get());
    Manager().BringToFront(mEditor);
    RefPtr<PhysObj> removed = AddPeg(100, 100, 2);
    RefPtr<PhysObj> kept = AddPeg(200, 100);
    RefPtr<PhysObj> lit = AddPeg(300, 100);
    // With fixed roles SetupLevel cannot reassign them, so there is exactly one orange peg, the
    // one placed with role 2.
    for (PhysObj* peg : {removed.Get(), kept.Get(), lit.Get()})
        peg->GetPeg()->mVariable = false;
    LogicMgr& rules = mBoard->Rules();
    rules.SetupLevel(true, true, false);
    ASSERT_EQ(rules.OrangeLeftCount(), 1);
    // Mid-level: one peg lit by the ball in flight.
    lit->GetPeg()->SetHit(true);
    // The lists are edited by hand to match a peg hit in mid-level: it leaves the pegs still in
    // play and joins the lit ones.
    rules.mOthersLeft.erase(lit);
    rules.mLitPegs.push_back(lit);

    Select(removed);
    mEditor->DeleteSelection(false, false);
    RefPtr<PhysObj> orange = AddPeg(400, 100, 2);
    RefPtr<PhysObj> blue = AddPeg(500, 100);
    Manager().KeyChar(5);
    ASSERT_EQ(mEditor->mManager, nullptr);

    // Both the members and their order are compared. The removed peg is gone, and the two new ones
    // follow the survivors in the order they were added.
    EXPECT_EQ(std::vector<RefPtr<PhysObj>>(rules.mAllPegs.begin(), rules.mAllPegs.end()),
              (std::vector<RefPtr<PhysObj>>{kept, lit, orange, blue}));
    EXPECT_EQ(std::vector<RefPtr<PhysObj>>(rules.mOrangeLeft.begin(), rules.mOrangeLeft.end()),
              std::vector<RefPtr<PhysObj>>{orange});
    EXPECT_EQ(std::vector<RefPtr<PhysObj>>(rules.mOthersLeft.begin(), rules.mOthersLeft.end()),
              (std::vector<RefPtr<PhysObj>>{kept, blue}))
        << "the lit peg stays out of play";
    EXPECT_EQ(rules.mLitPegs.size(), 1u);
    EXPECT_EQ(orange->GetPeg()->mType, 2) << "placed roles stand";

    // A lit peg the edit deleted goes from the lit list too.
    Open();
    Select(lit);
    mEditor->DeleteSelection(false, false);
    mEditor->CloseForTestPlay();
    EXPECT_TRUE(rules.mLitPegs.empty());
    // The lit peg has to go from the list of all pegs as well, which leaves kept, orange and blue.
    EXPECT_EQ(rules.mAllPegs.size(), 3u);
    Manager().RemoveWidget(mBoard.get());
}

// A pending placement ends when another object is picked in its place: the ways that drop a pending
// placement then keep the picked object, which is the level's own, in the Board and in the saved level.
TEST_F(FilesTest, AnObjectPickedWhileAPlacementWasPendingStaysInTheLevel)
{
    struct Way
    {
        const char* mName;
        std::function<void(WidgetManager&)> mPress;
    };
    const Way ways[] = {
        {"Ctrl+E",
         [](WidgetManager& m) {
             m.KeyDown(KEYCODE_CONTROL);
             m.KeyChar(5);
             m.KeyUp(KEYCODE_CONTROL);
         }},
        {"Escape",
         [](WidgetManager& m) {
             m.KeyDown(KEYCODE_ESCAPE);
             m.KeyUp(KEYCODE_ESCAPE);
         }},
        {"a right click",
         [](WidgetManager& m) {
             m.MouseDown(500, 400, -1);
             m.MouseUp(500, 400, -1);
         }},
    };
    WriteWholeFile("levels/_base.dat", LevelFile::Write({}));
    for (const Way& way : ways) {
        SCOPED_TRACE(way.mName);
        Open();
        // The board outlives each pass, so objects from the previous one are cleared before the
        // new pegs are counted.
        mEditor->ClearLevel();
        Manager().AddWidget(mBoard.get());
        Manager().BringToFront(mEditor);
        RefPtr<PhysObj> orange = AddPeg(100, 100, 2);
        AddPeg(200, 100);
        ASSERT_TRUE(mEditor->SaveLevel("levels/mine.dat"));
        mBoard->mLevelPath = "levels/mine.dat";

        // The wheel makes a new object that follows the mouse; with single select on, the wheel then
        // steps the selection round to the level's first object.
        Manager().MouseMove(300, 300);
        Manager().MouseWheel(-1);
        ASSERT_NE(mEditor->mPlacing, 0);
        Manager().KeyChar('s');
        // This wheel step picks an existing object while the new one is still pending. From here
        // on the mouse must no longer move the current object, and dropping the placement must not
        // remove it.
        Manager().MouseWheel(-1);
        ASSERT_EQ(mEditor->GetCurrentObj(), orange.Get());
        Manager().MouseMove(340, 320);
        // A pending or dragged object is moved during updates, so without them the position checks
        // would prove nothing.
        Updates(2);
        EXPECT_EQ(orange->GetX(), 100.0f) << "a picked object does not follow the mouse";
        EXPECT_EQ(orange->GetY(), 100.0f);

        way.mPress(Manager());
        // Single select is turned off here so that the next pass finds it off before typing s.
        mEditor->SetSingleSelect(false);
        EXPECT_EQ(mEditor->mPlacing, 0);
        EXPECT_EQ(mBoard->Objects().size(), 3u) << "the two pegs and the placed object";
        EXPECT_NE(mBoard->FindPhysObj(orange.Get(), false), mBoard->Objects().end());

        // Ctrl+E has left the editor, so it is opened again before the level can be saved and
        // reloaded.
        Open();
        ASSERT_TRUE(mEditor->SaveLevel("levels/after.dat"));
        ASSERT_TRUE(mEditor->LoadLevel("levels/after.dat"));
        // Loading creates new objects, so the old orange pointer cannot be looked up. The peg is
        // recognised by its role and its x position instead.
        int oranges = 0;
        for (const RefPtr<PhysObj>& object : mBoard->Objects())
            if (object->GetPeg() != nullptr && object->GetPeg()->mType == 2 && object->GetX() == 100.0f)
                ++oranges;
        EXPECT_EQ(oranges, 1) << "the saved level has the orange peg where it stood";
        EXPECT_EQ(mBoard->Objects().size(), 3u);
        Close();
        Manager().RemoveWidget(mBoard.get());
    }
}

} // namespace

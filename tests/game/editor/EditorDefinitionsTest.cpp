/*
 * Tests the reader of the editor's panel definitions and then the opening of the editor that uses
 * them. The first two tests call ReadEditorDefinitions directly, checking the parsed groups, rows
 * and choices, or the error and the untouched result. The last two run on the EditorTest fixture,
 * which has already opened the editor, so they close it first, put the Board into the manager and
 * open the editor through OpenLevelEditor.
 */
#include "game/editor/EditorFixture.h"

#include <fstream>

#include "game/editor/EditorDefinitions.h"

using namespace Lumo;
using namespace LumoTest;

namespace {

void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream(path) << text;
}

// Row fields are kind, key, label, choice list and flag. The grid_width row leaves the fourth
// empty so that global lands in the fifth, and a row of kind none may leave out its key. The text
// is 12 lines long, which the line numbers expected for broken files depend on.
const char* const PANELS = R"(Group "Where" {
  Row: number, physobj_xpos, "x";
  Row: hex6, physobj_solidcolor, "fill", colours;
  Row: number, grid_width, "grid", , global;
  Row: none, , "gap";
}
Choices "colours" {
  Choice: "FF0000", "red";
}
Choices "help_keyboard" {
  Choice: "", "space: pause";
}
)";

TEST(EditorDefinitionsTest, GroupsRowsAndChoicesReadAsWritten)
{
    const std::string path = ScratchDir() + "/panels-good.cfg";
    WriteText(path, PANELS);
    EditorDefinitions d;
    std::string error;
    ASSERT_TRUE(ReadEditorDefinitions(path, d, error)) << error;
    ASSERT_EQ(d.mGroups.size(), 1u);
    EXPECT_EQ(d.mGroups[0].mName, "Where");
    const std::vector<EditorRow>& rows = d.mGroups[0].mRows;
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].mKind, ROW_NUMBER);
    EXPECT_EQ(rows[0].mKey, "physobj_xpos");
    EXPECT_EQ(rows[0].mLabel, "x");
    EXPECT_FALSE(rows[0].mGlobal);
    EXPECT_EQ(rows[1].mKind, ROW_HEX6);
    EXPECT_EQ(rows[1].mChoiceList, "colours");
    EXPECT_TRUE(rows[2].mGlobal);
    EXPECT_EQ(rows[2].mChoiceList, "");
    EXPECT_EQ(rows[3].mKind, ROW_NONE);
    // operator[] would create a missing list as an empty one, so the size check is what proves it
    // was read.
    ASSERT_EQ(d.mChoiceLists["colours"].size(), 1u);
    EXPECT_EQ(d.mChoiceLists["colours"][0].mValue, "FF0000");
    EXPECT_EQ(d.mChoiceLists["colours"][0].mLabel, "red");
}

TEST(EditorDefinitionsTest, ABrokenFileNamesItsLineAndGivesNothing)
{
    struct Case
    {
        const char* mText;
        const char* mError;
    } cases[] = {
        {"Group \"a\" {\n  Row: numbr, physobj_xpos, \"x\";\n}\n", "Unknown row kind: numbr (bad.cfg:15)"},
        {"Group \"a\" {\n  Row: number;\n}\n", "A row needs a key. (bad.cfg:15)"},
        {"Group \"a\" {\n\n  Row: number, physobj_xpos, \"x\", , globl;\n}\n", "Unknown row flag: globl (bad.cfg:16)"},
        {"Choices \"c\" {\n  Choice: \"1\";\n}\n", "A choice needs a label. (bad.cfg:15)"},
        {"Choices \"c\" {\n}\nChoices \"c\" {\n}\n", "Choices defined twice: c"},
        {"Group \"a\" {\n  Choice: \"1\", \"one\";\n}\n", "Unexpected Key - Choice (bad.cfg:15)"},
        {"Page \"a\" {\n}\n", "Unexpected Group - Page"},
    };
    const std::string path = ScratchDir() + "/bad.cfg";
    for (const Case& c : cases) {
        WriteText(path, std::string(PANELS) + "\n" + c.mText);
        EditorDefinitions d;
        std::string error;
        EXPECT_FALSE(ReadEditorDefinitions(path, d, error)) << c.mText;
        // Searches for a part of the message, so whatever surrounds it, such as the folder, does
        // not matter.
        EXPECT_NE(error.find(c.mError), std::string::npos) << error;
        EXPECT_TRUE(d.mGroups.empty() && d.mChoiceLists.empty()) << c.mText;
    }
    EditorDefinitions d;
    std::string error;
    EXPECT_FALSE(ReadEditorDefinitions(ScratchDir() + "/absent.cfg", d, error));
    EXPECT_FALSE(error.empty());
}

using OpenEditorTest = EditorTest;

TEST_F(OpenEditorTest, OpeningTheEditorOnAShownBoardCoversTheWindowWithThePanelsTheGameShips)
{
    // The fixture's constructor opened the editor, and an open editor would make the next call
    // fail for the wrong reason.
    Close();
    EXPECT_FALSE(OpenLevelEditor(*mBoard)) << "a Board that is not shown";
    Manager().AddWidget(mBoard.get());
    // An output stream does not create missing folders, so the folder must exist before the file
    // is written.
    Platform::CreateFolderPath("LevelEditor");
    // Offset 7 with length 5 is the word Where in the first line, just after the opening quote.
    WriteText(EditorDefinitions::FILE_NAME, std::string(PANELS).replace(7, 5, "Place"));
    // The fixture already sized the editor to the window, so it is shrunk first to show that
    // opening resizes it.
    mEditor->Resize(10, 10, 100, 100);
    ASSERT_TRUE(OpenLevelEditor(*mBoard));
    EXPECT_FALSE(OpenLevelEditor(*mBoard)) << "already open";
    EXPECT_EQ(mEditor->mManager, &Manager());
    EXPECT_EQ(Manager().mFocusWidget, mEditor);
    EXPECT_EQ(mEditor->mX, 0);
    EXPECT_EQ(mEditor->mY, 0);
    EXPECT_EQ(mEditor->mWidth, 800);
    EXPECT_EQ(mEditor->mHeight, 600);
    for (EditorWidget* panel : mEditor->mPanels) {
        ASSERT_EQ(panel->mGroups.size(), 1u);
        EXPECT_EQ(panel->mGroups[0].mName, "Place");
    }
    EXPECT_NE(mEditor->mPanels[0]->mManager, nullptr) << "the first panel is shown";
    EXPECT_EQ(mEditor->mPanels[1]->mManager, nullptr);
    Close();
    // The fixture frees the Board while the manager still exists, so it is taken out of the
    // manager here.
    Manager().RemoveWidget(mBoard.get());
}

TEST_F(OpenEditorTest, ABrokenPanelFileLeavesThePanelsEmptyAndTheEditorStillOpens)
{
    Close();
    Manager().AddWidget(mBoard.get());
    Platform::CreateFolderPath("LevelEditor");
    WriteText(EditorDefinitions::FILE_NAME, "Group \"a\" {\n  Row: wrong, x;\n}\n");
    ASSERT_TRUE(OpenLevelEditor(*mBoard));
    EXPECT_TRUE(mEditor->mPanels[0]->mGroups.empty());
    Close();
    Manager().RemoveWidget(mBoard.get());
}

} // namespace

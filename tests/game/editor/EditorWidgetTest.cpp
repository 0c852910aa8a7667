/*
 * Tests the editor's property panel and its text fields, from typed keys through to the selected
 * pegs and the saved level. PanelTest gives the first panel three groups of rows and selects two
 * pegs. Input goes to a field, the next update writes the field's value to the selection, and
 * refreshed rows show the result; most tests therefore call Updates between typing and checking.
 * Choice lists act through the panel's popup, which can preview values and put the old ones back.
 * FieldTest adds held modifier keys for the clipboard exchange of curve values.
 */
#include "game/editor/EditorFixture.h"

#include <algorithm>
#include <cctype>
#include <functional>

#include "game/editor/MyEdit.h"
#include "game/screens/PopupListWidget.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "platform/Clipboard.h"
#include "platform/Folders.h"
#include "platform/Shell.h"
#include "widgets/KeyCodes.h"

#include <filesystem>
#include <fstream>

using namespace Lumo;
using namespace LumoTest;

namespace {

// Holds two selected pegs, mA at x 100 and mB at x 200. The fields show mA, so a test can tell an
// edit of the shown object from one of the whole selection.
class PanelTest : public EditorTest
{
protected:
    PanelTest()
    {
        // One row of each kind that has a field. The fourth text names a list in choices, and the
        // final flag marks a row that belongs to the editor's settings instead of the selected
        // objects.
        EditorGroup peg{"Peg things",
                        {{ROW_NUMBER, "physobj_xpos", "x", "", false},
                         {ROW_HEX6, "physobj_solidcolor", "colour", "", false},
                         {ROW_YESNO, "physobj_collidable", "solid", "", false},
                         {ROW_TEXT, "physobj_id", "id", "", false},
                         {ROW_NUMBER, "peg_type", "type", "pegtypes", false},
                         {ROW_NUMBER, "grid_width", "grid", "", true}}};
        // The second row is of the kind without a field, which the focus test relies on.
        EditorGroup small{"Two", {{ROW_NUMBER, "physobj_ypos", "y", "", false}, {ROW_NONE, "", "", "", false}}};
        EditorGroup curves{"Curves", {{ROW_TEXT, "physobj_id", "rate_CV", "", false}}};
        std::map<std::string, EditorChoiceList> choices;
        // The entry with an empty value is a mere line in the popup. It still takes an index
        // there, so Orange is 2 and Green is 3.
        choices["pegtypes"] = {{"1", "Blue"}, {"", "-- separator --"}, {"2", "Orange"}, {"3", "Green"}};
        mPanel = mEditor->mPanels[0];
        mPanel->SetDefinitions({peg, small, curves}, choices);
        mA = AddPeg(100, 50);
        mB = AddPeg(200, 60);
        Select(mA, true);
        Select(mB);
        // Runs an update with the selection in place before a test begins.
        Updates(1);
    }

    MyEdit& Field(int row) { return mPanel->Field(row); }

    // Keys into the field that has the focus, as the widget manager delivers them.
    void Type(int row, const std::string& text)
    {
        Manager().SetFocus(&Field(row));
        // The whole old value selected, so that the typing replaces it.
        Field(row).mHilitePos = 0;
        Field(row).mCursorPos = static_cast<int>(Field(row).mText.size());
        for (char c : text) {
            // Key codes for letters are those of the capitals, while KeyChar gets the character as
            // typed. The cast keeps toupper defined for characters with a negative value.
            const int key = std::toupper(static_cast<unsigned char>(c));
            Manager().KeyDown(key);
            Manager().KeyChar(c);
            Manager().KeyUp(key);
        }
    }
    // Return goes as a key alone, without a character.
    void Enter()
    {
        Manager().KeyDown(KEYCODE_RETURN);
        Manager().KeyUp(KEYCODE_RETURN);
    }

    // Belongs to the editor.
    EditorWidget* mPanel = nullptr;
    // These hold on to the two pegs themselves. After an undo or a restored snapshot the tests
    // read the board's own list instead.
    RefPtr<PhysObj> mA, mB;
};

TEST_F(PanelTest, ShowsEachKindOfRowAndWritesTypedValuesToTheWholeSelection)
{
    mA->mSolidColor = 255;
    mA->mId = "left";
    // The values above were set behind the panel's back, so it has to be told to read them again.
    mPanel->RefreshRows(-1);
    EXPECT_EQ(Field(0).mText, "100");
    // Six digits with leading zeros: 255 is 0000FF.
    EXPECT_EQ(Field(1).mText, "0000FF");
    EXPECT_EQ(Field(2).mText, "y");
    EXPECT_EQ(Field(3).mText, "left");
    EXPECT_EQ(Field(4).mText, "Blue") << "a value that names a choice shows the choice's label";
    EXPECT_EQ(Field(5).mText, "5") << "a global row reads the editor's settings";

    // A row, the text typed into it, and what must then be true of both pegs. The cases share the
    // pegs but touch different properties, so they don't disturb one another.
    struct Case
    {
        int row;
        const char* typed;
        std::function<bool(PhysObj&)> holds;
    } cases[] = {
        {0, "250", [](PhysObj& o) { return o.GetX() == 250.0f; }},
        {1, "ff00ff", [](PhysObj& o) { return o.mSolidColor == 16711935u; }},
        {2, "n", [](PhysObj& o) { return !o.mCollidable; }},
        {3, "wall7", [](PhysObj& o) { return o.mId == "wall7"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Type(c.row, c.typed);
        Updates(1);
        EXPECT_TRUE(c.holds(*mA));
        EXPECT_TRUE(c.holds(*mB));
    }
    // A settings row writes to the editor, not to the pegs.
    Type(5, "20");
    Updates(1);
    EXPECT_EQ(mEditor->mGridWidth, 20);
}

TEST_F(PanelTest, RelativeEditsWaitForEnterAndEveryOperatorNeedsAnOperand)
{
    Type(0, "+5");
    Updates(1);
    EXPECT_EQ(mA->GetX(), 100.0f) << "no Enter yet";
    Enter();
    Updates(1);
    EXPECT_EQ(mA->GetX(), 105.0f);
    // The operator works on each peg's own value, 100 + 5 and 200 + 5, and doesn't copy the shown
    // result to both.
    EXPECT_EQ(mB->GetX(), 205.0f);
    EXPECT_EQ(Field(0).mText, "105") << "the field shows the result, not the expression";

    // A division by zero, operators with nothing behind them and an operand that isn't a number:
    // all must leave the 105 and 205 from above alone, even with Enter.
    for (const char* unchanged : {"/0", "*", "/", "+", "*x"}) {
        SCOPED_TRACE(unchanged);
        Type(0, unchanged);
        Enter();
        Updates(1);
        EXPECT_EQ(mA->GetX(), 105.0f);
        EXPECT_EQ(mB->GetX(), 205.0f);
    }
    Type(0, "*2");
    Enter();
    Updates(1);
    // 205 * 2; had one of the refused edits got through, this would come out differently.
    EXPECT_EQ(mB->GetX(), 410.0f);
    // No Enter follows, so this also shows that an absolute value is applied by the update alone.
    Type(0, "-3");
    Updates(1);
    EXPECT_EQ(mA->GetX(), -3.0f) << "a minus sign is part of an absolute number";
    Type(0, "nan");
    Updates(1);
    EXPECT_EQ(mA->GetX(), -3.0f) << "a value that is not a finite number changes nothing";
}

// Both pegs remain selected, but only mA, the one shown, takes the 7.
TEST_F(PanelTest, SingleSelectionModeEditsOnlyTheShownObject)
{
    mEditor->mSingleSelect = true;
    Type(0, "7");
    Updates(1);
    EXPECT_EQ(mA->GetX(), 7.0f);
    EXPECT_EQ(mB->GetX(), 200.0f);
}

// From type 1, Down passes over the empty separator to 2, then goes to 3 and stays there; Up comes
// back through 2 to 1 and stays. While stepping, the field holds the raw value and not the label.
TEST_F(PanelTest, UpAndDownStepThroughChoicesWithoutWrappingAndSkipEmptyValues)
{
    Manager().SetFocus(&Field(4));
    std::vector<std::string> seen;
    for (int key : {KEYCODE_DOWN, KEYCODE_DOWN, KEYCODE_DOWN, KEYCODE_UP, KEYCODE_UP, KEYCODE_UP}) {
        Manager().KeyDown(key);
        Manager().KeyUp(key);
        seen.push_back(Field(4).mText);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"2", "3", "3", "2", "1", "1"}));
    Updates(1);
    EXPECT_EQ(mA->GetPeg()->mType, 1);
}

TEST_F(PanelTest, APreviewListAppliesEachHighlightedValueAndClosingWithoutAClickRestores)
{
    // Opens the list for row 4 with previewing on, which is when the pegs' old state is kept.
    mPanel->ShowChoices(4, true, 0, 0, -1);
    PopupListWidget& popup = *mPanel->mPopup;
    ASSERT_NE(popup.mParent, nullptr);
    EXPECT_EQ(popup.mItems, (std::vector<std::string>{"Blue", "-- separator --", "Orange", "Green"}));
    mPanel->ListHiliteChanged(0, -1, 2);
    Updates(1);
    EXPECT_EQ(mA->GetPeg()->mType, 2);
    EXPECT_EQ(mB->GetPeg()->mType, 2);
    mPanel->ListHiliteChanged(0, 2, 3);
    Updates(1);
    EXPECT_EQ(mA->GetPeg()->mType, 3);

    popup.KeyDown(KEYCODE_ESCAPE);
    Updates(1);
    std::vector<int> types;
    // Read from the board, since it is the board's content that the restore has to put right. The
    // count below makes sure that the pegs were put back and not added a second time.
    for (const auto& object : mBoard->Objects())
        types.push_back(object->GetPeg()->mType);
    EXPECT_EQ(types, (std::vector<int>{1, 1})) << "the snapshot taken at opening is back";
    EXPECT_EQ(mBoard->Objects().size(), 2u);
    EXPECT_EQ(Manager().mFocusWidget, mEditor);

    // A click keeps what it chose.
    mPanel->ShowChoices(4, true, 0, 0, -1);
    mPanel->ListHiliteChanged(0, -1, 2);
    mPanel->ListClicked(0, 2, 1);
    // More updates follow the click, so a late restore would show up here.
    Updates(2);
    for (const auto& object : mBoard->Objects())
        EXPECT_EQ(object->GetPeg()->mType, 2);
}

TEST_F(PanelTest, RowsWithoutChoicesAndTheGroupListHaveTheirOwnLines)
{
    // Row 0 names no choice list, so the popup has a single line saying so, under the row's label
    // and current value.
    mPanel->ShowChoices(0, false, 300, 300, 2);
    EXPECT_EQ(mPanel->mPopup->mItems, (std::vector<std::string>{"No Choices"}));
    EXPECT_EQ(mPanel->mPopup->mTitle, "x: ");
    EXPECT_EQ(mPanel->mPopup->mValueText, "100");
    // Row -1 stands for the groups themselves, and a click on one of the lines switches to that
    // group.
    mPanel->ShowChoices(-1, false, 300, 300, 2);
    EXPECT_EQ(mPanel->mPopup->mItems, (std::vector<std::string>{"Peg things", "Two", "Curves"}));
    mPanel->ListClicked(0, 1, 1);
    EXPECT_EQ(mPanel->mGroupIndex, 1);
    mPanel->ShowChoices(7, false, 0, 0, -1);
    EXPECT_EQ(mPanel->mPopup->mParent, nullptr) << "an invalid row closes the list";
}

TEST_F(PanelTest, AFocusHiddenByAGroupChangeReturnsWhenTheRowIsShownAgain)
{
    Manager().SetFocus(&Field(5));
    // Group 1 has no row 5, so the focus has to move to a field that is visible; the panel
    // remembers the row for when group 0 returns.
    mPanel->SetGroup(1);
    EXPECT_FALSE(Field(1).mVisible) << "a row of kind 0 has no field";
    EXPECT_EQ(Manager().mFocusWidget, &Field(0));
    mPanel->SetGroup(0);
    EXPECT_EQ(Manager().mFocusWidget, &Field(5));
    mPanel->SetGroup(9);
    EXPECT_EQ(mPanel->mGroupIndex, 2) << "clamped to the last group";
}

TEST_F(PanelTest, PanelsStackAlongTheBottomEdgeAndTheLastUsedOneIsActive)
{
    // The window is 600 high and a panel 50, so panel 0 starts at 550, panel 1 at 500 and panel 2
    // at 450.
    EXPECT_EQ(mPanel->GetRect(), Rect(0, 550, 800, 50));
    // Fields are 80 wide and 90 apart from x 80 on: 80 + 2 * 90 = 260.
    EXPECT_EQ(Field(2).GetRect(), Rect(260, 570, 80, 24));
    mEditor->SetPanelCount(3);
    EXPECT_EQ(mEditor->mPanels[2]->GetRect(), Rect(0, 450, 800, 50));
    EXPECT_EQ(mEditor->GetActivePanel(), mPanel) << "no panel used yet: the first";
    // Moves the update count on, so that the use noted next is the latest among the panels.
    mApp.mUpdateCount = 40;
    mEditor->mPanels[1]->NoteRowUse(3);
    EXPECT_EQ(mEditor->GetActivePanel(), mEditor->mPanels[1]);
    EXPECT_EQ(mEditor->GetPanelAt(10, 520), mEditor->mPanels[1]);
    mEditor->SetPanelCount(9);
    // The count is capped at 5, however many are asked for.
    EXPECT_EQ(mEditor->mPanelCount, 5);
    mEditor->SetPanelCount(1);
    // A panel beyond the count is taken out of the widget manager, and the point it covered then
    // has no panel.
    EXPECT_EQ(mEditor->mPanels[1]->mManager, nullptr);
    EXPECT_EQ(mEditor->GetPanelAt(10, 520), nullptr);
}

TEST_F(PanelTest, TheChoicesBesideTheSelectionOpenOnTheSideWithRoom)
{
    // The current peg at x 100 has room on its right: the list is centred on it vertically there.
    mPanel->NoteRowUse(4);
    // The row noted above decides which choices open, hence the title "type: " below.
    mEditor->OpenPanelNearSelection(false);
    PopupListWidget& popup = *mPanel->mPopup;
    ASSERT_EQ(popup.mParent, &Manager());
    EXPECT_EQ(popup.mX, static_cast<int>(mA->mRight + 8));
    EXPECT_EQ(popup.mTitle, "type: ");
    EXPECT_FALSE(mPanel->mPreview);
    // The first list is closed so that the second call opens a new one, this time with previewing.
    popup.Close(false);
    mEditor->OpenPanelNearSelection(true);
    EXPECT_TRUE(mPanel->mPreview) << "a double right click previews";
}

TEST_F(PanelTest, ThePanelDrawsItsGroupNameAndALabelOverEachField)
{
    MemoryImage image;
    image.Allocate(800, 50);
    Graphics g(&image);
    auto& calls = *mHandles.Font(FONT_SMALL)->mCalls;
    calls.clear();
    mPanel->Draw(&g);
    // The index is x + y * width, so this is the pixel at 400, 25 in the middle of the strip, and
    // the next one is at the left edge.
    EXPECT_EQ(image.GetPixels()[400 + 25 * 800], 0x80000000u) << "a half-transparent black strip";
    EXPECT_EQ(image.GetPixels()[25 * 800], 0xFFFFFFFFu) << "its white frame";
    std::vector<std::string> texts;
    for (const auto& call : calls)
        texts.push_back(call.mText + "@" + std::to_string(call.mX) + "," + std::to_string(call.mY));
    ASSERT_GE(texts.size(), 4u);
    // The label "x" (6 pixels) centred over the first field (80 wide at x 80), its baseline 4 above the
    // field; the shadow first, 2 pixels right and down.
    EXPECT_NE(std::find(texts.begin(), texts.end(), "x@119,18"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "x@117,16"), texts.end());
    // Only the start of the group's name is compared.
    EXPECT_NE(std::find_if(texts.begin(), texts.end(), [](const std::string& t) { return t.rfind("Peg", 0) == 0; }),
              texts.end());
}

TEST_F(PanelTest, APanelWithoutDefinitionsShowsNothingAndTakesNothing)
{
    // The fixture defines rows for panel 0 alone, so this one has no group. Applying its rows must
    // still work and leave the selected pegs as they were.
    EditorWidget& bare = *mEditor->mPanels[1];
    EXPECT_EQ(bare.mGroup, nullptr);
    for (int i = 0; i < EditorWidget::ROWS; ++i)
        EXPECT_FALSE(bare.Field(i).mVisible);
    bare.ApplyRowsToSelection();
    EXPECT_EQ(mA->GetX(), 100.0f);
    PopupListWidget help(nullptr);
    bare.FillKeyboardHelp(help);
    EXPECT_EQ(help.mItems, (std::vector<std::string>{"No keyboard help found"}));
}

TEST_F(PanelTest, AValueEditedThroughThePanelIsInTheSavedLevel)
{
    // Two fields are typed before a single update, so the first value must survive the focus
    // moving on to the second field.
    Type(0, "321");
    Type(3, "edited");
    Updates(1);
    ASSERT_TRUE(mEditor->SaveLevel("levels/edited.dat"));
    std::vector<uint8_t> bytes = ReadWholeFile("levels/edited.dat");
    std::vector<RefPtr<PhysObj>> read;
    ASSERT_TRUE(LevelFile::Read(bytes.data(), bytes.size(), read, nullptr));
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0]->GetX(), 321.0f);
    EXPECT_EQ(read[1]->GetX(), 321.0f);
    EXPECT_EQ(read[0]->mId, "edited");
}

class FieldTest : public PanelTest
{
protected:
    // Sets the manager's key state directly, so no key event reaches the field. The keys stay held
    // until a second call lets them go.
    void HoldKeys(bool control, bool shift)
    {
        Manager().mKeyDown[KEYCODE_CONTROL] = control;
        Manager().mKeyDown[KEYCODE_SHIFT] = shift;
    }
};

TEST_F(FieldTest, ACurveFieldHandsItsValueToTheCurveToolThroughTheClipboard)
{
    mPanel->SetGroup(2);
    EXPECT_TRUE(Field(0).IsCurveValue()) << "the row's label marks a curve";
    Field(0).SetText("2.5");
    std::vector<std::string> opened;
    // The replacement writes to a local vector, so it is taken out again before the test ends.
    Platform::SetShellOpenerForTest([&](const std::string& target) {
        opened.push_back(target);
        return true;
    });
    const std::string tool = Platform::GetProgramFolder() + "/LevelEditor/CurvedValEdit.exe";
    // Starts without the tool, whatever an earlier run left behind.
    std::filesystem::remove(tool);
    {
        // Not installed: the user is told, and the curve waits on the clipboard.
        mApp.mBoxes.clear();
        Manager().SetFocus(&Field(0));
        HoldKeys(true, true);
        // Character 3 is what Ctrl+C types; with Shift held as well it sends the curve to the
        // tool.
        Manager().KeyChar(3);
        HoldKeys(false, false);
        // A plain number is wrapped into a curve text that carries the 2.5.
        EXPECT_EQ(Platform::GetClipboardText(), "b+0,2.5,0.01,1,~###         ~~P##");
        EXPECT_TRUE(opened.empty());
        ASSERT_EQ(mApp.mBoxes.size(), 1u);
        EXPECT_EQ(mApp.mBoxes[0].rfind("No Curve Tool|The curve tool LevelEditor\\CurvedValEdit.exe is not installed", 0),
                  0u)
            << mApp.mBoxes[0];
    }
    {
        // Installed beside the program: handed to the desktop's opener, and nothing is asked.
        std::ofstream(tool) << "tool";
        mApp.mBoxes.clear();
        HoldKeys(true, true);
        Manager().KeyChar(3);
        HoldKeys(false, false);
        std::filesystem::remove(tool);
        EXPECT_TRUE(mApp.mBoxes.empty());
        EXPECT_EQ(opened, std::vector<std::string>{"file://" + tool});
    }
    Platform::SetShellOpenerForTest(nullptr);

    Field(0).SetText("b+0,1,0.01,0.3,P###");
    // A right click does the same as the key combination and also gives the field the focus.
    Field(0).MouseDown(5, 5, -1);
    EXPECT_EQ(Platform::GetClipboardText(), "b+0,1,0.01,0.3,P###") << "a curve text goes over unchanged";
    EXPECT_EQ(Manager().mFocusWidget, &Field(0));
}

TEST_F(FieldTest, ALeftClickOnACurveFieldTakesTheCurveFromTheClipboardOnce)
{
    mPanel->SetGroup(2);
    Platform::SetClipboardText("b+0,3,0.01,1,~##");
    Field(0).MouseDown(5, 5, 1);
    Field(0).MouseUp(5, 5, 1);
    EXPECT_EQ(Field(0).mText, "b+0,3,0.01,1,~##");
    // Taking a curve empties the clipboard, so a second click can't paste it again.
    EXPECT_EQ(Platform::GetClipboardText(), "");
    Updates(1);
    EXPECT_EQ(mA->mId, "b+0,3,0.01,1,~##");

    // 5002 characters that begin like a curve, so it is the length that gets them refused.
    Platform::SetClipboardText(std::string(1, 'b').append("+").append(5000, '1'));
    Field(0).MouseDown(5, 5, 1);
    EXPECT_EQ(Field(0).mText, "b+0,3,0.01,1,~##") << "no curve is that long";

    Platform::SetClipboardText("not a curve");
    Field(0).MouseDown(5, 5, 1);
    EXPECT_EQ(Field(0).mText, "b+0,3,0.01,1,~##");
    // A refused text stays on the clipboard, since it may be something the user still needs.
    EXPECT_EQ(Platform::GetClipboardText(), "not a curve");
}

TEST_F(FieldTest, KeysOfAFieldGoToThePanelAndTheEditor)
{
    // Escape hands the focus back; the typed value is applied by the next update all the same.
    Type(0, "42");
    Manager().KeyDown(KEYCODE_ESCAPE);
    EXPECT_EQ(Manager().mFocusWidget, mEditor);
    Updates(1);
    EXPECT_EQ(mA->GetX(), 42.0f);

    // Ctrl+Z undoes what was typed since the field got the focus.
    Type(0, "77");
    Updates(1);
    EXPECT_EQ(mB->GetX(), 77.0f);
    // Character 26 is Ctrl+Z. The field got the focus with both pegs at 42, so that is the state
    // to return to; the values are sorted because their order in the board doesn't matter here.
    Manager().KeyChar(26);
    std::vector<float> xs = Xs();
    std::sort(xs.begin(), xs.end());
    EXPECT_EQ(xs, (std::vector<float>{42.0f, 42.0f}));
    EXPECT_EQ(Field(0).mText, "42");

    // Control characters the field does not use are the editor's commands: Ctrl+A adds a panel.
    Type(0, "");
    Manager().KeyChar(1);
    EXPECT_EQ(mEditor->mPanelCount, 2);
    EXPECT_EQ(Manager().mFocusWidget, &Field(0));

    // A right click opens the row's choices above the field without moving the focus.
    Manager().SetFocus(&Field(3));
    Field(4).MouseDown(5, 5, -1);
    EXPECT_EQ(mPanel->mPopup->mParent, &Manager());
    // The list's bottom edge is 15 above the field, so with the field at y 570 it ends at 555.
    EXPECT_EQ(mPanel->mPopup->mY + mPanel->mPopup->mHeight, Field(4).mY - 15);
    EXPECT_FALSE(mPanel->mPreview);
}

} // namespace

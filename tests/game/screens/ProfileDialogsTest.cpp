/*
 * Drives the dialogs for typing a name, creating or renaming a user and choosing one from a list,
 * mostly by calling their handlers directly. The fake application records what they ask for as
 * strings, and Take empties that record. Typed text is filtered while it is entered and has its
 * blanks cleaned when it is read. The certificate form also runs an animation by counting updates,
 * so its tests depend on the exact number of updates made.
 */
#include <gtest/gtest.h>
#include <cstdlib>
#include "DataSetArt.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"

#include <memory>
#include <string>
#include <vector>

#include "game/data/PlayerInfo.h"
#include "game/fx/VexilButton.h"
#include "game/screens/EditDialog.h"
#include "game/screens/NewUserDialog.h"
#include "game/screens/SkinFactories.h"
#include "game/screens/SkinFixture.h"
#include "game/screens/UserDialog.h"
#include "game/screens/VexilFrame.h"
#include "widgets/EditWidget.h"
#include "widgets/KeyCodes.h"
#include "widgets/ListWidget.h"
#include "widgets/ScrollbarWidget.h"

using namespace Lumo;
using namespace LumoTest;

namespace {

using Log = std::vector<std::string>;

// Runs of blanks inside the text shrink to one, so "  Anna   Lee " keeps a single blank between
// the names and loses those at both ends.
TEST(EnteredText, CleaningDropsLeadingBlanksRunsAndOneTrailingBlank)
{
    struct Case
    {
        const char* typed;
        const char* clean;
    } cases[] = {{"", ""},     {"    ", ""}, {"  Anna   Lee ", "Anna Lee"},
                 {"Bo", "Bo"}, {"a  ", "a"}, {" x y  z", "x y z"}};
    for (const Case& c : cases)
        EXPECT_EQ(CleanEnteredText(c.typed), c.clean) << "'" << c.typed << "'";
}

using ProfileDialogTest = SkinTest;

// The last constructor argument picks the mode: file names take up to 32 characters, player names
// up to 12.
TEST_F(ProfileDialogTest, EditDialogFiltersCharactersByMode)
{
    EditDialog files(31, "Save Replay", false);
    EditDialog names(40, "Enter Name", true);
    EXPECT_EQ(files.mEditWidget->mMaxChars, 32);
    EXPECT_EQ(names.mEditWidget->mMaxChars, 12);
    // In file mode the answer depends on where the character would land, so each case sets the
    // text, the cursor and the selection's other end, with -1 for no selection.
    struct Case
    {
        const char* name;
        bool nameMode;
        const char* text;
        int cursor;
        int anchor;
        char c;
        bool allowed;
    } cases[] = {
        {"bracket into an empty field", false, "", 0, -1, '(', false},
        {"bracket after a letter", false, "a", 1, -1, '(', true},
        {"bracket at the start of a text", false, "ab", 0, -1, '_', false},
        {"bracket over a selection from 0", false, "ab", 2, 0, '-', false},
        {"a digit anywhere", false, "", 0, -1, '7', true},
        {"a dot never", false, "ab", 2, -1, '.', false},
        {"a slash never", false, "ab", 2, -1, '/', false},
        {"a blank in a name", true, "", 0, -1, ' ', true},
        {"a bracket in a name", true, "ab", 2, -1, ')', false},
        {"a letter in a name", true, "", 0, -1, 'Q', true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditDialog& dialog = c.nameMode ? names : files;
        // The dialog judges by the field's present state, which is set directly so that no earlier
        // filtering gets in the way.
        dialog.mEditWidget->mText = c.text;
        dialog.mEditWidget->mCursorPos = c.cursor;
        dialog.mEditWidget->mHilitePos = c.anchor;
        EXPECT_EQ(dialog.AllowChar(0, c.c), c.allowed);
    }
    // Pasted text is judged as a whole: one character that is not allowed refuses all of it, and
    // so does punctuation at the start. The same bracket passes later in "Replay 3(b)".
    EXPECT_FALSE(files.AllowText(0, "../x")) << "a pasted path is refused";
    EXPECT_FALSE(files.AllowText(0, "(ab")) << "a pasted text starting with punctuation";
    EXPECT_TRUE(files.AllowText(0, "Replay 3(b)"));
    EXPECT_FALSE(names.AllowText(0, "^FF0000^Bob"));
}

TEST_F(ProfileDialogTest, EnterInTheEditDialogActsAsOk)
{
    auto* dialog = new EditDialog(40, "Enter Name", true);
    LayoutDialog(dialog, 300, false, -1);
    mApp.AddDialog(dialog);
    // Adding the dialog puts the focus in its text field, so the player can type at once.
    EXPECT_EQ(mApp.mWidgetManager->mFocusWidget, dialog->mEditWidget.get());
    EXPECT_EQ(dialog->mEditWidget->mX, dialog->ContentLeft() + 20);
    dialog->SetText("Zed");
    dialog->mEditWidget->KeyDown(KEYCODE_RETURN);
    // Enter is reported as the dialog's id, 40, followed by the OK button's id, 1000.
    EXPECT_EQ(mApp.Take(), Log({"released 40 1000"}));
    EXPECT_EQ(dialog->GetText(), "Zed");
    // The dialog was made with new and handed to the application, so it is let go through the
    // application and not deleted here.
    mApp.KillDialog(40);
    mApp.ProcessSafeDeleteList();
}

// Follows the certificate from Enter through the stamp to its closing. Finish starts the
// animation, and each update moves it on by one step.
TEST_F(ProfileDialogTest, CertificateStampShrinksThenTheDialogClosesItselfOnThe74thUpdate)
{
    PlayerInfo profile;
    mApp.mProfile = &profile;
    auto* dialog = new NewUserDialog(false, &mApp, true, false);
    dialog->Resize(170, 90, dialog->mWidth, dialog->GetPreferredHeight(dialog->mWidth));
    EXPECT_EQ(dialog->GetRect(), Rect(170, 90, 480, 420));
    EXPECT_FALSE(dialog->mYesButton->mVisible);
    EXPECT_FALSE(dialog->mNoButton->mVisible) << "no cancel without a profile to go back to";
    EXPECT_EQ(dialog->mCertificateOk->GetRect(), Rect(210, 263, 120, 44));
    EXPECT_EQ(dialog->mEditWidget->GetRect(), Rect(315, 270, 300, 32));
    mApp.AddDialog(dialog);

    // Enter only reports OK; the stamp does not start until Finish is called, which leaves room to
    // check the name first.
    dialog->mEditWidget->KeyDown(KEYCODE_RETURN);
    EXPECT_EQ(mApp.Take(), Log({"released 10 1000"}));
    dialog->Finish();
    EXPECT_TRUE(dialog->mCertificateOk->mDisabled);
    dialog->mEditWidget->KeyDown(KEYCODE_RETURN);
    EXPECT_TRUE(mApp.Take().empty()) << "Enter does nothing while the stamp runs";

    EXPECT_FLOAT_EQ(dialog->StampScale(), 2.9f);
    std::vector<float> scales;
    // The scale starts at 2.9 and falls by 0.1 per update until it reaches 1.0. Index 17 is the
    // 18th update, 2.9 - 1.8 = 1.1, and index 18 gives 1.0. It then rests until the 74th.
    for (int i = 0; i < 73; ++i) {
        Updates(1);
        scales.push_back(dialog->StampScale());
    }
    EXPECT_FLOAT_EQ(scales[0], 2.8f);
    EXPECT_FLOAT_EQ(scales[17], 1.1f);
    EXPECT_FLOAT_EQ(scales[18], 1.0f) << "full size 19 updates after the stamp";
    EXPECT_TRUE(mApp.Take().empty());
    // The update after those 73 makes the three requests, in this order.
    Updates(1);
    EXPECT_EQ(mApp.Take(), Log({"countdown 20", "close 10", "focus main menu"}));
    Updates(5);
    EXPECT_TRUE(mApp.Take().empty()) << "only once";
    mApp.KillDialog(10);
    mApp.ProcessSafeDeleteList();
}

// No profile has been given to the application here. After the same 74 updates the counter is back
// at 0 and nothing is asked for, so the form stays open.
TEST_F(ProfileDialogTest, StampWithoutACurrentProfileStartsOver)
{
    NewUserDialog dialog(false, &mApp, true, true);
    EXPECT_TRUE(dialog.mNoButton->mVisible);
    dialog.Finish();
    for (int i = 0; i < 74; ++i)
        dialog.Update();
    EXPECT_EQ(dialog.mStampCounter, 0);
    EXPECT_TRUE(mApp.Take().empty());
}

// From the profile list the certificate offers Cancel where the signature stands; the dialog paints a patch
// behind the button. Drawn in the data set's pictures: all round the button the certificate shows the
// patch's plain colour, and its gold frame runs on whole below.
TEST_F(ProfileDialogTest, TheCertificatesCancelStandsOnAPlainPatchAndTheFrameRunsOnBelowIt)
{
    LumoTest::ArtBinding certificate(IMAGE_MM_CERTIFICATE, "IMAGE_MM_CERTIFICATE");
    LumoTest::ArtBinding buttons(IMAGE_DLG_BUTTON3, "IMAGE_DLG_BUTTON3");
    // The last argument lets the form show its Cancel button, which the area checks below are
    // built around.
    NewUserDialog dialog(false, &mApp, true, true);
    dialog.Resize(0, 0, dialog.mWidth, dialog.GetPreferredHeight(dialog.mWidth));
    MemoryImage picture;
    picture.Allocate(dialog.mWidth, dialog.mHeight);
    {
        Graphics g(&picture);
        dialog.Draw(&g);
    }
    // Drops the alpha so that only the colours are compared.
    const auto at = [&](int x, int y) { return picture.GetPixels()[y * dialog.mWidth + x] & 0xFFFFFF; };
    const Widget& cancel = *dialog.mNoButton;
    ASSERT_TRUE(cancel.mVisible);
    const uint32_t patch = 0xD6CFC0;
    // The painter's colours may round a step off.
    const auto near = [](uint32_t a, uint32_t b) {
        // Compares red, green and blue one by one and allows a difference of 2. Against 0xD6CFC0,
        // 0xD4CFC0 still passes and 0xD3CFC0 does not.
        for (int shift : {0, 8, 16})
            if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 2)
                return false;
        return true;
    };
    int uncovered = 0;
    // The area is the button's rectangle with one more pixel on every side, so the patch has to
    // reach past the button's edges.
    for (int y = cancel.mY - 1; y <= cancel.mY + cancel.mHeight; ++y)
        for (int x = cancel.mX - 1; x <= cancel.mX + cancel.mWidth; ++x)
            uncovered += !near(at(x, y), patch);
    EXPECT_EQ(uncovered, 0) << "pixels around the Cancel button that are not the patch's colour";
    // The frame's row below the button, against the same row left of the signature.
    int frameRow = -1;
    // Goes down column 250 from the button's lower edge to the first row that differs from the one
    // above, matches column 200 and is golden: much red, little blue.
    for (int y = cancel.mY + cancel.mHeight; y < dialog.mHeight && frameRow < 0; ++y)
        if (at(250, y) != at(250, y - 1) && at(250, y) == at(200, y) && ((at(250, y) >> 16) & 0xFF) > 150 &&
            (at(250, y) & 0xFF) < 120)
            frameRow = y;
    // With no such row, the loop below would read at row -1, outside the picture.
    ASSERT_GE(frameRow, 0);
    // The frame must keep one colour across the button's full width; a patch reaching too far down
    // would break it.
    for (int x = cancel.mX; x < cancel.mX + cancel.mWidth; ++x)
        EXPECT_EQ(at(x, frameRow), at(250, frameRow)) << "the frame is cut at " << x << ", " << frameRow;
}

TEST_F(ProfileDialogTest, PlainRenameFormPlacesItsFieldAndSelectsTheName)
{
    NewUserDialog dialog(true, &mApp, false, true);
    EXPECT_EQ(dialog.mId, 20);
    EXPECT_EQ(dialog.mDialogHeader, "Rename User");
    dialog.Resize(250, 100, 300, dialog.GetPreferredHeight(300));
    // The field is centred: 298 - 250 leaves 48 pixels on the left, and 550 - 502 leaves 48 on the
    // right.
    EXPECT_EQ(dialog.mEditWidget->GetRect(), Rect(298, 205, 204, 24));
    dialog.SetName("  Kim  ");
    // The whole text is selected, blanks included (7 characters), so typing replaces it. Cleaning
    // applies only to the name read back.
    EXPECT_EQ(dialog.mEditWidget->mHilitePos, 0);
    EXPECT_EQ(dialog.mEditWidget->mCursorPos, 7);
    EXPECT_EQ(dialog.GetCleanName(), "Kim");
}

TEST_F(ProfileDialogTest, UserListSelectsTheCurrentProfileAndScrollsWhenLong)
{
    UserDialog dialog(&mApp, nullptr, "Current");
    EXPECT_EQ(dialog.GetSelectedName(), "Current");
    dialog.Resize(200, 100, 350, dialog.GetPreferredHeight(350));
    const int fullWidth = dialog.mList->mWidth;
    EXPECT_FALSE(dialog.mScrollbar->mVisible);
    // The Rename button's position is relative to the dialog and the Yes button's is not, so the
    // dialog's own y is added before comparing. The gap between them is 5.
    EXPECT_EQ(dialog.mRenameButton->mY + dialog.mY + dialog.mRenameButton->mHeight + 5,
              dialog.mYesButton->mY);
    EXPECT_EQ(dialog.mCreateButton->mX + dialog.mCreateButton->mWidth,
              dialog.mDeleteButton->mX + dialog.mDeleteButton->mWidth);
    for (int i = 0; i < 12; ++i)
        dialog.mList->AddLine("Player " + std::to_string(i), false);
    // Adding lines does not lay the dialog out again; the resize lets it find that 13 names no
    // longer fit.
    dialog.Resize(200, 100, 350, dialog.mHeight);
    EXPECT_TRUE(dialog.mScrollbar->mVisible);
    // The scrollbar takes its 16 pixels from the list, and the frame still encloses both with 8 to
    // spare.
    EXPECT_EQ(dialog.mList->mWidth, fullWidth - 16);
    EXPECT_EQ(dialog.mFrame->mX + dialog.mFrame->mWidth, dialog.mScrollbar->mX + 16 + 8);
}

TEST_F(ProfileDialogTest, RemovingProfilesMovesTheSelectionUpAndAnEmptyListAsksNothing)
{
    UserDialog dialog(&mApp, nullptr, "Ann");
    dialog.mList->AddLine("Ben", false);
    dialog.mList->AddLine("Cy", false);
    // Selects Cy, the last of three. Removing it leaves no line at index 2, so the selection moves
    // up to Ben.
    dialog.mList->SetSelect(2);
    dialog.RemoveSelected();
    EXPECT_EQ(dialog.GetSelectedName(), "Ben");
    // Changes the selected line's text in place, and the request that follows carries the new
    // name.
    dialog.SetSelectedName("Bea");
    dialog.ButtonReleased(UserDialog::RENAME_ID);
    EXPECT_EQ(mApp.Take(), Log({"rename Bea"}));
    dialog.mList->SetSelect(0);
    dialog.RemoveSelected();
    EXPECT_EQ(dialog.GetSelectedName(), "Bea") << "the first removed: the new first is selected";
    dialog.RemoveSelected();
    EXPECT_EQ(dialog.GetSelectedName(), "");
    // With no name selected there is nothing to rename or delete, so both buttons stay silent.
    // Create and OK need no selection and still report.
    dialog.ButtonReleased(UserDialog::RENAME_ID);
    dialog.ButtonReleased(UserDialog::DELETE_ID);
    EXPECT_TRUE(mApp.Take().empty());
    dialog.ButtonReleased(UserDialog::CREATE_ID);
    dialog.ButtonReleased(Dialog::ID_OK);
    EXPECT_EQ(mApp.Take(), Log({"new user", "released 24 1000"}));
    dialog.mList->AddLine("Dee", false);
    // The third argument is the number of clicks: a double click on a name accepts it and closes
    // the list.
    dialog.ListClicked(0, 0, 2);
    EXPECT_EQ(mApp.Take(), Log({"close users yes"}));
}

} // namespace

/*
 * Opens dialogs in a real widget manager, feeds them mouse input or direct calls, and checks their
 * labels, sizes, pixels, results and dragging. The fixture's application doubles as the dialog
 * listener and the main loop, writing each callback into one log, so a test can compare the order
 * of events across both roles. Open hands ownership of the dialog to the test, while the manager
 * and the application hold plain pointers to it. Text positions are read from the call logs of the
 * two test fonts, and other drawing from the pixels of a memory image.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/LumoAppBase.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "graphics/NativeDisplay.h"
#include "graphics/SysFont.h"
#include "widgets/Dialog.h"
#include "widgets/DialogButton.h"
#include "widgets/DialogListener.h"
#include "widgets/DialogTestFont.h"
#include "widgets/WidgetManager.h"

using namespace Lumo;
using LumoTest::DialogTestFont;

namespace {

using Log = std::vector<std::string>;

// An application with a text table, a dialog listener and a scripted main-loop step.
class TestApp : public LumoAppBase
{
public:
    void DialogButtonPressed(int dialogId, int buttonId) override
    {
        mLog.push_back("pressed " + std::to_string(dialogId) + " " + std::to_string(buttonId));
    }
    void DialogButtonReleased(int dialogId, int buttonId) override
    {
        mLog.push_back("released " + std::to_string(dialogId) + " " + std::to_string(buttonId));
    }
    // Runs the next scripted step; the loop should stop once the script is used up.
    bool UpdateAppStep(bool*) override
    {
        // Logged before the script is looked at, so even an empty script leaves one "step" in the
        // log.
        mLog.push_back("step");
        if (mNextStep >= mSteps.size())
            return false;
        // The index moves on before the step runs, so a step that itself ran the loop would get
        // the next entry and not itself again.
        mSteps[mNextStep++]();
        return true;
    }
    // Stands in for the application's closing of a dialog by id. It logs the request even when the
    // id does not match, then takes the dialog out of its parent and makes sure it has a result.
    bool KillDialog(int id) override
    {
        mLog.push_back("kill " + std::to_string(id));
        if (mDialog == nullptr || mDialog->mId != id)
            return false;
        // A dialog that has already left its manager has no parent, and is then only given its
        // result.
        if (mDialog->mParent != nullptr)
            mDialog->mParent->RemoveWidget(mDialog);
        // An answer given earlier is kept: after a click on the yes button the result stays 1000,
        // and only an unanswered dialog gets 0.
        if (mDialog->mResult == Dialog::NO_RESULT)
            mDialog->mResult = 0;
        return true;
    }

    // Hands over the log and leaves it empty, so each check sees only what happened since the last
    // one.
    Log Take()
    {
        Log out;
        out.swap(mLog);
        return out;
    }

    Log mLog;
    std::vector<std::function<void()>> mSteps;
    size_t mNextStep = 0;
    // Not owned. Open points it at the newest dialog, and KillDialog reads through it, so that
    // dialog must still be alive when a kill is asked for.
    Dialog* mDialog = nullptr;
};

// Member order matters here: mManager is built from the address of mApp, so mApp is declared
// before it and outlives it.
class DialogTest : public ::testing::Test
{
protected:
    DialogTest() : mManager(&mApp)
    {
        mDisplay.SetPixelFormat(32, 0xFF0000, 0xFF00, 0xFF);
        mApp.mNativeDisplay = &mDisplay;
        mManager.Resize(Rect(0, 0, 400, 300), Rect(0, 0, 400, 300));
    }
    // Runs before the members are destroyed, so the manager is emptied while the application and
    // display it works with still exist.
    ~DialogTest() override { mManager.RemoveAllWidgets(false, false); }

    // A dialog with the test fonts, placed at (x, y) with the given size and added to the manager.
    std::unique_ptr<Dialog> Open(int mode, const std::string& header, const std::string& lines,
                                 const std::string& footer, Rect where = Rect(100, 50, 200, 150))
    {
        // The id 5 is the number that shows up in the log, as in "pressed 5 1001" or "kill 5".
        auto dialog = std::make_unique<Dialog>(nullptr, nullptr, 5, true, header, lines, footer, mode);
        dialog->SetHeaderFont(&mHeaderFont);
        dialog->SetLinesFont(&mLinesFont);
        dialog->Resize(where);
        mManager.AddWidget(dialog.get());
        // Lets KillDialog find the dialog by its id later on.
        mApp.mDialog = dialog.get();
        return dialog;
    }
    // A press and release in the middle of a button.
    void Click(Widget* w)
    {
        // For the yes button of a dialog opened at the default place, at (124, 152) and 72 x 24 in
        // size, this gives the point (160, 164).
        const int x = w->mX + w->mWidth / 2;
        const int y = w->mY + w->mHeight / 2;
        mManager.MouseMove(x, y);
        // The last argument is the click count: 1 here, 2 where a test wants a double click.
        mManager.MouseDown(x, y, 1);
        mManager.MouseUp(x, y, 1);
    }
    std::unique_ptr<MemoryImage> Solid(int w, int h, uint32_t argb)
    {
        auto image = std::make_unique<MemoryImage>(&mApp);
        std::vector<uint32_t> pixels(static_cast<size_t>(w * h), argb);
        image->SetPixels(pixels.data(), w, h, true);
        return image;
    }

    TestApp mApp;
    NativeDisplay mDisplay;
    WidgetManager mManager;
    DialogTestFont mHeaderFont{"header"};
    DialogTestFont mLinesFont{"lines"};
};

// Turns a missing button into "-", so the table of cases can name an absent button in the same
// column as a label.
std::string Label(const std::unique_ptr<DialogButton>& button)
{
    return button == nullptr ? "-" : button->mLabel;
}

TEST_F(DialogTest, ButtonsByModeWithLabelsFromTheTextTable)
{
    struct Case
    {
        const char* name;
        int mode;
        const wchar_t* okText; // stored under "DIALOG_BUTTON_OK" when set
        std::string yes, no;
    };
    const Case cases[] = {
        {"none", Dialog::BUTTONS_NONE, nullptr, "-", "-"},
        {"yes and no", Dialog::BUTTONS_YES_NO, nullptr, "YES", "NO"},
        {"ok and cancel, ids absent", Dialog::BUTTONS_OK_CANCEL, nullptr, "OK", "CANCEL"},
        {"ok translated", Dialog::BUTTONS_OK_CANCEL, L"Gut", "Gut", "CANCEL"},
        {"footer button", Dialog::BUTTONS_FOOTER, L"Gut", "Continue", "-"},
    };
    for (const Case& c : cases) {
        // Texts set for one case must not reach the next, or "ids absent" would depend on the
        // order of the table.
        mApp.mStringProperties.clear();
        if (c.okText != nullptr)
            mApp.SetString("DIALOG_BUTTON_OK", c.okText);
        // The footer text goes to each mode, but only BUTTONS_FOOTER shows it on a button. That
        // case also sets "Gut" for OK, to show that the footer text wins over the table.
        Dialog dialog(nullptr, nullptr, 1, false, "H", "L", "Continue", c.mode);
        EXPECT_EQ(Label(dialog.mYesButton), c.yes) << c.name;
        EXPECT_EQ(Label(dialog.mNoButton), c.no) << c.name;
        if (dialog.mYesButton != nullptr) {
            // The first button has the id 1000 whether it reads YES, OK or the footer text; the
            // second, NO or CANCEL, has 1001.
            EXPECT_EQ(dialog.mYesButton->mId, 1000) << c.name;
        }
        if (dialog.mNoButton != nullptr) {
            EXPECT_EQ(dialog.mNoButton->mId, 1001) << c.name;
        }
    }
}

// Checks the starting colours with and without a button image, then that later colour changes on
// the dialog reach both of its buttons.
TEST_F(DialogTest, ButtonLabelColoursFollowTheDialog)
{
    auto skin = Solid(30, 30, 0xFF808080);
    Dialog plain(nullptr, nullptr, 1, false, "", "", "", Dialog::BUTTONS_YES_NO);
    Dialog skinned(nullptr, skin.get(), 1, false, "", "", "", Dialog::BUTTONS_YES_NO);
    EXPECT_EQ(plain.mButtonHeight, 24);
    // The height follows the 30-pixel image; without an image it is 24.
    EXPECT_EQ(skinned.mButtonHeight, 30);
    EXPECT_EQ(plain.mNoButton->GetColor(0).ToInt(), 0xFF000000u);
    EXPECT_EQ(plain.mNoButton->GetColor(1).ToInt(), 0xFF000000u);
    EXPECT_EQ(skinned.mYesButton->GetColor(0).ToInt(), 0xFFFFFFFFu);
    EXPECT_EQ(skinned.GetColor(Dialog::COLOR_LINES).ToInt(), 0xFFFFFF00u);

    plain.SetColor(Dialog::COLOR_BUTTON_TEXT, Color(200, 0, 0));
    plain.SetColor(Dialog::COLOR_BUTTON_TEXT_HILITE, Color(0, 200, 0));
    // The header colour is changed last to show that it does not spill over into the button
    // labels.
    plain.SetColor(Dialog::COLOR_HEADER, Color(0, 0, 200));
    for (DialogButton* button : {plain.mYesButton.get(), plain.mNoButton.get()}) {
        // 200 is 0xC8, so Color(200, 0, 0) reads back as 0xFFC80000 with full alpha.
        EXPECT_EQ(button->GetColor(0).ToInt(), 0xFFC80000u);
        EXPECT_EQ(button->GetColor(1).ToInt(), 0xFF00C800u);
    }
}

// Each expected height is spelled out as a sum, so a failing case shows which part is off. 48 is
// the default 24 pixels above and below the content, a header takes 14 - 2 = 12, and a gap of 10
// parts it from the lines. The two-line text has 32 characters, or 192 pixels, which exceeds 148
// and so wraps once after the second word.
TEST_F(DialogTest, PreferredHeightAddsEachPart)
{
    // Test font: height 14, ascent padding 2, line spacing 15; a wrapped line is 12 high and each
    // further line adds the spacing. Width 200 leaves 148 pixels (24 characters) for the lines.
    const std::string twoLines = "aaaaaaaaaa bbbbbbbbbb cccccccccc";
    struct Case
    {
        const char* name;
        int mode;
        std::string header, lines, footer;
        // Added to the step between wrapped lines: with 5, the second line costs 15 + 5 = 20
        // pixels instead of 15.
        int lineSpacingOffset;
        int expected;
    };
    const Case cases[] = {
        {"header only", Dialog::BUTTONS_NONE, "Title", "", "", 0, 48 + 12},
        {"header and footer button", Dialog::BUTTONS_FOOTER, "Title", "", "Go", 0, 48 + 12 + 8 + 24 + 8},
        {"header and one line", Dialog::BUTTONS_NONE, "Title", "Hello", "", 0, 48 + 12 + 10 + 12},
        {"header, line, footer", Dialog::BUTTONS_NONE, "Title", "Hello", "Bye", 0,
         48 + 12 + 10 + 12 + 8 + 15},
        {"two lines", Dialog::BUTTONS_NONE, "", twoLines, "", 0, 48 + 12 + 15},
        {"two lines, spaced out", Dialog::BUTTONS_NONE, "", twoLines, "", 5, 48 + 12 + 20},
        {"buttons alone", Dialog::BUTTONS_YES_NO, "", "", "", 0, 48 + 24 + 8},
        {"everything", Dialog::BUTTONS_OK_CANCEL, "T", "L", "F", 0, 48 + 12 + 10 + 12 + 8 + 15 + 8 + 24 + 8},
    };
    for (const Case& c : cases) {
        Dialog dialog(nullptr, nullptr, 1, false, c.header, c.lines, c.footer, c.mode);
        dialog.SetHeaderFont(&mHeaderFont);
        dialog.SetLinesFont(&mLinesFont);
        dialog.mLineSpacingOffset = c.lineSpacingOffset;
        EXPECT_EQ(dialog.GetPreferredHeight(200), c.expected) << c.name;
    }

    // The insets are given as left, top, right, bottom. Only the top and bottom values may count
    // towards the height, so the sum is 2 + 4 + 6 + 8 + 12 = 32, and the eight different numbers
    // would expose a mix-up.
    Dialog inset(nullptr, nullptr, 1, false, "Title", "", "", Dialog::BUTTONS_NONE);
    inset.SetHeaderFont(&mHeaderFont);
    inset.mBackgroundInsets = Insets(1, 2, 3, 4);
    inset.mContentInsets = Insets(5, 6, 7, 8);
    EXPECT_EQ(inset.GetPreferredHeight(200), 2 + 4 + 6 + 8 + 12);
}

TEST_F(DialogTest, DrawPlacesHeaderLinesAndFooter)
{
    // Placed at (0, 0) so that positions in the dialog and on the screen image are the same.
    auto dialog = Open(Dialog::BUTTONS_NONE, "Title", "Hello", "Bye", Rect(0, 0, 200, 150));
    dialog->mTextAlign = -1;
    MemoryImage screen(&mApp);
    std::vector<uint32_t> grey(200 * 150, 0xFF808080);
    screen.SetPixels(grey.data(), 200, 150, true);
    Graphics g(&screen);
    dialog->Draw(&g);

    // Header: baseline at the content top minus the ascent padding plus the ascent, centred on the
    // dialog. Lines: left-aligned 2 pixels inside the content. Footer: below the lines' height.
    const auto& calls = *mHeaderFont.mCalls;
    // Header and footer are both drawn with the header font, in that order; the lines go to the
    // other font's log.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].mText, "Title");
    // "Title" is 5 characters of 6 pixels, 30 in all, so it starts at x = 85.
    EXPECT_EQ(calls[0].mX, (200 - 30) / 2);
    EXPECT_EQ(calls[0].mY, 24 - 2 + 10);
    EXPECT_EQ(calls[0].mColor.ToInt(), 0xFFFFFFFFu);
    EXPECT_EQ(calls[1].mText, "Bye");
    EXPECT_EQ(calls[1].mX, (200 - 18) / 2);
    // 46 is the top of the lines: 24 for the inset, 12 for the header and 10 for the gap. One line
    // of 12 and the spacing of 15 follow, and the last 8 is the ascent 10 less its padding 2,
    // which gives y = 81.
    EXPECT_EQ(calls[1].mY, 46 + 12 + 15 + 8);
    const auto& lines = *mLinesFont.mCalls;
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].mText, "Hello");
    EXPECT_EQ(lines[0].mX, 26);
    EXPECT_EQ(lines[0].mY, 46 + 8);
    EXPECT_EQ(lines[0].mColor.ToInt(), 0xFFFFFF00u);

    // The plain look: outline, grey face and a half-transparent shadow at the right and bottom.
    const uint32_t* px = screen.GetPixels();
    // Pixels lie row by row, 200 to a row, so y is scaled by the width before x is added.
    auto at = [&](int x, int y) { return px[y * 200 + x]; };
    EXPECT_EQ(at(5, 5), 0xFF808080u);
    EXPECT_EQ(at(12, 12), 0xFFFFFFFFu);
    EXPECT_EQ(at(13, 13), 0xFF505050u);
    EXPECT_EQ(at(100, 100), 0xFF505050u);
    // Half of the grey level 0x80, which is 128, is 64; one step either way is allowed for
    // rounding in the blend.
    for (uint32_t shadow : {at(195, 100), at(100, 145)}) {
        const int level = static_cast<int>(shadow & 0xFF);
        EXPECT_GE(level, 63);
        EXPECT_LE(level, 65);
    }
}

TEST_F(DialogTest, ComponentImageFillsTheBackgroundInsideItsInsets)
{
    auto skin = Solid(30, 30, 0xFFFF0000);
    Dialog dialog(skin.get(), nullptr, 1, false, "", "", "", Dialog::BUTTONS_NONE);
    dialog.SetHeaderFont(&mHeaderFont);
    dialog.SetLinesFont(&mLinesFont);
    // Left 10, top 20, right 30 and bottom 40 leave x from 10 to 169 and y from 20 to 109 for the
    // image.
    dialog.mBackgroundInsets = Insets(10, 20, 30, 40);
    dialog.Resize(0, 0, 200, 150);
    MemoryImage screen(&mApp);
    std::vector<uint32_t> grey(200 * 150, 0xFF808080);
    screen.SetPixels(grey.data(), 200, 150, true);
    Graphics g(&screen);
    dialog.Draw(&g);
    const uint32_t* px = screen.GetPixels();
    auto at = [&](int x, int y) { return px[y * 200 + x]; };
    struct Case
    {
        int x, y;
        uint32_t expected;
    };
    // The first two points are opposite corners of the filled area, and the other four lie one
    // pixel outside its left, top, right and bottom edges.
    const Case cases[] = {{10, 20, 0xFFFF0000}, {169, 109, 0xFFFF0000}, {9, 20, 0xFF808080},
                          {10, 19, 0xFF808080}, {170, 50, 0xFF808080},  {50, 110, 0xFF808080}};
    for (const Case& c : cases)
        EXPECT_EQ(at(c.x, c.y), c.expected) << c.x << "," << c.y;
    // This is where the plain look puts its white outline, so an untouched grey pixel shows that
    // the frame was left out.
    EXPECT_EQ(at(12, 12), 0xFF808080u) << "no plain frame with a component image";
}

// The font passed in dies at the end of the inner block, so the checks after it can only pass if
// the buttons hold fonts of their own. The final comparison makes sure that the two buttons do not
// share one clone.
TEST_F(DialogTest, ButtonFontGoesToEachButtonAsAClone)
{
    Dialog dialog(nullptr, nullptr, 1, false, "", "", "", Dialog::BUTTONS_YES_NO);
    {
        DialogTestFont buttonFont("button");
        dialog.SetButtonFont(&buttonFont);
    }
    for (DialogButton* button : {dialog.mYesButton.get(), dialog.mNoButton.get()}) {
        auto* font = dynamic_cast<DialogTestFont*>(button->mFont.get());
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font->mName, "button");
    }
    EXPECT_NE(dialog.mYesButton->mFont.get(), dialog.mNoButton->mFont.get());
}

// In this mode the footer text becomes the label of a single wide button, so it must not be drawn
// a second time as a line of text.
TEST_F(DialogTest, FooterButtonModeDrawsNoFooterLine)
{
    auto dialog = Open(Dialog::BUTTONS_FOOTER, "Title", "Hello", "Go on", Rect(10, 20, 200, 150));
    MemoryImage screen(&mApp);
    std::vector<uint32_t> black(200 * 150, 0xFF000000);
    screen.SetPixels(black.data(), 200, 150, true);
    Graphics g(&screen);
    dialog->Draw(&g);
    for (const auto& call : *mHeaderFont.mCalls)
        EXPECT_NE(call.mText, "Go on");
    EXPECT_EQ(dialog->mYesButton->mLabel, "Go on");
    // Works out to (34, 122) with a size of 152 x 24: 24 pixels in from both sides, with the
    // button's lower edge 24 above the dialog's.
    EXPECT_EQ(dialog->mYesButton->GetRect(), Rect(10 + 24, 20 + 150 - 24 - 24, 200 - 48, 24));
}

TEST_F(DialogTest, DefaultFontsAreMadeOnFirstUse)
{
    Dialog dialog(nullptr, nullptr, 1, false, "Title", "Lines", "", Dialog::BUTTONS_NONE);
    EXPECT_EQ(dialog.mHeaderFont, nullptr);
    // Called for its side effect: measuring needs both fonts, so the missing ones are created
    // here.
    dialog.GetPreferredHeight(200);
    EXPECT_NE(dynamic_cast<SysFont*>(dialog.mHeaderFont.get()), nullptr);
    EXPECT_NE(dynamic_cast<SysFont*>(dialog.mLinesFont.get()), nullptr);
    // The dialog keeps clones: the caller's font may go away.
    {
        DialogTestFont passing("passing");
        dialog.SetHeaderFont(&passing);
    }
    EXPECT_EQ(static_cast<DialogTestFont*>(dialog.mHeaderFont.get())->mName, "passing");
}

// Traces the layout by numbers. With no insets, 200 - 48 = 152 pixels are left, less a gap of 8
// between the buttons, so each is 72 wide and the second starts at 34 + 72 + 8 = 114. With insets
// and padding, the row starts at 10 + 5 + 24 + 10 = 49 and has 200 - 5 - 7 - 48 - 20 = 120 pixels,
// so each button gets (120 - 8) / 2 = 56.
TEST_F(DialogTest, ButtonsAreLaidOutAlongTheBottom)
{
    struct Case
    {
        const char* name;
        int mode;
        Insets background;
        int sidePadding;
        Rect yes, no;
    };
    const Case cases[] = {
        {"two buttons", Dialog::BUTTONS_YES_NO, Insets(), 0, Rect(34, 122, 72, 24), Rect(114, 122, 72, 24)},
        {"insets and padding", Dialog::BUTTONS_OK_CANCEL, Insets(5, 6, 7, 8), 10, Rect(49, 114, 56, 24),
         Rect(113, 114, 56, 24)},
        {"one button", Dialog::BUTTONS_FOOTER, Insets(), 0, Rect(34, 122, 152, 24), Rect()},
    };
    for (const Case& c : cases) {
        Dialog dialog(nullptr, nullptr, 1, false, "", "", "OK", c.mode);
        dialog.mBackgroundInsets = c.background;
        dialog.mButtonSidePadding = c.sidePadding;
        // Insets and side padding are set before this, because resizing is what places the
        // buttons.
        dialog.Resize(10, 20, 200, 150);
        EXPECT_EQ(dialog.mYesButton->GetRect(), c.yes) << c.name;
        if (dialog.mNoButton != nullptr) {
            EXPECT_EQ(dialog.mNoButton->GetRect(), c.no) << c.name;
        }
    }
}

TEST_F(DialogTest, ButtonsJoinAndLeaveTheManagerAndStayAboveTheDialog)
{
    Widget other;
    other.Resize(0, 0, 50, 50);
    mManager.AddWidget(&other);
    auto dialog = Open(Dialog::BUTTONS_YES_NO, "", "", "");
    Widget* yes = dialog->mYesButton.get();
    Widget* no = dialog->mNoButton.get();
    // The list runs from back to front, so the buttons come after their dialog.
    EXPECT_EQ(mManager.mChildren, (std::list<Widget*>{&other, dialog.get(), yes, no}));
    EXPECT_EQ(yes->mManager, &mManager);

    mManager.BringToBack(dialog.get());
    // The two buttons swap places on the way to the back. That is accepted; what counts is that
    // both stay directly above the dialog and below the other widget.
    EXPECT_EQ(mManager.mChildren, (std::list<Widget*>{dialog.get(), no, yes, &other}));

    // Only the dialog is removed by the test; its buttons have to go with it and lose their links
    // to the manager.
    mManager.RemoveWidget(dialog.get());
    EXPECT_EQ(mManager.mChildren, (std::list<Widget*>{&other}));
    EXPECT_EQ(yes->mManager, nullptr);
    EXPECT_EQ(no->mParent, nullptr);
}

TEST_F(DialogTest, ButtonReleaseSetsTheResultAndTellsTheListener)
{
    auto dialog = Open(Dialog::BUTTONS_YES_NO, "Sure?", "", "");
    // Opened as the application opens a modal dialog: its buttons, above it, still take the mouse.
    mManager.AddBaseModal(dialog.get());
    // The cast yields the address of the listener part of mApp, which is the type of pointer the
    // dialog holds.
    EXPECT_EQ(dialog->mDialogListener, static_cast<DialogListener*>(&mApp));
    EXPECT_EQ(dialog->mResult, Dialog::NO_RESULT);
    Click(dialog->mNoButton.get());
    EXPECT_EQ(dialog->mResult, 1001);
    EXPECT_EQ(mApp.Take(), (Log{"pressed 5 1001", "released 5 1001"}));

    // A later click replaces the earlier answer, so the result always tells the last button
    // released.
    Click(dialog->mYesButton.get());
    EXPECT_EQ(dialog->mResult, 1000);
    EXPECT_EQ(mApp.Take(), (Log{"pressed 5 1000", "released 5 1000"}));

    // 7 is the id of neither button, so the call must change no result and reach no listener.
    dialog->ButtonPressed(7);
    dialog->ButtonReleased(7);
    EXPECT_EQ(dialog->mResult, 1000);
    EXPECT_TRUE(mApp.Take().empty());
}

TEST_F(DialogTest, WithoutAnApplicationListenerButtonsOnlySetTheResult)
{
    mManager.RemoveAllWidgets(false, false);
    // Made while no application exists, the dialog has no listener to tell.
    LumoAppBase* app = gLumoAppBase;
    // The global is cleared only around the constructor, where the dialog picks its listener, and
    // put back at once for the fixture's teardown.
    gLumoAppBase = nullptr;
    Dialog dialog(nullptr, nullptr, 3, false, "", "", "", Dialog::BUTTONS_OK_CANCEL);
    gLumoAppBase = app;
    EXPECT_EQ(dialog.mDialogListener, nullptr);
    dialog.ButtonPressed(1000);
    dialog.ButtonReleased(1000);
    EXPECT_EQ(dialog.mResult, 1000);
    // The dialog is in no manager and already has an answer, so the call must return that answer
    // rather than keep looping.
    EXPECT_EQ(dialog.WaitForResult(true), 1000) << "no main loop to wait on";
}

// The dialog follows the pointer less the grip, but may pass an edge by at most 8 pixels, so x
// stays within -8 and 400 - 200 + 8 = 208, and y within -8 and 158. When it is held back, the grip
// is taken anew: at "far right" the wanted x of 349 becomes 208 and the grip 399 - 208 = 191.
TEST_F(DialogTest, DraggingFollowsThePointerAndStopsNearTheEdges)
{
    struct Case
    {
        const char* name;
        int toX, toY;
        int dialogX, dialogY;
        int gripX, gripY;
    };
    // The dialog (200 x 150 at 100, 50) is gripped at (50, 10); the manager is 400 x 300.
    const Case cases[] = {
        {"a small move", 170, 80, 120, 70, 50, 10}, {"far left", 0, 60, -8, 50, 8, 10},
        {"far right", 399, 60, 208, 50, 191, 10},   {"far up", 150, 0, 100, -8, 50, 8},
        {"far down", 150, 299, 100, 158, 50, 141},
    };
    for (const Case& c : cases) {
        auto dialog = Open(Dialog::BUTTONS_YES_NO, "", "", "");
        mManager.MouseMove(150, 60);
        // The point (150, 60) lies on the dialog itself, well above its buttons, so the press
        // begins a drag.
        mManager.MouseDown(150, 60, 1);
        EXPECT_EQ(mApp.mCursorKind, 2) << c.name;
        mManager.MouseMove(c.toX, c.toY);
        EXPECT_EQ(dialog->mX, c.dialogX) << c.name;
        EXPECT_EQ(dialog->mY, c.dialogY) << c.name;
        EXPECT_EQ(dialog->mDragMouseX, c.gripX) << c.name;
        EXPECT_EQ(dialog->mDragMouseY, c.gripY) << c.name;
        EXPECT_EQ(dialog->mYesButton->mX, c.dialogX + 24) << c.name << ": the buttons move along";
        mManager.MouseUp(c.toX, c.toY, 1);
        EXPECT_FALSE(dialog->mDragging) << c.name;
        EXPECT_EQ(mApp.mCursorKind, 0) << c.name;
        // Each case opens its own dialog, so the old one is taken out before the next begins at
        // (100, 50) again.
        mManager.RemoveWidget(dialog.get());
    }

    // A double click starts no drag.
    auto dialog = Open(Dialog::BUTTONS_NONE, "", "", "");
    mManager.MouseMove(150, 60);
    mManager.MouseDown(150, 60, 2);
    mManager.MouseMove(170, 80);
    EXPECT_EQ(dialog->mX, 100);
    mManager.MouseUp(170, 80, 2);
}

TEST_F(DialogTest, WaitForResultRunsTheLoopUntilAnAnswer)
{
    auto dialog = Open(Dialog::BUTTONS_YES_NO, "Sure?", "", "");
    // The first step does nothing, to show that the loop goes on without an answer; the second
    // clicks; the third fails the test if the loop runs on after the answer.
    mApp.mSteps = {[] {}, [&] { Click(dialog->mYesButton.get()); }, [] { FAIL() << "one step too many"; }};
    EXPECT_EQ(dialog->WaitForResult(true), 1000);
    // The kill comes last, after the answer is in, so it does not replace 1000 with 0.
    EXPECT_EQ(mApp.Take(), (Log{"step", "step", "pressed 5 1000", "released 5 1000", "kill 5"}));
    EXPECT_EQ(dialog->mManager, nullptr) << "removed by id";
}

TEST_F(DialogTest, WaitForResultEndsWhenTheDialogLeavesOrTheLoopStops)
{
    auto dialog = Open(Dialog::BUTTONS_YES_NO, "Sure?", "", "");
    // The only step takes the dialog out of the manager. The wait must then end with no result,
    // and must not ask for a kill, since it was called with false.
    mApp.mSteps = {[&] { mManager.RemoveWidget(dialog.get()); }};
    EXPECT_EQ(dialog->WaitForResult(false), Dialog::NO_RESULT);
    EXPECT_EQ(mApp.Take(), (Log{"step"}));

    mManager.AddWidget(dialog.get());
    // With no steps left, the first turn of the loop reports a stop while the dialog is still
    // open.
    mApp.mSteps.clear();
    mApp.mNextStep = 0;
    EXPECT_EQ(dialog->WaitForResult(false), Dialog::NO_RESULT);
    EXPECT_EQ(mApp.Take(), (Log{"step"}));
    EXPECT_EQ(dialog->mManager, &mManager) << "no kill without autoKill";

    // Closed by id while still open: the application's kill gives it the result 0.
    EXPECT_EQ(dialog->WaitForResult(true), 0);
    EXPECT_EQ(mApp.Take(), (Log{"step", "kill 5"}));
}

} // namespace

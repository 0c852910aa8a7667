/*
 * Sends typed characters, keys and mouse events through a widget manager to a focused edit field
 * and checks the resulting text, cursor, selection, scrolling and pixels. A selection runs between
 * mHilitePos, the fixed end, and mCursorPos, the moving one, with -1 in mHilitePos for no
 * selection. SetText selects the whole text by default, so tests that need a plain cursor set both
 * positions after it. A listener with adjustable refusals records entered text and decides which
 * edits go through.
 */
#include "widgets/EditWidget.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WidgetTestFont.h"
#include "app/LumoAppBase.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "graphics/NativeDisplay.h"
#include "platform/Clipboard.h"
#include "widgets/EditListener.h"
#include "widgets/KeyCodes.h"
#include "widgets/WidgetManager.h"

using namespace Lumo;

namespace {

class RecordingListener : public EditListener
{
public:
    void EditTextEntered(int, const std::string& text) override { mEntered.push_back(text); }
    // The zero default matches no character that the tests type, so nothing is refused until a
    // test sets it.
    bool AllowChar(int, char c) override { return c != mRefusedChar; }
    bool AllowText(int, const std::string& text) override
    {
        // Judges the whole text as it would be after the edit; a negative limit lets any length
        // pass.
        return mMaxLength < 0 || static_cast<int>(text.size()) <= mMaxLength;
    }

    std::vector<std::string> mEntered;
    char mRefusedChar = 0;
    int mMaxLength = -1;
};

class EditWidgetTest : public ::testing::Test
{
protected:
    EditWidgetTest() : mManager(&mApp), mEdit(7, &mListener)
    {
        mDisplay.SetPixelFormat(32, 0xFF0000, 0xFF00, 0xFF);
        mApp.mNativeDisplay = &mDisplay;
        mManager.Resize(Rect(0, 0, 400, 300), Rect(0, 0, 400, 300));
        LumoTest::TestFont font;
        mEdit.SetFont(&font);
        mEdit.Resize(10, 10, 200, 20);
        mManager.AddWidget(&mEdit);
        mManager.SetFocus(&mEdit);
    }
    // mEdit is declared last and so destroyed first; without this the manager would be left
    // holding a pointer to a dead widget.
    ~EditWidgetTest() override { mManager.RemoveWidget(&mEdit); }

    void Type(const std::string& text)
    {
        for (char c : text)
            mManager.KeyChar(c);
    }
    void Key(int key)
    {
        mManager.KeyDown(key);
        mManager.KeyUp(key);
    }
    // The modifier goes down first and comes up last, so the key is seen with it held and later
    // keys are not.
    void WithHeld(int modifier, int key)
    {
        mManager.KeyDown(modifier);
        Key(key);
        mManager.KeyUp(modifier);
    }
    // Control keys arrive as characters 1 to 26: 'C' gives 3 and 'Z' gives 26. The letter has to
    // be a capital for the sum to work.
    void Ctrl(char letter) { mManager.KeyChar(static_cast<char>(letter - 'A' + 1)); }
    // Writes the fields directly, with no range check, so both positions must fit the current
    // text. Passing -1 as the first places a cursor without a selection.
    void Select(int from, int to)
    {
        mEdit.mHilitePos = from;
        mEdit.mCursorPos = to;
    }

    LumoAppBase mApp;
    NativeDisplay mDisplay;
    WidgetManager mManager;
    RecordingListener mListener;
    EditWidget mEdit;
};

TEST_F(EditWidgetTest, CopyTakesTheSelectedDisplayCharacters)
{
    struct Case
    {
        const char* name;
        char mask;
        int from, to;
        const char* expected;
    };
    const Case cases[] = {
        {"plain", 0, 2, 5, "cde"},
        {"selected backwards", 0, 5, 2, "cde"},
        {"masked", '*', 2, 5, "***"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A known value, so a copy that did nothing would show up as "untouched".
        Platform::SetClipboardText("untouched");
        mEdit.mPasswordChar = c.mask;
        mEdit.SetText("abcdefghijk");
        Select(c.from, c.to);
        Ctrl('C');
        EXPECT_EQ(Platform::GetClipboardText(), c.expected);
        EXPECT_EQ(mEdit.mText, "abcdefghijk");
        EXPECT_EQ(mEdit.mHilitePos, c.from); // the selection stays
    }
}

TEST_F(EditWidgetTest, CutRemovesTheSelectionAndWithoutOneDoesNothing)
{
    mEdit.SetText("abcdefghijk");
    Select(2, 5);
    Ctrl('X');
    EXPECT_EQ(Platform::GetClipboardText(), "cde");
    EXPECT_EQ(mEdit.mText, "abfghijk");
    EXPECT_EQ(mEdit.mCursorPos, 2);
    EXPECT_EQ(mEdit.mHilitePos, -1);

    // With nothing selected, neither cutting nor copying may overwrite the clipboard.
    Platform::SetClipboardText("kept");
    Ctrl('X');
    Ctrl('C');
    EXPECT_EQ(Platform::GetClipboardText(), "kept");
    EXPECT_EQ(mEdit.mText, "abfghijk");
}

// Pastes between the brackets of "[]", so both the inserted text and what follows it can be
// checked. In the case with a limit, 1 + 20 + 1 = 22 characters are cut to 12, which drops the
// closing bracket too and pulls the cursor back from 21 to 12.
TEST_F(EditWidgetTest, PasteKeepsTheFirstLineAndOnlyDrawableAllowedCharacters)
{
    struct Case
    {
        const char* name;
        std::string clipboard;
        int maxChars;
        const char* expected;
        int cursor;
    };
    const Case cases[] = {
        {"line feed after two", "ab\ncd", -1, "[ab]", 3},
        {"carriage return", "xy\r\nz", -1, "[xy]", 3},
        {"undrawable and refused dropped", "a~b#c", -1, "[abc]", 4},
        {"cut to max chars", "abcdefghijklmnopqrst", 12, "[abcdefghijk", 12},
        {"nothing left", "~\nabc", -1, "[]", 1},
    };
    mListener.mRefusedChar = '#';
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mEdit.mMaxChars = c.maxChars;
        mEdit.SetText("[]");
        // SetText has just selected the brackets; left in place, that selection would be replaced
        // by the paste.
        mEdit.mHilitePos = -1;
        mEdit.mCursorPos = 1;
        Platform::SetClipboardText(c.clipboard);
        Ctrl('V');
        EXPECT_EQ(mEdit.mText, c.expected);
        EXPECT_EQ(mEdit.mCursorPos, c.cursor);
    }
}

TEST_F(EditWidgetTest, PasteReplacesTheSelection)
{
    mEdit.SetText("hello world");
    Select(6, 11);
    Platform::SetClipboardText("there");
    Ctrl('V');
    EXPECT_EQ(mEdit.mText, "hello there");
    EXPECT_EQ(mEdit.mCursorPos, 11);
    EXPECT_EQ(mEdit.mHilitePos, -1);
}

TEST_F(EditWidgetTest, UndoTakesBackARunOfTypingAndRedoesIt)
{
    Type("abc");
    EXPECT_EQ(mEdit.mText, "abc");
    Ctrl('Z');
    EXPECT_EQ(mEdit.mText, "");
    EXPECT_EQ(mEdit.mCursorPos, 0);
    // A second undo brings back what the first took away, so the same key also serves as redo.
    Ctrl('Z');
    EXPECT_EQ(mEdit.mText, "abc");
    EXPECT_EQ(mEdit.mCursorPos, 3);
}

// Three backspaces take the cursor from 4 to 1, and one undo must restore both the text and the
// cursor at 4.
TEST_F(EditWidgetTest, UndoTakesBackARunOfBackspacesInOneStep)
{
    mEdit.SetText("abcd");
    mEdit.mLastModifyIdx = -1;
    Select(-1, 4);
    Key(KEYCODE_BACK);
    Key(KEYCODE_BACK);
    Key(KEYCODE_BACK);
    EXPECT_EQ(mEdit.mText, "a");
    Ctrl('Z');
    EXPECT_EQ(mEdit.mText, "abcd");
    EXPECT_EQ(mEdit.mCursorPos, 4);
}

TEST_F(EditWidgetTest, ShiftHomeSelectsAllAndLeftCollapsesToTheStart)
{
    Type("abc");
    WithHeld(KEYCODE_SHIFT, KEYCODE_HOME);
    EXPECT_EQ(mEdit.mCursorPos, 0);
    EXPECT_EQ(mEdit.mHilitePos, 3);
    // With a selection, the key only goes to its left end and drops it; it does not move a further
    // character.
    Key(KEYCODE_LEFT);
    EXPECT_EQ(mEdit.mCursorPos, 0);
    EXPECT_EQ(mEdit.mHilitePos, -1);
}

TEST_F(EditWidgetTest, RightCollapsesASelectionToItsRightEnd)
{
    mEdit.SetText("abcdef");
    // The cursor is at the left end here, so going to 4 shows that the right end is used, not the
    // cursor plus one.
    Select(4, 1);
    Key(KEYCODE_RIGHT);
    EXPECT_EQ(mEdit.mCursorPos, 4);
    EXPECT_EQ(mEdit.mHilitePos, -1);
    Key(KEYCODE_RIGHT);
    EXPECT_EQ(mEdit.mCursorPos, 5);
}

// A jump passes over spaces and punctuation to reach a word's start, and the underscore counts as
// part of a word. From 11, the last word, going right ends at 12, the end of the text.
TEST_F(EditWidgetTest, ControlArrowsJumpByWords)
{
    struct Case
    {
        int key;
        int from;
        int expected;
    };
    // "abc  de_f, g": words start at 0, 5 and 11.
    const Case cases[] = {
        {KEYCODE_RIGHT, 0, 5}, {KEYCODE_RIGHT, 3, 5}, {KEYCODE_RIGHT, 6, 11}, {KEYCODE_RIGHT, 11, 12},
        {KEYCODE_LEFT, 12, 11}, {KEYCODE_LEFT, 11, 5}, {KEYCODE_LEFT, 7, 5},  {KEYCODE_LEFT, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.key) + " from " + std::to_string(c.from));
        mEdit.SetText("abc  de_f, g");
        Select(-1, c.from);
        WithHeld(KEYCODE_CONTROL, c.key);
        EXPECT_EQ(mEdit.mCursorPos, c.expected);
    }
}

TEST_F(EditWidgetTest, BackspaceAndDeleteAtTheEdgesChangeNothing)
{
    mEdit.SetText("abc");
    Select(-1, 0);
    Key(KEYCODE_BACK);
    EXPECT_EQ(mEdit.mText, "abc");
    EXPECT_EQ(mEdit.mCursorPos, 0);
    Key(KEYCODE_END);
    Key(KEYCODE_DELETE);
    EXPECT_EQ(mEdit.mText, "abc");
    Key(KEYCODE_HOME);
    Key(KEYCODE_DELETE);
    EXPECT_EQ(mEdit.mText, "bc");
    EXPECT_EQ(mEdit.mCursorPos, 0);
}

TEST_F(EditWidgetTest, TypingReplacesASelectionAndSkipsWhatCannotBeTyped)
{
    mEdit.SetText("hello");
    Type("J");
    EXPECT_EQ(mEdit.mText, "J"); // SetText selects everything
    mListener.mRefusedChar = 'q';
    // Three reasons to be skipped: a character the font cannot draw, one the listener refuses and
    // a control character.
    Type("~q\x01");
    EXPECT_EQ(mEdit.mText, "J");
    Type("\xE9");
    EXPECT_EQ(mEdit.mText, "J\xE9");
    mApp.mAllowHighChars = false;
    // The hex escape ends before the x, which is no hex digit, so these are two characters, and
    // only the second gets in.
    Type("\xE8x");
    EXPECT_EQ(mEdit.mText, "J\xE9x") << "characters above 127 refused by the application's setting";
}

// A letter reaches the field as a key code and as a character; if both inserted it, each letter
// would appear twice.
TEST_F(EditWidgetTest, LetterKeyCodesAreLeftToTheTypedCharacters)
{
    Key('A');
    Key('Y');
    EXPECT_EQ(mEdit.mText, "");
    Type("a");
    EXPECT_EQ(mEdit.mText, "a");
}

TEST_F(EditWidgetTest, RefusedTextLeavesTheStateAsItWas)
{
    mListener.mMaxLength = 5;
    Type("abcde");
    Type("f");
    EXPECT_EQ(mEdit.mText, "abcde");
    EXPECT_EQ(mEdit.mCursorPos, 5);
    Ctrl('Z');
    EXPECT_EQ(mEdit.mText, ""); // the refused key did not touch the undo state
}

TEST_F(EditWidgetTest, EnterReportsTheText)
{
    Type("go");
    Key(KEYCODE_RETURN);
    // The return key also arrives as a character, which must neither report the text again nor be
    // inserted.
    Type("\r");
    EXPECT_EQ(mListener.mEntered, std::vector<std::string>{"go"});
    EXPECT_EQ(mEdit.mText, "go");
}

TEST_F(EditWidgetTest, PixelLimitsDropTrailingCharacters)
{
    // At 5 pixels each, two characters take 10 and fit, while a third would need 15.
    mEdit.mMaxPixels = 12;
    Type("abcd");
    EXPECT_EQ(mEdit.mText, "ab");

    LumoTest::TestFont wide(10);
    mEdit.AddWidthCheckFont(&wide, 25);
    Type("xyz");
    EXPECT_EQ(mEdit.mText, "ab"); // 10-pixel characters: two fit 25
    mEdit.SetText("");
    mEdit.mMaxPixels = 0;
    LumoTest::TestFont narrow(2);
    // At 10 pixels each, a leftover limit of 25 would keep just two of the eight characters typed
    // next, so this also shows that the earlier width check is gone.
    mEdit.SetFont(&narrow, &wide); // a width-check font without its own width uses maxPixels: none
    Type("abcdefgh");
    EXPECT_EQ(mEdit.mText, "abcdefgh");
}

TEST_F(EditWidgetTest, DoubleClickSelectsTheWordRun)
{
    mEdit.SetText("foo bar_9x, baz");
    // Text starts at x = 4 with 5-pixel characters: x = 4 + 5 * 6 + 2 lies on the 'r' of bar_9x.
    mManager.MouseDown(10 + 36, 15, 1);
    mManager.MouseUp(10 + 36, 15, 1);
    mManager.MouseDown(10 + 36, 15, 2);
    mManager.MouseUp(10 + 36, 15, 2);
    // Ordered first, so the check does not depend on which end of the word the cursor lands on.
    int lo = std::min(mEdit.mCursorPos, mEdit.mHilitePos);
    int hi = std::max(mEdit.mCursorPos, mEdit.mHilitePos);
    EXPECT_EQ(mEdit.mText.substr(lo, hi - lo), "bar_9x");
}

TEST_F(EditWidgetTest, DragSelectsFromThePressToThePointer)
{
    mEdit.SetText("abcdefgh");
    // Manager coordinates: 10 for the field's left edge, 4 for the start of the text and 5 for
    // each character passed.
    mManager.MouseDown(10 + 4 + 5, 15, 1);   // between 'a' and 'b'
    mManager.MouseMove(10 + 4 + 20, 15);     // between 'd' and 'e'
    mManager.MouseUp(10 + 4 + 20, 15, 1);
    EXPECT_EQ(mEdit.mHilitePos, 1);
    EXPECT_EQ(mEdit.mCursorPos, 4);
}

TEST_F(EditWidgetTest, ScrollingKeepsTheCursorVisibleWithoutHanging)
{
    // 200 pixels wide: 38 characters of 5 pixels fit before the cursor needs scrolling.
    mEdit.SetText(std::string(60, 'x'), false);
    EXPECT_GT(mEdit.mLeftPos, 0);
    // The cursor is at 60, and its distance from the first visible character must fit the 200
    // pixels less 4 on each side.
    EXPECT_LT(mEdit.DisplayWidth(60) - mEdit.DisplayWidth(mEdit.mLeftPos), 200 - 8);
    Key(KEYCODE_HOME);
    EXPECT_EQ(mEdit.mLeftPos, 0);

    // A field narrower than one character: the scroll stops at the last character.
    mEdit.Resize(10, 10, 9, 20);
    mEdit.SetText("abc", false);
    // Only 9 - 8 = 1 pixel is left for text, so no scroll position can fit a character; the search
    // has to end at index 2, the last of three.
    EXPECT_EQ(mEdit.mLeftPos, 2);
}

TEST_F(EditWidgetTest, ClickLeftOfAScrolledTextPutsTheCursorAtTheFirstVisibleCharacter)
{
    mEdit.SetText(std::string(60, 'x'), false);
    int left = mEdit.mLeftPos;
    ASSERT_GT(left, 0);
    EXPECT_EQ(mEdit.GetCharAt(0, 5), left);
    // 7 pixels into the text is nearer to the gap at 5 than to the one at 10, so the answer is one
    // past the first visible character.
    EXPECT_EQ(mEdit.GetCharAt(4 + 5 + 2, 5), left + 1);
}

TEST_F(EditWidgetTest, CursorBlinksEvery41UpdatesWhileFocused)
{
    ASSERT_TRUE(mEdit.mShowingCursor);
    for (int i = 0; i < 40; ++i)
        mManager.UpdateFrame();
    EXPECT_TRUE(mEdit.mShowingCursor);
    mManager.UpdateFrame();
    EXPECT_FALSE(mEdit.mShowingCursor);

    mManager.SetFocus(nullptr);
    EXPECT_FALSE(mEdit.mShowingCursor);
    // More than two blink periods, so a cursor still blinking without focus would show up in the
    // flag.
    for (int i = 0; i < 100; ++i)
        mManager.UpdateFrame();
    EXPECT_FALSE(mEdit.mShowingCursor);
}

TEST_F(EditWidgetTest, DrawsTheCursorBarAndTheSelection)
{
    MemoryImage image(&mApp);
    image.Allocate(200, 20);
    // The mask drops the alpha byte, so the checks compare colour alone.
    auto pixel = [&](int x, int y) { return image.GetPixels()[y * 200 + x] & 0xFFFFFF; };
    mEdit.SetText("abc");
    Select(-1, 1);
    {
        Graphics g(&image);
        mEdit.Draw(&g);
    }
    // Text rows 5..14; the cursor after 'a' is the 2-pixel bar at x = 4 + 5.
    EXPECT_EQ(pixel(9, 10), 0x000000u);
    EXPECT_EQ(pixel(10, 10), 0x000000u);
    EXPECT_EQ(pixel(11, 10), 0xFFFFFFu);
    EXPECT_EQ(pixel(9, 3), 0xFFFFFFu);
    EXPECT_EQ(pixel(0, 0), 0x000000u); // outline

    mEdit.mShowingCursor = false;
    {
        Graphics g(&image);
        mEdit.Draw(&g);
    }
    EXPECT_EQ(pixel(9, 10), 0xFFFFFFu);

    // Two selected characters cover x from 4 to 13, so 14 is the first pixel back in the
    // background colour.
    Select(0, 2);
    mEdit.mShowingCursor = true;
    {
        Graphics g(&image);
        mEdit.Draw(&g);
    }
    EXPECT_EQ(pixel(4, 10), 0x000000u);
    EXPECT_EQ(pixel(13, 10), 0x000000u);
    EXPECT_EQ(pixel(14, 10), 0xFFFFFFu);
}

// The mask character is changed without setting the text again, so a display text kept from before
// would be caught.
TEST_F(EditWidgetTest, MaskFollowsTheTextAndTheMaskCharacter)
{
    mEdit.mPasswordChar = '*';
    mEdit.SetText("abc");
    EXPECT_EQ(mEdit.GetDisplayText(), "***");
    mEdit.mPasswordChar = '#';
    EXPECT_EQ(mEdit.GetDisplayText(), "###");
    mEdit.mPasswordChar = 0;
    EXPECT_EQ(mEdit.GetDisplayText(), "abc");
}

// Calls the widget directly with no manager and a null listener; the return key has nobody to tell
// and must leave the text alone.
TEST(EditWidgetNoListenerTest, EditsWithoutAListener)
{
    LumoTest::TestFont font;
    EditWidget edit(1, nullptr);
    edit.SetFont(&font);
    edit.Resize(0, 0, 100, 20);
    edit.KeyChar('h');
    edit.KeyChar('i');
    edit.KeyDown(KEYCODE_RETURN);
    edit.KeyDown(KEYCODE_BACK);
    EXPECT_EQ(edit.mText, "h");
}

// Each block is 4 pixels wide in a 5-pixel cell, so x = 13 is the gap after 'b' and shows the
// selection's background, while x = 10 shows the letter itself. Both swap colours when focus is
// lost and swap back when the override is set.
TEST_F(EditWidgetTest, SelectedTextIsInvertedOnlyWithFocusOrOverride)
{
    LumoTest::TestFont font;
    font.mDraw = true;
    mEdit.SetFont(&font);
    mEdit.SetText("abcd");
    Select(1, 3);
    MemoryImage image(&mApp);
    image.Allocate(200, 20);
    auto pixel = [&](int x, int y) { return image.GetPixels()[y * 200 + x] & 0xFFFFFF; };
    auto draw = [&] {
        Graphics g(&image);
        mEdit.Draw(&g);
    };
    // Character blocks: 'a' 4..7, 'b' 9..12, 'c' 14..17; the selection covers 9..18.
    draw();
    EXPECT_EQ(pixel(5, 10), 0x000000u);
    EXPECT_EQ(pixel(8, 10), 0xFFFFFFu);
    EXPECT_EQ(pixel(10, 10), 0xFFFFFFu);
    EXPECT_EQ(pixel(13, 10), 0x000000u);

    mManager.SetFocus(nullptr);
    draw();
    EXPECT_EQ(pixel(10, 10), 0x000000u);
    EXPECT_EQ(pixel(13, 10), 0xFFFFFFu);

    mEdit.mDrawSelOverride = true;
    draw();
    EXPECT_EQ(pixel(10, 10), 0xFFFFFFu);
    EXPECT_EQ(pixel(13, 10), 0x000000u);
}

} // namespace

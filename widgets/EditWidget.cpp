/*
 * Runs a one-line text field: it edits the text, tracks cursor and selection, scrolls sideways and
 * paints the result. Key presses and typed characters both end in ProcessKey, which edits first,
 * then applies the length limits, clamps the positions, scrolls and lets the listener veto the
 * finished text. Mouse handlers set the same two positions: mCursorPos is the moving end of a
 * selection and mHilitePos the fixed end, with -1 for none. Drawing and measuring go through
 * GetDisplayText, so a masked field shows and measures its mask. Scrolling by width needs a font,
 * which is created on first use if none was set.
 */
#include "widgets/EditWidget.h"

#include <algorithm>
#include <cstdlib>

#include "app/LumoAppBase.h"
#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/SysFont.h"
#include "platform/Clipboard.h"
#include "widgets/EditListener.h"
#include "widgets/KeyCodes.h"
#include "widgets/WidgetManager.h"

namespace Lumo {

namespace {

// The row order must match the COLOR_ values in the header, and the constructor passes the number
// of rows.
constexpr int DEFAULT_COLORS[][3] = {
    {255, 255, 255}, // background
    {0, 0, 0},       // outline
    {0, 0, 0},       // text
    {0, 0, 0},       // selection and cursor
    {255, 255, 255}, // selected text
};

constexpr int CURSOR_TEXT_BEAM = 3;
constexpr int CURSOR_ARROW = 0;

// Characters above 127 are typed and pasted unless the application forbids them.
bool HighCharsAllowed() { return gLumoAppBase == nullptr || gLumoAppBase->mAllowHighChars; }

// Through the application, so a recording keeps what was pasted and a playback leaves the clipboard alone.
void CopyText(const std::string& text)
{
    if (gLumoAppBase != nullptr)
        gLumoAppBase->CopyToClipboard(text);
    else
        Platform::SetClipboardText(text);
}

std::string PasteText()
{
    return gLumoAppBase != nullptr ? gLumoAppBase->GetClipboard() : Platform::GetClipboardText();
}

} // namespace

EditWidget::EditWidget(int id, EditListener* listener) : mId(id), mListener(listener)
{
    SetColors(DEFAULT_COLORS, 5);
}

EditWidget::~EditWidget() = default;

void EditWidget::MarkDirty()
{
    // A see-through background needs what lies behind redrawn with it.
    if (GetColor(COLOR_BKG).mAlpha != 255)
        Widget::MarkDirtyFull();
    else
        Widget::MarkDirty();
}

// The mask has one character per byte of mText, so cursor and selection positions index both
// strings alike. The result refers to a member and changes with it.
const std::string& EditWidget::GetDisplayText()
{
    if (mPasswordChar == 0)
        return mText;
    // Also rebuilt when the mask character changed, not only the length.
    if (mMaskedText.size() != mText.size() || (!mMaskedText.empty() && mMaskedText[0] != mPasswordChar))
        mMaskedText.assign(mText.size(), mPasswordChar);
    return mMaskedText;
}

bool EditWidget::IsKeyHeld(int key) const
{
    return mManager != nullptr && mManager->IsKeyDown(key);
}

// The manager's application comes first and the global one is the fallback; with neither, the
// cursor stays as it is.
void EditWidget::SetAppCursor(int kind)
{
    LumoAppBase* app = mManager != nullptr && mManager->mApp != nullptr ? mManager->mApp : gLumoAppBase;
    if (app != nullptr)
        app->SetCursor(kind);
}

Font* EditWidget::EnsureFont()
{
    if (mFont == nullptr)
        mFont = std::make_unique<SysFont>(gLumoAppBase, "Arial Unicode MS", 10, SysFont::ANSI_CHARSET);
    return mFont.get();
}

// A character counts as drawable if it takes up width. Going through EnsureFont lets this work
// before the first Draw.
bool EditWidget::CanDraw(char c)
{
    return EnsureFont()->CharAdvance(c) > 0;
}

int EditWidget::DisplayWidth(int count)
{
    if (mFont == nullptr)
        return 0;
    const std::string& shown = GetDisplayText();
    count = std::clamp(count, 0, static_cast<int>(shown.size()));
    return mFont->MeasureString(shown.substr(0, static_cast<size_t>(count)));
}

// Call this only while HasSelection is true: with mHilitePos at -1, lo would be -1 and the erase
// would start out of range.
void EditWidget::EraseSelection()
{
    int lo = std::min(mCursorPos, mHilitePos);
    int hi = std::max(mCursorPos, mHilitePos);
    mText.erase(static_cast<size_t>(lo), static_cast<size_t>(hi - lo));
    mCursorPos = lo;
    mHilitePos = -1;
}

// Cuts characters off the end until the text fits. With check fonts the text must fit each one
// that has a limit, and a width of zero or less falls back to mMaxPixels. Without them only the
// field's own font is measured. The text only shrinks, so going on to the next font does not undo
// an earlier fit.
void EditWidget::ApplyPixelLimits()
{
    if (mWidthCheckFonts.empty()) {
        if (mMaxPixels <= 0 || mFont == nullptr)
            return;
        while (!mText.empty() && mFont->MeasureString(mText) > mMaxPixels)
            mText.pop_back();
        return;
    }
    for (auto& [font, width] : mWidthCheckFonts) {
        int limit = width > 0 ? width : mMaxPixels;
        if (limit <= 0)
            continue;
        while (!mText.empty() && font->MeasureString(mText) > limit)
            mText.pop_back();
    }
}

// KeyDown calls this with ch 0 and KeyChar with keyCode 0, so the outer switch handles control
// characters and the inner one editing keys, with plain typing as its default. The cases may leave
// the cursor out of range or the text too long; the steps after the switch put both right, so they
// must run in that order.
void EditWidget::ProcessKey(int keyCode, char ch)
{
    if (keyCode == KEYCODE_SHIFT || keyCode == KEYCODE_CONTROL)
        return;
    bool shift = IsKeyHeld(KEYCODE_SHIFT);
    bool control = IsKeyHeld(KEYCODE_CONTROL);
    bool clearHilite = !shift;
    bool modified = false;
    // With Shift held, the selection starts where the cursor was before this key moves it. If the
    // cursor does not move, the two stay equal and the end of the method resets this to -1.
    if (shift && mHilitePos == -1)
        mHilitePos = mCursorPos;

    // This state serves two ends: it is put back if the listener refuses the new text, and becomes
    // the undo state if the edit is kept.
    std::string oldText = mText;
    int oldCursor = mCursorPos;
    int oldHilite = mHilitePos;
    // Without a selection lo is -1, so lo and hi are used only behind HasSelection.
    int lo = std::min(mCursorPos, mHilitePos);
    int hi = std::max(mCursorPos, mHilitePos);
    int length = static_cast<int>(mText.size());

    switch (ch) {
    case 3:  // Ctrl+C
    case 24: // Ctrl+X
        if (HasSelection()) {
            // Taken from the display text, so copying from a masked field yields mask characters
            // and not the hidden text.
            CopyText(GetDisplayText().substr(static_cast<size_t>(lo), static_cast<size_t>(hi - lo)));
            if (ch == 3) {
                clearHilite = false;
            } else {
                EraseSelection();
                modified = true;
            }
        }
        break;
    case 22: { // Ctrl+V
        std::string clip = PasteText();
        // Only the first line is pasted: "ab\ncd" gives "ab". Without a line break, find_first_of
        // returns npos and the whole clip stays.
        clip = clip.substr(0, clip.find_first_of("\r\n"));
        std::string paste;
        for (char c : clip)
            if (CanDraw(c) && (mListener == nullptr || mListener->AllowChar(mId, c)))
                paste += c;
        if (!paste.empty()) {
            if (HasSelection()) {
                mText.replace(static_cast<size_t>(lo), static_cast<size_t>(hi - lo), paste);
                mCursorPos = lo;
                mHilitePos = -1;
            } else {
                mText.insert(static_cast<size_t>(mCursorPos), paste);
            }
            mCursorPos += static_cast<int>(paste.size());
            modified = true;
        }
        break;
    }
    case 26: // Ctrl+Z: a second one restores again
        // The current and the stored state change places, and modified stays false so that the
        // code below does not overwrite what was just stored.
        mLastModifyIdx = -1;
        std::swap(mText, mUndoText);
        std::swap(mCursorPos, mUndoCursor);
        std::swap(mHilitePos, mUndoHilitePos);
        clearHilite = false;
        break;
    default:
        switch (keyCode) {
        case KEYCODE_BACK:
            if (mText.empty())
                break;
            if (HasSelection()) {
                EraseSelection();
                modified = true;
            } else if (mCursorPos > 0) {
                mText.erase(static_cast<size_t>(mCursorPos - 1), 1);
                --mCursorPos;
                mHilitePos = -1;
                // A run of backspaces is one undo step. Deleting at cursor 5 stores 3; the next
                // one, at cursor 4, finds 4 == 3 + 1 and leaves the undo state from before the
                // run.
                modified = oldCursor != mLastModifyIdx + 1;
                mLastModifyIdx = oldCursor - 2;
            }
            break;
        case KEYCODE_RETURN:
            if (mListener != nullptr)
                mListener->EditTextEntered(mId, mText);
            break;
        case KEYCODE_END:
            mCursorPos = length;
            break;
        case KEYCODE_HOME:
            mCursorPos = 0;
            break;
        case KEYCODE_LEFT:
            if (control) {
                // Skips the gap first and then the word: in "foo bar" the cursor goes from 7 to 4,
                // and the next press takes it to 0.
                while (mCursorPos > 0 && !IsPartOfWord(mText[static_cast<size_t>(mCursorPos - 1)]))
                    --mCursorPos;
                while (mCursorPos > 0 && IsPartOfWord(mText[static_cast<size_t>(mCursorPos - 1)]))
                    --mCursorPos;
            } else if (!shift && HasSelection()) {
                // Without Shift, an arrow key collapses the selection to its end on that side
                // instead of moving on from the cursor.
                mCursorPos = lo;
            } else {
                // This may give -1 at the start of the text; the clamp after the switch brings it
                // back to 0.
                --mCursorPos;
            }
            break;
        case KEYCODE_RIGHT:
            if (control) {
                // Both loops look one character ahead, and the step below adds the last one. In
                // "foo bar" from 0 they stop at 3, and the step lands on 4, the start of "bar".
                while (mCursorPos < length - 1 && IsPartOfWord(mText[static_cast<size_t>(mCursorPos + 1)]))
                    ++mCursorPos;
                while (mCursorPos < length - 1 && !IsPartOfWord(mText[static_cast<size_t>(mCursorPos + 1)]))
                    ++mCursorPos;
            }
            if (shift || !HasSelection())
                ++mCursorPos;
            else
                mCursorPos = std::max(mCursorPos, mHilitePos);
            break;
        case KEYCODE_DELETE:
            if (mText.empty())
                break;
            if (HasSelection()) {
                EraseSelection();
                modified = true;
            } else if (mCursorPos < length) {
                mText.erase(static_cast<size_t>(mCursorPos), 1);
                // Delete leaves the cursor in place, so an unchanged position means the same run
                // goes on and keeps its undo state.
                modified = mCursorPos != mLastModifyIdx;
                mLastModifyIdx = mCursorPos;
            }
            break;
        default: {
            auto code = static_cast<unsigned char>(ch);
            bool insert = code >= 32 && (code <= 127 || HighCharsAllowed()) && CanDraw(ch) &&
                          (mListener == nullptr || mListener->AllowChar(mId, ch));
            // A key press that types nothing must keep the selection. The key-down of a digit
            // arrives here with ch 0 before its character does, and clearing now would leave the
            // character nothing to replace.
            if (!insert) {
                clearHilite = false;
                break;
            }
            if (!HasSelection()) {
                mText.insert(static_cast<size_t>(mCursorPos), 1, ch);
                // Typing "abc" into an empty field stores an undo state only for the "a": at
                // cursor 0 the test is 0 != 1, then 1 != 1 for the "b". One undo therefore takes
                // back the whole run.
                modified = mCursorPos != mLastModifyIdx + 1;
                mLastModifyIdx = mCursorPos;
            } else {
                mText.replace(static_cast<size_t>(lo), static_cast<size_t>(hi - lo), 1, ch);
                mCursorPos = lo;
                modified = true;
            }
            ++mCursorPos;
            mHilitePos = -1;
            FocusCursor(false);
            break;
        }
        }
        break;
    }

    // -1 means no limit. The cut is at the end of the text, so typing in the middle of a full
    // field pushes out its last character.
    if (mMaxChars != -1 && static_cast<int>(mText.size()) > mMaxChars)
        mText.resize(static_cast<size_t>(std::max(mMaxChars, 0)));
    ApplyPixelLimits();
    length = static_cast<int>(mText.size());
    mCursorPos = std::clamp(mCursorPos, 0, length);
    // A selection end left beyond a shortened text would index past it.
    if (mHilitePos > length)
        mHilitePos = length;
    // Restarting the blink keeps the cursor visible while it moves.
    if (mCursorPos != oldCursor) {
        mBlinkAcc = 0;
        mShowingCursor = true;
    }
    FocusCursor(true);
    if (clearHilite || mHilitePos == mCursorPos)
        mHilitePos = -1;

    // Asked last, so the listener judges the text as it would stay, after the limits. oldHilite
    // may equal oldCursor when Shift is held, which HasSelection treats as no selection.
    if (mListener != nullptr && !mListener->AllowText(mId, mText)) {
        mText = oldText;
        mCursorPos = oldCursor;
        mHilitePos = oldHilite;
        FocusCursor(true);
    } else if (modified) {
        mUndoText = oldText;
        mUndoCursor = oldCursor;
        mUndoHilitePos = oldHilite;
    }
    MarkDirty();
}

// Selects the word around the cursor and leaves the cursor at its end. In "foo bar" with the
// cursor at 5, mHilitePos goes back to 4 and the cursor on to 7. At the end of the text nothing is
// selected. Word limits come from the display text, so a mask does not reveal those of the hidden
// text.
void EditWidget::HiliteWord()
{
    const std::string& shown = GetDisplayText();
    int length = static_cast<int>(shown.size());
    if (mCursorPos >= length)
        return;
    mHilitePos = mCursorPos;
    while (mHilitePos > 0 && IsPartOfWord(shown[static_cast<size_t>(mHilitePos - 1)]))
        --mHilitePos;
    while (mCursorPos < length - 1 && IsPartOfWord(shown[static_cast<size_t>(mCursorPos + 1)]))
        ++mCursorPos;
    if (mCursorPos < length)
        ++mCursorPos;
}

// The field keeps its own clones, so the caller still owns the fonts passed in. A null font drops
// the current one, and EnsureFont makes the default when it is next needed.
void EditWidget::SetFont(Font* font, Font* widthCheckFont)
{
    mFont.reset(font != nullptr ? font->Clone() : nullptr);
    mWidthCheckFonts.clear();
    if (widthCheckFont != nullptr)
        AddWidthCheckFont(widthCheckFont, -1);
}

void EditWidget::AddWidthCheckFont(Font* font, int width)
{
    mWidthCheckFonts.emplace_back(std::unique_ptr<Font>(font->Clone()), width);
}

// Leaves the whole text selected, cursor at the end, so the next typed character replaces it.
// Character and pixel limits, the listener and the undo state are not involved here; they belong
// to ProcessKey.
void EditWidget::SetText(const std::string& text, bool leftPosToZero)
{
    mText = text;
    mCursorPos = static_cast<int>(mText.size());
    mHilitePos = 0;
    if (leftPosToZero)
        mLeftPos = 0;
    else
        FocusCursor(true);
    MarkDirty();
}

bool EditWidget::IsPartOfWord(char c)
{
    // Where char is signed, a byte such as 200 would compare as -56 and miss the test for 192 and
    // above.
    auto code = static_cast<unsigned char>(c);
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || code >= 192 ||
           c == '_';
}

// Maps a pixel position to a cursor position by measuring from the first visible character. If a
// character spans 10 to 18, x must reach (10 + 18) / 2 + 5 = 19 for the cursor to go behind it.
int EditWidget::GetCharAt(int x, int)
{
    const std::string& shown = GetDisplayText();
    int length = static_cast<int>(shown.size());
    // A point left of the first visible character's middle is the first visible position, not the
    // start of a text scrolled out of view.
    int result = std::min(mLeftPos, length);
    if (mFont == nullptr)
        return result;
    for (int i = mLeftPos; i < length; ++i) {
        auto from = static_cast<size_t>(mLeftPos);
        int a = mFont->MeasureString(shown.substr(from, static_cast<size_t>(i - mLeftPos)));
        int b = mFont->MeasureString(shown.substr(from, static_cast<size_t>(i - mLeftPos + 1)));
        if (x >= (a + b) / 2 + 5)
            result = i + 1;
    }
    return result;
}

// Scrolls until the cursor is in view, by ten characters a step for big jumps and by one
// otherwise. With a width of 100 the cursor must lie less than 92 pixels from the first visible
// character. Fields narrower than 9 have no text area and do not scroll right.
void EditWidget::FocusCursor(bool bigJump)
{
    int step = bigJump ? 10 : 1;
    while (mCursorPos < mLeftPos) {
        mLeftPos = std::max(0, mLeftPos - step);
        MarkDirty();
    }
    if (mFont == nullptr)
        return;
    int length = static_cast<int>(GetDisplayText().size());
    while (mWidth >= 9 && DisplayWidth(mCursorPos) - DisplayWidth(mLeftPos) >= mWidth - 8) {
        int next = std::min(mLeftPos + step, length - 1);
        // A character wider than the field would otherwise keep the loop standing still forever.
        if (next <= mLeftPos)
            break;
        mLeftPos = next;
        MarkDirty();
    }
}

void EditWidget::KeyDown(int key)
{
    // Letters arrive as typed characters; their key codes would only duplicate them.
    if ((key < 'A' || key >= 'Z') && (mListener == nullptr || mListener->AllowKey(mId, key)))
        ProcessKey(key, 0);
    // The base class gets the key even when the listener refused it.
    Widget::KeyDown(key);
}

void EditWidget::KeyChar(char c)
{
    ProcessKey(0, c);
}

void EditWidget::MouseEnter()
{
    SetAppCursor(CURSOR_TEXT_BEAM);
}

void EditWidget::MouseLeave()
{
    SetAppCursor(CURSOR_ARROW);
}

void EditWidget::MouseDown(int x, int y, int, int clickCount)
{
    mHilitePos = -1;
    mCursorPos = GetCharAt(x, y);
    if (clickCount > 1) {
        mHadDoubleClick = true;
        HiliteWord();
    }
    MarkDirty();
    FocusCursor(false);
}

void EditWidget::MouseDrag(int x, int y)
{
    // The first drag step fixes the selection's start at the pressed position; later steps move
    // only the cursor.
    if (mHilitePos == -1)
        mHilitePos = mCursorPos;
    mCursorPos = GetCharAt(x, y);
    MarkDirty();
    FocusCursor(false);
}

void EditWidget::MouseUp(int x, int y, int, int)
{
    if (mHilitePos == mCursorPos)
        mHilitePos = -1;
    // A drag may have moved the cursor since the press, so the word is chosen again at the point
    // of release.
    if (mHadDoubleClick) {
        mHilitePos = -1;
        mCursorPos = GetCharAt(x, y);
        mHadDoubleClick = false;
        HiliteWord();
    }
    MarkDirty();
}

bool EditWidget::WantsFocus()
{
    return true;
}

// Tablet PCs get a system caret on Windows; this platform has no tablet mode, so there is none here.
void EditWidget::GotFocus()
{
    Widget::GotFocus();
    mShowingCursor = true;
    mBlinkAcc = 0;
    MarkDirty();
}

void EditWidget::LostFocus()
{
    Widget::LostFocus();
    mShowingCursor = false;
    MarkDirty();
}

void EditWidget::Update()
{
    Widget::Update();
    if (!mHasFocus)
        return;
    // With a delay of 40, the cursor changes on the 41st update.
    if (++mBlinkAcc > mBlinkDelay) {
        MarkDirty();
        mBlinkAcc = 0;
        mShowingCursor = !mShowingCursor;
    }
}

void EditWidget::Resize(int x, int y, int width, int height)
{
    Widget::Resize(x, y, width, height);
    FocusCursor(false);
}

// Paints the visible text twice: first in the normal colour, then clipped to the selection or
// cursor in the highlight colours. A cursor without selection is simply a strip two pixels wide.
void EditWidget::Draw(Graphics* g)
{
    Font* font = EnsureFont();
    g->SetColor(GetColor(COLOR_BKG));
    g->FillRect(0, 0, mWidth, mHeight);

    const std::string& shown = GetDisplayText();
    // substr throws for a start beyond the end, so mLeftPos is clamped to the text first.
    std::string visible = shown.substr(std::min(static_cast<size_t>(std::max(mLeftPos, 0)), shown.size()));
    int top = (mHeight - font->GetHeight()) / 2;
    int baseline = top + font->GetAscent();

    std::unique_ptr<Graphics> text(g->Create());
    text->SetFont(font);
    text->ClipRect(4, 0, mWidth - 8, mHeight);
    text->SetColor(GetColor(COLOR_TEXT));
    text->DrawString(visible, 4, baseline);

    int left = DisplayWidth(mLeftPos);
    int cursor = DisplayWidth(mCursorPos) - left;
    int end = HasSelection() ? DisplayWidth(mHilitePos) - left : cursor + 2;
    // Without a selection this makes both edges equal, so the clip is empty and the cursor
    // vanishes for this half of the blink.
    if (!mShowingCursor)
        cursor += 2;
    // Keeps both edges within the text area, as a selection may reach past what is scrolled into
    // view.
    int limit = std::max(mWidth - 8, 0);
    cursor = std::clamp(cursor, 0, limit);
    end = std::clamp(end, 0, limit);

    std::unique_ptr<Graphics> sel(g->Create());
    sel->SetFont(font);
    sel->ClipRect(std::min(cursor, end) + 4, top, std::abs(end - cursor), font->GetHeight());
    if (mHasFocus || mDrawSelOverride) {
        sel->SetColor(GetColor(COLOR_HILITE));
        sel->FillRect(0, 0, mWidth, mHeight);
        sel->SetColor(GetColor(COLOR_HILITE_TEXT));
    } else {
        // Without focus the same text is painted over itself in its normal colour, so the
        // selection does not show.
        sel->SetColor(GetColor(COLOR_TEXT));
    }
    sel->DrawString(visible, 4, baseline);

    g->SetColor(GetColor(COLOR_OUTLINE));
    g->DrawRect(0, 0, mWidth - 1, mHeight - 1);
}

} // namespace Lumo

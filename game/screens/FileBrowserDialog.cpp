/*
 * Runs the shared part of a file-picking dialog: a list of one folder's files, a name field kept
 * in step with it, and the buttons and layout around them. Typing flows from the field through
 * SyncListToName to the list's selection, and a click flows back through ListClicked and
 * SyncNameToList to the field. A double click and the edit listener's "entered" call both take the
 * Yes button's path. Subclasses supply the folder, the scan, the list's contents and the
 * accepting. LayoutBrowser relies on the Yes and No buttons already having been placed by the
 * dialog.
 */
#include "game/screens/FileBrowserDialog.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "foundation/FolderHelpers.h"
#include "foundation/StringHelpers.h"
#include "game/data/ResourceBindings.h"
#include "game/fx/VexilButton.h"
#include "game/screens/BoardScreenHost.h"
#include "game/screens/ScreenDialogs.h"
#include "game/screens/ScreenHost.h"
#include "game/screens/ScreenText.h"
#include "game/screens/SkinFactories.h"
#include "game/screens/VexilFrame.h"
#include "graphics/Graphics.h"
#include "platform/Shell.h"
#include "widgets/ListWidget.h"
#include "widgets/ScrollbarWidget.h"
#include "widgets/WidgetManager.h"

namespace Lumo {

namespace {

constexpr int kOpenFolderId = 2;
constexpr int kScrollbarWidth = 16;
constexpr int kFrameMargin = 8;

bool IsNameExtra(char c)
{
    return c == ' ' || c == '_' || c == '-' || c == '(' || c == ')';
}

// The cast matters: std::isalnum is undefined for a negative char, which bytes above 127 become
// where char is signed.
bool IsAlnum(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) != 0;
}

} // namespace

// The dialog is passed twice: to the base as the edit listener, which brings AllowChar and
// EditTextEntered back to it, and to mDialog for the browser's own calls.
BrowserNameEdit::BrowserNameEdit(int id, FileBrowserDialog* dialog) : EditWidget(id, dialog), mDialog(dialog) {}

// Ends the short time in which a press counts as the one that gave the focus. A press after the
// next update reaches the base and can move the cursor as usual.
void BrowserNameEdit::Update()
{
    EditWidget::Update();
    mJustFocused = false;
}

// Selects everything, with the cursor at the end and the other end of the selection at 0, so
// typing replaces the old name.
void BrowserNameEdit::GotFocus()
{
    EditWidget::GotFocus();
    mCursorPos = static_cast<int>(mText.size());
    mHilitePos = 0;
    mJustFocused = true;
}

// The base goes first, so that SyncListToName reads the text with this character already in it.
void BrowserNameEdit::KeyChar(char c)
{
    EditWidget::KeyChar(c);
    mDialog->SyncListToName();
}

void BrowserNameEdit::KeyDown(int key)
{
    EditWidget::KeyDown(key);
    mDialog->SyncListToName();
}

// A press arriving before the update after GotFocus is dropped, since the base would place the
// cursor and lose the selection. mSwallowClick then keeps the matching drag and release from the
// base too, so it sees either the whole click or none of it.
void BrowserNameEdit::MouseDown(int x, int y, int button, int clickCount)
{
    if (mJustFocused) {
        mSwallowClick = true;
        return;
    }
    EditWidget::MouseDown(x, y, button, clickCount);
}

void BrowserNameEdit::MouseUp(int x, int y, int button, int clickCount)
{
    if (mSwallowClick) {
        mSwallowClick = false;
        return;
    }
    EditWidget::MouseUp(x, y, button, clickCount);
}

void BrowserNameEdit::MouseDrag(int x, int y)
{
    if (!mSwallowClick)
        EditWidget::MouseDrag(x, y);
}

// The field has nothing to scroll, so the wheel moves the list even while the pointer is over the
// name.
void BrowserNameEdit::MouseWheel(int delta)
{
    mDialog->mList->MouseWheel(delta);
}

FileBrowserDialog::FileBrowserDialog(ScreenHost& app, BoardScreenHost& board, int id, const std::string& header)
    : VexilDialog(id, true, header, "", "", BUTTONS_YES_NO), mApp(app), mBoard(board),
      mNameEdit(std::make_unique<BrowserNameEdit>(0, this)), mList(CreateListWidget(this)),
      mScrollbar(std::make_unique<ScrollbarWidget>(mList.get())), mFrame(std::make_unique<VexilFrame>()),
      mOpenFolderButton(CreateButton(kOpenFolderId, this, "Open Folder"))
{
    mConnectors = true;
    mList->mScrollbar = mScrollbar.get();
    mList->mWantsFocus = true;
    SetupEditWidget(mNameEdit.get());
    // The same limit that IsSafeName checks, so the field and the check must change together.
    mNameEdit->mMaxChars = MAX_NAME_LENGTH;
    AddWidget(mFrame.get());
    AddWidget(mList.get());
    AddWidget(mScrollbar.get());
    AddWidget(mOpenFolderButton.get());
    AddWidget(mNameEdit.get());
    if (mNoButton != nullptr)
        mNoButton->mLabel = "Cancel";
}

// The children belong to this object's unique_ptr members, which are destroyed after this body and
// before the base class. They are taken out of the container first, so the base is not left
// holding pointers to dead widgets.
FileBrowserDialog::~FileBrowserDialog()
{
    RemoveAllWidgets(false, false);
}

// The empty test stands first because name[0] is read in the same condition. Dots and path
// separators fail the character loop, so a name cannot carry its own extension or leave its
// folder.
bool FileBrowserDialog::IsSafeName(const std::string& name)
{
    if (name.empty() || name.size() > MAX_NAME_LENGTH || !IsAlnum(name[0]))
        return false;
    for (char c : name)
        if (!IsAlnum(c) && !IsNameExtra(c))
            return false;
    // Device names of the other systems, with or without a trailing blank or extension.
    std::string stem = name.substr(0, name.find_first_of(" _-()"));
    // Upper-casing the stem makes the device test ignore case. "con (2)" is cut to "CON" and
    // refused, while "console" has no separator, stays whole and passes.
    for (char& c : stem)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    static const char* const kReserved[] = {"CON", "PRN", "AUX", "NUL"};
    for (const char* reserved : kReserved)
        if (stem == reserved)
            return false;
    // Only a four-character stem ending in a digit is refused: "com1" is, "comx" and "com10" are
    // not.
    if (stem.size() == 4 && (stem.compare(0, 3, "COM") == 0 || stem.compare(0, 3, "LPT") == 0) &&
        stem[3] >= '0' && stem[3] <= '9')
        return false;
    return true;
}

std::string FileBrowserDialog::Capitalised(std::string name)
{
    if (!name.empty())
        name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    return name;
}

// The parts are simply joined, so the folder needs its trailing separator and the extension its
// dot. An exact match wins over the scan; among files differing only in case, the first in
// directory order is taken. Errors go to the error code instead of being thrown, so an unreadable
// folder ends the scan and yields the exact path.
std::string FileBrowserDialog::ResolvePath(const std::string& folder, const std::string& name,
                                           const std::string& extension)
{
    const std::string exact = folder + name + extension;
    std::error_code error;
    if (std::filesystem::exists(exact, error))
        return exact;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::filesystem::path& path = it->path();
        if (StrEqualsNoCase(path.stem().string(), name) && StrEqualsNoCase(path.extension().string(), extension))
            return path.string();
    }
    return exact;
}

std::string FileBrowserDialog::GetNameText() const
{
    return mNameEdit->mText;
}

bool FileBrowserDialog::AllowChar(int, char c)
{
    if (IsAlnum(c))
        return true;
    if (!IsNameExtra(c))
        return false;
    // Never the first character.
    const BrowserNameEdit& edit = *mNameEdit;
    // mHilitePos is the selection's other end, -1 for none. With "abc" wholly selected it is 0 and
    // the cursor 3, so a typed blank would replace everything and become the first character; it
    // is refused.
    const bool selectionAtStart = edit.mHilitePos != -1 && edit.mHilitePos != edit.mCursorPos &&
                                  std::min(edit.mHilitePos, edit.mCursorPos) == 0;
    return !edit.mText.empty() && edit.mCursorPos != 0 && !selectionAtStart;
}

void FileBrowserDialog::EditTextEntered(int, const std::string&)
{
    ButtonReleased(ID_YES);
}

void FileBrowserDialog::ScrollLineIntoView(int line)
{
    const double first = mList->mPosition;
    const double page = mList->mPageSize;
    if (line < first || (page > 0 && line >= first + page)) {
        mScrollbar->SetValue(line);
        mList->ScrollPositionChanged(mList->mId, line);
    }
}

void FileBrowserDialog::SyncListToName()
{
    const std::string text = GetNameText();
    // KeyDown reports keys that change no text as well. Leaving here when the text is the same but
    // for case keeps those from moving the list.
    if (text.empty() || StrEqualsNoCase(text, mLastEditText))
        return;
    mLastEditText = text;
    const std::string key = StringToLower(text);
    for (int i = 0; i < mList->GetLineCount(); ++i) {
        const std::string line = StringToLower(mList->GetStringAt(i));
        if (line == key) {
            mList->SetSelect(i);
            ScrollLineIntoView(i);
            return;
        }
        // Relies on the list being sorted without regard to case. With "Apple" and "Cherry"
        // listed, typing "b" passes the first and stops at the second: nothing is selected and
        // "Cherry" is scrolled into view.
        if (mScrollToFollowing && line > key) {
            mList->SetSelect(-1);
            ScrollLineIntoView(i);
            return;
        }
    }
    mList->SetSelect(-1);
}

// Without a valid selected line the field is emptied.
void FileBrowserDialog::SyncNameToList()
{
    const int index = mList->mSelectIdx;
    mNameEdit->SetText(index >= 0 && index < mList->GetLineCount() ? mList->GetStringAt(index) : "");
}

void FileBrowserDialog::Refresh()
{
    ScanFolder();
    FillList();
    SyncListToName();
}

void FileBrowserDialog::Update()
{
    VexilDialog::Update();
    if (mApp.FilesMayHaveChanged())
        Refresh();
}

void FileBrowserDialog::ListClicked(int, int index, int clickCount)
{
    // Clicks are ignored while the dialog is animating, so a double click cannot accept in the
    // middle of it.
    if (IsAnimating())
        return;
    mList->SetSelect(index);
    SyncNameToList();
    mApp.PlaySound(SOUND_BUTTON1);
    if (clickCount == 2)
        ButtonReleased(ID_YES);
}

void FileBrowserDialog::OpenFolder()
{
    const std::string folder = GetFolder();
    std::error_code error;
    // Made as the game makes every folder of the player's data: open to the player alone.
    CreateDirectoryPath(folder);
    // The shell opener starts the system's file browser without waiting for it. Without one the button
    // would do nothing at all: the player is told where the folder is instead.
    const std::string path = std::filesystem::absolute(folder, error).string();
    if (Platform::OpenFolder(path))
        return;
    // The notice is narrow: a folder in the home folder is shown from "~", as its owner reads it.
    std::string shown = path;
    const char* home = std::getenv("HOME");
    // The added "/" keeps "/home/me" from matching "/home/meg/x". "/home/me/x" becomes "~/x", as
    // the cut leaves the slash in place. An unset, empty or relative HOME leaves the path whole.
    if (home != nullptr && *home == '/' && shown.rfind(std::string(home) + "/", 0) == 0)
        shown = "~" + shown.substr(std::strlen(home));
    ShowScreenDialog(NOTICE_ID, "Open Folder",
                     "No file browser could be started on this computer. The folder is:\n" + shown, "Ok",
                     Dialog::BUTTONS_FOOTER, this, -1);
}

// mBoard is read after CloseDialog, so that call must leave this object alive until the function
// returns.
void FileBrowserDialog::Close()
{
    mApp.CloseDialog(mId);
    mBoard.FocusBoard();
    mBoard.Pause(false);
}

void FileBrowserDialog::AddedToManager(WidgetManager* manager)
{
    VexilDialog::AddedToManager(manager);
    manager->SetFocus(mList.get());
}

// The extra 260 is room for the list, the name field and the added button rows.
int FileBrowserDialog::GetPreferredHeight(int width)
{
    return VexilDialog::GetPreferredHeight(width) + 260;
}

void FileBrowserDialog::LayoutBrowser(VexilButton* rowAbove, VexilButton* rowAboveRight)
{
    DialogButton* yes = mYesButton.get();
    DialogButton* no = mNoButton.get();
    if (yes == nullptr || no == nullptr)
        return;
    // Buttons of the dialog stand in screen coordinates, the children in the dialog's.
    const int yesX = yes->mX - mX;
    const int yesY = yes->mY - mY;
    const int w = yes->mWidth;
    const int h = yes->mHeight;
    // Rows are stacked upwards from Yes. With yesY 400 and h 40, "Open Folder" and No share the
    // row at 360, and the optional pair stands at 320.
    const int rowY = yesY - h;
    mOpenFolderButton->Resize(yesX, rowY, w, h);
    no->Resize(yes->mX + w, rowY + mY, w, h);
    int fieldRowY = rowY;
    if (rowAbove != nullptr && rowAboveRight != nullptr) {
        fieldRowY = rowY - h;
        rowAbove->Resize(yesX, fieldRowY, w, h);
        rowAboveRight->Resize(yesX + w, fieldRowY, w, h);
    }
    // Yes now spans both columns. As w is read from its width above, the dialog must lay Yes out
    // at single width again before another call, or the columns would double.
    yes->Resize(yes->mX, yes->mY, 2 * w, h);
    const int editHeight = mNameEdit->mHeight > 0 ? mNameEdit->mHeight : 24;
    const int editY = fieldRowY - 10 - editHeight;
    // The first 65 pixels are left for the "Name" label that Draw writes; the field's right edge
    // meets that of the wide Yes button.
    mNameEdit->Resize(yesX + 65, editY, yesX + 2 * w - (yesX + 65), editHeight);

    const int left = ContentLeft() - mX + 10;
    const int top = ContentTop() - mY;
    const int listHeight = std::max(0, editY - 20 - top);
    // The list gets its full width and final height before the scrollbar is asked whether it has a
    // thumb. If it has, the list gives up 16 pixels and ends where the bar begins, so the frame's
    // right edge is the same either way.
    mList->Resize(left, top, ContentWidth() - 15, listHeight);
    const bool scroll = mScrollbar->GetThumbSize() != 0;
    mScrollbar->SetVisible(scroll);
    mScrollbar->Resize(ContentLeft() - mX + ContentWidth() - 21, top, kScrollbarWidth, listHeight);
    if (scroll)
        mList->Resize(left, top, ContentWidth() - 31, listHeight);
    const int right = scroll ? mScrollbar->mX + kScrollbarWidth : mList->mX + mList->mWidth;
    mFrame->Resize(left - kFrameMargin, top - kFrameMargin, right - left + 2 * kFrameMargin,
                   listHeight + 2 * kFrameMargin);
}

void FileBrowserDialog::Draw(Graphics* g)
{
    VexilDialog::Draw(g);
    if (mYesButton != nullptr)
        DrawTextAt(g, FONT_PLAIN, Color::White, "Name", mYesButton->mX - mX,
                   mNameEdit->mY + mNameEdit->mHeight - 4);
    // The name field is a child: its box is drawn here, under its text.
    const Widget& edit = *mNameEdit;
    if (IMAGE_DLG_TEXTBOX != nullptr)
        g->DrawImageNineSlice(Rect(edit.mX - 8, edit.mY - 8, edit.mWidth + 16, edit.mHeight + 16), IMAGE_DLG_TEXTBOX);
}

} // namespace Lumo

/*
 * Shows the player names in a list and passes the user's choices on to the GameDialogHost, which
 * opens the dialogs for renaming, deleting and creating. The list holds plain names, and its
 * selected line is the state the button handlers work from. RemoveSelected and SetSelectedName
 * change the list alone, not the profiles. The layout is rebuilt on each Resize, which includes
 * the steps of the base class's slide, and whenever a line is removed.
 */
#include "game/screens/UserDialog.h"

#include <algorithm>

#include "foundation/StringHelpers.h"
#include "game/data/PlayerInfo.h"
#include "game/data/ProfileMgr.h"
#include "game/fx/VexilButton.h"
#include "game/screens/GameDialogHost.h"
#include "game/screens/SkinFactories.h"
#include "game/screens/VexilFrame.h"
#include "widgets/ListWidget.h"
#include "widgets/ScrollbarWidget.h"
#include "widgets/WidgetManager.h"

namespace Lumo {

namespace {

constexpr int kListHeight = 155;
constexpr int kScrollbarWidth = 16;
constexpr int kButtonGap = 5;
constexpr int kFrameMargin = 8;

} // namespace

UserDialog::UserDialog(LumoAppBase* app, const ProfileMgr* profiles, const std::string& currentName)
    : VexilDialog(USER_DIALOG_ID, true, "WHO ARE YOU?", "", "", BUTTONS_OK_CANCEL), mApp(app),
      mList(CreateListWidget(this)), mScrollbar(std::make_unique<ScrollbarWidget>(mList.get())),
      mRenameButton(CreateButton(RENAME_ID, this, "Rename")),
      mDeleteButton(CreateButton(DELETE_ID, this, "Delete")),
      mCreateButton(CreateButton(CREATE_ID, this, "Create New User")), mFrame(std::make_unique<VexilFrame>())
{
    mConnectors = true;
    mList->mJustify = 1;
    mList->mScrollbar = mScrollbar.get();
    if (!currentName.empty()) {
        mList->AddLine(currentName, false);
        mList->SetSelect(0);
    }
    if (profiles != nullptr) {
        for (const auto& [name, profile] : profiles->GetProfiles()) {
            const std::string& shown = profile != nullptr ? profile->mName : name;
            if (!currentName.empty() && StrEqualsNoCase(shown, currentName))
                continue;
            mList->AddLine(shown, false);
        }
    }
    AddWidget(mFrame.get());
    AddWidget(mList.get());
    AddWidget(mScrollbar.get());
    AddWidget(mRenameButton.get());
    AddWidget(mDeleteButton.get());
    AddWidget(mCreateButton.get());
}

UserDialog::~UserDialog()
{
    // The children belong to the unique_ptr members, which are destroyed after this body but
    // before the base classes. Detaching them here keeps the base from holding pointers to freed
    // widgets.
    RemoveAllWidgets(false, false);
}

void UserDialog::AddedToManager(WidgetManager* manager)
{
    VexilDialog::AddedToManager(manager);
    manager->SetFocus(mList.get());
}

// Works in coordinates relative to the dialog, hence the subtraction of mX and mY. For a content
// width of 300 the list is 280 wide, or 264 beside a 16 wide scrollbar, so the right edge and the
// frame stay the same either way.
void UserDialog::LayoutList()
{
    const int left = ContentLeft() + 10 - mX;
    const int top = ContentTop() - mY;
    const int width = ContentWidth();
    mList->Resize(left, top, width - 20, kListHeight);
    // Asked after the list has its height, since the thumb depends on how many lines fit.
    const bool scroll = mScrollbar->GetThumbSize() != 0;
    mScrollbar->SetVisible(scroll);
    if (scroll)
        mList->Resize(left, top, width - 36, kListHeight);
    mScrollbar->Resize(left + width - 36, top, kScrollbarWidth, kListHeight);
    const int frameRight = mScrollbar->mX + mScrollbar->mWidth + kFrameMargin;
    mFrame->Resize(left - kFrameMargin, top - kFrameMargin, frameRight - (left - kFrameMargin),
                   kListHeight + 2 * kFrameMargin);
}

void UserDialog::Resize(int x, int y, int width, int height)
{
    // The base call comes first because the buttons below are placed from the bounds of OK and
    // Cancel. With the dialog at y 100 and OK at y 400, 40 high, Rename lands at 400 - 100 - 5 -
    // 40 = 255 and the create button at 210, stretching from Rename's left edge to Delete's right
    // edge.
    VexilDialog::Resize(x, y, width, height);
    LayoutList();
    // OK and Cancel live in screen coordinates.
    if (mYesButton != nullptr) {
        const Widget& ok = *mYesButton;
        mRenameButton->Resize(ok.mX - x, ok.mY - y - kButtonGap - ok.mHeight, ok.mWidth, ok.mHeight);
    }
    if (mNoButton != nullptr) {
        const Widget& cancel = *mNoButton;
        mDeleteButton->Resize(cancel.mX - x, cancel.mY - y - kButtonGap - cancel.mHeight, cancel.mWidth,
                              cancel.mHeight);
    }
    const Widget& rename = *mRenameButton;
    const int createY = rename.mY - kButtonGap - rename.mHeight;
    mCreateButton->Resize(rename.mX, createY, mDeleteButton->mX + mDeleteButton->mWidth - rename.mX,
                          rename.mHeight);
}

int UserDialog::GetPreferredHeight(int width)
{
    return VexilDialog::GetPreferredHeight(width) + 255;
}

void UserDialog::ButtonReleased(int id)
{
    if (IsAnimating())
        return;
    VexilDialog::ButtonReleased(id);
    GameDialogHost* host = GetGameDialogHost();
    if (host == nullptr)
        return;
    // An empty name means that no line is selected; renaming and deleting then do nothing, while
    // creating needs no selection.
    const std::string name = GetSelectedName();
    if (id == RENAME_ID && !name.empty())
        host->ShowRenameUserDialog(name);
    else if (id == DELETE_ID && !name.empty())
        host->ConfirmDeleteUser(name);
    else if (id == CREATE_ID)
        host->ShowNewUserDialog();
}

void UserDialog::ListClicked(int, int index, int clickCount)
{
    if (IsAnimating())
        return;
    // Selected before the double click closes the dialog, so that GetSelectedName already gives
    // the clicked line.
    mList->SetSelect(index);
    if (clickCount == 2) {
        if (GameDialogHost* host = GetGameDialogHost())
            host->CloseUserDialog(true);
    }
}

std::string UserDialog::GetSelectedName() const
{
    const int index = mList->mSelectIdx;
    if (index < 0 || index >= static_cast<int>(mList->mLines.size()))
        return "";
    return mList->mLines[static_cast<size_t>(index)];
}

void UserDialog::RemoveSelected()
{
    const int index = mList->mSelectIdx;
    if (index < 0 || index >= mList->GetLineCount())
        return;
    mList->RemoveLine(index);
    if (mList->GetLineCount() > 0)
        mList->SetSelect(std::max(0, index - 1));
    else
        mList->SetSelect(-1);
    LayoutList();
}

void UserDialog::SetSelectedName(const std::string& name)
{
    const int index = mList->mSelectIdx;
    if (index >= 0 && index < mList->GetLineCount())
        mList->SetLine(index, name);
}

} // namespace Lumo

/*
 * Offers to resume a saved game, restart it or start anew, and carries out the answer through the
 * app and the game dialog host. The constructor creates two or three buttons, which the dialog
 * owns but registers with the widget manager beside itself, so adding, removing and destroying
 * must keep the manager in step. Resize places them around the base dialog's footer button.
 * ButtonReleased closes the dialog before it starts the chosen action.
 */
#include "game/screens/ContinueDialog.h"

#include "app/LumoAppBase.h"
#include "game/fx/VexilButton.h"
#include "game/screens/GameDialogHost.h"
#include "game/screens/SkinFactories.h"
#include "graphics/Image.h"
#include "widgets/WidgetManager.h"

namespace Lumo {

namespace {

constexpr int kAdventureMode = 1;

} // namespace

ContinueDialog::ContinueDialog(LumoAppBase* app, const std::string& text, int gameMode,
                               int adventureCompletions)
    : VexilDialog(CONTINUE_DIALOG_ID, true, "Continue Game?", text, "Cancel", BUTTONS_FOOTER), mApp(app),
      mFirstButton(CreateButton(CONTINUE_ID, this, "Continue")),
      mSecondButton(CreateButton(RESTART_ID, this, gameMode == kAdventureMode ? "Restart Level" : "New Game"))
{
    mTextAlign = -1;
    mConnectors = true;
    // In all other cases mThirdButton stays null, which is why the loops below test each pointer.
    if (gameMode == kAdventureMode && adventureCompletions > 0)
        mThirdButton.reset(CreateButton(NEW_GAME_ID, this, "New Game"));
}

ContinueDialog::~ContinueDialog()
{
    // The unique_ptr members free the buttons after this body, so a button that still has a parent
    // must be taken out of it first.
    for (VexilButton* button : {mFirstButton.get(), mSecondButton.get(), mThirdButton.get()})
        if (button != nullptr && button->mParent != nullptr)
            button->mParent->RemoveWidget(button);
}

void ContinueDialog::AddedToManager(WidgetManager* manager)
{
    VexilDialog::AddedToManager(manager);
    for (VexilButton* button : {mFirstButton.get(), mSecondButton.get(), mThirdButton.get()})
        if (button != nullptr)
            manager->AddWidget(button);
}

void ContinueDialog::RemovedFromManager(WidgetManager* manager)
{
    VexilDialog::RemovedFromManager(manager);
    for (VexilButton* button : {mFirstButton.get(), mSecondButton.get(), mThirdButton.get()})
        if (button != nullptr)
            manager->RemoveWidget(button);
}

void ContinueDialog::Resize(int x, int y, int width, int height)
{
    Dialog::Resize(x, y, width, height);
    const Widget* footer = mYesButton.get();
    if (footer == nullptr)
        return;
    // Half of the content width after an 8 pixel gap: a width of 400 with insets of 30 and 20 on
    // each side gives (400 - 100 - 8) / 2 = 146.
    const int half = (width - mBackgroundInsets.mLeft - mBackgroundInsets.mRight - mContentInsets.mLeft -
                      mContentInsets.mRight - 8) /
                     2;
    // A third of the button image's height becomes the row height, and the row ends where the
    // footer button begins.
    const int frame =
        mFirstButton->mComponentImage != nullptr ? mFirstButton->mComponentImage->GetHeight() / 3 : 0;
    const int left = x + mBackgroundInsets.mLeft + mContentInsets.mLeft;
    const int rowY = footer->mY - frame;
    // With three buttons the first gets a line of its own, as wide as the footer button and ending
    // 35 pixels above it; the other two share the row.
    if (mThirdButton != nullptr) {
        mFirstButton->Resize(footer->mX, footer->mY - 35 - footer->mHeight, footer->mWidth, footer->mHeight);
        mSecondButton->Resize(left, rowY, half, frame);
        mThirdButton->Resize(footer->mX + half + 8, rowY, half, frame);
    } else {
        mFirstButton->Resize(left, rowY, half, frame);
        mSecondButton->Resize(footer->mX + half + 8, rowY, half, frame);
    }
}

int ContinueDialog::GetPreferredHeight(int width)
{
    // The extra 60 pixels make room for the buttons above the footer.
    return Dialog::GetPreferredHeight(width) + 60;
}

void ContinueDialog::ButtonReleased(int id)
{
    if (IsAnimating())
        return;
    // Fetched before the dialog is dropped: after KillDialog the code uses only locals and the id,
    // no members.
    GameDialogHost* host = GetGameDialogHost();
    if (id == CONTINUE_ID || id == RESTART_ID) {
        // Dropped at once, without a slide: the game starts under it.
        LumoAppBase* app = mApp;
        if (app != nullptr)
            app->KillDialog(CONTINUE_DIALOG_ID, true, true);
        if (host != nullptr)
            host->ResumeSavedGame(id == CONTINUE_ID);
    } else if (id == NEW_GAME_ID) {
        if (host != nullptr) {
            host->CloseDialog(CONTINUE_DIALOG_ID);
            host->ConfirmRestartAdventure();
        }
    } else if (host != nullptr) {
        host->CloseDialog(CONTINUE_DIALOG_ID);
    }
}

} // namespace Lumo

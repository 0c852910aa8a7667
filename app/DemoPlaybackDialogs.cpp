/*
 * Implements the marker list and the jump-to-time entry shown over a demo playback. The shared
 * base pauses the application on construction, and Close puts the earlier pause state back and
 * hands the dialog to KillDialog. Either dialog picks a position by setting the application's
 * mPlayTarget just before Close; cancelling leaves the target alone. The two Show methods at the
 * end create, register and place the dialogs.
 */
#include "app/DemoPlaybackDialogs.h"

#include <algorithm>
#include <cstring>

#include "app/LumoAppBase.h"
#include "foundation/FormatString.h"
#include "graphics/Font.h"
#include "platform/Registry.h"
#include "platform/RegistryStore.h"
#include "widgets/EditWidget.h"
#include "widgets/ListWidget.h"
#include "widgets/WidgetManager.h"

namespace Lumo {

namespace {

// Limits the text that is both stored and turned into a target; the buffer for reading it back is
// larger.
constexpr int MAX_JUMP_TEXT = 500;
constexpr uint32_t MAX_STORED_JUMP_TEXT = 1000;

std::string JumpTimeKey(const LumoAppBase* app) { return "SOFTWARE\\" + app->mRegistryKey; }

} // namespace

// mWasPaused takes its value in the initialiser list, before the body sets mPaused; the other way
// round, Close would leave the playback paused for good.
DemoPlaybackDialog::DemoPlaybackDialog(LumoAppBase* app, int id, const std::string& header,
                                       const std::string& footer, int buttonMode)
    : Dialog(nullptr, nullptr, id, true, header, "", footer, buttonMode), mApp(app), mWasPaused(app->mPaused)
{
    // The derived constructors hand mLinesFont to their widgets, so the fonts must exist by the
    // time this one returns.
    EnsureFonts();
    app->mPaused = true;
}

// Adds the insets, the title's height without its ascent padding and the gap below it: insets of
// 10 and 20, a height of 30, padding of 4 and a gap of 8 give 64.
int DemoPlaybackDialog::ContentTop()
{
    EnsureFonts();
    return mBackgroundInsets.mTop + mContentInsets.mTop + mHeaderFont->GetHeight() -
           mHeaderFont->GetAscentPadding() + mSpaceAfterHeader;
}

void DemoPlaybackDialog::Close()
{
    mApp->mPaused = mWasPaused;
    mApp->ClearUpdateBacklog();
    // A local copy, so that nothing after KillDialog reads this object.
    LumoAppBase* app = mApp;
    app->KillDialog(mId);
    // The player's pointer moved the hover while the dialog was up; the replay's pointer takes it back.
    app->mWidgetManager->MouseMove(app->mLastMouseX, app->mLastMouseY);
}

DemoMarkerListDialog::DemoMarkerListDialog(LumoAppBase* app)
    : DemoPlaybackDialog(app, DIALOG_ID, "Marker List", "Close", BUTTONS_FOOTER)
{
    mList = std::make_unique<ListWidget>(mLinesFont.get(), this);
    // A missing or negative update period counts as 1 ms, which keeps the times below from turning
    // negative.
    const int64_t ms = app->mMsPerUpdate > 0 ? app->mMsPerUpdate : 1;
    for (const auto& [name, update] : app->mMarkers) {
        if (update <= app->mUpdateCount)
            continue;
        // Time left from the marker to the end, cut to whole seconds: 372500 updates at 10 ms give
        // 3725 seconds, shown as 01:02:05. A marker beyond the recorded total shows zero.
        const int64_t seconds = std::max<int64_t>(0, app->mRecordedTotalUpdates - update) * ms / 1000;
        mList->AddLine(FormatString("%s (%02d:%02d:%02d)", name.c_str(), static_cast<int>(seconds / 3600),
                                    static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60)),
                       false);
        // Pushed together with its line, so a list index is also an index into mUpdates even
        // though passed markers are skipped.
        mUpdates.push_back(update);
    }
    AddWidget(mList.get());
}

// The list is freed with the members after this body, so the dialog must let go of its pointer
// first.
DemoMarkerListDialog::~DemoMarkerListDialog() { RemoveWidget(mList.get()); }

void DemoMarkerListDialog::Resize(int x, int y, int width, int height)
{
    Dialog::Resize(x, y, width, height);
    const int inset = mContentInsets.mLeft;
    const int top = ContentTop();
    // Fills what the title, the insets and the button leave over; the clamps keep a very small
    // dialog from giving negative sizes.
    mList->Resize(inset, top, std::max(0, width - 2 * inset),
                  std::max(0, height - top - inset - mButtonHeight));
}

void DemoMarkerListDialog::ButtonReleased(int id)
{
    if (id == ID_FOOTER)
        Close();
}

void DemoMarkerListDialog::ListClicked(int, int index, int clickCount)
{
    if (clickCount != 2 || index < 0 || index >= static_cast<int>(mUpdates.size()))
        return;
    // Playback can only be sent forward from here; a marker already reached is ignored and the
    // dialog stays open.
    if (mUpdates[static_cast<size_t>(index)] <= mApp->mUpdateCount)
        return;
    mApp->mPlayTarget = mUpdates[static_cast<size_t>(index)];
    Close();
}

DemoJumpToTimeDialog::DemoJumpToTimeDialog(LumoAppBase* app)
    : DemoPlaybackDialog(app, DIALOG_ID, "Jump To Time", "", BUTTONS_OK_CANCEL)
{
    mEdit = std::make_unique<EditWidget>(100, this);
    mEdit->SetFont(mLinesFont.get());
    // Read straight from the settings, outside the recording: the playback must not consume a value.
    char stored[MAX_STORED_JUMP_TEXT];
    // Holds the buffer's capacity on the way in and bounds strnlen afterwards, since a registry
    // string need not end in a zero. If the value is absent or of another type, the entry starts
    // empty.
    uint32_t size = sizeof(stored);
    uint32_t type = 0;
    std::string text;
    if (!app->mRegistryKey.empty() &&
        Platform::RegReadValue(Platform::HKEY_CURRENT_USER, JumpTimeKey(app), "DemoJumpTime", &type, stored, &size) ==
            Platform::RegResult::Ok &&
        type == Platform::REG_SZ)
        text.assign(stored, strnlen(stored, size));
    mEdit->SetText(text); // selects all of it
    AddWidget(mEdit.get());
}

DemoJumpToTimeDialog::~DemoJumpToTimeDialog() { RemoveWidget(mEdit.get()); }

void DemoJumpToTimeDialog::Resize(int x, int y, int width, int height)
{
    Dialog::Resize(x, y, width, height);
    const int inset = mContentInsets.mLeft;
    mEdit->Resize(inset, ContentTop(), std::max(0, width - 2 * inset), EntryHeight());
}

int DemoJumpToTimeDialog::GetPreferredHeight(int width)
{
    // Room for the entry between the title and the buttons.
    return Dialog::GetPreferredHeight(width) + EntryHeight() + mSpaceAfterHeader;
}

// Used both for placing the entry and for the preferred height, so the room reserved matches the
// room taken.
int DemoJumpToTimeDialog::EntryHeight()
{
    EnsureFonts();
    return mLinesFont->GetHeight() + 6;
}

void DemoJumpToTimeDialog::ButtonReleased(int id)
{
    if (id == ID_OK)
        Accept();
    else if (id == ID_CANCEL)
        Close();
}

// Finishing the entry from the keyboard does the same as the OK button.
void DemoJumpToTimeDialog::EditTextEntered(int, const std::string&) { Accept(); }

void DemoJumpToTimeDialog::Accept()
{
    const std::string text = mEdit->mText.substr(0, MAX_JUMP_TEXT);
    // Kept for the next playback only where the program's settings already exist; never created here.
    if (!mApp->mRegistryKey.empty() && Platform::RegKeyExists(Platform::HKEY_CURRENT_USER, JumpTimeKey(mApp)))
        Platform::RegWriteValue(Platform::HKEY_CURRENT_USER, JumpTimeKey(mApp), "DemoJumpTime", Platform::REG_SZ,
                                text.data(), static_cast<uint32_t>(text.size()));
    // Worked out from the text as cut above, so the stored text and the jump agree.
    mApp->mPlayTarget = mApp->DemoJumpTarget(text);
    Close();
}

void LumoAppBase::ShowMarkerListDialog()
{
    auto* dialog = new DemoMarkerListDialog(this);
    AddDialog(dialog->mId, dialog);
    // On an 800 x 600 screen this is a 400 x 400 dialog at (200, 100).
    dialog->Resize(mWidth / 4, mHeight / 6, mWidth / 2, mHeight * 2 / 3);
}

void LumoAppBase::ShowJumpToTimeDialog()
{
    auto* dialog = new DemoJumpToTimeDialog(this);
    AddDialog(dialog->mId, dialog);
    const int width = mWidth / 2;
    dialog->Resize((mWidth - width) / 2, mHeight / 4, width, dialog->GetPreferredHeight(width));
    // Puts the focus on the entry once the dialog is registered, so the player can type at once.
    mWidgetManager->SetFocus(dialog->mEdit.get());
}

} // namespace Lumo

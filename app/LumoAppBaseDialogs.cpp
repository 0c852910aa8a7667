/*
 * Opens, finds and closes dialogs by number and shows the platform's own message boxes. A dialog
 * sits in a map, a list and the widget manager at once; AddDialog and KillDialog keep these in
 * step and open or close the modal state with them. Yes and No presses come back to the
 * application as plain button numbers, shifted by the dialog's id. System boxes go through
 * ShowSystemBox, which puts BeginPopup and EndPopup around them so that input and time spent
 * behind the box do not reach the program.
 */
#include "app/LumoAppBase.h"

#include <functional>

#include <algorithm>

#include "foundation/StringHelpers.h"
#include "platform/MessageBox.h"
#include "platform/Window.h"
#include "widgets/Dialog.h"
#include "widgets/WidgetManager.h"

namespace Lumo {

namespace {

// Added to the dialog's id, so Yes on dialog 5 arrives as button 2005 and No as 3005. Ids that
// differ by 1000 collide: Yes on 1005 is 3005 as well.
constexpr int YES_BUTTON_OFFSET = 2000;
constexpr int NO_BUTTON_OFFSET = 3000;

} // namespace

Dialog* LumoAppBase::NewDialog(int id, bool isModal, const std::string& header, const std::string& lines,
                               const std::string& footer, int buttonMode)
{
    return new Dialog(nullptr, nullptr, id, isModal, header, lines, footer, buttonMode);
}

Dialog* LumoAppBase::DoDialog(int id, bool isModal, const std::string& header, const std::string& lines,
                              const std::string& footer, int buttonMode)
{
    // The old dialog goes before the new one is built; the KillDialog inside AddDialog then
    // normally finds nothing under this id.
    KillDialog(id);
    Dialog* dialog = NewDialog(id, isModal, header, lines, footer, buttonMode);
    AddDialog(id, dialog);
    return dialog;
}

Dialog* LumoAppBase::GetDialog(int id)
{
    auto it = mDialogMap.find(id);
    return it == mDialogMap.end() ? nullptr : it->second;
}

void LumoAppBase::AddDialog(Dialog* dialog)
{
    AddDialog(dialog->mId, dialog);
}

// The id given here becomes the key, while KillDialog(Dialog*) looks up dialog->mId, so the two
// must agree for that overload to find the dialog.
void LumoAppBase::AddDialog(int id, Dialog* dialog)
{
    KillDialog(id);
    if (dialog->mWidth == 0) {
        // A width of 0 means not yet laid out. In an 800 by 600 application the dialog becomes 400
        // wide, at x 200 and y 120.
        const int width = mWidth / 2;
        dialog->Resize((mWidth - width) / 2, mHeight / 5, width, dialog->GetPreferredHeight(width));
    }
    mDialogMap[id] = dialog;
    mDialogList.push_back(dialog);
    mWidgetManager->AddWidget(dialog);
    if (dialog->IsModal()) {
        mWidgetManager->AddBaseModal(dialog);
        ModalOpen();
    }
}

bool LumoAppBase::KillDialog(Dialog* dialog)
{
    return dialog != nullptr && KillDialog(dialog->mId);
}

bool LumoAppBase::KillDialog(int id)
{
    return KillDialog(id, true, true);
}

// Returns false for an unknown id, so closing twice does nothing. deleteWidget also forces the
// removal, since a dialog about to be deleted may not stay in the widget manager.
bool LumoAppBase::KillDialog(int id, bool removeWidget, bool deleteWidget)
{
    auto it = mDialogMap.find(id);
    if (it == mDialogMap.end())
        return false;
    Dialog* dialog = it->second;
    // An open dialog holds NO_RESULT; one closed without an answer reads as 0.
    if (dialog->mResult == Dialog::NO_RESULT)
        dialog->mResult = 0;
    mDialogList.remove(dialog);
    mDialogMap.erase(it);
    if (removeWidget || deleteWidget)
        mWidgetManager->RemoveWidget(dialog);
    if (dialog->IsModal()) {
        ModalClose();
        mWidgetManager->RemoveBaseModal(dialog);
    }
    // A dialog closed inside its own modal wait goes when the level that waits on it runs the list.
    if (deleteWidget && dialog->mWaitDepth >= 0)
        mDeferredDeletes.emplace_back(std::min(mStepDepth, dialog->mWaitDepth), dialog);
    else if (deleteWidget)
        DeferDeleteWidget(dialog);
    return true;
}

int LumoAppBase::GetDialogCount()
{
    return static_cast<int>(mDialogMap.size());
}

void LumoAppBase::DialogButtonPressed(int dialogId, int buttonId)
{
    if (buttonId == Dialog::ID_YES)
        ButtonPressed(dialogId + YES_BUTTON_OFFSET);
    else if (buttonId == Dialog::ID_NO)
        ButtonPressed(dialogId + NO_BUTTON_OFFSET);
}

void LumoAppBase::DialogButtonReleased(int dialogId, int buttonId)
{
    if (buttonId == Dialog::ID_YES)
        ButtonReleased(dialogId + YES_BUTTON_OFFSET);
    else if (buttonId == Dialog::ID_NO)
        ButtonReleased(dialogId + NO_BUTTON_OFFSET);
}

void LumoAppBase::BeginPopup()
{
    if (!mIsWindowedNow && mDisplay != nullptr)
        mDisplay->FlipToGDISurface();
    // Windowed too: what the window hears under a system box is not the player's input.
    mPopupActive = true;
}

void LumoAppBase::EndPopup()
{
    mPopupActive = false;
    ClearUpdateBacklog();
    ReleaseHeldKeys();
    // A button pressed before the box opened may have been let go over the box, where this window
    // does not hear of it, so the held state and the mouse capture are both dropped.
    if (mWidgetManager->mActualDownButtons != 0 || mWidgetManager->mDownButtons != 0) {
        mWidgetManager->ReleaseHeldButtons();
        Platform::ReleaseCapture();
    }
}

int LumoAppBase::ShowSystemBox(const std::string& logText, const std::function<int(void* owner)>& show)
{
    // A screensaver shows no box: the text goes to the log and the caller gets IDOK, whichever
    // buttons it asked for.
    if (mIsScreenSaver) {
        LogScreenSaverError(logText);
        return Platform::IDOK;
    }
    BeginPopup();
    const int result = show(reinterpret_cast<void*>(static_cast<uintptr_t>(mMainWindow)));
    EndPopup();
    return result;
}

int LumoAppBase::MsgBox(const std::string& text, const std::string& caption, uint32_t flags)
{
    return ShowSystemBox(text, [&](void* owner) { return Platform::ShowMessageBox(owner, text, caption, flags); });
}

void LumoAppBase::Popup(const std::string& text)
{
    // Once shutdown has begun no box appears, but BeginPopup and EndPopup still run around the
    // empty call.
    ShowSystemBox(text, [&](void* owner) {
        return mShutdown ? 0
                         : Platform::ShowMessageBox(owner, text, GetString("FATAL_ERROR", "FATAL ERROR"),
                                                    Platform::MB_OK | Platform::MB_ICONERROR);
    });
}

// The wide boxes hand their text to the box layer as wide text: it is converted once, there.
int LumoAppBase::MsgBoxW(const std::wstring& text, const std::wstring& caption, uint32_t flags)
{
    return ShowSystemBox(WStringToString(text),
                         [&](void* owner) { return Platform::ShowMessageBoxW(owner, text, caption, flags); });
}

void LumoAppBase::PopupW(const std::wstring& text)
{
    ShowSystemBox(WStringToString(text), [&](void* owner) {
        return mShutdown ? 0
                         : Platform::ShowMessageBoxW(owner, text, StringToWString(GetString("FATAL_ERROR", "FATAL ERROR")),
                                                     Platform::MB_OK | Platform::MB_ICONERROR);
    });
}

} // namespace Lumo

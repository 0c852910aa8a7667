#include "game/editor/MyEdit.h"

#include "app/LumoAppBase.h"
#include "game/data/ResourceBindings.h"
#include "game/editor/EditorWidget.h"
#include "game/editor/LevelEditor.h"
#include "game/editor/LevelEditorFiles.h"
#include "platform/FileSystem.h"
#include "platform/Folders.h"
#include "platform/MessageBox.h"
#include "platform/Shell.h"
#include "widgets/KeyCodes.h"
#include "widgets/WidgetManager.h"

#include <algorithm>

namespace Lumo {

namespace {

constexpr char kCtrlC = 3;
constexpr char kCtrlV = 22;
constexpr char kCtrlX = 24;
constexpr char kCtrlZ = 26;
// A curve text longer than this is not a curve anyone typed; it is left on the clipboard.
constexpr size_t kMaxCurveText = 4096;

bool IsCurveText(const std::string& text)
{
    return text.compare(0, 2, "b+") == 0;
}

} // namespace


MyEdit::MyEdit(int row, EditorWidget* owner) : EditWidget(row, owner), mOwner(owner)
{
    SetFont(FONT_SMALL);
}

MyEdit::~MyEdit()
{
    if (mParent != nullptr)
        mParent->RemoveWidget(this);
}

bool MyEdit::IsHeld(int key) const
{
    return mManager != nullptr && mManager->IsKeyDown(key);
}

bool MyEdit::WantsFocus()
{
    return false;
}

void MyEdit::GotFocus()
{
    EditWidget::GotFocus();
    mEditStarted = false;
    mOwner->GetEditor()->DiscardUndo();
    mOwner->NoteRowUse(mId);
}

void MyEdit::KeyDown(int key)
{
    LevelEditor* editor = mOwner->GetEditor();
    if (!mEditStarted) {
        editor->TakeUndoSnapshot(false);
        mEditStarted = true;
    }
    switch (key) {
    case KEYCODE_ESCAPE:
        if (mManager != nullptr)
            mManager->SetFocus(editor);
        break;
    case KEYCODE_PRIOR:
    case KEYCODE_NEXT:
        editor->KeyDown(key);
        break;
    case KEYCODE_UP:
        mOwner->CycleChoice(mId, true);
        break;
    case KEYCODE_DOWN:
        mOwner->CycleChoice(mId, false);
        break;
    default:
        EditWidget::KeyDown(key);
        break;
    }
}

void MyEdit::KeyChar(char c)
{
    const auto code = static_cast<unsigned char>(c);
    if (c == kCtrlC && IsHeld(KEYCODE_CONTROL) && IsHeld(KEYCODE_SHIFT)) {
        OpenCurveEditor();
    } else if ((code >= 27 && code <= 127) || c == kCtrlC || c == kCtrlV || c == kCtrlX) {
        EditWidget::KeyChar(c);
    } else if (c == kCtrlZ) {
        mOwner->GetEditor()->Undo(true);
        mOwner->RefreshRows(-1);
    } else {
        // The editor's Ctrl commands work while a field has the focus.
        mOwner->GetEditor()->KeyChar(c);
    }
}

void MyEdit::MouseDown(int x, int y, int clickCount)
{
    mOwner->NoteRowUse(mId);
    if (clickCount < 0) {
        if (IsCurveValue())
            OpenCurveEditor();
        else
            mOwner->ShowChoices(mId, IsHeld(KEYCODE_CONTROL) || clickCount == -2, 0, 0, -1);
        return;
    }
    if (mManager != nullptr)
        mManager->SetFocus(this);
    if (IsCurveValue() && gLumoAppBase != nullptr) {
        const std::string clip = gLumoAppBase->GetClipboard();
        if (IsCurveText(clip) && clip.size() <= kMaxCurveText) {
            mOwner->SetRowText(-1, clip, mId);
            gLumoAppBase->CopyToClipboard("");
        }
    }
    EditWidget::MouseDown(x, y, clickCount);
}

void MyEdit::MouseUp(int x, int y, int clickCount)
{
    if (clickCount > 0)
        EditWidget::MouseUp(x, y, clickCount);
}

void MyEdit::MouseDrag(int x, int y)
{
    if (mManager != nullptr && mManager->IsLeftButtonDown())
        EditWidget::MouseDrag(x, y);
}

bool MyEdit::IsCurveValue() const
{
    return IsCurveText(mText) || mOwner->GetRowLabel(mId).find("_CV") != std::string::npos;
}

void MyEdit::OpenCurveEditor()
{
    if (gLumoAppBase == nullptr)
        return;
    if (mText.find(',') == std::string::npos)
        gLumoAppBase->CopyToClipboard(std::string("b+0,").append(mText).append(",0.01,1,~###         ~~P##"));
    else
        gLumoAppBase->CopyToClipboard(mText);
    // The tool is a program of its own, looked for only beside ours and handed to the desktop's opener;
    // without it the user is told, and the curve text stays on the clipboard for whichever tool they start.
    std::string tool = Platform::GetProgramFolder() + "/" + CURVE_TOOL;
    std::replace(tool.begin(), tool.end(), '\\', '/');
    // Whether it was there goes through the recorder, so a playback asks what the recorded run asked.
    int installed = Platform::FileExists(tool) ? 1 : 0;
    gLumoAppBase->DemoSyncInt(installed);
    if (installed != 0) {
        if (!gLumoAppBase->mPlaying)
            Platform::OpenFileAddress(tool);
        return;
    }
    EditorMsgBox("The curve tool " + std::string(CURVE_TOOL) +
                     " is not installed beside the program.\nThe curve is on the clipboard.",
                 "No Curve Tool", Platform::MB_OK);
}

} // namespace Lumo

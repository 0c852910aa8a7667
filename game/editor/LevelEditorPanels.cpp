// The level editor's side of its property panels: making them, stacking them along the bottom edge and
// choosing the one in use.
#include "game/editor/LevelEditor.h"

#include <algorithm>

#include "app/LumoAppBase.h"
#include "game/data/ResourceBindings.h"
#include "game/editor/EditorDefinitions.h"
#include "game/editor/EditorWidget.h"
#include "game/screens/PopupListWidget.h"
#include "platform/DebugOutput.h"
#include "widgets/ListWidget.h"
#include "widgets/WidgetManager.h"

namespace Lumo {

namespace {

// A panel's height, the free space needed beside an object before a list opens there, and the gap
// left around the object's box.
constexpr int kPanelHeight = 50;
constexpr int kRoomForList = 200;
constexpr int kBoxMargin = 8;

// The keyboard reference goes away by itself once closed.
class SelfDeletingList : public PopupListWidget
{
public:
    SelfDeletingList() : PopupListWidget(nullptr) {}
    // The removal is still running on this object, so deletion is deferred; deleting it at once
    // would leave the callers with a dead widget.
    void RemovedFromManager(WidgetManager* manager) override
    {
        PopupListWidget::RemovedFromManager(manager);
        if (gLumoAppBase != nullptr)
            gLumoAppBase->DeferDeleteWidget(this);
    }
};

} // namespace

void LevelEditor::CreatePanels()
{
    // The loop takes references so the new pointers land in the array. Old pointers are
    // overwritten without being deleted, so the slots must be empty beforehand.
    for (EditorWidget*& panel : mPanels)
        panel = new EditorWidget(this);
}

void LevelEditor::DestroyPanels()
{
    for (EditorWidget*& panel : mPanels) {
        delete panel;
        // Clearing the slot makes a second call harmless, since deleting null does nothing.
        panel = nullptr;
    }
}

void LevelEditor::LoadPanelDefinitions()
{
    // Panel 0 stands for all of them, because each receives the same definitions. After a failed
    // read its groups stay empty, so the next call tries again. The panels must already exist.
    if (!mPanels[0]->mGroups.empty())
        return;
    EditorDefinitions definitions;
    std::string error;
    if (!ReadEditorDefinitions(EditorDefinitions::FILE_NAME, definitions, error)) {
        Platform::DebugOutput("Level editor panels: " + error + "\n");
        return;
    }
    for (EditorWidget* panel : mPanels)
        panel->SetDefinitions(definitions.mGroups, definitions.mChoiceLists);
}

void LevelEditor::SetPanelCount(int n)
{
    // The clamp lets callers pass the count plus or minus one without checking. The count is kept
    // even with no manager, but panels are then added only by a later call.
    mPanelCount = std::clamp(n, 0, PANEL_COUNT);
    WidgetManager* manager = mManager;
    if (manager == nullptr)
        return;
    for (int i = 0; i < PANEL_COUNT; ++i) {
        EditorWidget* panel = mPanels[static_cast<size_t>(i)];
        if (i < mPanelCount && panel->mManager == nullptr) {
            // Panels stack upwards from the bottom edge: with a height of 600, panel 0 starts at
            // 550 and panel 1 at 500. Only a panel being added is sized, so one already shown
            // keeps its place.
            panel->Resize(0, mHeight - kPanelHeight * (i + 1), mWidth, kPanelHeight);
            manager->AddWidget(panel);
        } else if (i >= mPanelCount && panel->mParent != nullptr) {
            // Removal only hides the panel; it stays in mPanels to be shown again or deleted by
            // DestroyPanels.
            panel->mParent->RemoveWidget(panel);
        }
    }
}

void LevelEditor::RefreshPanels()
{
    // Hidden panels are skipped.
    for (EditorWidget* panel : mPanels)
        if (panel->mManager != nullptr)
            panel->RefreshRows(-1);
}

EditorWidget* LevelEditor::GetActivePanel()
{
    EditorWidget* active = nullptr;
    for (EditorWidget* panel : mPanels) {
        if (panel->mManager == nullptr)
            continue;
        // The panel with the latest focus tick wins. The strict comparison leaves ties with the
        // lower index, and the result is null when no panel is shown.
        if (active == nullptr || panel->mFocusTick > active->mFocusTick)
            active = panel;
    }
    return active;
}

EditorWidget* LevelEditor::GetPanelAt(int x, int y)
{
    // If panels overlap, the one with the lowest index is returned.
    for (EditorWidget* panel : mPanels)
        if (panel->mManager != nullptr && panel->GetRect().Contains(x, y))
            return panel;
    return nullptr;
}

void LevelEditor::OpenPanelNearSelection(bool isDouble)
{
    EditorWidget* panel = GetActivePanel();
    PhysObj* current = mCurrentObj.Get();
    if (panel == nullptr || current == nullptr)
        return;
    // Takes the object's box from level to widget positions by removing the pan, and widens it by
    // the margin so the list does not touch the object.
    const float left = current->mLeft - mPanX - kBoxMargin;
    const float right = current->mRight - mPanX + kBoxMargin;
    const float top = current->mTop - mPanY - kBoxMargin;
    const float bottom = current->mBottom - mPanY + kBoxMargin;
    const float roomRight = static_cast<float>(mWidth) - right;
    const float roomBelow = static_cast<float>(mHeight) - bottom;
    int x = 0, y = 0, flags = 0;
    // The sides are tried before above and below. The right is preferred, and the left is used
    // only when the right has 200 or less: with 300 free on the left and 100 on the right, the
    // list opens on the left.
    if (left > kRoomForList || roomRight > kRoomForList) {
        y = static_cast<int>((top + bottom) / 2);
        const bool onLeft = left > roomRight && roomRight <= kRoomForList;
        x = static_cast<int>(onLeft ? left : right);
        flags = onLeft ? PopupListWidget::OPEN_RIGHT_EDGE | PopupListWidget::OPEN_CENTRE_Y
                       : PopupListWidget::OPEN_CENTRE_Y;
    } else if (top > kRoomForList || roomBelow > kRoomForList) {
        // The same choice vertically: below is preferred, above only when there is too little room
        // below.
        x = static_cast<int>((left + right) / 2);
        const bool above = top > roomBelow && roomBelow <= kRoomForList;
        y = static_cast<int>(above ? top : bottom);
        flags = above ? PopupListWidget::OPEN_BOTTOM_EDGE | PopupListWidget::OPEN_CENTRE_X
                      : PopupListWidget::OPEN_CENTRE_X;
    } else if (mManager != nullptr) {
        // With no side roomy enough the list opens at the mouse.
        x = mManager->mLastMouseX;
        y = mManager->mLastMouseY;
    }
    // The panel must be showing the current object before its focused row's choices are opened.
    panel->FollowCurrentObject();
    panel->ShowChoices(panel->mFocusRow, isDouble, x, y, flags);
}

void LevelEditor::ShowKeyboardReference()
{
    if (mManager == nullptr)
        return;
    auto* list = new SelfDeletingList();
    list->mTitle = "Keyboard Reference";
    // Equal minimum and maximum sizes fix the list at 400 by 300, whatever its contents.
    list->mMinWidth = list->mMaxWidth = 400;
    list->mMinHeight = list->mMaxHeight = 300;
    list->mList->mFont = FONT_SMALLMONO;
    mPanels[0]->FillKeyboardHelp(*list);
    list->Open(mManager->mLastMouseX, mManager->mLastMouseY, 0);
    // A list that did not open never reaches RemovedFromManager, so it has to be deleted here.
    // Once open, it sees to its own deletion.
    if (list->mManager == nullptr)
        delete list;
}

void LevelEditor::StepActivePanelGroup(int step)
{
    // Does nothing when no panel is shown.
    if (EditorWidget* panel = GetActivePanel())
        panel->StepGroup(step);
}

} // namespace Lumo

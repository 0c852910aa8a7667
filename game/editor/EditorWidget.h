#pragma once
#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/RefPtr.h"
#include "game/physics/EditValObj.h"
#include "widgets/ButtonListener.h"
#include "widgets/EditListener.h"
#include "widgets/ListListener.h"
#include "widgets/Widget.h"

namespace Lumo {

class LevelEditor;
class MyEdit;
class PopupListWidget;
class ScrollbuttonWidget;

// What a row's field shows and takes: a number, a hexadecimal number of 2 to 8 digits, y/n or a text.
enum EditorRowKind
{
    ROW_NONE = 0,
    ROW_NUMBER = 1,
    ROW_HEX2 = 2,
    ROW_HEX4 = 3,
    ROW_HEX6 = 4,
    ROW_HEX8 = 5,
    ROW_YESNO = 6,
    ROW_TEXT = 7,
};

struct EditorRow
{
    int mKind = ROW_NONE;
    std::string mKey;
    // A label holding "_CV" marks a curve value.
    std::string mLabel;
    // Empty: the key names the choice list.
    std::string mChoiceList;
    // Reads and writes the editor's own settings instead of objects.
    bool mGlobal = false;
};

struct EditorGroup
{
    std::string mName;
    std::vector<EditorRow> mRows;
};

struct EditorChoice
{
    std::string mValue;
    std::string mLabel;
};

using EditorChoiceList = std::vector<EditorChoice>;

// One strip of the level editor that shows a group of named properties of the current object in eight
// fields and writes what is typed back into the shown object, the selection or the editor's settings.
class EditorWidget : public Widget, public ButtonListener, public EditListener, public ListListener
{
public:
    static constexpr int ROWS = 8;

    explicit EditorWidget(LevelEditor* editor);
    ~EditorWidget() override;
    EditorWidget(const EditorWidget&) = delete;
    EditorWidget& operator=(const EditorWidget&) = delete;

    using Widget::MouseDown;
    using Widget::Resize;

    void AddedToManager(WidgetManager* manager) override;
    void RemovedFromManager(WidgetManager* manager) override;
    void Update() override;
    void Draw(Graphics* g) override;
    void OrderInManagerChanged() override;
    void Resize(int x, int y, int width, int height) override;
    void MouseDown(int x, int y, int clickCount) override;

    // The arrow buttons: 0 steps to the previous group, 1 to the next.
    void ButtonReleased(int id) override;
    void EditTextEntered(int id, const std::string& text) override;
    bool AllowKey(int id, int key) override;
    bool AllowChar(int id, char c) override;
    void ListClicked(int id, int index, int clickCount) override;
    void ListClosed(int id) override;
    void ListHiliteChanged(int id, int oldIndex, int newIndex) override;

    // The groups and choice lists the panel works from; the shown group is chosen again.
    void SetDefinitions(std::vector<EditorGroup> groups, std::map<std::string, EditorChoiceList> choiceLists);

    void SetGroup(int index);
    void StepGroup(int delta);
    void ShowObject(EditValObj* object, int skipRow);
    void RefreshRows(int skipRow);
    void FollowCurrentObject();
    void ApplyRow(EditValObj* object, int row, bool apply);
    void ApplyRowsToSelection();
    // Row -1 lists the groups; flags -1 opens the list above the row's field.
    void ShowChoices(int row, bool preview, int x, int y, int flags);
    void ChoiceMade(int line, bool clicked);
    void CycleChoice(int row, bool up);
    // A pending change: the next update applies it.
    void SetRowText(int choiceIndex, const std::string& text, int row);
    void FillKeyboardHelp(PopupListWidget& list);
    void NoteRowUse(int row);
    std::string GetRowLabel(int row) const;

    // The row is valid in the shown group.
    bool HasRow(int row) const;
    const EditorChoiceList* FindChoiceList(int row) const;
    MyEdit& Field(int row) { return *mFields[static_cast<size_t>(row)]; }
    LevelEditor* GetEditor() const { return mEditor; }
    EditValObj* GetShownObject() const { return mShownObject.Get(); }

    LevelEditor* mEditor;
    std::vector<EditorGroup> mGroups;
    std::map<std::string, EditorChoiceList> mChoiceLists;
    int mGroupIndex = 0;
    const EditorGroup* mGroup = nullptr;
    std::array<std::unique_ptr<MyEdit>, ROWS> mFields;
    std::array<std::string, ROWS> mBaseline;
    std::array<bool, ROWS> mRowEntered{};
    std::array<bool, ROWS> mRowChanged{};
    RefPtr<EditValObj> mShownObject;
    std::unique_ptr<PopupListWidget> mPopup;
    // The values of the popup's lines, by line.
    std::vector<std::string> mPopupValues;
    int mChoiceRow = -1;
    bool mPreview = false;
    bool mChoiceClicked = false;
    bool mPreviewing = false;
    int mFocusRow = -1;
    int mFocusTick = 0;
    int mHiddenFocusRow = -1;
    std::unique_ptr<ScrollbuttonWidget> mUpButton;
    std::unique_ptr<ScrollbuttonWidget> mDownButton;

private:
    void ApplyNumber(EditValObj* object, const EditorRow& row, const std::string& text);
    void ApplyHex(EditValObj* object, const EditorRow& row, const std::string& text);
    void ShowValue(EditValObj* object, int row);
    void ClosePopupQuietly();
    void FocusEditor();
    void ApplyPendingRows(const std::array<bool, ROWS>& apply, const std::array<bool, ROWS>& relative);
    static int UpdateCount();
};

} // namespace Lumo

#pragma once
#include <string>

#include "widgets/EditWidget.h"

namespace Lumo {

class EditorWidget;

// The one-line field of a property panel row: its keys and clicks are tied to the panel (row use, choices,
// pending changes) and to the level editor (one undo snapshot per visit, the editor's Ctrl commands), and
// it hands curve values to the outside curve tool and takes them back through the clipboard.
class MyEdit : public EditWidget
{
public:
    // The tool that edits curve texts on the clipboard; it does not come with the game.
    static constexpr const char* CURVE_TOOL = "LevelEditor\\CurvedValEdit.exe";

    MyEdit(int row, EditorWidget* owner);
    ~MyEdit() override;

    using EditWidget::MouseDown;
    using EditWidget::MouseUp;

    // The field takes the focus only when clicked, never on its own.
    bool WantsFocus() override;
    void GotFocus() override;
    void KeyChar(char c) override;
    void KeyDown(int key) override;
    void MouseDown(int x, int y, int clickCount) override;
    void MouseUp(int x, int y, int clickCount) override;
    void MouseDrag(int x, int y) override;

    bool IsCurveValue() const;
    void OpenCurveEditor();

    EditorWidget* mOwner;
    bool mEditStarted = false;
    int mChoiceIndex = -1;

private:
    bool IsHeld(int key) const;
};

} // namespace Lumo

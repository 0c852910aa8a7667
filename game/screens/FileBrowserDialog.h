#pragma once
#include <memory>
#include <string>

#include "game/screens/VexilDialog.h"
#include "widgets/DialogListener.h"
#include "widgets/EditListener.h"
#include "widgets/EditWidget.h"
#include "widgets/ListListener.h"

namespace Lumo {

class BoardScreenHost;
class FileBrowserDialog;
class ListWidget;
class ScreenHost;
class ScrollbarWidget;
class VexilButton;
class VexilFrame;

// The browsers' name field: taking the focus selects the whole text, and the click that gave the focus
// does not undo that selection; typing and the wheel report to the browser.
class BrowserNameEdit : public EditWidget
{
public:
    BrowserNameEdit(int id, FileBrowserDialog* dialog);

    using EditWidget::MouseDown;
    using EditWidget::MouseUp;

    void Update() override;
    void GotFocus() override;
    void KeyChar(char c) override;
    void KeyDown(int key) override;
    void MouseDown(int x, int y, int button, int clickCount) override;
    void MouseUp(int x, int y, int button, int clickCount) override;
    void MouseDrag(int x, int y) override;
    void MouseWheel(int delta) override;

    FileBrowserDialog* mDialog;
    bool mJustFocused = false;
    bool mSwallowClick = false;
};
using MyReplayEdit = BrowserNameEdit;
using MyLevelEdit = BrowserNameEdit;

// What the replay and level file browsers share: a list of the files of one folder, a name field kept in
// step with it, "Open Folder", and the layout and drawing around them.
class FileBrowserDialog : public VexilDialog, public ListListener, public EditListener, public DialogListener
{
public:
    static constexpr int MAX_NAME_LENGTH = 32;
    static constexpr int FOLDER_COLOR = 0x88FF88;
    // The notice over a browser, answered by closing it.
    static constexpr int NOTICE_ID = 31;

    FileBrowserDialog(ScreenHost& app, BoardScreenHost& board, int id, const std::string& header);
    ~FileBrowserDialog() override;

    using VexilDialog::ButtonReleased;
    using VexilDialog::Resize;

    // A typed name stays inside its folder: letters, digits, blanks, "_", "-", "(" and ")" only, a letter or
    // digit first, at most 32 characters, and none of the names the systems keep for devices.
    static bool IsSafeName(const std::string& name);
    // The first character upper-cased.
    static std::string Capitalised(std::string name);
    // The file of a (safe) name in the folder: the names are shown capitalised and typed in any case, so a
    // file whose name differs only in case is the one meant; without one, the exact name.
    static std::string ResolvePath(const std::string& folder, const std::string& name, const std::string& extension);

    void Update() override;
    void Draw(Graphics* g) override;
    int GetPreferredHeight(int width) override;
    void AddedToManager(WidgetManager* manager) override;

    void ListClicked(int id, int index, int clickCount) override;
    void EditTextEntered(int id, const std::string& text) override;
    bool AllowChar(int id, char c) override;

    void Refresh();
    virtual void ScanFolder() = 0;
    virtual void FillList() = 0;
    // Selects the list line the name field names.
    virtual void SyncListToName();
    // The name field follows the selected line.
    virtual void SyncNameToList();
    virtual void Accept() = 0;
    // The folder the browser lists, under the data folder, with a trailing separator.
    virtual std::string GetFolder() const = 0;
    void OpenFolder();
    void Close();
    std::string GetNameText() const;
    void ScrollLineIntoView(int line);

    ScreenHost& mApp;
    BoardScreenHost& mBoard;
    std::unique_ptr<BrowserNameEdit> mNameEdit;
    std::unique_ptr<ListWidget> mList;
    std::unique_ptr<ScrollbarWidget> mScrollbar;
    std::unique_ptr<VexilFrame> mFrame;
    std::unique_ptr<VexilButton> mOpenFolderButton;
    std::string mLastEditText;
    // The replay browser's list also scrolls to where a typed name would sort.
    bool mScrollToFollowing = false;

protected:
    // Places Yes, "Open Folder", No, the name field and the list; above the name field's row stand
    // rowAbove (over "Open Folder") and rowAboveRight (over No) when given.
    void LayoutBrowser(VexilButton* rowAbove, VexilButton* rowAboveRight);
};

} // namespace Lumo

/*
 * Declares a dialog that owns its list, scrollbar, frame and three extra buttons, and receives
 * both button and list events.
 */
#pragma once
#include <memory>
#include <string>

#include "game/screens/VexilDialog.h"
#include "widgets/ListListener.h"

namespace Lumo {

class ListWidget;
class LumoAppBase;
class ProfileMgr;
class ScrollbarWidget;
class VexilButton;
class VexilFrame;

// "WHO ARE YOU?": the list of player profiles, with renaming, deleting and creating one.
class UserDialog : public VexilDialog, public ListListener
{
public:
    static constexpr int USER_DIALOG_ID = 24;
    enum
    {
        // These ids reach ButtonReleased together with those of the base dialog's own buttons, so
        // they must stay distinct from them.
        RENAME_ID = 0,
        DELETE_ID = 1,
        CREATE_ID = 2,
    };

    // The current profile's name first, then the roster's others in its order.
    UserDialog(LumoAppBase* app, const ProfileMgr* profiles, const std::string& currentName);
    ~UserDialog() override;

    using VexilDialog::ButtonReleased;
    using VexilDialog::Resize;

    void AddedToManager(WidgetManager* manager) override;
    void Resize(int x, int y, int width, int height) override;
    int GetPreferredHeight(int width) override;
    void ButtonReleased(int id) override;

    void ListClicked(int id, int index, int clickCount) override;
    void ListClosed(int) override {}
    void ListHiliteChanged(int, int, int) override {}

    // Returns an empty string when no line is selected.
    std::string GetSelectedName() const;
    void RemoveSelected();
    void SetSelectedName(const std::string& name);

    LumoAppBase* mApp;
    // Must stay declared before mScrollbar: members are initialised in this order, and the
    // scrollbar's constructor is given the list's pointer.
    std::unique_ptr<ListWidget> mList;
    std::unique_ptr<ScrollbarWidget> mScrollbar;
    std::unique_ptr<VexilButton> mRenameButton;
    std::unique_ptr<VexilButton> mDeleteButton;
    std::unique_ptr<VexilButton> mCreateButton;
    std::unique_ptr<VexilFrame> mFrame;

private:
    // Reads the content area, so the dialog's own bounds must be set first.
    void LayoutList();
};

} // namespace Lumo

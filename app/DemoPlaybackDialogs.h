#pragma once
#include <memory>
#include <vector>

#include "widgets/Dialog.h"
#include "widgets/EditListener.h"
#include "widgets/ListListener.h"

namespace Lumo {

class EditWidget;
class ListWidget;

// The playback's own small windows, made of the framework's widgets. While one is up the playback
// holds still, as under the system's modal dialog.
class DemoPlaybackDialog : public Dialog
{
public:
    DemoPlaybackDialog(LumoAppBase* app, int id, const std::string& header, const std::string& footer,
                       int buttonMode);
    void Close();

protected:
    // Where the dialog's own controls begin: below its title.
    int ContentTop();

    LumoAppBase* mApp;

private:
    bool mWasPaused;
};

// Markers after the current update with the time from each to the end; a double click jumps there.
class DemoMarkerListDialog : public DemoPlaybackDialog, public ListListener
{
public:
    static constexpr int DIALOG_ID = 0x7D01;
    explicit DemoMarkerListDialog(LumoAppBase* app);
    ~DemoMarkerListDialog() override;
    void Resize(int x, int y, int width, int height) override;
    void ButtonReleased(int id) override;
    void ListClicked(int id, int index, int clickCount) override;

    std::unique_ptr<ListWidget> mList;
    std::vector<int> mUpdates;
};

// A time typed as fields joined by ':' and counted back from the end of the recording.
class DemoJumpToTimeDialog : public DemoPlaybackDialog, public EditListener
{
public:
    static constexpr int DIALOG_ID = 0x7D02;
    explicit DemoJumpToTimeDialog(LumoAppBase* app);
    ~DemoJumpToTimeDialog() override;
    void Resize(int x, int y, int width, int height) override;
    int GetPreferredHeight(int width) override;
    void ButtonReleased(int id) override;
    void EditTextEntered(int id, const std::string& text) override;

    std::unique_ptr<EditWidget> mEdit;

private:
    int EntryHeight();
    void Accept();
};

} // namespace Lumo

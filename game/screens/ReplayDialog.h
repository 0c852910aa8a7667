#pragma once
#include <memory>

#include "game/board/BoardDialogs.h"
#include "game/screens/VexilDialog.h"

namespace Lumo {

class BoardScreenHost;
class VexilButton;

// The column of replay controls at the right edge of the play field: watch the last shot again, step
// through the stored shots, save one to a file, leave the replay; holding the left button on the field
// plays the replay at quarter speed.
class ReplayDialog : public VexilDialog, public ReplayDialogView
{
public:
    static constexpr int REPLAY_DIALOG_ID = 22;
    static constexpr int SLOW_MOTION_SCALE = 250;
    enum
    {
        REPLAY_ID = 0,
        NEXT_ID = 1,
        PREV_ID = 2,
        SAVE_ID = 3,
        DONE_ID = 4,
    };

    explicit ReplayDialog(BoardScreenHost& board);
    ~ReplayDialog() override;

    using VexilDialog::ButtonPressed;
    using VexilDialog::ButtonReleased;
    using VexilDialog::MouseDown;
    using VexilDialog::SlideOut;

    void SetMode(bool browse, bool fromFile, bool resetIndex) override;
    void SetButtonsActive(bool active) override;
    bool IsFastForwardHeld() override;
    void FlashDone() override;
    void StopFlashDone() override;
    // Where it waits tucked away: only its top part above the window's bottom edge.
    int TuckedY() const;

    void Update() override;
    void Draw(Graphics* g) override;
    void DrawOverlay(Graphics* g) override;
    void Resize(int x, int y, int width, int height) override;
    int GetPreferredHeight(int width) override;
    void MouseDown(int, int, int, int) override {}
    void ButtonPressed(int id) override;
    void ButtonReleased(int id) override;

    // The board's view.
    bool IsInManager() const override { return mManager != nullptr; }
    bool IsVisible() const override { return mManager != nullptr && Widget::mVisible; }
    void AddToManager() override;
    void RemoveFromManager() override;
    void SetVisible(bool visible) override { VexilDialog::SetVisible(visible); }
    void SlideOut() override { SlideOut(false); }
    int PreferredHeight(int width) override { return GetPreferredHeight(width); }
    void Place(int x, int y, int width, int height) override { Resize(x, y, width, height); }
    void SlideUpFromTucked() override;
    void TuckDown() override;

    BoardScreenHost& mBoard;
    std::unique_ptr<VexilButton> mReplayButton;
    std::unique_ptr<VexilButton> mNextButton;
    std::unique_ptr<VexilButton> mPrevButton;
    std::unique_ptr<VexilButton> mSaveButton;
    std::unique_ptr<VexilButton> mDoneButton;
    int mShotIndex = -1;
    bool mSlowMotion = false;
    bool mBrowsing = false;
    bool mFromFile = false;

private:
    int VisibleSegments() const;
};

} // namespace Lumo

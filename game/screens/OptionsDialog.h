#pragma once
#include <memory>

#include "game/screens/VexilDialog.h"
#include "widgets/CheckboxListener.h"
#include "widgets/SliderListener.h"

namespace Lumo {

class VexilButton;
class VexilCheckbox;
class VexilSlider;

// The options of the main menu ("OPTIONS", closed with "Done") and the menu of a running game ("MENU",
// closed with "Back To Game"): volumes, display and profile options, and the game menu's actions.
class OptionsDialog : public VexilDialog, public SliderListener, public CheckboxListener
{
public:
    static constexpr int OPTIONS_DIALOG_ID = 19;
    enum
    {
        MUSIC_ID = 0,
        SFX_ID = 1,
        FEVER_ID = 2,
        FULLSCREEN_ID = 3,
        CURSORS_ID = 4,
        ACCEL_ID = 5,
        COLORBLIND_ID = 6,
        HELP_ID = 7,
        DEMO_ID = 8,
        MAIN_MENU_ID = 9,
        NEW_LEVEL_ID = 10,
        NEW_CHALLENGE_ID = 11,
        SPARE_ID = 12,
    };

    explicit OptionsDialog(bool inGame);
    ~OptionsDialog() override;

    using VexilDialog::ButtonReleased;
    using VexilDialog::Resize;

    void AddedToManager(WidgetManager* manager) override;
    void RemovedFromManager(WidgetManager* manager) override;
    void OrderInManagerChanged() override;
    void Draw(Graphics* g) override;
    void Resize(int x, int y, int width, int height) override;
    int GetPreferredHeight(int width) override;
    void ButtonReleased(int id) override;
    void SliderValueChanged(int id, double value) override;
    void CheckboxChecked(int id, bool checked) override;

    std::unique_ptr<VexilSlider> mMusicSlider;
    std::unique_ptr<VexilSlider> mSfxSlider;
    std::unique_ptr<VexilSlider> mFeverSlider;
    std::unique_ptr<VexilCheckbox> mFullscreenCheckbox;
    std::unique_ptr<VexilCheckbox> mCursorsCheckbox;
    std::unique_ptr<VexilCheckbox> mAccelCheckbox;
    std::unique_ptr<VexilCheckbox> mColorblindCheckbox;
    std::unique_ptr<VexilButton> mHelpButton;
    std::unique_ptr<VexilButton> mDemoButton;
    std::unique_ptr<VexilButton> mMainMenuButton;
    std::unique_ptr<VexilButton> mNewLevelButton;
    std::unique_ptr<VexilButton> mNewChallengeButton;
    std::unique_ptr<VexilButton> mSpareButton;
    bool mInGame;
    int mExtraHeight = 0;

private:
    // Every control, in the order they join the manager.
    std::vector<Widget*> Controls() const;
    bool IsChallengeMenu() const;
    // The level is over: nothing to restart from the menu.
    bool IsLevelOver() const;
};

} // namespace Lumo

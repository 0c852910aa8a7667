#pragma once
#include <memory>
#include <string>

#include "game/screens/VexilDialog.h"

namespace Lumo {

class LumoAppBase;
class VexilButton;

// "Continue Game?": the offer of a saved game; the dialog carries out the choice itself.
class ContinueDialog : public VexilDialog
{
public:
    static constexpr int CONTINUE_DIALOG_ID = 25;
    enum
    {
        CONTINUE_ID = 0,
        RESTART_ID = 1,
        NEW_GAME_ID = 2,
    };

    // The third button shows for an adventure whose profile has completed it.
    ContinueDialog(LumoAppBase* app, const std::string& text, int gameMode, int adventureCompletions);
    ~ContinueDialog() override;

    using VexilDialog::ButtonReleased;
    using VexilDialog::Resize;

    void AddedToManager(WidgetManager* manager) override;
    void RemovedFromManager(WidgetManager* manager) override;
    void Resize(int x, int y, int width, int height) override;
    int GetPreferredHeight(int width) override;
    void ButtonReleased(int id) override;

    LumoAppBase* mApp;
    std::unique_ptr<VexilButton> mFirstButton;
    std::unique_ptr<VexilButton> mSecondButton;
    std::unique_ptr<VexilButton> mThirdButton;
};

} // namespace Lumo

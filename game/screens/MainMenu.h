#pragma once
#include "game/screens/InstituteLounge.h"
#include "foundation/Rect.h"
#include <array>

namespace Lumo {

class ButtonWidget;

// The game's main menu: the lounge framed by its borders, four mode buttons, three small buttons and Quit,
// the mode locks, the host and decoration clicks, the button hints and the hidden melody's easter egg.
class MainMenu : public InstituteLounge
{
public:
    enum ButtonId
    {
        ADVENTURE = 100,
        SOLO = 101,
        DUEL = 102,
        CHALLENGE = 103,
        REPLAYS = 104,
        OPTIONS = 106,
        STATS = 108,
        QUIT = 109
    };
    static constexpr int MELODY_LENGTH = 15;
    static const int MELODY[MELODY_LENGTH];

    explicit MainMenu(LoungeHost& host);
    ~MainMenu() override;

    void Update() override;
    void Draw(Graphics* g) override;
    using InstituteLounge::Resize;
    void Resize(int x, int y, int width, int height) override;
    void DrawOverlay(Graphics* g) override;
    void MouseMove(int x, int y) override;
    using InstituteLounge::MouseDown;
    void MouseDown(int x, int y, int clickCount) override;
    void ButtonReleased(int id) override;
    void ButtonMouseEnter(int id) override;

    void RefreshProgress();
    void ClearHintState();
    void StartSelectedMode();
    void PlaceHintAnchor();
    void ShowLockedDialog(const std::string& text);
    void StartEasterEgg();
    virtual void UpdateMenuHint(bool force);
    bool IsChallengeLocked();
    bool IsDuelLocked();
    bool IsUnlockedLabelShown() const { return mUnlockedCurve.GetTime() != 0; }

    std::array<ButtonWidget*, 8> mButtons{}; // Adventure, Solo, Duel, Challenge, Replays, Options, Stats, Quit
    int mMenuStage = 0;
    int mMenuLevel = 0;
    bool mRandomPick = false;
    bool mMouseMoved = false;
    int mMouseMoveDelay = 0;
    int mMelodyStep = 0;
    // The easter egg's galloping, looping while the rider is out; 0 when none plays.
    int mGallopLoop = 0;
    Rect mHostRect;
    CurvedVal mUnlockedCurve;

private:
    void DrawLockedModes(Graphics* g);
    void UpdateEasterEgg();
    void ReleaseGallopLoop();
    void PlaceButtons();
    float* HostX();
    ButtonWidget* Button(int id);
};

} // namespace Lumo

#pragma once
#include "game/screens/InstituteLounge.h"
#include <array>
#include <memory>

namespace Lumo {

class VexilButton;

// The promotional scene on the lounge: the host shows off the banner, Kaldrin rides in, a sign drops and
// three buttons arrive: two download pages and the way back to the menu or out of the program.
class AdDialog : public InstituteLounge
{
public:
    enum ButtonId
    {
        MENU = 0,
        NOCTRA = 1,
        SKARN = 2
    };

    AdDialog(LoungeHost& host, int mode);
    ~AdDialog() override;

    void Update() override;
    void Draw(Graphics* g) override;
    void DrawOverlay(Graphics* g) override;
    using InstituteLounge::MouseDown;
    void MouseDown(int x, int y, int clickCount) override;
    void ButtonReleased(int id) override;
    void UpdateTrophyRoom(bool animate) override;
    bool ShowsGlimmix() override;
    bool ShowsTamble() override;

    void RunScript();
    // Held by the right mouse button, the script runs three steps an update.
    virtual bool IsFastForwardHeld();

    int mPhase = 0;
    int mPhaseTick = 0;
    int mFastForward = 0;
    std::vector<std::unique_ptr<InfoBubble>> mScriptBubbles;
    CurvedVal mFlashCurve, mSlideCurve, mRiseCurve, mZoomCurve, mSignCurve, mKaldrinCurve, mQuestCurve;
    float mButtonFlash = 0;
    int mMode = 0;
    int mLoungeOffsetX = 86, mLoungeOffsetY = 0;
    VexilButton* mMenuButton = nullptr;
    VexilButton* mSkarnButton = nullptr;
    VexilButton* mNoctraButton = nullptr;

    // Where the two speakers' faces stand once Kaldrin has ridden in (scenes 2 and 3), from their pictures
    // as drawn: the upper middle of each. Their lines keep clear of them.
    static Rect TambleFace();
    static Rect KaldrinFace();
    // Where the sign hangs once it has dropped.
    static Rect SignRect();

private:
    enum Speaker
    {
        TAMBLE,
        KALDRIN
    };
    void ReplayBanner();
    std::unique_ptr<InfoBubble> MakeLine(const char* text, int textWidth, int shownTime);
    void AddLine(const char* text, int x, int y, int tail, int tailOffset, int shownTime);
    // A line of the two speakers' exchange: Kaldrin's in the upper middle, its tail on his right towards
    // his face; Tamble's below it, its tail on his left towards his.
    void AddExchangeLine(Speaker speaker, const char* text, int shownTime);
};

} // namespace Lumo

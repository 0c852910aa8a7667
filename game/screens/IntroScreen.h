#pragma once
#include "game/screens/InstituteLounge.h"
#include "foundation/Rect.h"
#include <memory>

namespace Lumo {

class VexilButton;
class MemoryImage;

// The short scene before an adventure begins: the lounge in a picture frame, where the host says two
// lines; after a while, or on the player's word, the game starts.
class IntroScreen : public InstituteLounge
{
public:
    static constexpr int FIRST_LINE_TICKS = 400;
    static constexpr int SECOND_LINE_TICKS = 500;

    explicit IntroScreen(LoungeHost& host);
    ~IntroScreen() override;

    void Update() override;
    void Draw(Graphics* g) override;
    using InstituteLounge::MouseDown;
    void MouseDown(int x, int y, int clickCount) override;
    void ButtonReleased(int id) override;

    void PickQuote(int state);
    // Where the room shows through the frame.
    Rect ViewWindow() const;
    static constexpr int VIEW_LEFT = 120, VIEW_RIGHT = 660;

    int mIntroState = 0;
    int mIntroTick = 0;
    int mContinueTargetX = 0, mContinueTargetY = 538;
    VexilButton* mContinueButton = nullptr;
    std::unique_ptr<MemoryImage> mFrameImage;
    int mFrameOffset = -5;
    int mLoungeOffsetX = 86, mLoungeOffsetY = 15;

private:
    void BuildFrameImage();
};

} // namespace Lumo

#pragma once
#include "widgets/DialogButton.h"

namespace Lumo {

// The game's skinned button: three-frame image, caption in the layered button font with a colour style
// per state, blinking or pulsing, hover and click sounds, a pressed glow, a white flash and an optional
// hit test by the image's alpha.
class VexilButton : public DialogButton
{
public:
    VexilButton(Image* componentImage, int id, ButtonListener* listener);
    ~VexilButton() override;

    using DialogButton::MouseDown;
    using DialogButton::MouseUp;

    void Update() override;
    void Draw(Graphics* g) override;
    void MouseEnter() override;
    void MouseDown(int x, int y, int clickCount) override;
    void MouseUp(int x, int y, int clickCount) override;
    bool IsPointVisible(int x, int y) override;

    void StartBlink(int count, bool startLit);
    void StopBlink() { mBlinkCounter = 0; }

    int mClickSound = -1;
    int mHoverSound = -1;
    float mHoverPitch = 0.0f;
    int mLastHoverTick = -1000;
    bool mDrawEnabled = true;
    int mBlinkCounter = 0;
    bool mReleasedWithRight = false;
    bool mPulse = false;
    int mBlinkPeriod = 60;
    bool mStopBlinkOnHover = false;
    bool mPressedGlow = false;
    int mTextStyle = 23;
    float mFlash = 0.0f;
    int mHitAlphaThreshold = 0;
    float mStyleAlphaFactor = 1.0f;

private:
    void SwapOverAndDown() { std::swap(mOverRect, mDownRect); }
};

} // namespace Lumo

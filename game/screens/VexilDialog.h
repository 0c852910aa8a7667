#pragma once
#include <functional>

#include "widgets/Dialog.h"

namespace Lumo {

// The game's dialog box: the framed box skin with skinned buttons, sliding in from above or below the
// screen and away when closed, optionally hung on a chain from the top of the screen.
class VexilDialog : public Dialog
{
public:
    static constexpr int SLIDE_IDLE = -100000;

    VexilDialog(int id, bool isModal, const std::string& header, const std::string& lines,
                const std::string& footer, int buttonMode);
    ~VexilDialog() override;

    using Dialog::ButtonPressed;
    using Dialog::MouseDown;

    void Update() override;
    void Draw(Graphics* g) override;
    void KeyDown(int key) override;
    void MouseDown(int x, int y, int button, int clickCount) override;
    void ButtonPressed(int id) override;

    // Direction above 0 drops the dialog from above the screen to where it stands; 0 or below raises it
    // from below.
    void SlideIn(int direction);
    // Slides the dialog up off the screen; when it is gone it leaves the manager (and is deleted if asked).
    void SlideOut(bool deleteWhenGone);
    bool IsAnimating() const { return mSlideTarget != SLIDE_IDLE; }
    void SnapToTarget();
    void ResetSlide();

    // The new-user certificate, which dialogs laid out over it stand clear of.
    virtual bool IsCertificate() const { return false; }

    int ContentLeft() const;
    int ContentRight() const;
    int ContentTop() const;
    int ContentWidth() const;

    int mSlideTarget = SLIDE_IDLE;
    int mQueuedTarget = SLIDE_IDLE;
    int mDrift = 0;
    int mSlideDirection = -1;
    int mBounce = 0;
    bool mClosing = false;
    bool mDeleteWhenGone = false;
    bool mFastClose = true;
    bool mConnectors = false;
    int mConnectorSpacing = 35;
    bool mRedrawAlways = false;
    std::function<void(VexilDialog*, Graphics*)> mDrawHook;

protected:
    // The dialog's children lose (or regain) the pointer and the focus.
    void SetChildrenInert(bool inert);
};

} // namespace Lumo

#pragma once
#include <list>
#include <utility>
#include <vector>

#include "foundation/Rect.h"
#include "widgets/Widget.h"
#include "widgets/WidgetContainer.h"

namespace Lumo {

class Image;
class LumoAppBase;

// One modal stack entry: the layer's widget and what was in force before it opened.
struct PreModalInfo
{
    Widget* mModalWidget = nullptr;
    Widget* mPrevBaseModalWidget = nullptr;
    Widget* mPrevFocusWidget = nullptr;
    FlagsMod mPrevBelowModalFlagsMod;
};

// The root of the widget tree: routes the pointer and the keys, keeps hover, press capture, focus
// and modal layers, and runs the update and draw passes.
class WidgetManager : public WidgetContainer
{
public:
    explicit WidgetManager(LumoAppBase* app);
    ~WidgetManager() override;

    void DisableWidget(Widget* widget) override;
    void SetFocus(Widget* widget) override;

    void Resize(const Rect& mouseSourceRect, const Rect& mouseDestRect);
    void RemapMouse(int& x, int& y) const;
    int GetWidgetFlags() const;
    void InitModalFlags(ModalFlags& ctx) const;
    Widget* HitTest(int x, int y, int* relX, int* relY);
    Widget* GetWidgetAt(int x, int y, int* relX, int* relY);
    bool IsLeftButtonDown() const { return (mActualDownButtons & 1) != 0; }
    bool IsRightButtonDown() const { return (mActualDownButtons & 2) != 0; }
    bool UpdateFrame();
    bool UpdateFrameF(float fraction);
    bool DrawScreen();
    void DeferOverlay(Widget* widget, int priority);
    void FlushDeferredOverlays(int maxPriority);
    void AddBaseModal(Widget* widget);
    void AddBaseModal(Widget* widget, const FlagsMod& belowFlags);
    void RemoveBaseModal(Widget* widget);
    void SetBaseModal(const FlagsMod& belowFlags, Widget* widget);
    void AddPopupCommandWidget(Widget* widget);
    void RemovePopupCommandWidget();
    void ReleaseHeldButtons();
    void GotFocus();
    void LostFocus();
    bool MouseMove(int x, int y);
    bool MouseDrag(int x, int y);
    bool MouseDown(int x, int y, int clickCount);
    bool MouseUp(int x, int y, int clickCount);
    bool MouseExit();
    bool MouseWheel(int delta);
    bool KeyChar(char c);
    bool KeyDown(int key);
    bool KeyUp(int key);
    void TrackPointer(int x, int y);
    void RecheckHover();

    // Held state of a key code (0..254); false for codes outside the table.
    bool IsKeyDown(int key) const;
    // Forgets a widget that leaves the tree: in the modal stack, as default tab target and as a waiting
    // overlay.
    void ForgetDetachedWidget(Widget* widget);

    // The button bit of a signed click count: 2 for right (negative), 4 for middle (3), 1 for left.
    static int ButtonBit(int clickCount);

    static constexpr int KeyTableSize = 255;

    Widget* mDefaultTab = nullptr;
    Graphics* mCurrentGraphics = nullptr;
    LumoAppBase* mApp;
    Image* mImage = nullptr;
    Widget* mPopupCommandWidget = nullptr;
    std::vector<std::pair<Widget*, int>> mDeferredOverlays;
    int mMinDeferredOverlayPriority = 2147483647;
    bool mHasFocus = true;
    Widget* mFocusWidget = nullptr;
    Widget* mLastDownWidget = nullptr;
    Widget* mOverWidget = nullptr;
    Widget* mBaseModalWidget = nullptr;
    FlagsMod mLostFocusFlagsMod;
    FlagsMod mBelowModalFlagsMod;
    FlagsMod mDefaultBelowModalFlagsMod{0, WF_MOUSE | WF_FOCUS};
    std::list<PreModalInfo> mModalStack;
    Rect mMouseDestRect;
    Rect mMouseSourceRect;
    bool mMouseIn = false;
    int mLastMouseX = 0;
    int mLastMouseY = 0;
    int mDownButtons = 0;
    int mActualDownButtons = 0;
    bool mKeyDown[KeyTableSize] = {};
    int mWidgetFlags = WF_UPDATE | WF_DRAW | WF_CLIP | WF_MOUSE | WF_FOCUS;

private:
    void EnterWidget(Widget* widget);
    void LeaveWidget(Widget* widget);
    void ReleaseButtons(int buttons, Widget* widget);
};

} // namespace Lumo

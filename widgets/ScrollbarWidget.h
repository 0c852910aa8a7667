/*
 * Combines a widget with a button listener, so that the bar can own its arrow buttons and receive
 * their presses itself. An owner sets the orientation, places the bar with ResizeScrollbar and
 * gives it a maximum and a page size; positions then reach the listener together with mId.
 */
#pragma once
#include "widgets/ButtonListener.h"
#include "widgets/Widget.h"

namespace Lumo {

class ScrollListener;
class ScrollbuttonWidget;

// A vertical or horizontal scroll bar: two arrows, a thumb sized by the page, page jumps with
// auto-repeat while the track is held; every position change goes to its listener.
class ScrollbarWidget : public Widget, public ButtonListener
{
public:
    enum
    {
        UPDATE_MODE_IDLE = 0,
        UPDATE_MODE_PGUP = 1,
        UPDATE_MODE_PGDN = 2,
    };

    explicit ScrollbarWidget(ScrollListener* listener);
    ~ScrollbarWidget() override;

    using ButtonListener::ButtonPressed;
    using Widget::MouseDown;
    using Widget::MouseUp;

    void RemoveAllWidgets(bool deleteWidgets, bool recursive) override;
    void Update() override;
    void Draw(Graphics* g) override;
    void MouseDown(int x, int y, int button, int clickCount) override;
    void MouseUp(int x, int y, int button, int clickCount) override;
    void MouseDrag(int x, int y) override;

    void ButtonPressed(int id) override;
    void ButtonHeldTick(int id) override;

    virtual void SetInvisIfNoScroll(bool invisIfNoScroll);
    virtual void SetMaxValue(double maxValue);
    virtual void SetPageSize(double pageSize);
    virtual void SetValue(double value);
    virtual void SetHorizontal(bool horizontal);
    virtual void ResizeScrollbar(int x, int y, int width, int height);
    virtual bool AtBottom();
    virtual void GoToBottom();
    virtual void DrawThumb(Graphics* g, int x, int y, int width, int height);
    virtual int GetTrackSize();
    virtual int GetThumbSize();
    virtual int GetThumbPosition();
    virtual void ClampValue();
    virtual void SetThumbPosition(int position);
    virtual int ThumbCompare(int x, int y);

    // Owned by the bar and also its children; null after RemoveAllWidgets has been called with
    // deletion.
    ScrollbuttonWidget* mUpButton;
    ScrollbuttonWidget* mDownButton;
    bool mInvisIfNoScroll = false;
    int mId = 0;
    // Kept by ClampValue between 0 and mMaxValue - mPageSize, or at 0 if the page is larger. Write
    // it through SetValue, or the listener and the drawing fall behind.
    double mValue = 0.0;
    double mMaxValue = 0.0;
    double mPageSize = 0.0;
    bool mHorizontal = false;
    bool mPressedOnThumb = false;
    // Thumb pixel and pointer at the moment of the press; they mean something only while
    // mPressedOnThumb is set.
    int mMouseDownThumbPos = 0;
    int mMouseDownX = 0;
    int mMouseDownY = 0;
    int mUpdateMode = UPDATE_MODE_IDLE;
    // Updates counted towards the next page jump while the track is held; mButtonAcc does the same
    // for the arrows.
    int mUpdateAcc = 0;
    int mButtonAcc = 0;
    int mLastMouseX = 0;
    int mLastMouseY = 0;
    ScrollListener* mListener;

private:
    int ArrowSize() const;
    void Notify();
    // One arrow step (1 down or right, -1 up or left).
    void Step(int id);
};

} // namespace Lumo

#pragma once
#include "widgets/Widget.h"

namespace Lumo {

class Image;
class SliderListener;

// The thumb picture every new slider starts with; the game's resource bindings set it.
extern Image* IMAGE_DLG_SLIDERORB;

// A value 0..1 set by dragging a thumb along a three-cell track or by clicking the track.
class Slider : public Widget
{
public:
    Slider(int id, SliderListener* listener);

    using Widget::MouseDown;
    using Widget::MouseUp;

    void Draw(Graphics* g) override;
    void MouseLeave() override;
    void MouseMove(int x, int y) override;
    void MouseDown(int x, int y, int clickCount) override;
    void MouseUp(int x, int y) override;
    void MouseDrag(int x, int y) override;

    virtual void SetValue(double value);
    // Always true; kept for owners that ask whether a slider takes part in dragging.
    virtual bool HasDragSupport();

    SliderListener* mListener;
    double mValue = 0.0;
    int mId;
    Image* mTrackImage = nullptr;
    Image* mThumbImage;
    bool mDragging = false;
    int mRelX = 0;
    int mRelY = 0;
    bool mHorizontal = true;

private:
    int Extent() const { return mHorizontal ? mWidth : mHeight; }
    int ThumbSize() const;
    int ThumbPos() const;
    void SetAppCursor(int kind);
    void Notify(double value);
};

} // namespace Lumo

/*
 * Keeps a value from 0 to 1 and maps it to a thumb position along the track, horizontally or
 * vertically. A press on the thumb starts a drag, during which MouseDrag reports each change; a
 * press elsewhere on the track jumps there through SetValue, which does not notify. MouseUp
 * reports the final value in both cases. ThumbPos serves the hit tests and uses the same formula
 * as Draw, so the two must change together.
 */
#include "widgets/Slider.h"

#include <algorithm>

#include "app/LumoAppBase.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "widgets/SliderListener.h"
#include "widgets/WidgetManager.h"

namespace Lumo {

// Read once, in the constructor; assigning it later does not affect sliders that already exist.
Image* IMAGE_DLG_SLIDERORB = nullptr;

namespace {

constexpr int kCursorArrow = 0;
constexpr int kCursorDragging = 2;

double Clamp01(double v)
{
    return std::clamp(v, 0.0, 1.0);
}

} // namespace

Slider::Slider(int id, SliderListener* listener)
    : mListener(listener), mId(id), mThumbImage(IMAGE_DLG_SLIDERORB)
{}

int Slider::ThumbSize() const
{
    // A size of 0 makes the thumb's hit range empty, so presses then count as track presses.
    if (mThumbImage == nullptr)
        return 0;
    return mHorizontal ? mThumbImage->GetWidth() : mThumbImage->GetHeight();
}

int Slider::ThumbPos() const
{
    return static_cast<int>((Extent() - ThumbSize()) * mValue);
}

void Slider::SetAppCursor(int kind)
{
    if (mManager != nullptr && mManager->mApp != nullptr)
        mManager->mApp->SetCursor(kind);
}

void Slider::Notify(double value)
{
    if (mListener != nullptr)
        mListener->SliderValueChanged(mId, value);
}

// Lets an owner set the value without being called back.
void Slider::SetValue(double value)
{
    mValue = Clamp01(value);
    MarkDirtyFull();
}

bool Slider::HasDragSupport()
{
    return true;
}

void Slider::Draw(Graphics* g)
{
    if (mTrackImage != nullptr) {
        if (mHorizontal) {
            const int cw = mTrackImage->GetWidth() / 3;
            const int ch = mTrackImage->GetHeight();
            const int ty = (mHeight - ch) / 2;
            g->DrawImage(mTrackImage, 0, ty, Rect(0, 0, cw, ch));
            // An image under three pixels wide has empty cells, which would divide by zero below.
            if (cw > 0) {
                g->PushState();
                g->ClipRect(cw, ty, mWidth - 2 * cw, ch);
                // Rounds up so that the middle is fully covered: for a width of 105 and cells of
                // 10 this gives 9 copies over 10 to 100, and the clip cuts them at 95. The
                // vertical branch works alike.
                const int copies = (mWidth - cw - 1) / cw;
                for (int i = 0; i < copies; i++)
                    g->DrawImage(mTrackImage, cw * (i + 1), ty, Rect(cw, 0, cw, ch));
                g->PopState();
            }
            g->DrawImage(mTrackImage, mWidth - cw, ty, Rect(2 * cw, 0, cw, ch));
        } else {
            const int cw = mTrackImage->GetWidth();
            const int ch = mTrackImage->GetHeight() / 3;
            const int tx = (mWidth - cw) / 2;
            g->DrawImage(mTrackImage, tx, 0, Rect(0, 0, cw, ch));
            if (ch > 0) {
                g->PushState();
                g->ClipRect(tx, ch, cw, mHeight - 2 * ch);
                const int copies = (mHeight - ch - 1) / ch;
                for (int i = 0; i < copies; i++)
                    g->DrawImage(mTrackImage, tx, ch * (i + 1), Rect(0, ch, cw, ch));
                g->PopState();
            }
            g->DrawImage(mTrackImage, tx, mHeight - ch, Rect(0, 2 * ch, cw, ch));
        }
    }
    if (mThumbImage != nullptr) {
        const int tw = mThumbImage->GetWidth();
        const int th = mThumbImage->GetHeight();
        if (mHorizontal)
            g->DrawImage(mThumbImage, static_cast<int>((mWidth - tw) * mValue), (mHeight - th) / 2);
        else
            g->DrawImage(mThumbImage, (mWidth - tw) / 2, static_cast<int>((mHeight - th) * mValue));
    }
}

void Slider::MouseDown(int x, int y, int)
{
    const int coord = mHorizontal ? x : y;
    const int t = ThumbPos();
    if (coord >= t && coord < t + ThumbSize()) {
        SetAppCursor(kCursorDragging);
        mDragging = true;
        // Remembers where the thumb was grabbed, so it does not jump under the pointer when the
        // drag begins.
        if (mHorizontal)
            mRelX = coord - t;
        else
            mRelY = coord - t;
    } else if (Extent() > 0) {
        // Measured against the full length, not the free track. On a length of 200 with a thumb of
        // 20, a press at 150 gives 0.75 and puts the thumb at 135, beneath the pointer.
        SetValue(static_cast<double>(coord) / Extent());
    }
}

void Slider::MouseMove(int x, int y)
{
    const int coord = mHorizontal ? x : y;
    const int t = ThumbPos();
    SetAppCursor(coord >= t && coord < t + ThumbSize() ? kCursorDragging : kCursorArrow);
}

void Slider::MouseDrag(int x, int y)
{
    if (!mDragging)
        return;
    // The thumb travels over the length less its own size: with 200 and 20, a pointer at 95
    // holding the thumb 5 pixels in gives 90 / 180, or 0.5.
    const int range = Extent() - ThumbSize();
    // A track no longer than the thumb has nowhere to slide.
    const double v =
        range > 0 ? Clamp01(static_cast<double>((mHorizontal ? x - mRelX : y - mRelY)) / range) : 0.0;
    if (v != mValue) {
        mValue = v;
        Notify(v);
        MarkDirtyFull();
    }
}

// Notifies even if nothing moved, since a track press has not been reported before this.
void Slider::MouseUp(int, int)
{
    mDragging = false;
    SetAppCursor(kCursorArrow);
    Notify(mValue);
}

void Slider::MouseLeave()
{
    // A drag may leave the widget's bounds, and its cursor stays until MouseUp.
    if (!mDragging)
        SetAppCursor(kCursorArrow);
}

} // namespace Lumo

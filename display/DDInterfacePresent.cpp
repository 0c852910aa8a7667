// Showing each finished frame, and the software cursor composed into it with two save areas.
#include <algorithm>

#include "display/D3DInterface.h"
#include "display/DDImage.h"
#include "display/DDInterface.h"
#include "foundation/AutoCrit.h"
#include "graphics/Graphics.h"
#include "platform/Clock.h"

namespace Lumo {

using namespace Platform;

namespace {

// Puts the finished frame on the screen by one of four routes: copied or scaled into a window,
// video alone into a window, a fullscreen page flip, or a fullscreen blit. On the first three the
// cursor is drawn into the surface about to be shown, after the picture under it has been saved in
// mOldCursorArea. Between frames the window's thread moves the cursor on the primary surface
// itself and erases the old one with that saved picture. mHasOldCursorArea tells the next step
// whether there is a saved picture to put back, and mCritSect guards both the frame and the cursor
// drawing.
DDRect ToDD(const Rect& r)
{
    return DDRect{r.mX, r.mY, r.mX + r.mWidth, r.mY + r.mHeight};
}

Rect FromDD(const DDRect& r)
{
    return Rect(r.mLeft, r.mTop, r.mRight - r.mLeft, r.mBottom - r.mTop);
}

bool IsEmpty(const Rect& r)
{
    return r.mWidth <= 0 || r.mHeight <= 0;
}

// A windowed primary starts at the client area's corner (see platform/DirectDraw.h): client and screen
// coordinates are one.
constexpr int CLIENT_ORIGIN_X = 0;
constexpr int CLIENT_ORIGIN_Y = 0;

DDRect ToScreen(DDRect r)
{
    r.mLeft += CLIENT_ORIGIN_X;
    r.mRight += CLIENT_ORIGIN_X;
    r.mTop += CLIENT_ORIGIN_Y;
    r.mBottom += CLIENT_ORIGIN_Y;
    return r;
}

int32_t BltWait(DirectDrawSurface* dest, const DDRect& destRect, DirectDrawSurface* src,
                const DDRect& srcRect)
{
    DDBltFX fx;
    return dest->Blt(&destRect, src, &srcRect, DDBLT_WAIT, &fx);
}

} // namespace

// The rectangle is centred on the point: with a cursor area 64 wide and x = 100 it spans 68 to
// 132.
Rect DDInterface::CursorRect(int x, int y) const
{
    return Rect(x - mCursorWidth / 2, y - mCursorHeight / 2, mCursorWidth, mCursorHeight);
}

// In fullscreen the cursor may leave the picture for the bars beside it, so the whole display
// counts.
Rect DDInterface::CursorBounds() const
{
    return mIsWindowed ? mPresentationRect : Rect(0, 0, mDisplayWidth, mDisplayHeight);
}

// A null rect shows the whole frame. The result is false before initialization, after a renderer
// failure, and when the final blit or flip reports an error.
bool DDInterface::Present(const Rect* rect)
{
    AutoCrit lock(mCritSect);
    if (!mInitialized)
        return false;
    // While this is set, SetCursorPos only stores the position and ShowPendingCursor leaves its
    // request waiting. Each way out below has to clear it, or the cursor would stop moving between
    // frames.
    mInRedraw = true;
    mLastPresentTime = GetTickMs();
    if (mIs3D) {
        // A renderer failure in this frame sends the display back to 2D.
        if (!gD3DErrorString.empty()) {
            mInRedraw = false;
            mIs3D = false;
            return false;
        }
        mD3DInterface->Flush();
    }

    DDRect src{0, 0, mWidth, mHeight};
    DDRect dest = ToDD(mPresentationRect);
    // A chain shrinks whole frames: a part of one would be scaled as if it were all of it.
    bool chain = mIsWindowed && !mVideoOnlyDraw && mScaleSurfaces[0];
    if (rect && !mIsWidescreen && !chain) {
        // A partial update is copied unscaled, so source and destination are the same rectangle.
        src = ToDD(*rect);
        dest = src;
    }
    dest = ToScreen(dest);

    DDSurfaceDesc desc;
    desc.mSize = DDSURFACEDESC2_SIZE;
    // No pixel is read here: a lock with DDLOCK_WAIT returns once the surface is no longer busy,
    // so drawing still under way is finished before the blits below.
    if (mDrawSurface->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_READONLY, nullptr) == DD_OK)
        mDrawSurface->Unlock(nullptr);

    bool failed = false;
    if (mIsWindowed && !mVideoOnlyDraw) {
        DirectDrawSurface* source = mDrawSurface;
        DDRect sourceRect = src;
        // Each step but the last halves the picture, and the last one fits it to
        // mPresentationRect. With two surfaces a 1024 by 768 frame goes to 512 by 384 first and
        // then to its final size. Without scale surfaces the loop does nothing and the draw
        // surface is the source.
        for (int i = 0; i < 4 && mScaleSurfaces[i]; ++i) {
            bool more = i < 3 && mScaleSurfaces[i + 1];
            DDRect step =
                more ? DDRect{0, 0, sourceRect.mRight / 2, sourceRect.mBottom / 2} : ToDD(mPresentationRect);
            BltWait(mScaleSurfaces[i], step, source, sourceRect);
            source = mScaleSurfaces[i];
            sourceRect = step;
        }
        mCursorDrawnX = mCursorX;
        mCursorDrawnY = mCursorY;
        // The cursor goes in before the copy, so picture and cursor reach the screen together.
        DrawCursorTo(source, false);
        int32_t result = DD_OK;
        PresentWindowedFrame(source, sourceRect, dest, result);
        if (mHasOldCursorArea) {
            // Takes the cursor out of the source again, so the next frame does not start with an
            // old cursor in it. The call clears mHasOldCursorArea, which is why it is set again
            // afterwards.
            RestoreOldCursorArea(source);
            // The screen still shows the cursor over the saved picture.
            mHasOldCursorArea = true;
        }
        failed = CheckDXError("Redraw Windowed", result);
    } else if (mIsWindowed) {
        if (mSettings.mWaitForVSync && mSettings.mAllowWindowedVSync)
            mDD->WaitForVerticalBlank(DDWAITVB_BLOCKBEGIN, nullptr);
        mCursorDrawnX = mCursorX;
        mCursorDrawnY = mCursorY;
        DrawCursorTo(mSecondarySurface, false);
        failed = CheckDXError("Redraw Windowed", BltWait(mPrimarySurface, dest, mSecondarySurface, src));
    } else if (!mSettings.mNativePopupShowing && mSettings.mAllowPageFlip) {
        if (!mVideoOnlyDraw) {
            int32_t result = BltWait(mSecondarySurface, dest, mDrawSurface, src);
            if (result != DD_OK) {
                mInRedraw = false;
                CheckDXError("Redraw FullScreen Flip (1)", result);
                return false;
            }
        }
        // The blit covers only dest, and the cursor can be drawn beside it, so the bars are
        // painted again for each frame. On a display 1280 wide with dest from 160 to 1120 they are
        // 0 to 160 and 1120 to 1280.
        if (mIs3D && mIsWidescreen && mSecondaryImage) {
            Color black(0, 0, 0, 255);
            if (dest.mLeft > 0)
                mSecondaryImage->FillRect(Rect(0, 0, dest.mLeft, mDisplayHeight), black, 0);
            if (mDisplayWidth - dest.mRight > 0)
                mSecondaryImage->FillRect(Rect(dest.mRight, 0, mDisplayWidth - dest.mRight, mDisplayHeight),
                                          black, 0);
        }
        mCursorDrawnX = mCursorX;
        mCursorDrawnY = mCursorY;
        // After the flip this surface is the one on the screen, so the picture saved here serves
        // the next MoveCursorTo on the primary surface.
        DrawCursorTo(mSecondarySurface, true);
        int32_t result = mPrimarySurface->Flip(nullptr, DDFLIP_WAIT);
        mInRedraw = false;
        failed = CheckDXError("Redraw FullScreen Flip (2)", result);
    } else {
        failed = CheckDXError("Redraw FullScreen Blt", BltWait(mPrimarySurface, dest, mDrawSurface, src));
        // This frame carries no cursor: what was saved under the last one is no longer on the screen.
        mHasOldCursorArea = false;
    }
    mInRedraw = false;
    return !failed;
}

// The windowed blit, optionally split in two halves timed to the beam so no tear crosses the picture.
void DDInterface::PresentWindowedFrame(DirectDrawSurface* source, const DDRect& sourceRect,
                                       const DDRect& destRect, int32_t& result)
{
    if (!(mSettings.mWaitForVSync && mSettings.mAllowWindowedVSync)) {
        result = BltWait(mPrimarySurface, destRect, source, sourceRect);
        return;
    }
    // Three failures in a row end the polling, and later frames only wait for the vertical blank.
    // A success before that sets the count back to 0.
    if (mScanLineFailures < 3) {
        int half = mHeight / 2;
        int halfway = destRect.mTop + half;
        int end = destRect.mTop + mHeight;
        uint32_t start = GetTickMs();
        bool seenAbove = false;
        uint32_t line = 0;
        // The 200 ms limit covers both waits, so a scan line that never moves cannot hang the
        // frame.
        while (GetTickMs() - start < 200) {
            int32_t poll = mDD->GetScanLine(&line);
            bool blank = poll == DDERR_VERTICALBLANKINPROGRESS;
            if (poll != DD_OK && !blank)
                break;
            int current = static_cast<int>(line);
            if (!blank && halfway - current > 0 && current < mDesktopHeight) {
                seenAbove = true;
                continue;
            }
            if (seenAbove || blank) {
                mScanLineFailures = 0;
                // The beam is now in the lower half or in the blank, so the upper half can change
                // without being caught in the middle.
                BltWait(mPrimarySurface, DDRect{destRect.mLeft, destRect.mTop, destRect.mRight, halfway},
                        source, DDRect{sourceRect.mLeft, sourceRect.mTop, sourceRect.mRight, half});
                uint32_t last = line;
                while (GetTickMs() - start < 200) {
                    if (mDD->GetScanLine(&line) != DD_OK)
                        continue;
                    // A smaller line number means the beam has started again at the top, and a
                    // line at or past end means it has left the picture. Either way the lower half
                    // is free to change.
                    if (line < last || static_cast<int>(line) >= end)
                        break;
                    last = line;
                }
                result = BltWait(mPrimarySurface,
                                 DDRect{destRect.mLeft, halfway, destRect.mRight, destRect.mBottom}, source,
                                 DDRect{sourceRect.mLeft, half, sourceRect.mRight, sourceRect.mBottom});
                return;
            }
        }
        ++mScanLineFailures;
    }
    mDD->WaitForVerticalBlank(DDWAITVB_BLOCKBEGIN, nullptr);
    result = BltWait(mPrimarySurface, destRect, source, sourceRect);
}

// Only the pointer is compared, so an image whose pixels have changed still counts as the same
// one. The new image appears when the cursor is next drawn.
bool DDInterface::SetCursorImage(MemoryImage* image)
{
    AutoCrit lock(mCritSect);
    if (image == mCursorImage)
        return false;
    mCursorImage = image;
    return true;
}

void DDInterface::SetCursorPos(int x, int y)
{
    // Stored ahead of the early returns, so a frame or a pending move that draws later uses the
    // newest position.
    mCursorX = x;
    mCursorY = y;
    if (mInRedraw)
        return;
    if (std::this_thread::get_id() != mWindowThread.load()) {
        // Only the window's thread draws on the screen; it moves the cursor at its next chance.
        mCursorMovePending = true;
        return;
    }
    AutoCrit lock(mCritSect);
    mCursorMovePending = false;
    ShowCursorAt(x, y);
}

void DDInterface::ShowPendingCursor()
{
    // The order of the tests matters: during a frame the exchange is not reached and the request
    // stays. Clearing it before drawing lets a move that arrives meanwhile ask again.
    if (mInRedraw || !mCursorMovePending.exchange(false))
        return;
    AutoCrit lock(mCritSect);
    ShowCursorAt(mCursorX, mCursorY);
}

// Both callers hold mCritSect. With no saved picture there is no old cursor to erase, so the new
// one is simply drawn.
void DDInterface::ShowCursorAt(int x, int y)
{
    if (!mInitialized)
        return;
    if (mHasOldCursorArea) {
        MoveCursorTo(mPrimarySurface, x, y);
    } else {
        mCursorDrawnX = x;
        mCursorDrawnY = y;
        DrawCursorTo(mPrimarySurface, true);
    }
}

void DDInterface::DrawCursorTo(DirectDrawSurface* surface, bool toScreen)
{
    if (!mCursorImage || !mPrimarySurface || !mOldCursorArea || !mNewCursorArea || !surface) {
        mHasOldCursorArea = false;
        return;
    }
    Rect cursor = CursorRect(mCursorDrawnX, mCursorDrawnY);
    Rect visible = cursor.Intersection(CursorBounds());
    if (IsEmpty(visible)) {
        mHasOldCursorArea = false;
        return;
    }
    DDRect dest = toScreen ? ToScreen(ToDD(visible)) : ToDD(visible);
    // The same visible part, measured from the cursor area's own corner. A 64 wide cursor at x =
    // 10 spans -22 to 42, so 0 to 42 is visible and the area is 22 to 64.
    DDRect area = ToDD(Rect(visible.mX - cursor.mX, visible.mY - cursor.mY, visible.mWidth, visible.mHeight));
    int32_t saved = BltWait(mOldCursorArea, area, surface, dest);
    if (saved != DD_OK) {
        DDSurfaceDesc desc;
        desc.mSize = DDSURFACEDESC2_SIZE;
        mPrimarySurface->GetSurfaceDesc(&desc);
        // The save may fail because dest reaches past the surface, so it is tried once more, cut
        // to the primary's size. The area moves by the same amount as dest to keep both aligned.
        Rect clipped = FromDD(dest).Intersection(
            Rect(0, 0, static_cast<int>(desc.mWidth), static_cast<int>(desc.mHeight)));
        if (!IsEmpty(clipped)) {
            area.mLeft += clipped.mX - dest.mLeft;
            area.mTop += clipped.mY - dest.mTop;
            area.mRight = area.mLeft + clipped.mWidth;
            area.mBottom = area.mTop + clipped.mHeight;
            dest = ToDD(clipped);
            saved = BltWait(mOldCursorArea, area, surface, dest);
        }
    }
    // A cursor whose background was not saved could not be erased, so none is drawn.
    mHasOldCursorArea = saved == DD_OK;
    if (!mHasOldCursorArea)
        return;
    mSavedCursorDest = dest;
    mSavedCursorArea = area;

    int imageX = (mCursorWidth - mCursorImage->GetWidth()) / 2;
    int imageY = (mCursorHeight - mCursorImage->GetHeight()) / 2;
    if (surface != mDrawSurface || mIs3D) {
        // Picture and cursor are joined off screen and copied in one blit, so the cursor does not
        // flicker.
        BltWait(mNewCursorArea, area, mOldCursorArea, area);
        Graphics g(mNewCursorAreaImage.get());
        g.DrawImage(mCursorImage, imageX, imageY);
        BltWait(surface, dest, mNewCursorArea, area);
    } else {
        Graphics g(mScreenImage.get());
        // The clip keeps the drawing inside dest, since that is all RestoreOldCursorArea will put
        // back.
        g.SetClipRect(dest.mLeft, dest.mTop, dest.mRight - dest.mLeft, dest.mBottom - dest.mTop);
        g.DrawImage(mCursorImage, cursor.mX + imageX, cursor.mY + imageY);
    }
}

// Puts back exactly what DrawCursorTo or MoveCursorTo saved, where it was saved from.
void DDInterface::RestoreOldCursorArea(DirectDrawSurface* surface)
{
    if (!mHasOldCursorArea || !mPrimarySurface || !surface)
        return;
    BltWait(surface, mSavedCursorDest, mOldCursorArea, mSavedCursorArea);
    mHasOldCursorArea = false;
}

// Moves the cursor without showing a moment when neither old nor new is drawn. The order of
// saving, erasing and drawing below is what makes this work.
void DDInterface::MoveCursorTo(DirectDrawSurface* surface, int x, int y)
{
    if (!mCursorImage || !mPrimarySurface || !mOldCursorArea || !mNewCursorArea || !surface) {
        mHasOldCursorArea = false;
        return;
    }
    Rect bounds = CursorBounds();
    Rect oldCursor = CursorRect(mCursorDrawnX, mCursorDrawnY);
    Rect newCursor = CursorRect(x, y);
    Rect oldVisible = oldCursor.Intersection(bounds);
    Rect newVisible = newCursor.Intersection(bounds);
    auto areaOf = [](const Rect& visible, const Rect& cursor) {
        return ToDD(Rect(visible.mX - cursor.mX, visible.mY - cursor.mY, visible.mWidth, visible.mHeight));
    };
    int imageX = (mCursorWidth - mCursorImage->GetWidth()) / 2;
    int imageY = (mCursorHeight - mCursorImage->GetHeight()) / 2;

    bool savedNew = false;
    DDRect newDest = ToScreen(ToDD(newVisible));
    DDRect newArea = areaOf(newVisible, newCursor);
    if (!IsEmpty(newVisible))
        savedNew = BltWait(mNewCursorArea, newArea, surface, newDest) == DD_OK;

    // Where the two rectangles overlap the screen shows the old cursor: take the picture under it from the
    // old area, and draw the new cursor into the old area so erasing the old one shows the new one there.
    Rect overlap = Rect(x - mCursorDrawnX, y - mCursorDrawnY, mCursorWidth, mCursorHeight)
                       .Intersection(Rect(0, 0, mCursorWidth, mCursorHeight));
    if (!IsEmpty(overlap)) {
        // The overlap is in old area coordinates, and this is the same part in new ones. For a
        // move from x = 100 to 110 with width 64, columns 10 to 64 of the old area are columns 0
        // to 54 of the new.
        Rect inNew(overlap.mX + mCursorDrawnX - x, overlap.mY + mCursorDrawnY - y, overlap.mWidth,
                   overlap.mHeight);
        // Must come before the drawing into the old area, which would otherwise put the cursor
        // into the saved picture.
        BltWait(mNewCursorArea, ToDD(inNew), mOldCursorArea, ToDD(overlap));
        Graphics g(mOldCursorAreaImage.get());
        g.DrawImage(mCursorImage, imageX + x - mCursorDrawnX, imageY + y - mCursorDrawnY);
    }
    if (mHasOldCursorArea && !IsEmpty(oldVisible))
        BltWait(surface, ToScreen(ToDD(oldVisible)), mOldCursorArea, areaOf(oldVisible, oldCursor));

    DDRect whole{0, 0, mCursorWidth, mCursorHeight};
    // The new area still holds the bare picture here, so it becomes the saved one before the
    // cursor is drawn over it.
    BltWait(mOldCursorArea, whole, mNewCursorArea, whole);
    if (savedNew) {
        Graphics g(mNewCursorAreaImage.get());
        g.DrawImage(mCursorImage, imageX, imageY);
        BltWait(surface, newDest, mNewCursorArea, newArea);
        mSavedCursorDest = newDest;
        mSavedCursorArea = newArea;
    }
    // If the new position is out of bounds or could not be saved, no cursor is left on the screen
    // and the next move starts with DrawCursorTo.
    mHasOldCursorArea = savedNew;
    mCursorDrawnX = x;
    mCursorDrawnY = y;
}

} // namespace Lumo

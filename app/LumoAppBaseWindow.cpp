/*
 * Creates the main window and its display, switches between windowed and full screen and between
 * 3D and plain drawing, and decides which cursor is shown. MakeWindow creates the window and
 * InitDisplay sets the display up on it; a failure leads to the other screen mode, a retry without
 * 3D, or an exit. SwitchScreenMode and MakeWindow call each other, so MakeWindow can be re-entered
 * before it finishes. After a successful setup the images get their storage hints again and the
 * widget manager gets the current screen image.
 */
#include "app/LumoAppBase.h"

#include <algorithm>
#include <vector>

#include "app/AppCursors.h"
#include "app/DDInterfaceDisplay.h"
#include "foundation/AutoCrit.h"
#include "graphics/MemoryImage.h"
#include "platform/Clock.h"
#include "platform/Cursor.h"
#include "platform/Window.h"
#include "sound/SoundManager.h"
#include "widgets/WidgetManager.h"

namespace Lumo {

using namespace Platform;

namespace {

constexpr uintptr_t UPDATE_TIMER_ID = 100;
// Refresh rates outside this range are a display that does not know its own; 60 Hz is then assumed.
constexpr int MAX_REFRESH_RATE = 255;
constexpr int DEFAULT_REFRESH_RATE = 60;
// The gap in pixels kept to the work area's edges when a preferred position is used; a centred
// window ignores it.
constexpr int WORK_AREA_MARGIN = 4;

// Indexed by cursor kind, 0 to 10. EnforceCursor replaces entries 1 and 2 with the custom hand and
// drag cursors, and deals with kinds 11 and 12 before the lookup, so they have no entry.
constexpr SystemCursor CURSOR_TABLE[] = {
    SystemCursor::Arrow,    SystemCursor::Arrow,    SystemCursor::Arrow, SystemCursor::IBeam,
    SystemCursor::No,       SystemCursor::SizeAll,  SystemCursor::SizeNESW, SystemCursor::SizeNS,
    SystemCursor::SizeNWSE, SystemCursor::SizeWE,   SystemCursor::Wait,
};

constexpr int CURSOR_HAND = 1;
constexpr int CURSOR_DRAGGING = 2;
constexpr int CURSOR_NONE = 11;
// Shows its custom image even while custom cursors are switched off, and hides the pointer if no
// image is set.
constexpr int CURSOR_IMAGE_ONLY = 12;

} // namespace

void LumoAppBase::MakeCustomCursors()
{
    mHandCursor = Cursor::CreateMonochrome(gHandCursorRows, HAND_CURSOR_HOT_X, HAND_CURSOR_HOT_Y);
    mDragCursor = Cursor::CreateMonochrome(gDragCursorRows, DRAG_CURSOR_HOT_X, DRAG_CURSOR_HOT_Y);
}

// MakeWindow calls this while mDisplay is null and keeps the result across later window rebuilds.
// A null result is allowed for there and ends in the failure popup.
AppDisplay* LumoAppBase::CreateDisplay()
{
    return new DDInterfaceDisplay(this);
}

void LumoAppBase::MakeWindow()
{
    if (mMainWindow != kNoWindow) {
        // Cleared before the window is destroyed, so messages sent during the destruction no
        // longer find this object through it.
        SetWindowUserData(mMainWindow, nullptr);
        DestroyWindow(mMainWindow);
        mMainWindow = kNoWindow;
        // The widget manager must not go on drawing to the old screen image; it gets the current
        // one near the end.
        mWidgetManager->mImage = nullptr;
    }
    if (!mWindowingUp)
        mWindowingUp = InitWindowing();

    WindowDesc desc;
    desc.mTitle = mWindowTitle;
    desc.mClientWidth = mWidth;
    desc.mClientHeight = mHeight;
    // A playback gets a window whatever the screen mode setting. Otherwise mChangeDesktopMode
    // leads to full screen even when mWindowed is set.
    if (mPlaying || (mWindowed && !mChangeDesktopMode)) {
        desc.mResizable = mResizable;
        desc.mMaximizeBox = mMaximizeBox;
        mMainWindow = CreateWindow(desc, &LumoAppBase::WindowProc);
        // The frame is known once the window exists, so the place is worked out on the real outer size.
        const WindowRect outer = GetWindowRect(mMainWindow);
        const WindowRect work = GetWorkArea();
        int x, y;
        // -1 means no preferred place: centred across, and a little above the middle. With 400
        // pixels of spare height the top offset is 152, where true centring would give 200.
        if (mPreferredX == -1) {
            x = work.mLeft + (work.Width() - outer.Width()) / 2;
            y = work.mTop + static_cast<int>(0.382 * (work.Height() - outer.Height()));
        } else {
            // The right and bottom checks come last and win. On a work area from 0 to 1920, an 800
            // wide window asked to stand at 1500 would end at 2300, so it moves to 1920 - 800 - 4
            // = 1116.
            x = std::max(mPreferredX, work.mLeft + WORK_AREA_MARGIN);
            y = std::max(mPreferredY, work.mTop + WORK_AREA_MARGIN);
            if (x + outer.Width() >= work.mRight - WORK_AREA_MARGIN)
                x = work.mRight - outer.Width() - WORK_AREA_MARGIN;
            if (y + outer.Height() >= work.mBottom - WORK_AREA_MARGIN)
                y = work.mBottom - outer.Height() - WORK_AREA_MARGIN;
        }
        MoveWindow(mMainWindow, x, y);
        mIsWindowedNow = true;
    } else {
        desc.mFullScreen = true;
        desc.mTopmost = true;
        desc.mBorderless = true;
        desc.mVisible = true;
        mMainWindow = CreateWindow(desc, &LumoAppBase::WindowProc);
        mIsWindowedNow = false;
    }
    // Set only after CreateWindow returns, so WindowProc must cope with messages that arrive
    // during creation without it.
    SetWindowUserData(mMainWindow, this);

    if (mDisplay == nullptr) {
        mDisplay = CreateDisplay();
        bool is3D = false;
        if (mDisplay != nullptr && RegistryReadBoolean("Is3D", &is3D)) {
            // A saved choice, on or off, ends the automatic one and counts as known. With the
            // automatic choice already off, a saved "off" leaves mAccelSettingKnown as it was.
            if (mAutoAccel) {
                mAutoAccel = false;
                mAccelSettingKnown = true;
            }
            if (is3D)
                mAccelSettingKnown = true;
            mDisplay->Set3D(is3D);
        }
    }

    const int result = InitDisplay();
    // With the value erased, the next start finds no saved choice to follow.
    if (mDisplay != nullptr && mDisplay->Is3DChoiceStale())
        RegistryEraseValue("Is3D");
    if (mIsWindowedNow && result == RESULT_INVALID_COLORDEPTH) {
        // Full screen has already failed by now, so no screen mode is left to try.
        if (mWindowedFailed) {
            Popup(GetString("PLEASE_SET_COLOR_DEPTH", "Please set your desktop color depth to 16 bit."));
            DoExit(1);
        }
        // Set before the switch because SwitchScreenMode then refuses every later request for a
        // window. The nested MakeWindow does the whole setup, hence the return.
        mForcedFullScreen = true;
        SwitchScreenMode(false);
        return;
    }
    if (!mIsWindowedNow && (result == RESULT_EXCLUSIVE_FAIL || result == RESULT_DISPCHANGE_FAIL)) {
        mWindowedFailed = true;
        SwitchScreenMode(true);
    } else if (result != RESULT_OK) {
        // Without 3D there is nothing simpler to fall back to.
        if (!Is3DAccelerated())
            InitDisplayFailed(result);
        // The retry without 3D makes the display; the window still needs its timer and activation below.
        Set3DAcceleration(false, true);
    }

    const bool wasActive = mAppActive;
    mAppActive = GetActiveWindow() == mMainWindow;
    mSizeMinimized = false;
    if (mMinimized) {
        // Takes back one automatic mute, since the new window does not start minimized.
        if (mMuteOnFocusLoss)
            Unmute(true);
        mMinimized = false;
        RehupFocus();
    }
    if (mAppActive != wasActive)
        RehupFocus();
    // Must follow InitDisplay, which freed the images' native data.
    ReInitImages();
    mWidgetManager->mImage = mDisplay != nullptr ? mDisplay->GetScreenImage() : nullptr;
    mWidgetManager->MarkAllDirty();
    // The timer belongs to the window and went with the old one, so each rebuild starts it again.
    SetTimer(mMainWindow, UPDATE_TIMER_ID, static_cast<uint32_t>(mMsPerUpdate));
}

void LumoAppBase::InitDisplayFailed(int result)
{
    std::string text = GetString("FAILED_INIT_DIRECTDRAW", "Failed to initialize DirectDraw: ");
    // Without a display there is no result name to add, and the popup shows the general text
    // alone.
    if (mDisplay != nullptr)
        text += mDisplay->ResultName(result) + " " + mDisplay->GetErrorText();
    Popup(text);
    DoExit(1);
}

int LumoAppBase::InitDisplay()
{
    PreDisplayInit();
    // Freed before Init so that no native data is carried over from the previous setup. Callers
    // run ReInitImages once the display works.
    DeleteNativeImageData();
    if (mDisplay == nullptr)
        return RESULT_DD_CREATE_FAIL;
    const int result = mDisplay->Init(mMainWindow, mIsWindowedNow);
    const int rate = mDisplay->GetRefreshRate();
    // A rate of 0 or less becomes 60, 144 stays, and 300 is held to 255.
    mRefreshRate = rate <= 0 ? DEFAULT_REFRESH_RATE : std::min(rate, MAX_REFRESH_RATE);
    // Comes before the result is checked, so a failed attempt is recorded as well.
    RecordDemoScreenMode(mIsWindowedNow, mRefreshRate);
    if (result != RESULT_OK)
        return result;
    const int displayWidth = mDisplay->GetWidth();
    const int displayHeight = mDisplay->GetHeight();
    // Half the difference in size: an 800 wide application on a 640 wide display gets an offset of
    // 80. A display larger than the application gives a negative offset.
    mDrawOffsetX = mCentreDrawingArea ? (mWidth - displayWidth) / 2 : 0;
    mDrawOffsetY = mCentreDrawingArea ? (mHeight - displayHeight) / 2 : 0;
    mDrawAreaWidth = displayWidth;
    mDrawAreaHeight = displayHeight;
    mWidgetManager->Resize(mDisplay->GetPresentationRect(),
                           Rect(mDrawOffsetX, mDrawOffsetY, mDrawAreaWidth, mDrawAreaHeight));
    PostDisplayInit();
    return RESULT_OK;
}

void LumoAppBase::Set3DAcceleration(bool on, bool reinit)
{
    if (mDisplay == nullptr || mDisplay->Is3D() == on)
        return;
    mAccelChangedThisRun = true;
    mDisplay->Set3D(on);
    // SwitchScreenMode passes false because the MakeWindow call that follows runs InitDisplay
    // itself.
    if (!reinit)
        return;
    const int result = InitDisplay();
    if (result != RESULT_OK) {
        if (on) {
            // Retries once without 3D. The inner call refreshes the images and the screen image,
            // so this one just returns; if it fails too, on is false and the failure popup
            // follows.
            Set3DAcceleration(false, reinit);
            return;
        }
        InitDisplayFailed(result);
    }
    ReInitImages();
    mWidgetManager->mImage = mDisplay->GetScreenImage();
    mWidgetManager->MarkAllDirty();
}

void LumoAppBase::SwitchScreenMode(bool windowed, bool is3D, bool force)
{
    if (mForcedFullScreen)
        windowed = false;
    // In the same mode only the 3D setting can differ, and that needs no new window.
    if (windowed == mWindowed && !force) {
        Set3DAcceleration(is3D, true);
        return;
    }
    Set3DAcceleration(is3D, false);
    mWindowed = windowed;
    MakeWindow();
    if (mShutdown)
        return;
    // While a browser opens, the window must not take the focus back from it.
    ShowWindow(mMainWindow, !mUrlPending);
    // The old window is gone, so the sound manager has to be given the new handle.
    if (mSoundManager != nullptr)
        mSoundManager->SetCooperativeWindow(reinterpret_cast<void*>(static_cast<uintptr_t>(mMainWindow)),
                                            mIsWindowedNow);
}

void LumoAppBase::SwitchScreenMode(bool windowed)
{
    SwitchScreenMode(windowed, Is3DAccelerated(), false);
}

void LumoAppBase::ReapplyScreenMode()
{
    // The mode is unchanged, so only the force flag makes the window and display get built again.
    SwitchScreenMode(mWindowed, Is3DAccelerated(), true);
}

void LumoAppBase::SetVideoOnlyDraw(bool videoOnly)
{
    if (videoOnly == mVideoOnlyDraw)
        return;
    mVideoOnlyDraw = videoOnly;
    if (mDisplay == nullptr)
        return;
    mDisplay->SetVideoOnlyDraw(videoOnly);
    // Fetched again because the display may use another screen image in the new drawing mode.
    mWidgetManager->mImage = mDisplay->GetScreenImage();
    mWidgetManager->MarkAllDirty();
}

void LumoAppBase::ReInitImages()
{
    AutoCrit lock(mDisplayCritSect);
    // Loops over a copy, so the iteration stays valid if a call adds or removes entries in
    // mMemoryImages.
    for (MemoryImage* image : std::vector<MemoryImage*>(mMemoryImages.begin(), mMemoryImages.end()))
        image->ReapplyStorageHints();
}

void LumoAppBase::DeleteNativeImageData()
{
    AutoCrit lock(mDisplayCritSect);
    for (MemoryImage* image : std::vector<MemoryImage*>(mMemoryImages.begin(), mMemoryImages.end()))
        image->FreeNativeData();
}

void LumoAppBase::DeleteExtraImageData()
{
    AutoCrit lock(mDisplayCritSect);
    for (MemoryImage* image : std::vector<MemoryImage*>(mMemoryImages.begin(), mMemoryImages.end()))
        image->FreeAllCaches();
}

void LumoAppBase::SetCursor(int kind)
{
    mCursorKind = kind;
    EnforceCursor();
}

void LumoAppBase::EnableCustomCursors(bool enabled)
{
    mCustomCursorsOn = enabled;
    EnforceCursor();
}

void LumoAppBase::SetCursorImage(int kind, MemoryImage* image)
{
    if (kind < 0 || kind >= CURSOR_KINDS)
        return;
    // Only the pointer is kept, so the image must stay alive while it is set. Null returns the
    // kind to its ordinary cursor.
    mCustomCursors[kind] = image;
    EnforceCursor();
}

// Tries the choices in a fixed order: the plain arrow after a crash or outside the window, a
// custom image, the override cursor, a hidden pointer, and last the cursor for the kind.
void LumoAppBase::EnforceCursor()
{
    if (mDisplay == nullptr)
        return;
    if (mCrashed || !mMouseInWindow) {
        Platform::SetCursor(GetSystemCursor(SystemCursor::Arrow));
        ShowCursor(true);
        return;
    }
    // A kind out of range becomes 0, the arrow, which keeps both array lookups in bounds.
    const int kind = mCursorKind >= 0 && mCursorKind < CURSOR_KINDS ? mCursorKind : 0;
    MemoryImage* image = mCustomCursors[kind];
    if (image != nullptr && (mPlaying || mCustomCursorsOn || kind == CURSOR_IMAGE_ONLY)) {
        if (mDisplay->SetCursorImage(image))
            mCursorChanged = true;
        if (mPlaying) {
            // The recorded pointer moves the software cursor; the real one says it has no say.
            int x, y;
            const bool inside = GetPointerPos(mMainWindow, x, y);
            Platform::SetCursor(GetSystemCursor(inside ? SystemCursor::No : SystemCursor::Arrow));
            ShowCursor(true);
        } else {
            ShowCursor(false);
        }
        mSystemCursorShown = false;
        return;
    }
    // The override also wins over the kinds that hide the pointer, but not over a custom image,
    // which has returned above.
    if (mOverrideCursor != nullptr) {
        Platform::SetCursor(mOverrideCursor);
        ShowCursor(true);
    } else if (kind == CURSOR_NONE || kind == CURSOR_IMAGE_ONLY) {
        ShowCursor(false);
    } else {
        const Cursor* cursor = kind == CURSOR_HAND       ? mHandCursor.get()
                               : kind == CURSOR_DRAGGING ? mDragCursor.get()
                                                         : GetSystemCursor(CURSOR_TABLE[kind]);
        Platform::SetCursor(cursor);
        ShowCursor(true);
    }
    // Removes the display's software cursor, as otherwise it would be drawn alongside the system
    // one.
    if (mDisplay->SetCursorImage(nullptr))
        mCursorChanged = true;
    mSystemCursorShown = true;
}

void LumoAppBase::CursorThreadStep()
{
    // Before the first frame is drawn there is nothing to move the cursor over.
    if (mDisplay == nullptr || mDrawCount == 0)
        return;
    int x = 0, y = 0;
    if (mPlaying) {
        // In a playback the recorded position counts, not where the real pointer stands.
        x = mLastMouseX;
        y = mLastMouseY;
    } else {
        GetPointerPos(mMainWindow, x, y);
    }
    int shownX, shownY;
    mDisplay->GetCursorPos(shownX, shownY);
    if (x == shownX && y == shownY)
        return;
    const uint32_t sinceFrame = GetTickMs() - mNextDrawAllowed;
    // A lost display only gets a pending position. Otherwise, with a 16 ms refresh period, a
    // sinceFrame of 22 moves the cursor at once, while 21 leaves the position pending.
    if (!mDisplayLost && sinceFrame > static_cast<uint32_t>(mDisplay->GetRefreshPeriodMs() + 5))
        mDisplay->SetCursorPos(x, y);
    else
        mDisplay->SetPendingCursorPos(x, y);
}

} // namespace Lumo

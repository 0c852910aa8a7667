/*
 * Gives the program Win32-style windows and messages on top of SDL. PeekMessage pumps SDL,
 * Translate turns an event into queued messages, and DispatchMessage hands a message to its
 * window's procedure through SendMessage; timers and paints are produced only when the queue is
 * empty. LayerState holds windows, queue and timers without a lock, while the pointer position and
 * the pointer mappings have mutexes of their own. InitWindowing must succeed before CreateWindow,
 * and each success is paired with a QuitWindowing.
 */
#include "platform/Window.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <vector>

#include "platform/Clipboard.h"
#include "platform/Clock.h"
#include "platform/Cursor.h"
#include "platform/Keys.h"
#include "platform/MessageBox.h"
#include "platform/TextEncoding.h"

namespace Platform {

namespace {

// The layer's own view of one window. The visible, minimised and maximised flags are kept up from
// events and from calls made here, and GetShowState answers from them without asking SDL.
struct WindowRecord
{
    SDL_Window* mSdl = nullptr;
    WindowProc mProc = nullptr;
    void* mUserData = nullptr;
    bool mDoubleClicks = true;
    bool mVisible = false;
    bool mMinimized = false;
    bool mMaximized = false;
    // A flag and not a count: several exposures before the next idle PeekMessage give a single
    // WM_PAINT.
    bool mPaintPending = false;
    // + 1 whenever what the window shows may be lost or must be drawn whole again.
    uint32_t mRepaints = 0;
    // The drop being delivered, and the last one whole.
    std::vector<std::string> mDropping;
    // Kept until TakeDroppedFiles empties it; another drop completed before that replaces the
    // list.
    std::vector<std::string> mDropped;
};

struct Timer
{
    WindowId mWindow;
    uintptr_t mId;
    uint32_t mPeriod;
    // The tick at which the timer is next due.
    uint32_t mNext;
};

struct LayerState
{
    // InitWindowing calls not yet matched by QuitWindowing; the layer is up while this is above
    // zero.
    int mInitCount = 0;
    // Map nodes stay where they are, so a record pointer from Find survives other windows coming
    // and going and dies only with its own window.
    std::map<WindowId, WindowRecord> mWindows;
    std::deque<WindowMessage> mQueue;
    std::vector<Timer> mTimers;
    WindowId mActive = kNoWindow;
    WindowId mCapture = kNoWindow;
    uintptr_t mButtons = 0; // MK_ bits of the buttons held
    uint16_t mMods = 0;     // SDL modifier state of the last key event
    uint32_t mLastInput = 0;
    std::chrono::steady_clock::time_point mLastPump{};
};

// Built on first use, so it does not depend on the order in which static objects are constructed.
LayerState& State()
{
    static LayerState state;
    return state;
}

// The pointer is also read by the cursor thread, so it has its own lock.
struct PointerState
{
    std::mutex mLock;
    WindowId mWindow = kNoWindow;
    int mX = 0;
    int mY = 0;
    bool mInside = false;
};

PointerState& Pointer()
{
    static PointerState pointer;
    return pointer;
}

// All four values change under one lock, so a reader on another thread never pairs a new x with an
// old y.
void SetPointer(WindowId window, int x, int y, bool inside)
{
    std::lock_guard<std::mutex> lock(Pointer().mLock);
    Pointer().mWindow = window;
    Pointer().mX = x;
    Pointer().mY = y;
    Pointer().mInside = inside;
}

// Enter and leave events carry no position, so the last coordinates stay as they were.
void SetPointerInside(WindowId window, bool inside)
{
    std::lock_guard<std::mutex> lock(Pointer().mLock);
    Pointer().mWindow = window;
    Pointer().mInside = inside;
}

// Null for an unknown window. Look the window up again after anything that may run a window
// procedure, since the procedure can destroy it.
WindowRecord* Find(WindowId window)
{
    auto it = State().mWindows.find(window);
    return it == State().mWindows.end() ? nullptr : &it->second;
}

// Does not check the window itself; callers have already looked it up.
void Post(WindowId window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    State().mQueue.push_back({window, message, wParam, lParam});
}

// Events SDL reports without a window go to the window with the focus. Those of a window already gone
// go nowhere: SDL lets go of every held key as the window goes, and the window built in its place would
// take that for the player letting go.
WindowId EventWindow(uint32_t windowId)
{
    if (windowId != 0)
        return Find(windowId) != nullptr ? windowId : kNoWindow;
    return Find(State().mActive) != nullptr ? State().mActive : kNoWindow;
}

// Maps the mShown part of the window, in window coordinates, onto a picture of mWidth by mHeight
// pixels.
struct PointerMapping
{
    WindowRect mShown;
    int mWidth = 0;
    int mHeight = 0;
};
std::mutex gMappingLock;
std::map<WindowId, PointerMapping> gPointerMappings;

// An unknown window gives 0 by 0, and no point counts as inside an area of that size.
void ClientSize(WindowId window, int& width, int& height)
{
    width = height = 0;
    if (WindowRecord* record = Find(window))
        SDL_GetWindowSize(record->mSdl, &width, &height);
}

// A point of the window in the pixels its messages use, and the size of the area they cover.
void MapPointer(WindowId window, int& x, int& y, int& width, int& height)
{
    // Without a mapping all four values stay as the caller set them, so the caller fills in the
    // plain client size first.
    std::lock_guard<std::mutex> lock(gMappingLock);
    auto it = gPointerMappings.find(window);
    if (it == gPointerMappings.end())
        return;
    const PointerMapping& m = it->second;
    width = m.mWidth;
    height = m.mHeight;
    // With an area starting at 100, 800 wide and showing 400 pixels, x = 500 becomes (500 - 100) *
    // 400 / 800 = 200. The product is taken in 64 bits so that it cannot overflow, and an empty
    // area leaves the value unmapped.
    auto map = [](int value, int start, int shown, int size) {
        return shown > 0 ? static_cast<int>(static_cast<int64_t>(value - start) * size / shown) : value;
    };
    x = map(x, m.mShown.mLeft, m.mShown.Width(), m.mWidth);
    y = map(y, m.mShown.mTop, m.mShown.Height(), m.mHeight);
}

// SDL's mouse events carry no modifiers, so Shift and Control come from the last key event that
// TranslateKey accepted.
uintptr_t MouseKeyState()
{
    uintptr_t state = State().mButtons;
    if (State().mMods & KMOD_SHIFT)
        state |= MK_SHIFT;
    if (State().mMods & KMOD_CTRL)
        state |= MK_CONTROL;
    return state;
}

// The old window is told before the new one. Setting the same window again posts nothing, so
// ShowWindow followed by the desktop's own focus event gives one activation message.
void SetActive(WindowId window)
{
    LayerState& s = State();
    if (s.mActive == window)
        return;
    if (s.mActive != kNoWindow && Find(s.mActive) != nullptr)
        Post(s.mActive, WM_ACTIVATEAPP, 0, 0);
    s.mActive = window;
    if (window != kNoWindow)
        Post(window, WM_ACTIVATEAPP, 1, 0);
}

// Posts the key message first and then, for a key-down, the control character the key types, if it
// has one. Printable characters arrive separately through TranslateText.
void TranslateKey(const SDL_KeyboardEvent& key)
{
    WindowId window = EventWindow(key.windowID);
    if (window == kNoWindow)
        return;
    LayerState& s = State();
    // A key without a virtual code is dropped here, before it can touch the modifiers or the last
    // input time.
    VirtualKey vk = VirtualKeyFromSdl(key.keysym.sym, key.keysym.scancode);
    if (vk.mCode == 0)
        return;
    // Saved for the mouse and text messages, whose SDL events do not report modifiers.
    s.mMods = key.keysym.mod;
    s.mLastInput = GetTickMs();
    const bool down = key.type == SDL_KEYDOWN;
    const bool ctrl = (key.keysym.mod & KMOD_CTRL) != 0;
    // Pressing Alt counts as Alt held even if the modifier state does not show it yet; a release
    // goes by the modifier state alone.
    const bool alt = (key.keysym.mod & KMOD_ALT) != 0 || (down && vk.mCode == VK_MENU);
    // With Control held Windows types ordinary keys even when Alt is down too; F10 is always a system key.
    const bool system = (!ctrl && (alt || vk.mCode == VK_MENU)) || vk.mCode == VK_F10;
    // The low word is a repeat count of 1 and bits 16 to 23 hold the low byte of SDL's scancode:
    // scancode 4 gives 0x00040001.
    intptr_t lParam = 1 | (static_cast<intptr_t>(key.keysym.scancode & 0xFF) << 16);
    if (vk.mExtended)
        lParam |= KF_EXTENDED;
    if (alt)
        lParam |= KF_ALTDOWN;
    // The repeat bit says the key was already down, which is true of every release as well as of
    // auto-repeat.
    if (!down)
        lParam |= KF_REPEAT | KF_UP;
    else if (key.repeat)
        lParam |= KF_REPEAT;
    const uint32_t message =
        down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    Post(window, message, static_cast<uintptr_t>(vk.mCode), lParam);
    if (!down)
        return;
    const bool altChar = alt && !ctrl;
    // A negative result means the key types no control character. Control is passed on only
    // without Alt, so the two held together do not count as Control here.
    int c = ControlCharForKey(vk.mCode, ctrl && !alt);
    if (c >= 0)
        Post(window, altChar ? WM_SYSCHAR : WM_CHAR, static_cast<uintptr_t>(c), lParam);
}

// SDL delivers UTF-8, possibly several characters at once; each byte of the Windows-1252 form
// becomes a message of its own.
void TranslateText(const SDL_TextInputEvent& text)
{
    WindowId window = EventWindow(text.windowID);
    if (window == kNoWindow)
        return;
    State().mLastInput = GetTickMs();
    // Uses the modifiers of the last key event. Text typed with Control and Alt both held goes out
    // as WM_CHAR, not WM_SYSCHAR.
    const bool altChar = (State().mMods & KMOD_ALT) != 0 && (State().mMods & KMOD_CTRL) == 0;
    for (char c : Utf8ToCp1252(text.text)) {
        auto byte = static_cast<unsigned char>(c);
        // Control characters come from the key-downs, as Windows types them.
        if (byte < 32 || byte == 127)
            continue;
        Post(window, altChar ? WM_SYSCHAR : WM_CHAR, byte, 1);
    }
}

// Mouse events that SDL makes up from touches are skipped here, and likewise for buttons and the
// wheel.
void TranslateMotion(const SDL_MouseMotionEvent& motion)
{
    WindowId window = EventWindow(motion.windowID);
    if (window == kNoWindow || motion.which == SDL_TOUCH_MOUSEID)
        return;
    int width, height;
    ClientSize(window, width, height);
    int x = motion.x, y = motion.y;
    MapPointer(window, x, y, width, height);
    const bool inside = x >= 0 && y >= 0 && x < width && y < height;
    // Recorded even when the point is outside, so GetPointerPos can report that the pointer is not
    // over the window.
    SetPointer(window, x, y, inside);
    State().mLastInput = GetTickMs();
    if (inside)
        Post(window, WM_SETCURSOR, window, HTCLIENT | (static_cast<intptr_t>(WM_MOUSEMOVE) << 16));
    // The window with the capture keeps getting moves from outside its area, so these coordinates
    // can be negative or past its size. WM_SETCURSOR above goes out only for points inside.
    if (inside || State().mCapture == window)
        Post(window, WM_MOUSEMOVE, MouseKeyState(), MakeLParam(x, y));
}

void TranslateButton(const SDL_MouseButtonEvent& button)
{
    WindowId window = EventWindow(button.windowID);
    if (window == kNoWindow || button.which == SDL_TOUCH_MOUSEID)
        return;
    uintptr_t bit;
    uint32_t downMessage, doubleMessage, upMessage;
    switch (button.button) {
    case SDL_BUTTON_LEFT:
        bit = MK_LBUTTON, downMessage = WM_LBUTTONDOWN, doubleMessage = WM_LBUTTONDBLCLK, upMessage = WM_LBUTTONUP;
        break;
    case SDL_BUTTON_RIGHT:
        bit = MK_RBUTTON, downMessage = WM_RBUTTONDOWN, doubleMessage = WM_RBUTTONDBLCLK, upMessage = WM_RBUTTONUP;
        break;
    case SDL_BUTTON_MIDDLE:
        // The framework never asks for the middle button's double click.
        bit = MK_MBUTTON, downMessage = doubleMessage = WM_MBUTTONDOWN, upMessage = WM_MBUTTONUP;
        break;
    default:
        return;
    }
    State().mLastInput = GetTickMs();
    const bool down = button.type == SDL_MOUSEBUTTONDOWN;
    // Updated before the inside test below: a release outside the window must still clear its bit,
    // or later messages would report the button as held. It also means a press carries its own bit
    // in wParam and a release does not.
    if (down)
        State().mButtons |= bit;
    else
        State().mButtons &= ~bit;
    int x = button.x, y = button.y, width = 0, height = 0;
    // The client size is the fallback; MapPointer replaces it when the window has a mapping.
    ClientSize(window, width, height);
    MapPointer(window, x, y, width, height);
    const bool inside = x >= 0 && y >= 0 && x < width && y < height;
    if (!inside && State().mCapture != window)
        return;
    uint32_t message = upMessage;
    if (down) {
        // SDL counts a run of quick clicks; Windows makes every second one a double click.
        const bool doubled = button.clicks >= 2 && button.clicks % 2 == 0;
        const WindowRecord* record = Find(window);
        // With double clicks on, click counts 1, 2, 3, 4 give down, double, down, double; with
        // them off every press is a plain down.
        message = doubled && record->mDoubleClicks ? doubleMessage : downMessage;
    }
    Post(window, message, MouseKeyState(), MakeLParam(x, y));
}

void TranslateWheel(const SDL_MouseWheelEvent& wheel)
{
    WindowId window = EventWindow(wheel.windowID);
    if (window == kNoWindow || wheel.which == SDL_TOUCH_MOUSEID || wheel.y == 0)
        return;
    State().mLastInput = GetTickMs();
    // A flipped wheel reports its steps with the sign reversed, and this turns them back.
    int steps = wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -wheel.y : wheel.y;
    // The delta travels as a signed 16-bit value in the high word of wParam. With a WHEEL_DELTA of
    // 120, one step back is -120 and is stored as 0xFF88.
    int delta = std::clamp(steps * WHEEL_DELTA, -32768, 32767);
    int x = 0, y = 0;
    // The result is not needed: x and y get the last known position even when the pointer is not
    // over the window.
    GetPointerPos(window, x, y);
    WindowRect outer = GetWindowRect(window);
    WindowRect frame = GetFrameInsets(window);
    const uintptr_t wParam = (MouseKeyState() & 0xFFFF) | (static_cast<uintptr_t>(static_cast<uint16_t>(delta)) << 16);
    // Unlike the other mouse messages the wheel carries screen coordinates: outer corner plus
    // frame gives the client area's origin, and the pointer position is added to that.
    Post(window, WM_MOUSEWHEEL, wParam, MakeLParam(outer.mLeft + frame.mLeft + x, outer.mTop + frame.mTop + y));
}

// Looks the window up directly, with no fallback to the active one, so an event for a window
// already gone changes nothing.
void TranslateWindowEvent(const SDL_WindowEvent& event)
{
    WindowId window = event.windowID;
    WindowRecord* record = Find(window);
    if (record == nullptr)
        return;
    int width, height;
    ClientSize(window, width, height);
    // Focus, pointer and position changes leave the picture alone. All other events, including
    // kinds not handled below, count as a possible loss of the contents.
    switch (event.event) {
    case SDL_WINDOWEVENT_ENTER:
    case SDL_WINDOWEVENT_LEAVE:
    case SDL_WINDOWEVENT_FOCUS_GAINED:
    case SDL_WINDOWEVENT_FOCUS_LOST:
    case SDL_WINDOWEVENT_MOVED:
        break;
    default:
        ++record->mRepaints;
        break;
    }
    switch (event.event) {
    case SDL_WINDOWEVENT_SHOWN:
        record->mVisible = true;
        break;
    case SDL_WINDOWEVENT_HIDDEN:
        record->mVisible = false;
        break;
    case SDL_WINDOWEVENT_EXPOSED:
        record->mPaintPending = true;
        break;
    case SDL_WINDOWEVENT_MOVED:
        Post(window, WM_MOVE, 0, MakeLParam(event.data1, event.data2));
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        // Sizes reported while minimised are not passed on; the restore or maximise event posts
        // the real size later.
        if (!record->mMinimized)
            Post(window, WM_SIZE, record->mMaximized ? SIZE_MAXIMIZED : SIZE_RESTORED,
                 MakeLParam(event.data1, event.data2));
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        // mMaximized is left as it is; GetShowState tests the minimised flag first.
        record->mMinimized = true;
        Post(window, WM_SIZE, SIZE_MINIMIZED, 0);
        break;
    case SDL_WINDOWEVENT_MAXIMIZED:
        record->mMinimized = false;
        record->mMaximized = true;
        // These events bring no size of their own, so the one asked from SDL at the top is sent.
        Post(window, WM_SIZE, SIZE_MAXIMIZED, MakeLParam(width, height));
        break;
    case SDL_WINDOWEVENT_RESTORED:
        record->mMinimized = false;
        record->mMaximized = false;
        Post(window, WM_SIZE, SIZE_RESTORED, MakeLParam(width, height));
        break;
    case SDL_WINDOWEVENT_ENTER:
        SetPointerInside(window, true);
        break;
    case SDL_WINDOWEVENT_LEAVE:
        SetPointerInside(window, false);
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        SetActive(window);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        // When focus moves between two of our windows the gain may come before the loss; a late
        // loss must not deactivate the new window.
        if (State().mActive == window)
            SetActive(kNoWindow);
        break;
    case SDL_WINDOWEVENT_CLOSE:
        Post(window, WM_CLOSE, 0, 0);
        break;
    default:
        break;
    }
}

// Files collect in mDropping between the begin and complete events, then move to mDropped as one
// list, and a single WM_DROPFILES is posted for them.
void TranslateDrop(const SDL_DropEvent& drop)
{
    WindowId window = EventWindow(drop.windowID);
    WindowRecord* record = Find(window);
    if (drop.type == SDL_DROPFILE || drop.type == SDL_DROPTEXT) {
        std::string name = drop.file != nullptr ? drop.file : "";
        // SDL hands over ownership of the string, so it is freed before any of the returns below,
        // also for dropped text, which is otherwise ignored.
        SDL_free(drop.file);
        if (record == nullptr || drop.type != SDL_DROPFILE || name.empty())
            return;
        record->mDropping.push_back(std::move(name));
        // A drop without its begin and end events is one file on its own.
        if (drop.windowID != 0)
            return;
    } else if (drop.type == SDL_DROPBEGIN) {
        if (record != nullptr)
            record->mDropping.clear();
        return;
    }
    // Reached on the complete event or for a lone file; a drop that brought no files posts
    // nothing.
    if (record == nullptr || record->mDropping.empty())
        return;
    record->mDropped = std::move(record->mDropping);
    record->mDropping.clear();
    // The message carries no names; they are fetched with TakeDroppedFiles.
    Post(window, WM_DROPFILES, 0, 0);
}

void Translate(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        TranslateKey(event.key);
        break;
    case SDL_TEXTINPUT:
        TranslateText(event.text);
        break;
    case SDL_MOUSEMOTION:
        TranslateMotion(event.motion);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        TranslateButton(event.button);
        break;
    case SDL_MOUSEWHEEL:
        TranslateWheel(event.wheel);
        break;
    case SDL_WINDOWEVENT:
        TranslateWindowEvent(event.window);
        break;
    case SDL_DROPBEGIN:
    case SDL_DROPFILE:
    case SDL_DROPTEXT:
    case SDL_DROPCOMPLETE:
        TranslateDrop(event.drop);
        break;
    case SDL_DISPLAYEVENT:
        for (const auto& entry : State().mWindows)
            Post(entry.first, WM_DISPLAYCHANGE, 32, 0);
        break;
    case SDL_QUIT:
        // A signal or the desktop ending the session: every window is asked to close.
        for (const auto& entry : State().mWindows)
            Post(entry.first, WM_CLOSE, 0, 0);
        break;
    default:
        break;
    }
}

} // namespace

// Only the first call does the work, later ones just add to the count. On failure the count stays
// 0, so no QuitWindowing is owed.
bool InitWindowing()
{
    LayerState& s = State();
    if (s.mInitCount > 0) {
        ++s.mInitCount;
        return true;
    }
    // The framework scales with its own mouse remapping; SDL must not minimise a full-screen window behind it.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return false;
    SDL_StartTextInput();
    // Installed only while the layer is up; QuitWindowing takes it away before the windows go.
    SetMessageBoxHandler(&ShowWindowLayerMessageBox);
    s.mInitCount = 1;
    return true;
}

// Does nothing until the last user leaves, and an extra call with the count at 0 is harmless.
void QuitWindowing()
{
    LayerState& s = State();
    if (s.mInitCount == 0 || --s.mInitCount > 0)
        return;
    SetMessageBoxHandler(nullptr);
    // Takes the first window afresh each time because a WM_DESTROY handler may destroy others. The
    // count is already 0, so CreateWindow refuses new ones and the loop comes to an end.
    while (!s.mWindows.empty())
        DestroyWindow(s.mWindows.begin()->first);
    ReleaseSystemCursors();
    s.mQueue.clear();
    s.mTimers.clear();
    s.mActive = s.mCapture = kNoWindow;
    s.mButtons = 0;
    s.mMods = 0;
    // A layer brought up again, perhaps on another clock, has seen no input yet.
    s.mLastInput = 0;
    SetPointer(kNoWindow, 0, 0, false);
    SDL_StopTextInput();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool IsWindowingUp()
{
    return State().mInitCount > 0;
}

std::string GetVideoDriverName()
{
    const char* name = IsWindowingUp() ? SDL_GetCurrentVideoDriver() : nullptr;
    return name ? name : "";
}

// Judged by SDL's driver name alone; an empty name means the layer is not up.
bool HasRealDisplay()
{
    std::string driver = GetVideoDriverName();
    return !driver.empty() && driver != "dummy" && driver != "offscreen" && driver != "evdev";
}

// Returns kNoWindow when the layer is down or SDL cannot make the window. WM_CREATE is delivered
// before the id is returned, so the procedure runs before the caller can set any user data.
WindowId CreateWindow(const WindowDesc& desc, WindowProc proc)
{
    if (!IsWindowingUp())
        return kNoWindow;
    uint32_t flags = desc.mVisible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
    // Full screen covers the desktop, which shows the display mode scaled to fit. The window is made the
    // desktop's size itself: without a window manager nobody else resizes it.
    int width = std::max(1, desc.mClientWidth);
    int height = std::max(1, desc.mClientHeight);
    SDL_DisplayMode desktop;
    if (desc.mFullScreen) {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        // If the desktop mode cannot be read, the size asked for in desc stays in use.
        if (SDL_GetDesktopDisplayMode(0, &desktop) == 0) {
            width = desktop.w;
            height = desktop.h;
        }
    }
    if (desc.mBorderless)
        flags |= SDL_WINDOW_BORDERLESS;
    if (desc.mTopmost)
        flags |= SDL_WINDOW_ALWAYS_ON_TOP;
    // SDL offers no maximise button without resizing, so the maximise box makes the window resizable.
    if (desc.mResizable || desc.mMaximizeBox)
        flags |= SDL_WINDOW_RESIZABLE;
    SDL_Window* sdl = SDL_CreateWindow(Cp1252ToUtf8(desc.mTitle).c_str(), desc.mFullScreen ? 0 : desc.mX,
                                       desc.mFullScreen ? 0 : desc.mY, width, height, flags);
    if (sdl == nullptr)
        return kNoWindow;
    WindowId id = SDL_GetWindowID(sdl);
    // The record has to exist before the next calls: GetFrameInsets and SendMessage both find the
    // window through it.
    WindowRecord& record = State().mWindows[id];
    record.mSdl = sdl;
    record.mProc = proc;
    record.mDoubleClicks = desc.mDoubleClicks;
    record.mVisible = desc.mVisible;
    // The desc's place is the outer corner; SDL places the client area.
    WindowRect frame = GetFrameInsets(id);
    // With desc.mX = 100 and a left border of 8 the client area goes to 108, which puts the outer
    // edge at 100.
    if (frame.mLeft != 0 || frame.mTop != 0)
        SDL_SetWindowPosition(sdl, desc.mX + frame.mLeft, desc.mY + frame.mTop);
    SendMessage(id, WM_CREATE, 0, 0);
    // The WM_CREATE handler may have destroyed the window, so it is looked up again before it is
    // made active.
    if (desc.mVisible && IsWindow(id))
        SetActive(id);
    return id;
}

namespace {
// There is one watcher for the whole layer; null means none.
void (*gWindowGoingWatch)(WindowId) = nullptr;
}

// Tells the procedure first, while the record is still complete, then removes every trace of the
// window from the layer, and destroys the SDL window last.
void DestroyWindow(WindowId window)
{
    if (Find(window) == nullptr)
        return;
    SendMessage(window, WM_DESTROY, 0, 0);
    LayerState& s = State();
    // Looked up a second time because the WM_DESTROY handler could have ended the window itself.
    WindowRecord* record = Find(window);
    if (record == nullptr)
        return;
    // Copied out because erasing the record below would take the pointer with it.
    SDL_Window* sdl = record->mSdl;
    s.mWindows.erase(window);
    // Messages and timers still waiting would otherwise be handed out for a window that no longer
    // exists.
    std::erase_if(s.mQueue, [window](const WindowMessage& m) { return m.mWindow == window; });
    std::erase_if(s.mTimers, [window](const Timer& t) { return t.mWindow == window; });
    if (s.mCapture == window)
        ReleaseCapture();
    // Set directly and not through SetActive: there is no window left to tell.
    if (s.mActive == window)
        s.mActive = kNoWindow;
    {
        // The lock ends with this block, so the watcher below can ask for the pointer position
        // without blocking on it.
        std::lock_guard<std::mutex> lock(Pointer().mLock);
        if (Pointer().mWindow == window) {
            Pointer().mWindow = kNoWindow;
            Pointer().mInside = false;
        }
    }
    // At this point IsWindow is already false for the id, but the SDL window still exists, so what
    // hangs on it can be let go in time.
    if (gWindowGoingWatch)
        gWindowGoingWatch(window);
    SDL_DestroyWindow(sdl);
}

void SetWindowGoingWatch(void (*watch)(WindowId window))
{
    gWindowGoingWatch = watch;
}

bool IsWindow(WindowId window)
{
    return Find(window) != nullptr;
}

// The layer only keeps the pointer; it neither owns nor frees what it points to.
void SetWindowUserData(WindowId window, void* data)
{
    if (WindowRecord* record = Find(window))
        record->mUserData = data;
}

void* GetWindowUserData(WindowId window)
{
    WindowRecord* record = Find(window);
    return record ? record->mUserData : nullptr;
}

void HideWindow(WindowId window)
{
    WindowRecord* record = Find(window);
    if (record == nullptr)
        return;
    SDL_HideWindow(record->mSdl);
    // Set at once instead of waiting for SDL's hidden event, so GetShowState is right as soon as
    // this returns.
    record->mVisible = false;
    if (State().mActive == window)
        SetActive(kNoWindow);
}

void ShowWindow(WindowId window, bool activate)
{
    WindowRecord* record = Find(window);
    if (record == nullptr)
        return;
    SDL_ShowWindow(record->mSdl);
    record->mVisible = true;
    // Asks for a paint even if no expose event follows.
    record->mPaintPending = true;
    if (activate) {
        SDL_RaiseWindow(record->mSdl);
        // A desktop that grants the focus reports it again; one that does not (headless) still has it here.
        SetActive(window);
    }
}

void MinimizeWindow(WindowId window)
{
    if (WindowRecord* record = Find(window))
        SDL_MinimizeWindow(record->mSdl);
}

void RestoreWindow(WindowId window)
{
    if (WindowRecord* record = Find(window)) {
        SDL_RestoreWindow(record->mSdl);
        // Headless drivers send no restore event; the record follows the request.
        record->mMinimized = false;
    }
}

// The order decides when several flags are set: hidden wins over minimised, and minimised over
// maximised.
ShowState GetShowState(WindowId window)
{
    WindowRecord* record = Find(window);
    if (record == nullptr || !record->mVisible)
        return ShowState::Hidden;
    if (record->mMinimized)
        return ShowState::Minimized;
    return record->mMaximized ? ShowState::Maximized : ShowState::Normal;
}

WindowId GetActiveWindow()
{
    return State().mActive;
}

// Gives the border width on each side, not a place on the screen. A default WindowRect comes back
// when the window is unknown or SDL cannot tell.
WindowRect GetFrameInsets(WindowId window)
{
    WindowRect frame;
    WindowRecord* record = Find(window);
    if (record == nullptr)
        return frame;
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(record->mSdl, &top, &left, &bottom, &right) == 0)
        frame = {left, top, right, bottom};
    return frame;
}

// SDL reports the client area, so the borders are added around it: a 640 by 480 client at 108, 130
// with borders 8, 30, 8, 8 gives 100, 100, 756, 618.
WindowRect GetWindowRect(WindowId window)
{
    WindowRecord* record = Find(window);
    if (record == nullptr)
        return {};
    int x, y, width, height;
    SDL_GetWindowPosition(record->mSdl, &x, &y);
    SDL_GetWindowSize(record->mSdl, &width, &height);
    WindowRect frame = GetFrameInsets(window);
    return {x - frame.mLeft, y - frame.mTop, x + width + frame.mRight, y + height + frame.mBottom};
}

WindowRect GetClientRect(WindowId window)
{
    int width, height;
    ClientSize(window, width, height);
    return {0, 0, width, height};
}

void SetWindowText(WindowId window, const std::string& text)
{
    if (WindowRecord* record = Find(window))
        SDL_SetWindowTitle(record->mSdl, Cp1252ToUtf8(text).c_str());
}

std::string GetWindowText(WindowId window)
{
    WindowRecord* record = Find(window);
    return record != nullptr ? Utf8ToCp1252(SDL_GetWindowTitle(record->mSdl)) : std::string();
}

// Takes the outer corner, as GetWindowRect reports it, and shifts by the frame because SDL places
// the client area.
void MoveWindow(WindowId window, int x, int y)
{
    WindowRecord* record = Find(window);
    if (record == nullptr)
        return;
    WindowRect frame = GetFrameInsets(window);
    SDL_SetWindowPosition(record->mSdl, x + frame.mLeft, y + frame.mTop);
}

// Sizes below 1 are raised to 1, since SDL does not accept them.
void SetClientSize(WindowId window, int width, int height)
{
    if (WindowRecord* record = Find(window))
        SDL_SetWindowSize(record->mSdl, std::max(1, width), std::max(1, height));
}

// Prefers the area free of panels and docks, and falls back to the whole of display 0. Right and
// bottom are edges, not sizes; all zeros means neither could be read.
WindowRect GetWorkArea()
{
    SDL_Rect r;
    if (IsWindowingUp() && (SDL_GetDisplayUsableBounds(0, &r) == 0 || SDL_GetDisplayBounds(0, &r) == 0))
        return {r.x, r.y, r.x + r.w, r.y + r.h};
    return {0, 0, 0, 0};
}

WindowRect GetScreenRect()
{
    SDL_DisplayMode mode;
    if (IsWindowingUp() && SDL_GetDesktopDisplayMode(0, &mode) == 0)
        return {0, 0, mode.w, mode.h};
    return {0, 0, 0, 0};
}

// x and y are filled even when the result is false, which TranslateWheel relies on. The result is
// true only if the pointer was last seen inside this very window.
bool GetPointerPos(WindowId window, int& x, int& y)
{
    std::lock_guard<std::mutex> lock(Pointer().mLock);
    x = Pointer().mX;
    y = Pointer().mY;
    return Pointer().mWindow == window && window != kNoWindow && Pointer().mInside;
}

void SetCapture(WindowId window)
{
    if (Find(window) == nullptr)
        return;
    State().mCapture = window;
    // Headless drivers cannot capture; the layer still routes the pointer to the window.
    SDL_CaptureMouse(SDL_TRUE);
}

// Touches no window record, so DestroyWindow can call it after the window's record has been
// erased.
void ReleaseCapture()
{
    if (State().mCapture == kNoWindow)
        return;
    State().mCapture = kNoWindow;
    SDL_CaptureMouse(SDL_FALSE);
}

WindowId GetCapture()
{
    return State().mCapture;
}

void SetTimer(WindowId window, uintptr_t id, uint32_t periodMs)
{
    if (Find(window) == nullptr)
        return;
    // Setting a timer again under the same window and id replaces the old one and starts its wait
    // anew.
    KillTimer(window, id);
    // A period of 0 is kept as 1, but the first expiry is then due at once.
    State().mTimers.push_back({window, id, std::max<uint32_t>(1, periodMs), GetTickMs() + periodMs});
}

void KillTimer(WindowId window, uintptr_t id)
{
    std::erase_if(State().mTimers, [&](const Timer& t) { return t.mWindow == window && t.mId == id; });
}

void PostMessage(WindowId window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    if (Find(window) != nullptr)
        Post(window, message, wParam, lParam);
}

// Runs the procedure right away, past anything still queued. The window may be gone when this
// returns, and an unknown window gives 0.
intptr_t SendMessage(WindowId window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    WindowRecord* record = Find(window);
    if (record == nullptr)
        return 0;
    if (record->mProc == nullptr)
        return DefWindowProc(window, message, wParam, lParam);
    return record->mProc(window, message, wParam, lParam);
}

// Hands the list over once; a second call before another drop gets an empty one.
std::vector<std::string> TakeDroppedFiles(WindowId window)
{
    WindowRecord* record = Find(window);
    if (record == nullptr)
        return {};
    std::vector<std::string> files = std::move(record->mDropped);
    record->mDropped.clear();
    return files;
}

// Fills message and returns true when there is something to handle. It serves queued messages
// first, then timers, then paints, and does not wait.
bool PeekMessage(WindowMessage& message)
{
    LayerState& s = State();
    if (s.mQueue.empty() && IsWindowingUp()) {
        // A pump asks the display server for its events, a handful of system calls under X11, and the main
        // loop looks for messages several times a frame; within a millisecond of the last pump only what SDL
        // already holds is taken. The steady clock, not the game's: a test's clock may stand still.
        const auto now = std::chrono::steady_clock::now();
        if (now - s.mLastPump >= std::chrono::milliseconds(1)) {
            s.mLastPump = now;
            SDL_PumpEvents();
        }
        SDL_Event event;
        // Stops at the first event that yields a message and leaves the rest with SDL. Some events
        // yield none, others several, hence the test on the queue.
        while (s.mQueue.empty() && SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0)
            Translate(event);
    }
    if (!s.mQueue.empty()) {
        message = s.mQueue.front();
        s.mQueue.pop_front();
        return true;
    }
    // Timers and paints only come when nothing else waits, as on Windows.
    const uint32_t now = GetTickMs();
    for (Timer& timer : s.mTimers) {
        // The signed difference keeps working when the tick counter wraps: now = 5 and mNext =
        // 0xFFFFFFFB differ by 10, so the timer is due.
        if (static_cast<int32_t>(now - timer.mNext) >= 0) {
            // Counted from now, so missed periods are not made up: a 10 ms timer looked at 35 ms
            // late fires once.
            timer.mNext = now + timer.mPeriod;
            message = {timer.mWindow, WM_TIMER, timer.mId, 0};
            return true;
        }
    }
    for (auto& entry : s.mWindows) {
        // A hidden window keeps its flag until it is visible. The flag is cleared before the
        // message is handed out, so an InvalidateWindow during painting brings another paint.
        if (entry.second.mPaintPending && entry.second.mVisible) {
            entry.second.mPaintPending = false;
            message = {entry.first, WM_PAINT, 0, 0};
            return true;
        }
    }
    return false;
}

intptr_t DispatchMessage(const WindowMessage& message)
{
    return SendMessage(message.mWindow, message.mMessage, message.mWParam, message.mLParam);
}

// Alt+F4 becomes WM_SYSCOMMAND and that becomes WM_CLOSE, each sent through SendMessage so the
// window's own procedure can step in at either stage.
intptr_t DefWindowProc(WindowId window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    switch (message) {
    case WM_SYSKEYDOWN:
        if (wParam == static_cast<uintptr_t>(VK_F4) && (lParam & KF_ALTDOWN) != 0)
            return SendMessage(window, WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    case WM_SYSCOMMAND:
        // Windows keeps the low four bits of a system command for itself, so they are masked off
        // before comparing.
        if ((wParam & 0xFFF0) == SC_CLOSE)
            return SendMessage(window, WM_CLOSE, 0, 0);
        if ((wParam & 0xFFF0) == SC_MINIMIZE)
            MinimizeWindow(window);
        return 0;
    case WM_ERASEBKGND:
    case WM_SETCURSOR:
        return 1;
    case WM_QUERYOPEN:
        return 1;
    default:
        // A window is destroyed by its owner only: closing is always the owner's decision here.
        return 0;
    }
}

// Works on a hidden window too; its paint then waits until the window is shown.
void InvalidateWindow(WindowId window)
{
    if (WindowRecord* record = Find(window)) {
        record->mPaintPending = true;
        ++record->mRepaints;
    }
}

// A value that differs from one read earlier means the window may need drawing whole again; an
// unknown window gives 0.
uint32_t WindowRepaintCount(WindowId window)
{
    WindowRecord* record = Find(window);
    return record != nullptr ? record->mRepaints : 0;
}

// Takes rows of 32-bit ARGB pixels with no padding between them and copies them unscaled to the
// window's top left corner, cut off at its edges. False when any step fails.
bool PresentWindowPixels(WindowId window, const uint32_t* pixels, int width, int height)
{
    WindowRecord* record = Find(window);
    if (record == nullptr || pixels == nullptr || width <= 0 || height <= 0)
        return false;
    // Counted before the attempt, so even a failed one marks the window's earlier contents as
    // lost.
    ++record->mRepaints;
    SDL_Surface* target = SDL_GetWindowSurface(record->mSdl);
    // SDL wraps the caller's buffer without copying it, and the blit only reads from it, which is
    // why the const can be cast away. The window surface belongs to SDL, so only this wrapper is
    // freed.
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(pixels), width, height, 32,
                                                             width * 4, SDL_PIXELFORMAT_ARGB8888);
    bool shown = target != nullptr && source != nullptr &&
                 SDL_BlitSurface(source, nullptr, target, nullptr) == 0 &&
                 SDL_UpdateWindowSurface(record->mSdl) == 0;
    if (source != nullptr)
        SDL_FreeSurface(source);
    return shown;
}

// Set by key, text, motion, button and wheel events, not by window events or drops; 0 until the
// first input after the layer comes up.
uint32_t GetLastInputTick()
{
    return State().mLastInput;
}

namespace {
// Both values change only through SetScreenSaverForTest; otherwise the screen saver reads as off.
int gScreenSaverTimeout = 0;
bool gScreenSaverRunning = false;
} // namespace

int GetScreenSaverTimeout()
{
    return gScreenSaverTimeout;
}

bool IsScreenSaverRunning()
{
    return gScreenSaverRunning;
}

void SetScreenSaverForTest(int timeoutSeconds, bool running)
{
    gScreenSaverTimeout = timeoutSeconds;
    gScreenSaverRunning = running;
}



// The rectangle is copied, so the caller need not keep it. A null rectangle or a size of zero or
// less removes the mapping, and the window's own coordinates are used again.
void SetPointerMapping(WindowId window, const WindowRect* shown, int width, int height)
{
    std::lock_guard<std::mutex> lock(gMappingLock);
    if (shown && width > 0 && height > 0)
        gPointerMappings[window] = PointerMapping{*shown, width, height};
    else
        gPointerMappings.erase(window);
}

} // namespace Platform

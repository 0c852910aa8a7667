#pragma once
// Windows of the window layer and the pump that turns SDL's events into Windows-shaped messages for each
// window's procedure. Everything here runs on the main thread.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/WindowId.h"
#include "platform/WindowMessages.h"

namespace Platform {

// A window procedure: the message and its two parameters, and the result the sender gets.
using WindowProc = intptr_t (*)(WindowId window, uint32_t message, uintptr_t wParam, intptr_t lParam);

struct WindowDesc
{
    std::string mTitle; // Windows-1252
    int mX = 0;
    int mY = 0;
    int mClientWidth = 1;
    int mClientHeight = 1;
    bool mVisible = false;
    bool mFullScreen = false;
    bool mTopmost = false;
    bool mResizable = false;
    bool mMaximizeBox = false;
    bool mBorderless = false;
    // Second presses of a quick pair arrive as double clicks (a class style on Windows).
    bool mDoubleClicks = true;
};

struct WindowRect
{
    int mLeft = 0;
    int mTop = 0;
    int mRight = 0;
    int mBottom = 0;
    int Width() const { return mRight - mLeft; }
    int Height() const { return mBottom - mTop; }
};

enum class ShowState
{
    Hidden,
    Normal,
    Minimized,
    Maximized,
};

// Starts SDL's video for the layer (counted); false when no video driver can start.
bool InitWindowing();
void QuitWindowing();
bool IsWindowingUp();
// The SDL video driver in use ("x11", "dummy", ...), "" when none.
std::string GetVideoDriverName();
// True when windows can really be seen (not the dummy or offscreen driver).
bool HasRealDisplay();

// Creates a window; kNoWindow on failure. The procedure receives WM_CREATE before this returns.
WindowId CreateWindow(const WindowDesc& desc, WindowProc proc);
// Sends WM_DESTROY, then destroys the window; its pending messages and timers go with it.
void DestroyWindow(WindowId window);
bool IsWindow(WindowId window);

void SetWindowUserData(WindowId window, void* data);
void* GetWindowUserData(WindowId window);

// Hides, shows without activating, or shows and activates (bringing it to the front).
void HideWindow(WindowId window);
void ShowWindow(WindowId window, bool activate);
void MinimizeWindow(WindowId window);
// Brings a minimised window back to its place.
void RestoreWindow(WindowId window);
ShowState GetShowState(WindowId window);
// The window that has the keyboard focus, kNoWindow when none of ours has it.
WindowId GetActiveWindow();

// Outer rectangle in screen coordinates (client area plus the frame the desktop draws), and the frame's
// thickness on each side; a window without frame (or a desktop that does not say) has none.
WindowRect GetWindowRect(WindowId window);
WindowRect GetFrameInsets(WindowId window);
// Client size at (0, 0).
WindowRect GetClientRect(WindowId window);
// A full-screen window that shows a display mode scaled into the part `shown` of it: pointer positions are
// reported in the mode's width x height pixels. A null `shown` ends the mapping.
void SetPointerMapping(WindowId window, const WindowRect* shown, int width, int height);
// Moves the window so that its outer rectangle starts at (x, y).
// The caption, in Windows-1252 like the creation title; GetWindowText gives it back the same way.
void SetWindowText(WindowId window, const std::string& text);
std::string GetWindowText(WindowId window);
void MoveWindow(WindowId window, int x, int y);
void SetClientSize(WindowId window, int width, int height);

// The usable area of the primary screen (without panels) and the screen's full size.
WindowRect GetWorkArea();
WindowRect GetScreenRect();

// Pointer position in the window's client coordinates; true when the pointer is over the window.
bool GetPointerPos(WindowId window, int& x, int& y);
// Mouse capture: while set, the window gets the pointer's messages even outside its client area.
void SetCapture(WindowId window);
void ReleaseCapture();
WindowId GetCapture();

// A timer posts WM_TIMER (wparam = id) every period ms of the layer's clock while the queue is otherwise idle.
void SetTimer(WindowId window, uintptr_t id, uint32_t periodMs);
void KillTimer(WindowId window, uintptr_t id);

// Queues a message for the window; it is dispatched by the pump in order with the window's input.
void PostMessage(WindowId window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// Calls the window's procedure at once; 0 for a window that does not exist.
intptr_t SendMessage(WindowId window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// The names of the files of the window's last drop (one WM_DROPFILES each), in the order the desktop gave
// them; empty once taken.
std::vector<std::string> TakeDroppedFiles(WindowId window);

// Takes the next message: queued and posted ones first, then SDL's events, then due timers, then paints.
bool PeekMessage(WindowMessage& message);
intptr_t DispatchMessage(const WindowMessage& message);
// What Windows does with a message nobody handled; Alt+F4 becomes a close request.
intptr_t DefWindowProc(WindowId window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// Marks the window for a WM_PAINT once the queue is idle.
void InvalidateWindow(WindowId window);
// Counts the times what the window shows may have been lost (exposed, resized, shown again, invalidated):
// a presenter that shows only what changed shows the whole frame when it moved on.
uint32_t WindowRepaintCount(WindowId window);
// Called with each window just before it is destroyed, while its surface's pixels are still there.
void SetWindowGoingWatch(void (*watch)(WindowId window));
// Shows 32-bit pixels (0xAARRGGBB, alpha ignored) in the window's client area, for small windows drawn in
// software rather than through the display; false when the window has no surface to take them.
bool PresentWindowPixels(WindowId window, const uint32_t* pixels, int width, int height);

// The layer's clock time of the last input event from the desktop.
uint32_t GetLastInputTick();
// The desktop's screensaver timeout in seconds; 0 for none (this desktop does not tell).
int GetScreenSaverTimeout();
bool IsScreenSaverRunning();
// Test knobs: a desktop with this screensaver timeout and state (timeout 0 is none again).
void SetScreenSaverForTest(int timeoutSeconds, bool running);

} // namespace Platform

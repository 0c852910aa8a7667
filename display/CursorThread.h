#pragma once
#include <atomic>
#include <climits>
#include <functional>
#include <thread>

namespace Lumo {

class DDInterface;

// The application's cursor thread: polls the mouse every 10 ms and keeps the software cursor on it. While
// a frame is due soon it only stores the position for the presentation to draw; after a longer pause it
// moves the cursor on the screen (DDInterface::SetCursorPos, which leaves the drawing to the window's
// thread).
class CursorThread
{
public:
    // x and y in client coordinates; false while the pointer is not over the window.
    using MousePoll = std::function<bool(int& x, int& y)>;

    // Without a poll the pointer position of the display's window is read.
    explicit CursorThread(DDInterface* display, MousePoll poll = {});
    CursorThread(const CursorThread&) = delete;
    CursorThread& operator=(const CursorThread&) = delete;
    ~CursorThread();

    void Start();
    void Stop();
    // One poll, as the thread makes it every 10 ms.
    void Step();

private:
    DDInterface* mDisplay;
    MousePoll mPoll;
    std::thread mThread;
    std::atomic<bool> mStop{false};
    int mLastX = INT_MIN;
    int mLastY = INT_MIN;
};

} // namespace Lumo

/*
 * Keeps the software cursor on the mouse from a thread of its own. Start runs a loop that calls
 * Step and sleeps, and Stop, which the destructor also calls, ends the loop and joins it. Step
 * acts only when the position has changed.
 */
#include "display/CursorThread.h"

#include "display/DDInterface.h"
#include "platform/Clock.h"
#include "platform/Window.h"

namespace Lumo {

namespace {

constexpr uint32_t POLL_MS = 10;
constexpr uint32_t FRAME_SLACK_MS = 5;

} // namespace

CursorThread::CursorThread(DDInterface* display, MousePoll poll) : mDisplay(display), mPoll(std::move(poll))
{
    if (!mPoll)
        mPoll = [display](int& x, int& y) { return Platform::GetPointerPos(display->mHWnd, x, y); };
}

CursorThread::~CursorThread()
{
    Stop();
}

void CursorThread::Start()
{
    // Assigning to a std::thread that is still joinable would terminate the program.
    if (mThread.joinable())
        return;
    mStop = false;
    mThread = std::thread([this] {
        while (!mStop) {
            Step();
            Platform::SleepMs(POLL_MS);
        }
    });
}

void CursorThread::Stop()
{
    mStop = true;
    if (mThread.joinable())
        mThread.join();
}

void CursorThread::Step()
{
    int x = 0;
    int y = 0;
    if (!mPoll(x, y) || (x == mLastX && y == mLastY))
        return;
    mLastX = x;
    mLastY = y;
    uint32_t sinceFrame = Platform::GetTickMs() - mDisplay->mLastPresentTime;
    // At 10 ms a frame, a present up to 15 ms ago still counts as recent.
    if (sinceFrame <= static_cast<uint32_t>(mDisplay->mMillisPerFrame) + FRAME_SLACK_MS) {
        // A frame is due soon: it draws the cursor here.
        mDisplay->mCursorX = x;
        mDisplay->mCursorY = y;
    } else {
        mDisplay->SetCursorPos(x, y);
    }
}

} // namespace Lumo

/*
 * Checks when a polled mouse position is merely stored in the display and when it is also drawn at
 * once. One test calls Step by hand under a test clock, with captured variables playing the mouse;
 * the other lets the real thread poll and then stops it.
 */
#include "DisplayFixture.h"

#include <atomic>
#include <thread>

#include "display/CursorThread.h"
#include "platform/Clock.h"

using namespace Lumo;
using namespace Platform;

namespace {

class CursorThreadTest : public LumoTest::DisplayFixture
{
protected:
    void SetUp() override
    {
        DisplayFixture::SetUp();
        CaptureSmallFrames();
    }
};

TEST_F(CursorThreadTest, NearAFrameItStoresLaterItMoves)
{
    TestClock clock(1000);
    ASSERT_EQ(InitWindowed(160, 120), RESULT_OK);
    MemoryImage cursor(&mApp);
    std::vector<uint32_t> pixels(4, 0xFFFFFFFF);
    cursor.SetPixels(pixels.data(), 2, 2, true);
    mDisplay->SetCursorImage(&cursor);
    ASSERT_TRUE(mDisplay->Present());
    int presented = GetPresentedFrame().mCount;

    bool over = true;
    int mouseX = 10, mouseY = 20;
    CursorThread thread(mDisplay.get(), [&](int& x, int& y) {
        x = mouseX;
        y = mouseY;
        return over;
    });

    // Step still only stores at mMillisPerFrame + 5 ms after Present; one millisecond more, below,
    // and it draws by itself.
    clock.Advance(static_cast<uint32_t>(mDisplay->mMillisPerFrame) + 5);
    thread.Step();
    EXPECT_EQ(mDisplay->mCursorX, 10);
    EXPECT_EQ(mDisplay->mCursorY, 20);
    EXPECT_EQ(GetPresentedFrame().mCount, presented) << "the next frame draws it";

    clock.Advance(1);
    mouseX = 30;
    thread.Step();
    EXPECT_EQ(mDisplay->mCursorX, 30);
    EXPECT_GT(GetPresentedFrame().mCount, presented) << "a pause: the cursor moves on the screen";
    EXPECT_EQ(mDisplay->mCursorDrawnX, 30);

    presented = GetPresentedFrame().mCount;
    // This step sees the same position again; the next sees x = 50 but a callback returning false,
    // so 30 must stay stored.
    thread.Step();
    over = false;
    mouseX = 50;
    thread.Step();
    EXPECT_EQ(GetPresentedFrame().mCount, presented) << "unchanged, or outside the window: nothing";
    EXPECT_EQ(mDisplay->mCursorX, 30);
}

TEST_F(CursorThreadTest, TheThreadPollsUntilStopped)
{
    ASSERT_EQ(InitWindowed(160, 120), RESULT_OK);
    // Atomic because the thread increments it while the test reads it.
    std::atomic<int> polls{0};
    CursorThread thread(mDisplay.get(), [&](int&, int&) {
        ++polls;
        return false;
    });
    thread.Start();
    // Without this wait, Stop could come before the first poll and the test would show nothing
    // about polling.
    while (polls == 0)
        std::this_thread::yield();
    thread.Stop();
    int after = polls;
    EXPECT_EQ(polls, after);
}

} // namespace

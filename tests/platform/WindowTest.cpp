/*
 * Feeds made-up SDL events into the window layer and checks the Windows-style messages that come
 * out. The fixture's Push helpers queue events for its window, Drain dispatches until nothing
 * waits, RecordingProc notes what arrives in gReceived and passes it on to DefWindowProc, and
 * ExpectMessages compares kind and wParam in order. Each fixture test starts the windowing layer
 * anew and shuts it down afterwards. Time comes from a TestClock where exact ticks matter, and the
 * last tests cover cursors, dropped files and captions.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <csignal>
#include <vector>

#include "platform/Clock.h"
#include "platform/Cursor.h"
#include "platform/Keys.h"
#include "platform/MessageBox.h"
#include "platform/Window.h"

using namespace Platform;

namespace {

// Shared by the window procedure and the fixture, because a plain function has no access to the
// test object.
std::vector<WindowMessage> gReceived;

intptr_t RecordingProc(WindowId window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    // Recorded before the default handling, so messages that DefWindowProc sets off come after the
    // one that caused them.
    gReceived.push_back({window, message, wParam, lParam});
    return DefWindowProc(window, message, wParam, lParam);
}

class WindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(InitWindowing());
        WindowDesc desc;
        desc.mTitle = "Test";
        desc.mClientWidth = 200;
        desc.mClientHeight = 100;
        desc.mVisible = true;
        mWindow = CreateWindow(desc, &RecordingProc);
        ASSERT_NE(mWindow, kNoWindow);
        // Creating and showing the window may leave messages of their own; they are cleared so a
        // test sees only what it causes.
        Drain();
    }
    void TearDown() override
    {
        // The layer goes first, so messages sent while it shuts down are cleared as well.
        QuitWindowing();
        gReceived.clear();
    }

    // Dispatches everything waiting and returns the input and state messages that arrived.
    std::vector<WindowMessage> Drain()
    {
        // Whatever arrived before this call is dropped; the result covers this drain only.
        gReceived.clear();
        WindowMessage message;
        while (PeekMessage(message))
            DispatchMessage(message);
        std::vector<WindowMessage> result;
        // Cursor and paint messages come as a side effect of showing and pointing, so they would
        // blur the exact counts the tests compare.
        for (const WindowMessage& m : gReceived)
            if (m.mMessage != WM_SETCURSOR && m.mMessage != WM_PAINT)
                result.push_back(m);
        return result;
    }

    void PushKey(bool down, SDL_Keycode sym, uint16_t mod, bool repeat = false)
    {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = mWindow;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.repeat = repeat;
        e.key.keysym.sym = sym;
        // The key's position is derived from the current layout, since the translation looks at
        // keycode and scancode together.
        e.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
        // Modifiers travel in the event itself, so no Ctrl, Alt or Shift press has to be pushed
        // first.
        e.key.keysym.mod = mod;
        SDL_PushEvent(&e);
    }
    void PushText(const char* utf8)
    {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = mWindow;
        SDL_strlcpy(e.text.text, utf8, sizeof(e.text.text));
        SDL_PushEvent(&e);
    }
    void PushButton(bool down, uint8_t button, uint8_t clicks, int x, int y)
    {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.windowID = mWindow;
        e.button.button = button;
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = clicks;
        e.button.x = x;
        e.button.y = y;
        SDL_PushEvent(&e);
    }
    void PushMotion(int x, int y)
    {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = mWindow;
        e.motion.x = x;
        e.motion.y = y;
        SDL_PushEvent(&e);
    }
    void PushWindowEvent(uint8_t event, int data1 = 0, int data2 = 0)
    {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = mWindow;
        e.window.event = event;
        e.window.data1 = data1;
        e.window.data2 = data2;
        SDL_PushEvent(&e);
    }

    WindowId mWindow = kNoWindow;
};

struct Msg
{
    uint32_t mMessage;
    uintptr_t mWParam;
};

std::vector<Msg> Kinds(const std::vector<WindowMessage>& messages)
{
    std::vector<Msg> out;
    for (const WindowMessage& m : messages)
        out.push_back({m.mMessage, m.mWParam});
    return out;
}

void ExpectMessages(const std::vector<WindowMessage>& got, const std::vector<Msg>& want, const char* what)
{
    std::vector<Msg> kinds = Kinds(got);
    // A wrong count ends this helper before the loop can index past the shorter list. It does not
    // end the calling test.
    ASSERT_EQ(kinds.size(), want.size()) << what;
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(kinds[i].mMessage, want[i].mMessage) << what << " #" << i;
        EXPECT_EQ(kinds[i].mWParam, want[i].mWParam) << what << " #" << i;
    }
}

TEST(KeysTest, FrozenVirtualKeyTable)
{
    // The extended flag separates keys that share a code: both Enter keys give VK_RETURN, and only
    // the keypad one sets it.
    struct Case
    {
        SDL_Keycode mSym;
        SDL_Scancode mScancode;
        int mCode;
        bool mExtended;
    } cases[] = {
        {SDLK_a, SDL_SCANCODE_A, 'A', false},
        {SDLK_z, SDL_SCANCODE_Z, 'Z', false},
        {SDLK_0, SDL_SCANCODE_0, '0', false},
        {SDLK_F1, SDL_SCANCODE_F1, VK_F1, false},
        {SDLK_F12, SDL_SCANCODE_F12, VK_F12, false},
        {SDLK_F24, SDL_SCANCODE_F24, VK_F24, false},
        {SDLK_RETURN, SDL_SCANCODE_RETURN, VK_RETURN, false},
        {SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, VK_RETURN, true},
        {SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, VK_SHIFT, false},
        {SDLK_RCTRL, SDL_SCANCODE_RCTRL, VK_CONTROL, true},
        {SDLK_LALT, SDL_SCANCODE_LALT, VK_MENU, false},
        {SDLK_LEFT, SDL_SCANCODE_LEFT, VK_LEFT, true},
        {SDLK_DELETE, SDL_SCANCODE_DELETE, VK_DELETE, true},
        {SDLK_KP_7, SDL_SCANCODE_KP_7, VK_NUMPAD0 + 7, false},
        {SDLK_SEMICOLON, SDL_SCANCODE_SEMICOLON, VK_OEM_1, false},
        {SDLK_QUOTE, SDL_SCANCODE_APOSTROPHE, VK_OEM_7, false},
        // A German layout's "ö" has no keycode of its own in the table: its position decides.
        {0xF6, SDL_SCANCODE_SEMICOLON, VK_OEM_1, false},
        // An AZERTY "a" key keeps its letter.
        {SDLK_q, SDL_SCANCODE_A, 'Q', false},
        {SDLK_UNKNOWN, SDL_SCANCODE_UNKNOWN, 0, false},
    };
    for (const Case& c : cases) {
        VirtualKey vk = VirtualKeyFromSdl(c.mSym, c.mScancode);
        EXPECT_EQ(vk.mCode, c.mCode) << SDL_GetKeyName(c.mSym);
        EXPECT_EQ(vk.mExtended, c.mExtended) << SDL_GetKeyName(c.mSym);
    }
}

TEST_F(WindowTest, KeysAndCharacters)
{
    // Ctrl with a letter types its place in the alphabet: A gives 1, Z gives 26, while Ctrl+1
    // types nothing. Alt turns both messages into their system forms, but Ctrl and Alt together
    // count as plain keys. Typed text arrives as UTF-8 and leaves as one Windows-1252 byte, so the
    // euro sign becomes 0x80. Tab comes both as key and as text and must still give one WM_CHAR.
    struct Case
    {
        const char* mName;
        SDL_Keycode mSym;
        uint16_t mMod;
        const char* mText; // what SDL's text input types after the key, if anything
        std::vector<Msg> mWant;
    } cases[] = {
        {"letter", SDLK_a, KMOD_NONE, "a", {{WM_KEYDOWN, 'A'}, {WM_CHAR, 'a'}}},
        {"shifted letter", SDLK_a, KMOD_LSHIFT, "A", {{WM_KEYDOWN, 'A'}, {WM_CHAR, 'A'}}},
        {"backspace", SDLK_BACKSPACE, KMOD_NONE, nullptr, {{WM_KEYDOWN, VK_BACK}, {WM_CHAR, 8}}},
        {"tab", SDLK_TAB, KMOD_NONE, "\t", {{WM_KEYDOWN, VK_TAB}, {WM_CHAR, 9}}},
        {"enter", SDLK_RETURN, KMOD_NONE, nullptr, {{WM_KEYDOWN, VK_RETURN}, {WM_CHAR, 13}}},
        {"escape", SDLK_ESCAPE, KMOD_NONE, nullptr, {{WM_KEYDOWN, VK_ESCAPE}, {WM_CHAR, 27}}},
        {"ctrl+a", SDLK_a, KMOD_LCTRL, nullptr, {{WM_KEYDOWN, 'A'}, {WM_CHAR, 1}}},
        {"ctrl+z", SDLK_z, KMOD_RCTRL, nullptr, {{WM_KEYDOWN, 'Z'}, {WM_CHAR, 26}}},
        {"ctrl+1", SDLK_1, KMOD_LCTRL, nullptr, {{WM_KEYDOWN, '1'}}},
        {"alt+r", SDLK_r, KMOD_LALT, "r", {{WM_SYSKEYDOWN, 'R'}, {WM_SYSCHAR, 'r'}}},
        {"alt+enter", SDLK_RETURN, KMOD_LALT, nullptr, {{WM_SYSKEYDOWN, VK_RETURN}, {WM_SYSCHAR, 13}}},
        {"ctrl+alt+d", SDLK_d, KMOD_LCTRL | KMOD_LALT, nullptr, {{WM_KEYDOWN, 'D'}}},
        {"alt alone", SDLK_LALT, KMOD_NONE, nullptr, {{WM_SYSKEYDOWN, VK_MENU}}},
        {"f10", SDLK_F10, KMOD_NONE, nullptr, {{WM_SYSKEYDOWN, VK_F10}}},
        {"e acute", SDLK_e, KMOD_NONE, "\xC3\xA9", {{WM_KEYDOWN, 'E'}, {WM_CHAR, 0xE9}}},
        {"euro sign", SDLK_e, KMOD_RALT | KMOD_LCTRL, "\xE2\x82\xAC", {{WM_KEYDOWN, 'E'}, {WM_CHAR, 0x80}}},
    };
    for (const Case& c : cases) {
        PushKey(true, c.mSym, c.mMod);
        if (c.mText)
            PushText(c.mText);
        ExpectMessages(Drain(), c.mWant, c.mName);
        // The release is drained apart, so its messages do not count toward the next case.
        PushKey(false, c.mSym, c.mMod);
        Drain();
    }
}

TEST_F(WindowTest, KeyParametersCarryRepeatReleaseAndAlt)
{
    PushKey(true, SDLK_LEFT, KMOD_NONE, true);
    PushKey(false, SDLK_LEFT, KMOD_NONE);
    PushKey(false, SDLK_r, KMOD_LALT);
    auto got = Drain();
    ASSERT_EQ(got.size(), 3u);
    // The low word is the repeat count, 1 even for a held key; the flags sit above it.
    EXPECT_EQ(got[0].mLParam & 0xFFFF, 1);
    EXPECT_NE(got[0].mLParam & KF_EXTENDED, 0);
    EXPECT_NE(got[0].mLParam & KF_REPEAT, 0);
    EXPECT_EQ(got[0].mLParam & KF_UP, 0);
    EXPECT_EQ(got[1].mMessage, WM_KEYUP);
    EXPECT_NE(got[1].mLParam & KF_UP, 0);
    EXPECT_EQ(got[2].mMessage, WM_SYSKEYUP);
    EXPECT_NE(got[2].mLParam & KF_ALTDOWN, 0);
}

TEST_F(WindowTest, DoubleClicksFromTheClickCount)
{
    // Even left clicks count as double ones: 1, 2, 3, 4 give down, double, down, double. The
    // middle button reports a plain press even at 2.
    struct Case
    {
        uint8_t mButton;
        uint8_t mClicks;
        uint32_t mDown;
        uint32_t mUp;
    } cases[] = {
        {SDL_BUTTON_LEFT, 1, WM_LBUTTONDOWN, WM_LBUTTONUP},
        {SDL_BUTTON_LEFT, 2, WM_LBUTTONDBLCLK, WM_LBUTTONUP},
        {SDL_BUTTON_LEFT, 3, WM_LBUTTONDOWN, WM_LBUTTONUP},
        {SDL_BUTTON_LEFT, 4, WM_LBUTTONDBLCLK, WM_LBUTTONUP},
        {SDL_BUTTON_RIGHT, 2, WM_RBUTTONDBLCLK, WM_RBUTTONUP},
        {SDL_BUTTON_MIDDLE, 2, WM_MBUTTONDOWN, WM_MBUTTONUP},
    };
    for (const Case& c : cases) {
        PushButton(true, c.mButton, c.mClicks, 10, 20);
        PushButton(false, c.mButton, c.mClicks, 10, 20);
        auto got = Drain();
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(got[0].mMessage, c.mDown) << int(c.mButton) << " x" << int(c.mClicks);
        EXPECT_EQ(got[1].mMessage, c.mUp);
        EXPECT_EQ(LowWordSigned(got[0].mLParam), 10);
        EXPECT_EQ(HighWordSigned(got[0].mLParam), 20);
    }

    // A window that does not ask for double clicks gets plain presses.
    WindowDesc desc;
    desc.mClientWidth = desc.mClientHeight = 50;
    desc.mDoubleClicks = false;
    WindowId plain = CreateWindow(desc, &RecordingProc);
    // Built by hand because PushButton addresses the fixture's window.
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.windowID = plain;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.clicks = 2;
    SDL_PushEvent(&e);
    auto got = Drain();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].mMessage, WM_LBUTTONDOWN);
}

TEST_F(WindowTest, ButtonStateReachesTheParameters)
{
    PushButton(true, SDL_BUTTON_LEFT, 1, 5, 5);
    PushButton(true, SDL_BUTTON_RIGHT, 1, 5, 5);
    PushButton(false, SDL_BUTTON_LEFT, 1, 5, 5);
    auto got = Drain();
    ASSERT_EQ(got.size(), 3u);
    // wParam shows the buttons held after the event: left, then both, then only right once left is
    // let go.
    EXPECT_EQ(got[0].mWParam, MK_LBUTTON);
    EXPECT_EQ(got[1].mWParam, MK_LBUTTON | MK_RBUTTON);
    EXPECT_EQ(got[2].mWParam, MK_RBUTTON);
}

TEST_F(WindowTest, CaptureKeepsThePointerOutsideTheWindow)
{
    // Without capture the window hears nothing from outside its client area.
    PushMotion(250, -5);
    // At 250, -5 the pointer is right of the 200-wide client area and above it.
    PushButton(false, SDL_BUTTON_LEFT, 1, 250, -5);
    EXPECT_TRUE(Drain().empty());

    SetCapture(mWindow);
    EXPECT_EQ(GetCapture(), mWindow);
    PushMotion(-30, 140);
    PushButton(false, SDL_BUTTON_LEFT, 1, -30, 140);
    auto got = Drain();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].mMessage, WM_MOUSEMOVE);
    // Coordinates share lParam as two 16-bit halves, so they must be read signed; -30 would
    // otherwise come out as 65506.
    EXPECT_EQ(LowWordSigned(got[0].mLParam), -30);
    EXPECT_EQ(HighWordSigned(got[0].mLParam), 140);
    EXPECT_EQ(got[1].mMessage, WM_LBUTTONUP);

    ReleaseCapture();
    EXPECT_EQ(GetCapture(), kNoWindow);
    PushMotion(-30, 140);
    EXPECT_TRUE(Drain().empty());
}

TEST_F(WindowTest, EnterAndLeaveAreTrackedByTheLayer)
{
    int x = 0, y = 0;
    EXPECT_FALSE(GetPointerPos(mWindow, x, y));
    PushWindowEvent(SDL_WINDOWEVENT_ENTER);
    PushMotion(40, 50);
    auto got = Drain();
    // The enter event adds no message; only the motion arrives.
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(GetPointerPos(mWindow, x, y));
    EXPECT_EQ(x, 40);
    EXPECT_EQ(y, 50);
    // A pointer on the far edge is outside, as the client rectangle's far edges are exclusive.
    PushMotion(200, 50);
    Drain();
    EXPECT_FALSE(GetPointerPos(mWindow, x, y));
    // 199, 99 is the last point inside a 200 by 100 client area.
    PushMotion(199, 99);
    Drain();
    EXPECT_TRUE(GetPointerPos(mWindow, x, y));
    PushWindowEvent(SDL_WINDOWEVENT_LEAVE);
    Drain();
    EXPECT_FALSE(GetPointerPos(mWindow, x, y));
}

TEST_F(WindowTest, WindowEventsBecomeStateMessages)
{
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    PushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    PushWindowEvent(SDL_WINDOWEVENT_RESTORED);
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    PushWindowEvent(SDL_WINDOWEVENT_MOVED, 30, 40);
    PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
    auto got = Drain();
    ExpectMessages(got,
                   {{WM_ACTIVATEAPP, 0},
                    {WM_SIZE, SIZE_MINIMIZED},
                    {WM_SIZE, SIZE_RESTORED},
                    {WM_ACTIVATEAPP, 1},
                    {WM_MOVE, 0},
                    {WM_CLOSE, 0}},
                   "window events");
    // The restore event was pushed with zeros, so this size is the window's own 200 by 100.
    EXPECT_EQ(LowWordSigned(got[2].mLParam), 200);
    EXPECT_EQ(HighWordSigned(got[2].mLParam), 100);
    EXPECT_EQ(LowWordSigned(got[4].mLParam), 30);
    // The close request passed through the default handling, yet the window still exists and is
    // active.
    EXPECT_EQ(GetActiveWindow(), mWindow);
}

TEST_F(WindowTest, AltF4BecomesACloseRequest)
{
    PushKey(true, SDLK_F4, KMOD_LALT);
    auto got = Drain();
    // One key press leads on to SC_CLOSE and then WM_CLOSE. None of them destroys the window,
    // which still takes the plain F4 below.
    ExpectMessages(got, {{WM_SYSKEYDOWN, VK_F4}, {WM_SYSCOMMAND, SC_CLOSE}, {WM_CLOSE, 0}}, "alt+f4");
    // F4 alone is only a key.
    PushKey(true, SDLK_F4, KMOD_NONE);
    ExpectMessages(Drain(), {{WM_KEYDOWN, VK_F4}}, "f4");
}

TEST_F(WindowTest, TimersFollowTheLayerClockAndCoalesce)
{
    TestClock clock(1000);
    // Due every 10 ms from 1000: nothing at 1009, one tick at 1010.
    SetTimer(mWindow, 100, 10);
    EXPECT_TRUE(Drain().empty());
    clock.Advance(9);
    EXPECT_TRUE(Drain().empty());
    clock.Advance(1);
    ExpectMessages(Drain(), {{WM_TIMER, 100}}, "first tick");
    // A long stall still gives one tick, not a burst.
    clock.Advance(55);
    // From 1010 to 1065 the timer falls due five times, at 1020 to 1060, yet one message stands
    // for them all.
    ExpectMessages(Drain(), {{WM_TIMER, 100}}, "after a stall");
    KillTimer(mWindow, 100);
    clock.Advance(100);
    EXPECT_TRUE(Drain().empty());
}

TEST_F(WindowTest, TheLastInputTimeGoesWithTheLayer)
{
    TestClock clock(5000);
    PushKey(true, SDLK_a, KMOD_NONE);
    Drain();
    EXPECT_EQ(GetLastInputTick(), 5000u);
    // The layer is restarted in mid-test, which forgets the recorded 5000; TearDown then closes
    // the new one.
    QuitWindowing();
    ASSERT_TRUE(InitWindowing());
    EXPECT_EQ(GetLastInputTick(), 0u);
}

TEST_F(WindowTest, PostedMessagesKeepTheirOrderAndDieWithTheWindow)
{
    PostMessage(mWindow, WM_USER + 1, 1, 2);
    PostMessage(mWindow, WM_USER + 2, 3, 4);
    ExpectMessages(Drain(), {{WM_USER + 1, 1}, {WM_USER + 2, 3}}, "posted");
    PostMessage(mWindow, WM_USER + 3, 0, 0);
    // Destroyed before the drain, so the third message is still waiting and must be dropped with
    // the window.
    DestroyWindow(mWindow);
    EXPECT_FALSE(IsWindow(mWindow));
    EXPECT_TRUE(Drain().empty());
}

// What the system sends comes in through a pump (here a SIGTERM, which SDL turns into a quit): a loop that
// asks for messages many times a millisecond, on a game clock that stands still, still gets it.
TEST_F(WindowTest, TheSystemsQuitReachesALoopThatAsksManyTimesAMillisecond)
{
    struct sigaction current = {};
    ASSERT_EQ(sigaction(SIGTERM, nullptr, &current), 0);
    // Without a handler from SDL the raise below would end the whole test program or do nothing,
    // so the test is skipped.
    if (current.sa_handler == SIG_DFL || current.sa_handler == SIG_IGN)
        GTEST_SKIP() << "SDL took no SIGTERM handler";
    TestClock clock(1000);
    Drain();
    ASSERT_EQ(raise(SIGTERM), 0);
    bool closed = false;
    int asked = 0;
    // Real time bounds the loop, as the layer's clock stands still at 1000; the five seconds run
    // out only on failure.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!closed && std::chrono::steady_clock::now() < end) {
        ++asked;
        for (const WindowMessage& m : Drain())
            closed = closed || (m.mMessage == WM_CLOSE && m.mWindow == mWindow);
    }
    EXPECT_TRUE(closed) << "asked " << asked << " times";
}

TEST_F(WindowTest, KeysOfAWindowThatIsGoneReachNoOtherWindow)
{
    // A window built in the place of one that goes, as a switch of the screen mode builds it; what SDL
    // sends as the first goes (every held key let go) is read after the next is shown.
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    Drain();
    const WindowId gone = mWindow;
    DestroyWindow(gone);
    // mWindow still holds the gone window's id, so this release is addressed to it.
    PushKey(false, SDLK_RETURN, KMOD_LALT);
    WindowDesc desc;
    desc.mTitle = "Next";
    const WindowId next = CreateWindow(desc, &RecordingProc);
    ASSERT_NE(next, kNoWindow);
    ShowWindow(next, true);
    // A key SDL reports without a window still goes to the one with the focus.
    mWindow = 0;
    PushKey(true, SDLK_b, KMOD_NONE);
    mWindow = next;
    std::vector<WindowMessage> got = Drain();
    std::erase_if(got, [](const WindowMessage& m) { return m.mMessage == WM_ACTIVATEAPP; });
    ExpectMessages(got, {{WM_KEYDOWN, 'B'}}, "the gone window's key-up reaches no window");
    for (const WindowMessage& m : got)
        EXPECT_EQ(m.mWindow, next);
}

TEST_F(WindowTest, MessageBoxesFallBackToTheScriptHeadless)
{
    // Run headless, the window layer's own box is not shown and returns 0; ShowMessageBox then
    // takes the scripted answer, IDNO.
    EXPECT_EQ(ShowWindowLayerMessageBox(nullptr, "text", "caption", MB_YESNO), 0);
    MessageBoxScript script;
    script.Answer({IDNO});
    EXPECT_EQ(ShowMessageBox(reinterpret_cast<void*>(uintptr_t(mWindow)), "Keep it?", "Question", MB_YESNO), IDNO);
}

TEST(CursorTest, MonochromePatternsAndHotSpots)
{
    // A blank is cell 0, '.' is 1 and 'X' is 2. Each row needs 32 characters and the hot spot must
    // lie inside the pattern, so x = 32 or a row of 31 gives no cursor.
    std::vector<std::string> rows(32, std::string(32, ' '));
    rows[0][0] = 'X';
    rows[1][1] = '.';
    const char* pointers[32];
    for (int i = 0; i < 32; ++i)
        pointers[i] = rows[i].c_str();
    auto cursor = Cursor::CreateMonochrome(pointers, 11, 4);
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(cursor->GetHotX(), 11);
    EXPECT_EQ(cursor->GetHotY(), 4);
    EXPECT_EQ(cursor->GetCell(0, 0), 2);
    EXPECT_EQ(cursor->GetCell(1, 1), 1);
    EXPECT_EQ(cursor->GetCell(2, 2), 0);
    EXPECT_EQ(Cursor::CreateMonochrome(pointers, 32, 0), nullptr);
    rows[5].pop_back();
    // Taken again, because changing the string may invalidate the earlier pointer.
    pointers[5] = rows[5].c_str();
    EXPECT_EQ(Cursor::CreateMonochrome(pointers, 0, 0), nullptr);

    SetCursor(GetSystemCursor(SystemCursor::IBeam));
    ASSERT_NE(GetCurrentCursor(), nullptr);
    EXPECT_EQ(GetCurrentCursor()->GetSystemKind(), SystemCursor::IBeam);
}

} // namespace

// Names are collected between begin and complete, and one WM_DROPFILES announces them all.
// TakeDroppedFiles hands the list over and empties it, so it can be read once. Dropped text is not
// a file and is left out, and a drop with no file sends no message.
TEST_F(WindowTest, DroppedFilesArriveAsOneMessageWithTheirNamesInOrder)
{
    auto push = [this](uint32_t type, const char* file) {
        SDL_Event e{};
        e.type = type;
        e.drop.windowID = mWindow;
        // SDL2 leaves the receiver of a drop event to free the name with SDL_free, so it must come
        // from SDL's allocator.
        e.drop.file = file != nullptr ? SDL_strdup(file) : nullptr;
        SDL_PushEvent(&e);
    };
    push(SDL_DROPBEGIN, nullptr);
    push(SDL_DROPFILE, "/home/p/first shot.rplx");
    push(SDL_DROPFILE, "/home/p/second.rplx");
    push(SDL_DROPTEXT, "some text");
    push(SDL_DROPCOMPLETE, nullptr);
    ExpectMessages(Drain(), {{WM_DROPFILES, 0}}, "one drop");
    EXPECT_EQ(TakeDroppedFiles(mWindow), (std::vector<std::string>{"/home/p/first shot.rplx", "/home/p/second.rplx"}));
    EXPECT_TRUE(TakeDroppedFiles(mWindow).empty()) << "taken once";
    push(SDL_DROPBEGIN, nullptr);
    push(SDL_DROPCOMPLETE, nullptr);
    ExpectMessages(Drain(), {}, "a drop of no file");
}

// A caption goes in and comes back as Windows-1252 bytes, while SDL is given UTF-8: 0xE9 turns
// into C3 A9 for the window title. With no window, reading gives an empty text even after a set.
TEST_F(WindowTest, CaptionChangesKeepTheirWindows1252Text)
{
    EXPECT_EQ(GetWindowText(mWindow), "Test");
    SetWindowText(mWindow, "Pinzo - caf\xE9");
    EXPECT_EQ(GetWindowText(mWindow), "Pinzo - caf\xE9");
    EXPECT_STREQ(SDL_GetWindowTitle(SDL_GetWindowFromID(static_cast<uint32_t>(mWindow))), "Pinzo - caf\xC3\xA9");
    SetWindowText(kNoWindow, "nothing");
    EXPECT_EQ(GetWindowText(kNoWindow), "");
}

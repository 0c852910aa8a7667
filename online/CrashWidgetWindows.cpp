/*
 * Draws the crash windows in software and turns what the user does in them into a return value or
 * an aborted upload. A public function puts its fonts and its window on the stack, adds the
 * widgets and enters a loop that dispatches waiting messages and repaints when there are none. The
 * window procedure finds the object through the window's user data and hands input to the widget
 * manager. The loop ends once mDone is set: directly by a choice, but in the upload window by the
 * poll timer, when the transfer has ended or the user declines a retry.
 */
#include "online/CrashWidgetWindows.h"

#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "graphics/SysFont.h"
#include "online/CrashWindows.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "platform/Window.h"
#include "widgets/ButtonListener.h"
#include "widgets/ButtonWidget.h"
#include "widgets/ScrollListener.h"
#include "widgets/ScrollbarWidget.h"
#include "widgets/WidgetManager.h"

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

namespace Lumo {

namespace {

using Layout = CrashWindowLayout;

std::function<void(const std::string&, uint32_t)> gOpenedHook;

// The ids come back as mChoice. They start at 1 because 0 means that no button was pressed.
constexpr int ID_FIRST = 1;
constexpr int ID_SECOND = 2;
constexpr uintptr_t TIMER_POLL = 0;
constexpr uintptr_t TIMER_DOTS = 1;
constexpr uint32_t LOOP_IDLE_MS = 10;
constexpr int SCROLLBAR_WIDTH = 16;
const Color BUTTON_FACE(212, 208, 200);
const Color FIELD_BACKGROUND(255, 255, 255);
const Color TEXT_COLOR(0, 0, 0);
const Color FRAME_COLOR(128, 128, 128);

// Code units below 256 keep their value as one byte and any other becomes '?': U+00E9 stays 0xE9,
// U+20AC turns into '?'.
std::string Narrow(const std::wstring& text)
{
    std::string out;
    for (wchar_t unit : text)
        out += unit < 256 ? static_cast<char>(unit) : '?';
    return out;
}

// Splits at line ends and wraps at blanks (or anywhere, for a word wider than the field).
std::vector<std::string> WrapText(Font* font, const std::string& text, int width)
{
    std::vector<std::string> lines;
    size_t start = 0;
    // The test is <= so that an empty text still gives one empty line, and a text ending in a line
    // end an empty last one. For "a\nb" start goes 0, 2, 4 and the loop ends past size 3.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // fit starts at 1, so a pass removes at least one character and the loop ends even in a
        // field narrower than one letter.
        while (font != nullptr && !line.empty() && font->MeasureString(line) > width) {
            size_t fit = 1;
            while (fit < line.size() && font->MeasureString(line.substr(0, fit + 1)) <= width)
                fit++;
            // The search takes in the character just past the fit, so a blank there may hang over
            // the edge. For "hello world" with 7 characters fitting, the blank at 5 gives a cut of
            // 6: "hello " and "world". A blank at 0 is passed over, and without a usable blank the
            // word itself is cut at fit.
            size_t blank = line.rfind(' ', fit);
            size_t cut = blank != std::string::npos && blank > 0 ? blank + 1 : fit;
            lines.push_back(line.substr(0, cut));
            line.erase(0, cut);
        }
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// A multi-line text field: read-only, or taking typed characters at its end.
class TextField : public Widget, public ScrollListener
{
public:
    TextField(Font* font, bool editable, bool framed) : mFont(font), mEditable(editable), mFramed(framed) {}

    void SetScrollbar(ScrollbarWidget* scrollbar) { mScrollbar = scrollbar; }
    bool WantsFocus() override { return mEditable; }
    void Draw(Graphics* g) override
    {
        g->SetColor(mFramed ? FIELD_BACKGROUND : BUTTON_FACE);
        g->FillRect(0, 0, mWidth, mHeight);
        if (mFramed) {
            g->SetColor(FRAME_COLOR);
            g->DrawRect(0, 0, mWidth - 1, mHeight - 1);
        }
        // The text is wrapped again at each draw, so typed characters reach the line count, and
        // through it the scrollbar's range, without further calls.
        std::vector<std::string> lines = Lines();
        // At least 1, as the next line divides by it. With a height of 168 and a spacing of 14,
        // (168 - 4) / 14 gives 11 visible lines.
        const int spacing = std::max(1, mFont->GetLineSpacing());
        const int visible = std::max(1, (mHeight - 4) / spacing);
        if (mScrollbar != nullptr) {
            mScrollbar->SetMaxValue(static_cast<double>(lines.size()));
            mScrollbar->SetPageSize(static_cast<double>(visible));
        }
        g->SetFont(mFont);
        g->SetColor(TEXT_COLOR);
        int y = 2 + mFont->GetAscent();
        for (size_t i = static_cast<size_t>(std::max(0, mTopLine)); i < lines.size() && y < mHeight; i++) {
            g->DrawString(lines[i], 3, y);
            y += spacing;
        }
    }
    void KeyChar(char c) override
    {
        if (!mEditable)
            return;
        // Backspace takes the "\r" along when the "\n" after it goes, so a line end typed with one
        // key is removed with one key: "ab\r\n" becomes "ab".
        if (c == '\b') {
            if (!mText.empty())
                mText.pop_back();
            if (!mText.empty() && mText.back() == '\r')
                mText.pop_back();
        } else if (c == '\r') {
            mText += "\r\n";
        } else if (static_cast<unsigned char>(c) >= 32 && mText.size() < MAX_USER_TEXT) {
            // The unsigned test lets bytes from 128 up through and drops the other control
            // characters. Line ends go in without the length test, so ShowCrashWindows still cuts
            // the text to MAX_USER_TEXT.
            mText += c;
        }
        MarkDirty();
    }
    void MouseWheel(int delta) override { ScrollTo(mTopLine - delta * 3); }
    void ScrollPositionChanged(int, double value) override
    {
        mTopLine = static_cast<int>(value);
        MarkDirty();
    }

    std::string mText;

private:
    std::vector<std::string> Lines()
    {
        const int width = mWidth - 6 - (mScrollbar != nullptr ? SCROLLBAR_WIDTH : 0);
        return WrapText(mFont, mText, width);
    }
    void ScrollTo(int line)
    {
        const int count = static_cast<int>(Lines().size());
        mTopLine = std::clamp(line, 0, std::max(0, count - 1));
        if (mScrollbar != nullptr)
            mScrollbar->SetValue(mTopLine);
        MarkDirty();
    }

    // Borrowed: the font must outlive the field.
    Font* mFont;
    bool mEditable;
    bool mFramed;
    ScrollbarWidget* mScrollbar = nullptr;
    int mTopLine = 0;
};

// One small window: its own widget tree drawn into its own pixels, served by its own message loop.
class FormWindow : public ButtonListener
{
public:
    FormWindow(const std::string& caption, int x, int y, int width, int height)
        : mManager(nullptr), mCaption(caption)
    {
        mPixels.Allocate(width, height);
        mManager.mImage = &mPixels;
        mManager.Resize(Rect(0, 0, width, height), Rect(0, 0, width, height));
        Platform::WindowDesc desc;
        desc.mTitle = caption;
        desc.mX = x;
        desc.mY = y;
        desc.mClientWidth = width;
        desc.mClientHeight = height;
        desc.mVisible = true;
        mWindow = Platform::CreateWindow(desc, &FormWindow::Proc);
        // Messages that arrive while the window is being created find no user data, and Proc gives
        // them to the default procedure.
        Platform::SetWindowUserData(mWindow, this);
    }
    virtual ~FormWindow()
    {
        // The manager holds plain pointers, so it lets go of the widgets before mWidgets deletes
        // them.
        for (auto& widget : mWidgets)
            mManager.RemoveWidget(widget.get());
        Platform::DestroyWindow(mWindow);
    }

    bool IsOpen() const { return mWindow != Platform::kNoWindow; }
    template <typename W> W* Add(std::unique_ptr<W> widget, int x, int y, int width, int height)
    {
        // Taken before the move empties the unique_ptr. mWidgets then owns the widget, and the
        // pointer stays valid until the window is destroyed.
        W* raw = widget.get();
        raw->Resize(x, y, width, height);
        mManager.AddWidget(raw);
        mWidgets.push_back(std::move(widget));
        return raw;
    }
    ButtonWidget* AddButton(int id, const std::string& label, Font* font, int x, int y, int width, int height)
    {
        auto button = std::make_unique<ButtonWidget>(id, this);
        button->mLabel = label;
        button->SetFont(font);
        return Add(std::move(button), x, y, width, height);
    }
    TextField* AddField(const std::string& text, Font* font, bool editable, bool framed, bool scrolled, int x,
                        int y, int width, int height)
    {
        TextField* field = Add(std::make_unique<TextField>(font, editable, framed), x, y, width, height);
        field->mText = text;
        if (scrolled) {
            // The bar lies over the right edge of the field, inside its frame: for x 8 and width
            // 384 it starts at 8 + 384 - 16 - 1 = 375 and leaves the frame's column 391 free.
            ScrollbarWidget* bar = Add(std::make_unique<ScrollbarWidget>(field),
                                       x + width - SCROLLBAR_WIDTH - 1, y + 1, SCROLLBAR_WIDTH, height - 2);
            bar->ResizeScrollbar(x + width - SCROLLBAR_WIDTH - 1, y + 1, SCROLLBAR_WIDTH, height - 2);
            field->SetScrollbar(bar);
        }
        return field;
    }

    // Serves the window until a choice ends it.
    void Run()
    {
        if (gOpenedHook)
            gOpenedHook(mCaption, mWindow);
        while (!mDone && Platform::IsWindow(mWindow)) {
            Platform::WindowMessage message;
            // Waiting messages are handled before the next repaint, and mDone is tested after each
            // one, so a choice ends the loop without another frame.
            if (Platform::PeekMessage(message)) {
                Platform::DispatchMessage(message);
                continue;
            }
            mManager.UpdateFrame();
            // The pixels are cleared for each frame, so the whole tree is marked dirty; otherwise
            // widgets that did not change could be missing from the picture.
            mManager.MarkDirtyFull();
            mPixels.ClearPixels();
            mManager.DrawScreen();
            Platform::PresentWindowPixels(mWindow, mPixels.GetPixels(), mPixels.mWidth, mPixels.mHeight);
            Platform::SleepMs(LOOP_IDLE_MS);
        }
    }

    // WM_CLOSE ends here and is not passed to the default procedure, so the window lives until the
    // destructor and the loop is just told to stop.
    virtual void Closing() { mDone = true; }
    virtual void Timer(uintptr_t) {}

    WidgetManager mManager;
    Platform::WindowId mWindow = Platform::kNoWindow;
    bool mDone = false;

private:
    static intptr_t Proc(Platform::WindowId window, uint32_t message, uintptr_t wParam, intptr_t lParam)
    {
        auto* self = static_cast<FormWindow*>(Platform::GetWindowUserData(window));
        if (self == nullptr)
            return Platform::DefWindowProc(window, message, wParam, lParam);
        WidgetManager& manager = self->mManager;
        const int x = Platform::LowWordSigned(lParam);
        const int y = Platform::HighWordSigned(lParam);
        switch (message) {
        case Platform::WM_MOUSEMOVE:
            if (manager.IsLeftButtonDown())
                manager.MouseDrag(x, y);
            else
                manager.MouseMove(x, y);
            return 0;
        case Platform::WM_LBUTTONDOWN:
        case Platform::WM_LBUTTONDBLCLK:
            // A double click arrives in place of the second button-down message, so it has to
            // count as a press too.
            manager.MouseDown(x, y, message == Platform::WM_LBUTTONDOWN ? 1 : 2);
            return 0;
        case Platform::WM_LBUTTONUP:
            manager.MouseUp(x, y, 1);
            return 0;
        case Platform::WM_MOUSEWHEEL:
            // The high word is signed: a distance of minus two WHEEL_DELTA gives -2, and less than
            // one full WHEEL_DELTA gives 0.
            manager.MouseWheel(Platform::HighWordSigned(static_cast<intptr_t>(wParam)) /
                               Platform::WHEEL_DELTA);
            return 0;
        case Platform::WM_CHAR:
            manager.KeyChar(static_cast<char>(wParam));
            return 0;
        case Platform::WM_KEYDOWN:
            manager.KeyDown(static_cast<int>(wParam));
            return 0;
        case Platform::WM_KEYUP:
            manager.KeyUp(static_cast<int>(wParam));
            return 0;
        case Platform::WM_CLOSE:
            self->Closing();
            return 0;
        case Platform::WM_TIMER:
            self->Timer(wParam);
            return 0;
        default:
            return Platform::DefWindowProc(window, message, wParam, lParam);
        }
    }

    MemoryImage mPixels{nullptr};
    std::string mCaption;
    std::vector<std::unique_ptr<Widget>> mWidgets;
};

// Heading, report and button faces at the sizes the windows were laid out for.
struct CrashFonts
{
    SysFont mHeading{"Arial", 9, true};
    SysFont mReport{"Courier New", 8};
    SysFont mSmall{"Tahoma", 8};
    SysFont mLarge{"Tahoma", 10, true};
};

class ChoiceWindow : public FormWindow
{
public:
    using FormWindow::FormWindow;
    void ButtonReleased(int id) override
    {
        mChoice = id;
        mDone = true;
    }
    // Stays 0 when the window is closed without a button, which the callers take as a refusal.
    int mChoice = 0;
};

class SubmittingWindow : public FormWindow
{
public:
    // The transfer and both functions are held by reference and must live until the window is
    // gone. The report has to be posted beforehand, since an idle transfer counts as still
    // running.
    SubmittingWindow(HTTPTransfer& upload, const std::function<bool()>& retry,
                     const std::function<void()>& resend, CrashFonts& fonts)
        : FormWindow("Submitting Report", 64, 64, 240, 64), mUpload(upload), mRetry(retry), mResend(resend)
    {
        mText = AddField(ProgressText(0), &fonts.mLarge, false, false, false, 24, 10, 224, 24);
        AddButton(ID_FIRST, "Abort", &fonts.mSmall, Layout::ABORT_X, Layout::ABORT_Y, Layout::ABORT_W,
                  Layout::ABORT_H);
        Platform::SetTimer(mWindow, TIMER_POLL, 20);
        Platform::SetTimer(mWindow, TIMER_DOTS, 1000);
    }
    // The window does not close here; a later poll sees RESULT_ABORTED and sets mDone.
    void ButtonReleased(int) override { mUpload.Abort(); }
    // The window stays until the transfer reports.
    void Closing() override { mUpload.Abort(); }
    void Timer(uintptr_t id) override
    {
        if (id == TIMER_DOTS) {
            mText->mText = ProgressText(++mTicks);
            return;
        }
        const int result = mUpload.GetResultCode();
        if (result == HTTPTransfer::RESULT_IDLE || result == HTTPTransfer::RESULT_BUSY)
            return;
        if (result == HTTPTransfer::RESULT_DONE || result == HTTPTransfer::RESULT_ABORTED) {
            mDone = true;
            return;
        }
        // Any other result is a failure. The transfer is reset before it is used again; on a yes
        // mResend posts once more and the polling goes on, on a no the window ends.
        mUpload.Reset();
        if (mRetry())
            mResend();
        else
            mDone = true;
    }

private:
    HTTPTransfer& mUpload;
    const std::function<bool()>& mRetry;
    const std::function<void()>& mResend;
    TextField* mText = nullptr;
    int mTicks = 0;
};

} // namespace

void SetCrashWindowOpenedHook(std::function<void(const std::string&, uint32_t)> hook)
{
    gOpenedHook = std::move(hook);
}

bool RunCrashReportWindow(const std::wstring& crashText, const std::string& report, bool offerSend,
                          bool canSend)
{
    // Declared before the window and so destroyed after it, as the widgets keep pointers to these
    // fonts.
    CrashFonts fonts;
    ChoiceWindow window("Fatal Error!", 64, 64, 400, 300);
    if (!window.IsOpen())
        return false;
    window.AddField(Narrow(crashText), &fonts.mHeading, false, false, false, 8, 8, 384, 84);
    window.AddField(report, &fonts.mReport, false, true, true, Layout::FIELD_X, Layout::FIELD_Y,
                    Layout::FIELD_W, Layout::FIELD_H);
    if (offerSend) {
        ButtonWidget* send = window.AddButton(ID_FIRST, "Send Report", &fonts.mHeading, Layout::SEND_X,
                                              Layout::SEND_Y, Layout::SEND_W, Layout::BUTTON_H);
        send->SetDisabled(!canSend);
        window.AddButton(ID_SECOND, "Close Now", &fonts.mHeading, Layout::CLOSE_X, Layout::SEND_Y,
                         Layout::SEND_W, Layout::BUTTON_H);
    } else {
        // The single button spans both places: 8 + 384 = 392, which is also where the second of
        // two buttons ends (204 + 188).
        window.AddButton(ID_SECOND, "Close Now", &fonts.mHeading, Layout::SEND_X, Layout::SEND_Y, 384,
                         Layout::BUTTON_H);
    }
    window.Run();
    return window.mChoice == ID_FIRST && canSend;
}

// The description is replaced whenever the window was shown, also after "Abort"; if the window
// could not be opened it is left as it was.
bool RunErrorDetailsWindow(const std::wstring& helpText, bool canContinue, std::string& description)
{
    CrashFonts fonts;
    ChoiceWindow window("Error Details", 80, 80, 400, 300);
    if (!window.IsOpen())
        return false;
    window.AddField(Narrow(helpText), &fonts.mHeading, false, false, false, 8, 8, 384, 84);
    TextField* field = window.AddField("", &fonts.mReport, true, true, true, Layout::FIELD_X, Layout::FIELD_Y,
                                       Layout::FIELD_W, Layout::FIELD_H);
    ButtonWidget* next = window.AddButton(ID_FIRST, "Continue", &fonts.mHeading, Layout::SEND_X,
                                          Layout::SEND_Y, Layout::SEND_W, Layout::BUTTON_H);
    next->SetDisabled(!canContinue);
    window.AddButton(ID_SECOND, "Abort", &fonts.mHeading, Layout::CLOSE_X, Layout::SEND_Y, Layout::SEND_W,
                     Layout::BUTTON_H);
    window.mManager.SetFocus(field);
    window.Run();
    description = field->mText;
    return window.mChoice == ID_FIRST && canContinue;
}

void RunSubmittingWindow(HTTPTransfer& upload, const std::function<bool()>& retry,
                         const std::function<void()>& resend)
{
    CrashFonts fonts;
    SubmittingWindow window(upload, retry, resend, fonts);
    if (window.IsOpen())
        window.Run();
}

} // namespace Lumo

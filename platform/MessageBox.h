#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

// Message boxes with Windows' button sets, flags and result codes. Without a desktop (or while a test script
// is installed) a box is answered without being shown: the answer is the script's next one, or the box's
// default button. Every box's text and answer also go to standard error.
namespace Platform {

// Button sets (the low four bits of the type).
constexpr uint32_t MB_OK = 0x0;
constexpr uint32_t MB_OKCANCEL = 0x1;
constexpr uint32_t MB_ABORTRETRYIGNORE = 0x2;
constexpr uint32_t MB_YESNOCANCEL = 0x3;
constexpr uint32_t MB_YESNO = 0x4;
constexpr uint32_t MB_RETRYCANCEL = 0x5;
// Icons; kept for the window layer, which shows them.
constexpr uint32_t MB_ICONHAND = 0x10;
constexpr uint32_t MB_ICONERROR = 0x10;
constexpr uint32_t MB_ICONSTOP = 0x10;
constexpr uint32_t MB_ICONQUESTION = 0x20;
constexpr uint32_t MB_ICONEXCLAMATION = 0x30;
constexpr uint32_t MB_ICONWARNING = 0x30;
constexpr uint32_t MB_ICONASTERISK = 0x40;
constexpr uint32_t MB_ICONINFORMATION = 0x40;
// Default button.
constexpr uint32_t MB_DEFBUTTON1 = 0x000;
constexpr uint32_t MB_DEFBUTTON2 = 0x100;
constexpr uint32_t MB_DEFBUTTON3 = 0x200;
// Modality and placement; kept, with no meaning headless.
constexpr uint32_t MB_APPLMODAL = 0x0000;
constexpr uint32_t MB_SYSTEMMODAL = 0x1000;
constexpr uint32_t MB_TASKMODAL = 0x2000;
constexpr uint32_t MB_SETFOREGROUND = 0x10000;
constexpr uint32_t MB_TOPMOST = 0x40000;
constexpr uint32_t MB_TYPEMASK = 0xF;
constexpr uint32_t MB_ICONMASK = 0xF0;
constexpr uint32_t MB_DEFMASK = 0xF00;

// Result codes; 0 means no box could be shown (an unknown button set).
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// The buttons of a box type, left to right; empty for an unknown button set.
std::vector<int> GetMessageBoxButtons(uint32_t type);
// The answer of a box nobody answers: the button MB_DEFBUTTONn names, the first when it names none; 0 when
// the button set is unknown.
int GetMessageBoxDefaultAnswer(uint32_t type);
// "OK", "Cancel", ... for a result code; "" for any other value.
const char* GetMessageBoxButtonLabel(int result);

// Shows a box over parent (a window of the window layer, or null) and returns the button chosen. The narrow
// texts are Windows-1252, the wide ones 16-bit code units.
int ShowMessageBox(void* parent, std::string_view text, std::string_view caption, uint32_t type);
int ShowMessageBoxW(void* parent, std::wstring_view text, std::wstring_view caption, uint32_t type);

// The window layer's real box, given UTF-8 texts. It returns 0 when it cannot show one (no display), and the
// box is then answered headless. Pass null to remove it.
using MessageBoxHandler = int (*)(void* parent, std::string_view text, std::string_view caption,
                                  uint32_t type);
void SetMessageBoxHandler(MessageBoxHandler handler);

// The window layer's handler: an SDL message box over the window whose WindowId the parent pointer carries
// (reinterpret_cast of the id), with the Windows button set and result codes. 0 without a real display.
// Before the window layer is up it shows an unowned box when a desktop is named (DISPLAY or
// WAYLAND_DISPLAY) and no headless video driver is asked for, so a program may install it first thing.
int ShowWindowLayerMessageBox(void* parent, std::string_view text, std::string_view caption, uint32_t type);

// True while a test's script answers the boxes.
bool IsMessageBoxScriptInstalled();

// One box as a script saw it; the texts exactly as passed (wide calls fill the wide fields instead).
struct MessageBoxRecord
{
    void* mParent = nullptr;
    bool mWide = false;
    std::string mText;
    std::string mCaption;
    std::wstring mWideText;
    std::wstring mWideCaption;
    uint32_t mType = 0;
    int mAnswer = 0;
};

// A test's answers: while alive it answers every box (taking precedence over the window layer and over any
// script installed before it, which it restores when destroyed) and records what was shown.
class MessageBoxScript
{
public:
    MessageBoxScript();
    ~MessageBoxScript();
    MessageBoxScript(const MessageBoxScript&) = delete;
    MessageBoxScript& operator=(const MessageBoxScript&) = delete;

    // Queues answers for the next boxes; once the queue is empty, boxes get their default answer.
    void Answer(std::initializer_list<int> results);
    size_t GetPendingAnswers() const;
    // Every box answered so far, in order.
    std::vector<MessageBoxRecord> GetShown() const;
    void ClearShown();

private:
    friend struct MessageBoxScriptAccess;

    std::deque<int> mAnswers;
    std::vector<MessageBoxRecord> mShown;
};

} // namespace Platform

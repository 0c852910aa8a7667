#pragma once
#include "online/HTTPTransfer.h"

#include <functional>
#include <string>

namespace Lumo {

// The crash windows as small windows of the window layer, drawn in software with the framework's widgets
// and fonts. Each runs its own loop and returns the user's choice.

// "Fatal Error!": the crash text, the report in a scrolling field, and "Close Now" (and "Send Report"
// when sending is offered). True for "Send Report".
bool RunCrashReportWindow(const std::wstring& crashText, const std::string& report, bool offerSend,
                          bool canSend);
// "Error Details": the help text, the description field, "Continue" and "Abort". True for "Continue",
// with what the user typed.
bool RunErrorDetailsWindow(const std::wstring& helpText, bool canContinue, std::string& description);
// "Submitting Report" while the upload runs. Closing it or "Abort" aborts the transfer; the window ends
// once the transfer is done or aborted. A failed post asks retry (true: the window calls resend).
void RunSubmittingWindow(HTTPTransfer& upload, const std::function<bool()>& retry,
                         const std::function<void()>& resend);

// The client positions of each window's controls, for tests that click them.
struct CrashWindowLayout
{
    static constexpr int SEND_X = 8, SEND_Y = 268, SEND_W = 188, CLOSE_X = 204, BUTTON_H = 24;
    static constexpr int ABORT_X = 72, ABORT_Y = 36, ABORT_W = 96, ABORT_H = 22;
    static constexpr int FIELD_X = 8, FIELD_Y = 92, FIELD_W = 384, FIELD_H = 168;
};
// Called with each window's caption and id once it is up (tests post their input there).
void SetCrashWindowOpenedHook(std::function<void(const std::string& caption, uint32_t window)> hook);

} // namespace Lumo

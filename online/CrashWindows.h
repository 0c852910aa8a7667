#pragma once
#include "online/HTTPTransfer.h"

#include <functional>
#include <map>
#include <string>

namespace Lumo {

// The texts and settings of the crash windows; the application replaces the texts with its own and may set
// a report host. With no host, sending is never offered.
struct CrashWindowSettings
{
    std::wstring mCrashText = L"An unexpected error has occured!";
    std::wstring mHelpText = L"Please help out by providing as much information as you can about this crash.";
    std::wstring mConnectFailedText = L"Failed to connect to server.";
    std::string mReportHost;
};
CrashWindowSettings& GetCrashWindowSettings();

// The post of a crash report: the multipart form and its header, ready for HTTPTransfer::SendRequest.
// Values go out as they are; the boundary is lengthened until no part contains it.
std::string BuildCrashReportRequest(const std::string& host, const std::map<std::string, std::string>& fields,
                                    const std::string& product, const std::string& version,
                                    const std::string& userText, const std::string& title,
                                    const std::string& text, bool attachRecording,
                                    const std::string& recordingBytes);
constexpr const char* CRASH_FORM_BOUNDARY = "---------------------------7d3e1f30eec";
constexpr size_t MAX_USER_TEXT = 8191;

// "Please Wait" and a dot for each second, none at every tenth.
std::string ProgressText(int ticks);
// The crash text as shown: the application's text, and, when a report would carry the recording, a line
// that says so.
std::wstring CrashTextShown(bool canSend, bool attachRecording);

// What the windows and the post need of the crashed program; in the windows' own process it comes from
// the hand-off, as no application runs there.
struct CrashUploadInfo
{
    bool mAppRegistered = false;
    std::map<std::string, std::string> mFields;
    std::string mProduct;
    std::string mVersion;
};
// From the registered application; empty (not registered) without one.
CrashUploadInfo GatherCrashUploadInfo();

// The crash window, the details window and the progress window, in order, as the user goes through them.
// With a display they are small windows of the framework's widgets. Headless, or while a test script is
// installed, each window's choice is a box of the message-box layer and the description comes from the
// description source. Returns when the user is done.
void ShowCrashWindow(const std::string& report, const std::string& title);
// The same for the report already in the crash report state.
void ShowCrashWindows(const CrashUploadInfo& info);
// Headless, the description the user types; by default empty.
void SetCrashDescriptionSource(std::function<std::string()> source);
// Shows the widget windows even without a real display (the dummy driver's windows take the test's input).
void SetCrashWidgetWindowsForTest(bool on);
// The transfer that posts the report (for tests: its result after the windows closed).
HTTPTransfer& GetCrashUploadTransfer();

} // namespace Lumo

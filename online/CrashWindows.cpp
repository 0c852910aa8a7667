/*
 * Leads the user from the crash report to the upload and builds the form that is posted.
 * ShowCrashWindow stores text and title in the shared CrashReportState, collects what the
 * application can add, and goes on to ShowCrashWindows, which asks through the widget windows or,
 * where they cannot be used, through message boxes. Both ways cut the user's text to MAX_USER_TEXT
 * and post through SubmitReport on one shared transfer, whose result code is then polled. The
 * request reads title, text and recording from the state at the time of the post, so the state
 * must be filled first.
 */
#include "online/CrashWindows.h"

#include "app/LumoApp.h"
#include "online/CrashReport.h"
#include "online/CrashWidgetWindows.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/MessageBox.h"
#include "platform/Window.h"

#include <thread>

namespace Lumo {

namespace {

// The message boxes take no typed text, so on that way the description comes from here; unset, it
// is empty.
std::function<std::string()> gDescriptionSource;
bool gWidgetWindowsForTest = false;
constexpr uint32_t PROGRESS_POLL_MS = 20;
constexpr size_t MAX_RECORDING_BYTES = 64u * 1024u * 1024u;

// The value goes in as it is. The empty line before it ends the part's header, and the line end
// after it belongs to the next delimiter, not to the value.
std::string FormPart(const std::string& boundary, const std::string& name, const std::string& value)
{
    return "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value +
           "\r\n";
}

// Through unsigned char a byte such as 0xE9 becomes U+00E9; a signed char would widen to a
// negative value.
std::wstring Widen(const std::string& text)
{
    std::wstring out;
    for (unsigned char c : text)
        out += static_cast<wchar_t>(c);
    return out;
}

// The recording goes along as it is on disk, past the recorder; an unreadable one, or anything but a
// file of ours (a link, a FIFO, a folder), as no bytes.
std::string ReadRecording(const std::string& path)
{
    std::string bytes;
    Platform::ReadRegularFile(path, MAX_RECORDING_BYTES, bytes, true);
    return bytes;
}

// What is sent: the report fields, product, version, the texts and, when it goes along, the recording.
std::string BuildRequestForReport(const CrashUploadInfo& info, const std::string& userText)
{
    CrashReportState& state = GetCrashReportState();
    std::string recording;
    // The file is read anew for each post. When it is skipped or unreadable, mAttachRecording
    // still puts the file part into the form, with no bytes.
    if (state.mAttachRecording && info.mAppRegistered)
        recording = ReadRecording(state.mRecordingPath);
    return BuildCrashReportRequest(GetCrashWindowSettings().mReportHost, info.mFields, info.mProduct,
                                   info.mVersion, userText, state.mTitle, state.mText, state.mAttachRecording,
                                   recording);
}

void SubmitReport(const CrashUploadInfo& info, const std::string& userText)
{
    // The request is built on a short thread of its own, as the windows stay responsive meanwhile.
    std::thread submit([&info, userText] {
        GetCrashUploadTransfer().SendRequest(GetCrashWindowSettings().mReportHost,
                                             BuildRequestForReport(info, userText));
    });
    // Waits until SendRequest has returned, which also keeps the captured reference to info valid
    // for the thread.
    submit.join();
}

bool AskRetry(void* parent)
{
    const uint32_t type = Platform::MB_RETRYCANCEL | Platform::MB_ICONERROR | Platform::MB_DEFBUTTON2;
    return Platform::ShowMessageBoxW(parent, GetCrashWindowSettings().mConnectFailedText,
                                     L"Connection Failed", type) == Platform::IDRETRY;
}

// Headless: the progress window polls the post and offers Retry or Cancel on a failure.
void RunProgressHeadless(const CrashUploadInfo& info, const std::string& userText)
{
    HTTPTransfer& upload = GetCrashUploadTransfer();
    SubmitReport(info, userText);
    for (;;) {
        Platform::SleepMs(PROGRESS_POLL_MS);
        int result = upload.GetResultCode();
        // The result codes are read as in SubmittingWindow::Timer: idle and busy go on waiting,
        // done and aborted end, anything else is a failure to ask about.
        if (result == HTTPTransfer::RESULT_IDLE || result == HTTPTransfer::RESULT_BUSY)
            continue;
        if (result == HTTPTransfer::RESULT_DONE || result == HTTPTransfer::RESULT_ABORTED)
            return;
        upload.Reset();
        if (!AskRetry(nullptr))
            return;
        SubmitReport(info, userText);
    }
}

bool UseWidgetWindows()
{
    // The test switch skips the checks for a real display and a message box script, but windowing
    // must still be up.
    if (gWidgetWindowsForTest)
        return Platform::IsWindowingUp();
    return Platform::IsWindowingUp() && Platform::HasRealDisplay() &&
           !Platform::IsMessageBoxScriptInstalled();
}

} // namespace

CrashWindowSettings& GetCrashWindowSettings()
{
    static CrashWindowSettings* settings = new CrashWindowSettings(); // outlives static destructors
    return *settings;
}

HTTPTransfer& GetCrashUploadTransfer()
{
    static HTTPTransfer* transfer = new HTTPTransfer();
    return *transfer;
}

void SetCrashDescriptionSource(std::function<std::string()> source)
{
    gDescriptionSource = std::move(source);
}

std::string BuildCrashReportRequest(const std::string& host, const std::map<std::string, std::string>& fields,
                                    const std::string& product, const std::string& version,
                                    const std::string& userText, const std::string& title,
                                    const std::string& text, bool attachRecording,
                                    const std::string& recordingBytes)
{
    // Cut before the search below, so that the text searched for the delimiter is the text sent.
    std::string user = userText.substr(0, std::min(userText.size(), MAX_USER_TEXT));
    std::vector<const std::string*> contents = {&product, &version, &user, &title, &text, &recordingBytes};
    for (const auto& field : fields) {
        contents.push_back(&field.first);
        contents.push_back(&field.second);
    }
    // A value holding the delimiter would cut the form; such a value gets a longer boundary instead.
    std::string boundary = CRASH_FORM_BOUNDARY;
    // After each lengthening the values are searched again, as one may hold the longer delimiter
    // too: with values holding "--B" and "--Bx" the boundary B grows to Bxx. The loop ends because
    // the values are finite.
    for (bool clash = true; clash;) {
        clash = false;
        for (const std::string* content : contents)
            clash = clash || content->find("--" + boundary) != std::string::npos;
        if (clash)
            boundary += "x";
    }

    std::string body;
    for (const auto& field : fields) // a std::map: ascending byte order of the names
        body += FormPart(boundary, field.first, field.second);
    body += FormPart(boundary, "prod", product);
    body += FormPart(boundary, "version", version);
    body += FormPart(boundary, "usertext", user);
    body += FormPart(boundary, "errortitle", title);
    body += FormPart(boundary, "errortext", text);
    if (attachRecording) {
        // Written out here, as FormPart has no place for a file name and a content type.
        body += "--" + boundary + "\r\n";
        body += "Content-Disposition: form-data; name=\"demofile\"; filename=\"halvane.dmo\"\r\n";
        body += "Content-Type: application/octet-stream\r\n\r\n";
        body += recordingBytes + "\r\n";
    }
    body += "--" + boundary + "--\r\n";

    std::string header = "POST /fullcut_error.php HTTP/1.1\r\n";
    header += "Content-Type: multipart/form-data; boundary=" + boundary + "\r\n";
    header += "User-Agent: Mozilla/4.0 (compatible; halvane)\r\n";
    header += "Host: " + host + "\r\n";
    // The length counts the body alone, which is why the body is built before the header.
    header += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    header += "Connection: close\r\n\r\n";
    return header + body;
}

std::string ProgressText(int ticks)
{
    std::string text = "Please Wait";
    // Goes from 0 to 9 dots and starts again: 3 ticks give "Please Wait . . .", 10 ticks give
    // none.
    for (int i = 0; i < ticks % 10; i++)
        text += " .";
    return text;
}

std::wstring CrashTextShown(bool canSend, bool attachRecording)
{
    std::wstring text = GetCrashWindowSettings().mCrashText;
    if (canSend && attachRecording)
        text += L"\r\nA report you send carries a recording of this game session.";
    return text;
}

CrashUploadInfo GatherCrashUploadInfo()
{
    CrashUploadInfo info;
    info.mAppRegistered = gLumoAppBase != nullptr;
    // The two pointers are tested apart: the fields come from one, product and version from the
    // other, and what a null pointer would have given stays empty.
    if (gLumoApp != nullptr)
        info.mFields = gLumoApp->GetCrashReportParams();
    if (gLumoAppBase != nullptr) {
        info.mProduct = gLumoAppBase->mProductName;
        info.mVersion = gLumoAppBase->mProductVersion;
    }
    return info;
}

void SetCrashWidgetWindowsForTest(bool on)
{
    gWidgetWindowsForTest = on;
}

void ShowCrashWindow(const std::string& report, const std::string& title)
{
    CrashReportState& state = GetCrashReportState();
    state.mText = report;
    state.mTitle = title;
    ShowCrashWindows(GatherCrashUploadInfo());
}

void ShowCrashWindows(const CrashUploadInfo& info)
{
    CrashReportState& state = GetCrashReportState();
    // An empty host turns sending off: no button and no question.
    const bool offerSend = !GetCrashWindowSettings().mReportHost.empty();
    // Without an application there is nothing to fill the form with: "Send Report" stays disabled.
    const bool canSend = offerSend && info.mAppRegistered;
    const std::wstring crashText = CrashTextShown(offerSend, state.mAttachRecording);
    std::string description;
    if (UseWidgetWindows()) {
        // The test stops at the first refusal, so the details window opens only after "Send
        // Report", and nothing is posted unless both windows return true.
        if (!RunCrashReportWindow(crashText, state.mText, offerSend, canSend) ||
            !RunErrorDetailsWindow(GetCrashWindowSettings().mHelpText, canSend, description))
            return;
        const std::string userText = description.substr(0, std::min(description.size(), MAX_USER_TEXT));
        // Posted before the window opens, as the window takes an idle transfer for one still
        // running.
        SubmitReport(info, userText);
        // Both functions live until this call returns, so the window can hold them by reference. A
        // retry posts the same text again.
        RunSubmittingWindow(
            GetCrashUploadTransfer(), [] { return AskRetry(nullptr); },
            [&info, userText] { SubmitReport(info, userText); });
        return;
    }
    std::wstring shown = crashText + L"\r\n\r\n" + Widen(state.mText);
    if (!offerSend) {
        Platform::ShowMessageBoxW(nullptr, shown, L"Fatal Error!", Platform::MB_OK | Platform::MB_ICONERROR);
        return;
    }
    // Yes stands for "Send Report", No for "Close Now". Nothing leaves the machine unless the user says
    // so: a box nobody answers closes.
    const uint32_t type = Platform::MB_YESNO | Platform::MB_ICONERROR | Platform::MB_DEFBUTTON2;
    int answer = Platform::ShowMessageBoxW(nullptr, shown, L"Fatal Error!", type);
    // The box offers Yes even when the form cannot be filled, so canSend is tested here too.
    if (answer != Platform::IDYES || !canSend)
        return;
    // The details window: OK stands for "Continue", Cancel for "Abort".
    answer = Platform::ShowMessageBoxW(nullptr, GetCrashWindowSettings().mHelpText, L"Error Details",
                                       Platform::MB_OKCANCEL);
    if (answer != Platform::IDOK)
        return;
    description = gDescriptionSource ? gDescriptionSource() : std::string();
    RunProgressHeadless(info, description.substr(0, std::min(description.size(), MAX_USER_TEXT)));
}

} // namespace Lumo

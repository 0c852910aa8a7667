#include "online/CrashWindows.h"

#include "app/LumoApp.h"
#include "foundation/Buffer.h"
#include "online/CrashReport.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"

#include <thread>

namespace Lumo {

namespace {

std::function<std::string()> gDescriptionSource;
constexpr uint32_t PROGRESS_POLL_MS = 20;
constexpr uint32_t PROGRESS_TICK_MS = 1000;

std::string FormPart(const std::string& boundary, const std::string& name, const std::string& value)
{
    return "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value +
           "\r\n";
}

std::wstring Widen(const std::string& text)
{
    std::wstring out;
    for (unsigned char c : text)
        out += static_cast<wchar_t>(c);
    return out;
}

// What is sent: the report fields, product, version, the texts and, when it goes along, the recording.
std::string BuildRequestForReport(const std::string& userText)
{
    CrashReportState& state = GetCrashReportState();
    std::map<std::string, std::string> fields;
    std::string product;
    std::string version;
    if (gLumoApp != nullptr)
        fields = gLumoApp->GetCrashReportParams();
    std::string recording;
    if (gLumoAppBase != nullptr) {
        product = gLumoAppBase->mProductName;
        version = gLumoAppBase->mProductVersion;
        Buffer bytes;
        if (state.mAttachRecording && gLumoAppBase->ReadBufferFromFile(state.mRecordingPath, &bytes, true))
            recording.assign(reinterpret_cast<const char*>(bytes.GetDataPtr()), bytes.GetDataLen());
    }
    return BuildCrashReportRequest(GetCrashWindowSettings().mReportHost, fields, product, version, userText,
                                   state.mTitle, state.mText, state.mAttachRecording, recording);
}

void SubmitReport(const std::string& userText)
{
    // The request is built on a short thread of its own, as the windows stay responsive meanwhile.
    std::thread submit([userText] {
        GetCrashUploadTransfer().SendRequest(GetCrashWindowSettings().mReportHost,
                                             BuildRequestForReport(userText));
    });
    submit.join();
}

// The progress window: polls the post, offers Retry or Cancel on a failure. Returns when done.
void RunProgressWindow(const std::string& userText)
{
    HTTPTransfer& upload = GetCrashUploadTransfer();
    SubmitReport(userText);
    uint32_t sinceTick = 0;
    int ticks = 0;
    std::string shown = ProgressText(0);
    for (;;) {
        Platform::SleepMs(PROGRESS_POLL_MS);
        sinceTick += PROGRESS_POLL_MS;
        if (sinceTick >= PROGRESS_TICK_MS) {
            sinceTick = 0;
            shown = ProgressText(++ticks);
        }
        int result = upload.GetResultCode();
        if (result == HTTPTransfer::RESULT_IDLE || result == HTTPTransfer::RESULT_BUSY)
            continue;
        if (result == HTTPTransfer::RESULT_DONE || result == HTTPTransfer::RESULT_ABORTED)
            return;
        upload.Reset();
        int answer = Platform::ShowMessageBoxW(nullptr, GetCrashWindowSettings().mConnectFailedText,
                                               L"Connection Failed", Platform::MB_RETRYCANCEL);
        if (answer != Platform::IDRETRY)
            return;
        SubmitReport(userText);
    }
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
    std::string user = userText.substr(0, std::min(userText.size(), MAX_USER_TEXT));
    std::vector<const std::string*> contents = {&product, &version, &user, &title, &text, &recordingBytes};
    for (const auto& field : fields) {
        contents.push_back(&field.first);
        contents.push_back(&field.second);
    }
    // A value holding the delimiter would cut the form; such a value gets a longer boundary instead.
    std::string boundary = CRASH_FORM_BOUNDARY;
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
    header += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    header += "Connection: close\r\n\r\n";
    return header + body;
}

std::string ProgressText(int ticks)
{
    std::string text = "Please Wait";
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

void ShowCrashWindow(const std::string& report, const std::string& title)
{
    CrashReportState& state = GetCrashReportState();
    state.mText = report;
    state.mTitle = title;
    const bool offerSend = !GetCrashWindowSettings().mReportHost.empty();
    // Without an application there is nothing to fill the form with: "Send Report" stays disabled.
    const bool canSend = offerSend && gLumoAppBase != nullptr;
    std::wstring shown = CrashTextShown(offerSend, state.mAttachRecording) + L"\r\n\r\n" + Widen(report);
    if (!offerSend) {
        Platform::ShowMessageBoxW(nullptr, shown, L"Fatal Error!", Platform::MB_OK | Platform::MB_ICONERROR);
        return;
    }
    // Yes stands for "Send Report", No for "Close Now".
    int answer = Platform::ShowMessageBoxW(nullptr, shown, L"Fatal Error!",
                                           Platform::MB_YESNO | Platform::MB_ICONERROR |
                                               (canSend ? Platform::MB_DEFBUTTON1 : Platform::MB_DEFBUTTON2));
    if (answer != Platform::IDYES || !canSend)
        return;
    // The details window: OK stands for "Continue", Cancel for "Abort".
    answer = Platform::ShowMessageBoxW(nullptr, GetCrashWindowSettings().mHelpText, L"Error Details",
                                       Platform::MB_OKCANCEL);
    if (answer != Platform::IDOK)
        return;
    std::string description = gDescriptionSource ? gDescriptionSource() : std::string();
    RunProgressWindow(description.substr(0, std::min(description.size(), MAX_USER_TEXT)));
}

} // namespace Lumo

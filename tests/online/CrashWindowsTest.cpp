/*
 * Tests the crash windows in their message box form and the HTTP request they send. The first
 * tests compare the output of BuildCrashReportRequest byte for byte, then the progress text. The
 * others set the shared settings and report state, queue answers in a MessageBoxScript and call
 * ShowCrashWindow, which takes one answer per box: send or close, accept or abort the details,
 * then retry or cancel after a failure. A loopback server records what was posted. Host, recording
 * and answers must be set before ShowCrashWindow is called, since the boxes and the upload run
 * inside it.
 */
#include "online/CrashWindows.h"

#include "app/LumoApp.h"
#include "common/HostileFiles.h"
#include "common/LoopbackServer.h"
#include "common/TestEnv.h"
#include "online/CrashReport.h"
#include "online/InternetManager.h"
#include "platform/MessageBox.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace Lumo;
using LumoTest::LoopbackServer;

namespace {

// The map sorts by key, so the parts go out as builddate, buildnum, referid, whatever order they
// are written in here.
const std::map<std::string, std::string> FIELDS = {
    {"referid", "r1"}, {"buildnum", "42"}, {"builddate", "May 1"}};

// Every test leaves the shared crash state as it found it.
class CrashWindowsTest : public ::testing::Test
{
protected:
    // Covers the settings, the report state, the description source and the transfer. A host left
    // over from one test would make the next one offer to send.
    void TearDown() override
    {
        GetCrashWindowSettings() = CrashWindowSettings();
        GetCrashReportState() = CrashReportState();
        SetCrashDescriptionSource({});
        GetCrashUploadTransfer().Reset();
    }
};

} // namespace

TEST_F(CrashWindowsTest, RequestBytes)
{
    const std::string B = "---------------------------7d3e1f30eec";
    // Each part opens with two dashes and the boundary, and an empty line separates its header
    // from the value. Only the last delimiter in the body has two more dashes behind it.
    auto part = [&](const char* name, const char* value) {
        return "--" + B + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value +
               "\r\n";
    };
    std::string body = part("builddate", "May 1") + part("buildnum", "42") + part("referid", "r1") +
                       part("prod", "Game") + part("version", "1.0") + part("usertext", "it broke") +
                       part("errortitle", "Exception at 0001:00000010") +
                       part("errortext", "report\r\ntext") + "--" + B + "--\r\n";
    // Content-Length counts the body alone, from the first delimiter to the line break after the
    // last. The recording argument "ignored" must leave no trace because attaching is off.
    std::string expected = "POST /fullcut_error.php HTTP/1.1\r\n"
                           "Content-Type: multipart/form-data; boundary=" +
                           B +
                           "\r\n"
                           "User-Agent: Mozilla/4.0 (compatible; halvane)\r\n"
                           "Host: reports.example:8080\r\n"
                           "Content-Length: " +
                           std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    EXPECT_EQ(BuildCrashReportRequest("reports.example:8080", FIELDS, "Game", "1.0", "it broke",
                                      "Exception at 0001:00000010", "report\r\ntext", false, "ignored"),
              expected);

    // The recording holds a NUL, so it needs its length of 3. It must arrive unchanged as the last
    // part, directly before the closing delimiter.
    std::string withFile =
        BuildCrashReportRequest("h", {}, "", "", "", "", "", true, std::string("\0\x01z", 3));
    EXPECT_NE(
        withFile.find("--" + B +
                      "\r\nContent-Disposition: form-data; name=\"demofile\"; filename=\"halvane.dmo\"\r\n"
                      "Content-Type: application/octet-stream\r\n\r\n" +
                      std::string("\0\x01z", 3) + "\r\n--" + B + "--\r\n"),
        std::string::npos);
    // An empty recording still gives its part.
    EXPECT_NE(BuildCrashReportRequest("h", {}, "", "", "", "", "", true, "").find("halvane.dmo"),
              std::string::npos);
}

TEST_F(CrashWindowsTest, LongDescriptionsAreCutAndTheBoundaryNeverClashes)
{
    std::string request = BuildCrashReportRequest("h", {}, "", "", std::string(9000, 'u'), "", "", false, "");
    // Of 9000 characters 8191 are kept. The line breaks on both sides pin the length exactly, and
    // the next check rules out a longer run anywhere else.
    EXPECT_NE(request.find("\r\n\r\n" + std::string(8191, 'u') + "\r\n"), std::string::npos);
    EXPECT_EQ(request.find(std::string(8192, 'u')), std::string::npos);

    // The description contains the usual boundary as a closing delimiter, which would end the form
    // early. The builder answers by adding an x to the boundary and leaves the player's text as it
    // was typed.
    const std::string hostile = "a\r\n-----------------------------7d3e1f30eec--\r\n";
    request = BuildCrashReportRequest("h", {}, "", "", hostile, "", "", false, "");
    EXPECT_NE(request.find("boundary=---------------------------7d3e1f30eecx\r\n"), std::string::npos);
    EXPECT_NE(request.find(hostile), std::string::npos);
}

// The number of dots is the step modulo 10: step 9 shows nine dots and step 10 starts again with
// none.
TEST_F(CrashWindowsTest, ProgressDots)
{
    EXPECT_EQ(ProgressText(0), "Please Wait");
    EXPECT_EQ(ProgressText(1), "Please Wait .");
    EXPECT_EQ(ProgressText(9), "Please Wait . . . . . . . . .");
    EXPECT_EQ(ProgressText(10), "Please Wait");
}

TEST_F(CrashWindowsTest, WithoutAHostOnlyCloseIsOffered)
{
    LumoApp app;
    // A recording is on offer, yet the text must not mention it, because without a host nothing
    // can be sent.
    GetCrashReportState().mAttachRecording = true;
    Platform::MessageBoxScript script;
    ShowCrashWindow("the report", "Exception at 0001:00000000");
    auto shown = script.GetShown();
    ASSERT_EQ(shown.size(), 1u);
    // The mask picks the button set out of the type, so icon and default button bits do not
    // disturb the comparison.
    EXPECT_EQ(shown[0].mType & Platform::MB_TYPEMASK, Platform::MB_OK);
    EXPECT_EQ(shown[0].mWideText.find(L"recording"), std::wstring::npos);
    EXPECT_NE(shown[0].mWideText.find(L"the report"), std::wstring::npos);
}

TEST_F(CrashWindowsTest, SendPostsTheReportAndRetriesAfterAFailure)
{
    // Overrides the user name so that the request carries a value that the base class would not
    // supply by itself.
    struct PlayerApp : LumoApp
    {
        std::string GetCrashUserName() override { return "Ann"; }
    } app;
    app.mProductName = "Game";
    app.mProductVersion = "1.0";
    app.mBuildNum = 42;
    LoopbackServer server(
        {{"HTTP/1.1 404 Not Found\r\n\r\n"}, {"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"}});
    GetCrashWindowSettings().mReportHost = "127.0.0.1:" + std::to_string(server.Port());
    GetCrashReportState().mAttachRecording = true;
    // No such file exists. The part for the recording is still sent, with no bytes in it, which is
    // why the expected request below is built with attaching on and an empty recording.
    GetCrashReportState().mRecordingPath = "no-such-recording.dmo";
    SetCrashDescriptionSource([] { return std::string("I pressed fire"); });

    Platform::MessageBoxScript script;
    // Yes chooses to send, OK accepts the details and Retry answers the box shown after the 404.
    // The second post gets a 200, so no fourth box follows and the result code is done.
    script.Answer({Platform::IDYES, Platform::IDOK, Platform::IDRETRY});
    ShowCrashWindow("report text", "Exception at 0001:00000020");

    auto shown = script.GetShown();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_NE(shown[0].mWideText.find(L"recording"), std::wstring::npos);
    EXPECT_EQ(shown[2].mWideCaption, L"Connection Failed");
    EXPECT_EQ(shown[2].mWideText, L"Failed to connect to server.");
    EXPECT_EQ(GetCrashUploadTransfer().GetResultCode(), HTTPTransfer::RESULT_DONE);

    std::string expected = BuildCrashReportRequest(
        GetCrashWindowSettings().mReportHost, app.GetCrashReportParams(), "Game", "1.0", "I pressed fire",
        "Exception at 0001:00000020", "report text", true, "");
    std::vector<std::string> requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0], expected);
    EXPECT_EQ(requests[1], expected);
    // The expected request was built from the app's own parameters, so a lost name would be
    // missing on both sides and still match. This line checks that it is really there.
    EXPECT_NE(expected.find("name=\"username\"\r\n\r\nAnn\r\n"), std::string::npos);
}

TEST_F(CrashWindowsTest, AFifoALinkOrAFolderAsTheRecordingGoesAsNoBytes)
{
    const std::string folder = LumoTest::ScratchDir() + "/crash-recording";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string elsewhere = folder + "/elsewhere.txt";
    // The link case points at this file. Comparing the whole request with one that has an empty
    // recording would reveal these bytes if the link were followed.
    std::ofstream(elsewhere, std::ios::binary) << "SECRET";
    const std::string path = folder + "/run.dmo";
    for (const LumoTest::HostileFile& hostile : LumoTest::HOSTILE_FILES) {
        std::filesystem::remove_all(path);
        hostile.mMake(path, elsewhere);
        // Reading a FIFO without a writer can block for good, so the whole exchange runs under a
        // deadline. The report itself must still be posted: a bad recording costs only its own
        // bytes.
        LumoTest::RunWithDeadline(hostile.mName, [&] {
            LumoApp app;
            LoopbackServer server({{"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"}});
            GetCrashWindowSettings().mReportHost = "127.0.0.1:" + std::to_string(server.Port());
            GetCrashReportState().mAttachRecording = true;
            GetCrashReportState().mRecordingPath = path;
            Platform::MessageBoxScript script;
            script.Answer({Platform::IDYES, Platform::IDOK});
            ShowCrashWindow("report text", "title");
            server.Stop();
            const std::vector<std::string> requests = server.Requests();
            ASSERT_EQ(requests.size(), 1u) << hostile.mName;
            EXPECT_EQ(requests[0], BuildCrashReportRequest(GetCrashWindowSettings().mReportHost,
                                                           app.GetCrashReportParams(), app.mProductName,
                                                           app.mProductVersion, "", "title", "report text",
                                                           true, ""))
                << hostile.mName;
        });
    }
}

TEST_F(CrashWindowsTest, CancelAndCloseEndTheWindows)
{
    struct Case
    {
        const char* mName;
        std::initializer_list<int> mAnswers;
        size_t mBoxes;
        int mRequests;
    };
    // Each row stops one box later than the one before. Only the last reaches the server, where
    // the 500 brings up the failure box, and Cancel there must not post again.
    const Case cases[] = {
        {"close now", {Platform::IDNO}, 1, 0},
        {"abort the details", {Platform::IDYES, Platform::IDCANCEL}, 2, 0},
        {"cancel after a failure", {Platform::IDYES, Platform::IDOK, Platform::IDCANCEL}, 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        LumoApp app;
        LoopbackServer server({{"HTTP/1.1 500 Oops\r\n\r\n"}});
        GetCrashWindowSettings().mReportHost = "127.0.0.1:" + std::to_string(server.Port());
        Platform::MessageBoxScript script;
        script.Answer(c.mAnswers);
        ShowCrashWindow("r", "t");
        EXPECT_EQ(script.GetShown().size(), c.mBoxes);
        server.Stop();
        EXPECT_EQ(static_cast<int>(server.Requests().size()), c.mRequests);
        GetCrashUploadTransfer().Reset();
    }
}

TEST_F(CrashWindowsTest, WithoutAnApplicationSendIsDisabled)
{
    // Nothing has to listen on this port. The host only takes away the other reason for not
    // sending, which leaves the absent application as the cause.
    GetCrashWindowSettings().mReportHost = "127.0.0.1:1";
    Platform::MessageBoxScript script;
    script.Answer({Platform::IDYES});
    ShowCrashWindow("r", "t");
    auto shown = script.GetShown();
    ASSERT_EQ(shown.size(), 1u);
    // The second button is the default here, and the scripted yes leads to no further box, so the
    // answer for the disabled choice is not acted on.
    EXPECT_EQ(shown[0].mType & Platform::MB_DEFMASK, Platform::MB_DEFBUTTON2);
}

TEST_F(CrashWindowsTest, TheApplicationSetsItsTextsAndNoHostByDefault)
{
    // With the start position 0, rfind can match only at the very beginning, so a result of 0
    // means that the text starts with the given words. Any other text gives npos.
    LumoApp app;
    app.ApplyCrashDialogTexts();
    EXPECT_EQ(GetCrashWindowSettings().mCrashText.rfind(L"An unexpected error has occured!  Pressing", 0),
              0u);
    EXPECT_EQ(GetCrashWindowSettings().mConnectFailedText.rfind(L"Failed to connect to Halvane servers.", 0),
              0u);
    EXPECT_TRUE(GetCrashWindowSettings().mReportHost.empty());
    ASSERT_NE(app.mInternetManager, nullptr);
    EXPECT_TRUE(app.mInternetManager->mEntries.empty());
}

/*
 * Tests the program that shows the crash windows outside the crashed process, and the hand-off
 * file that tells it what to show and send. One test checks the byte format by formatting a
 * CrashHandOff, parsing it back and damaging its bytes. Another forks a child that really crashes
 * and compares what a loopback server receives with BuildCrashReportRequest. Others call
 * RunCrashWindowsProgramIfAsked directly with files it must refuse or may send from. The last ones
 * click the widget windows through posted messages. Crash settings, report state and the upload
 * transfer sit behind global accessors, so they must be reset between runs.
 */
#include "online/CrashWindowsProgram.h"

#include "app/LumoApp.h"
#include "common/HostileFiles.h"
#include "common/LoopbackServer.h"
#include "common/TestEnv.h"
#include "online/CrashReport.h"
#include "online/CrashWidgetWindows.h"
#include "platform/MessageBox.h"
#include "platform/Window.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

using namespace Lumo;
using LumoTest::LoopbackServer;

namespace {

namespace fs = std::filesystem;

CrashHandOff SampleHandOff()
{
    CrashHandOff handOff;
    handOff.mReport = "Exception: Access Violation\r\nline two";
    handOff.mTitle = "Exception at 0002:00000010";
    handOff.mAttachRecording = true;
    handOff.mRecordingPath = "/data/demo.dmo";
    handOff.mSettings.mCrashText = L"Crashed \u00e9";
    handOff.mSettings.mReportHost = "reports.example:8080";
    handOff.mUpload.mAppRegistered = true;
    handOff.mUpload.mProduct = "Game";
    handOff.mUpload.mVersion = "1.2";
    // The explicit length 3 keeps the NUL inside the value. Built from the bare literal, the
    // string would end after the A, and the round trip would not show that values survive by their
    // length.
    handOff.mUpload.mFields = {{"buildnum", "42"}, {"username", std::string("A\0n", 3)}};
    return handOff;
}

// Overwrites four bytes in place, lowest byte first, so 0xFFFFFFF0 is stored as F0 FF FF FF. The
// string does not grow: at + 3 must lie inside it.
void PutLong(std::string& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; i++)
        bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// Writes to address 16, which is not mapped in a normal process, so the kernel raises SIGSEGV. The
// volatile access keeps the store from being optimised away.
extern "C" __attribute__((noinline)) void CrashForTheWindows()
{
    *reinterpret_cast<volatile int*>(16) = 1;
}

} // namespace

// Every refused input starts from well-formed bytes with one thing changed, apart from the empty
// one, so each case reaches its own check in the parser.
TEST(CrashWindowsProgramTest, HandOffRoundTripAndRefusals)
{
    const CrashHandOff sample = SampleHandOff();
    const std::string bytes = FormatCrashHandOff(sample);
    CrashHandOff read;
    ASSERT_TRUE(ParseCrashHandOff(bytes, read));
    EXPECT_EQ(read.mReport, sample.mReport);
    EXPECT_EQ(read.mTitle, sample.mTitle);
    EXPECT_TRUE(read.mAttachRecording);
    EXPECT_EQ(read.mRecordingPath, sample.mRecordingPath);
    EXPECT_EQ(read.mSettings.mCrashText, sample.mSettings.mCrashText);
    EXPECT_EQ(read.mSettings.mHelpText, sample.mSettings.mHelpText);
    EXPECT_EQ(read.mSettings.mReportHost, sample.mSettings.mReportHost);
    EXPECT_TRUE(read.mUpload.mAppRegistered);
    EXPECT_EQ(read.mUpload.mFields, sample.mUpload.mFields);
    EXPECT_EQ(read.mUpload.mVersion, "1.2");

    // The report's length sits right after the magic and the version.
    std::string huge = bytes;
    PutLong(huge, 8, 0xFFFFFFF0u);
    std::string longer = bytes;
    // One byte too many makes the report swallow the first byte of the title's length. That length
    // is 26, stored as 1A 00 00 00, so the parser next reads 00 00 00 and the title's E (45),
    // which gives 0x45000000, far more than the bytes that remain.
    PutLong(longer, 8, static_cast<uint32_t>(sample.mReport.size() + 1));
    std::string badMagic = bytes;
    badMagic[0] = 'X';
    std::string badFlag = bytes;
    // Skips the magic and version (8 bytes), then each text with its 4-byte length. With a report
    // of 37 bytes and a title of 26 the flag is at 8 + 4 + 37 + 4 + 26 = 79.
    const size_t flagAt = 8 + 4 + sample.mReport.size() + 4 + sample.mTitle.size();
    PutLong(badFlag, flagAt, 2);
    std::string manyFields = FormatCrashHandOff(CrashHandOff());
    // A default hand-off has no fields, so its last four bytes are the field count, here 0.
    // Raising it promises a million entries with no bytes behind them.
    PutLong(manyFields, manyFields.size() - 4, 1000000);
    const std::pair<const char*, std::string> refused[] = {
        {"empty", ""},
        {"cut short", bytes.substr(0, bytes.size() - 1)},
        {"trailing bytes", bytes + "x"},
        {"length beyond the cap", huge},
        {"length beyond the bytes", longer},
        {"wrong magic", badMagic},
        {"flag neither 0 nor 1", badFlag},
        {"a million fields", manyFields},
    };
    for (const auto& [name, hostile] : refused) {
        SCOPED_TRACE(name);
        // Starts as a filled copy, so that a parser which wrote into its output before finding the
        // damage would be noticed: on refusal the report must still be the old one.
        CrashHandOff untouched = sample;
        EXPECT_FALSE(ParseCrashHandOff(hostile, untouched));
        EXPECT_EQ(untouched.mReport, sample.mReport);
    }
}

// A crashed child of ours starts this test program again for the windows; it answers their boxes from
// its command line and posts the report to a loopback server, which sees exactly the built request.
TEST(CrashWindowsProgramTest, ACrashedChildPostsFromAProgramOfItsOwn)
{
    // mAnswers goes to the windows program as its command line. The numbers are message box
    // results: 6 is yes, 1 OK, 2 cancel, 4 retry and 7 no. So 6,1,4 sends, accepts the details and
    // retries after the failure. mRequests counts the posts the server must have seen.
    struct Case
    {
        const char* mName;
        const char* mAnswers;
        std::vector<LoopbackServer::Reply> mReplies;
        size_t mRequests;
    };
    const Case cases[] = {
        {"send", "--box-answers=6,1", {{"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"}}, 1},
        {"retry after a refusal",
         "--box-answers=6,1,4",
         {{"HTTP/1.1 404 Not Found\r\n\r\n"}, {"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"}},
         2},
        {"cancel after a refusal", "--box-answers=6,1,2", {{"HTTP/1.1 500 Oops\r\n\r\n"}}, 1},
        {"close now", "--box-answers=7", {{"HTTP/1.1 200 OK\r\n\r\n"}}, 0},
        {"nobody answers: nothing is sent", "--box-answers=", {{"HTTP/1.1 200 OK\r\n\r\n"}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        // The case's index in the array gives each case its own folder, so files left by one crash
        // cannot satisfy the checks of the next.
        const std::string folder = LumoTest::ScratchDir() + "/crash-program-" + std::to_string(&c - cases);
        fs::remove_all(folder);
        fs::create_directories(folder);
        // With false the server does not run yet, but its port can already be read. The child
        // needs the port in its settings, while Start waits until after the fork, because a fork
        // copies only the calling thread.
        LoopbackServer server(c.mReplies, false);
        const std::string host = "127.0.0.1:" + std::to_string(server.Port());
        pid_t child = fork();
        if (child == 0) {
            // The app is deliberately not deleted: it has to exist when the crash is reported,
            // since the product, version, build number and recording path come from it.
            LumoApp* app = new LumoApp();
            app->mProductName = "Game";
            app->mProductVersion = "1.0";
            app->mBuildNum = 7;
            app->mRecording = true;
            app->mDemoFileName = folder + "/run.dmo";
            GetCrashWindowSettings().mReportHost = host;
            // The host is given twice, once in the settings that travel with the crash and once as
            // an argument for the new program, which posts only when the hand-off's host is the
            // one it is configured with.
            SetCrashWindowsProgramArguments({c.mAnswers, "--report-host=" + host});
            // Both _exit calls mark a failed setup: 99 when the reporter could not be installed,
            // 98 when the bad write did not kill the child. Either one is a normal exit, so
            // WIFSIGNALED is false in the parent and the status is printed. _exit also skips the
            // exit handlers copied from the test process.
            if (!InstallCrashReporter(folder))
                _exit(99);
            CrashForTheWindows();
            _exit(98);
        }
        server.Start();
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        // The child must still die of the original signal, so reporting the crash does not hide it
        // from whoever waits for the process.
        EXPECT_EQ(WTERMSIG(status), SIGSEGV);
        server.Stop();
        const std::vector<std::string> requests = server.Requests();
        ASSERT_EQ(requests.size(), c.mRequests);
        EXPECT_FALSE(fs::exists(folder + "/crashwindows.dat"));
        if (requests.empty())
            continue;

        std::string report = LumoTest::ReadFileBytes(folder + "/crash.txt");
        ASSERT_FALSE(report.empty());
        // The file on disk holds one byte more at its end than the report that is posted, so it is
        // dropped before the comparison.
        report.pop_back();
        const size_t at = report.find("Logical Address: ");
        ASSERT_NE(at, std::string::npos);
        // The label is 17 characters long and the address after it 13, four digits, a colon and
        // eight digits, as in 0002:00000010.
        const std::string title = "Exception at " + report.substr(at + 17, 13);
        // The build date is read from a fresh LumoApp because the child's own app is out of reach
        // here. The build number 7 is the one set in the child.
        const std::map<std::string, std::string> fields = {
            {"builddate", LumoApp().mBuildDate}, {"buildnum", "7"}, {"referid", ""}, {"username", ""}};
        const std::string recording = LumoTest::ReadFileBytes(folder + "/run.dmo");
        // Without this check a missing recording would go unnoticed, since an empty one would also
        // match a request with an empty file part.
        EXPECT_FALSE(recording.empty());
        const std::string expected =
            BuildCrashReportRequest(host, fields, "Game", "1.0", "", title, report, true, recording);
        for (const std::string& request : requests)
            EXPECT_EQ(request, expected);
    }
}

TEST(CrashWindowsProgramTest, AFifoALinkOrAFolderAsTheHandOffIsRefusedAtOnce)
{
    const std::string folder = LumoTest::ScratchDir() + "/crash-hostile";
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::string good = folder + "/elsewhere.dat";
    // The decoy is a valid hand-off. If a link to it were followed it would parse, so the refusal
    // has to come from the kind of file and not from its contents.
    std::ofstream(good, std::ios::binary) << FormatCrashHandOff(SampleHandOff());
    const std::string path = folder + "/crashwindows.dat";
    for (const LumoTest::HostileFile& hostile : LumoTest::HOSTILE_FILES) {
        fs::remove_all(path);
        hostile.mMake(path, good);
        // Opening a FIFO for reading normally blocks until a writer appears, so the deadline turns
        // such a hang into a test failure.
        LumoTest::RunWithDeadline(hostile.mName, [&] {
            std::string option = CRASH_WINDOWS_OPTION;
            char* argv[] = {const_cast<char*>("game"), option.data(), const_cast<char*>(path.c_str()), nullptr};
            int exitCode = 0;
            Platform::MessageBoxScript script;
            // The return value only says that the option was present. The refusal shows in
            // exitCode, which starts at 0 so that the 1 must come from the call.
            EXPECT_TRUE(RunCrashWindowsProgramIfAsked(3, argv, exitCode));
            EXPECT_EQ(exitCode, 1) << hostile.mName;
            EXPECT_TRUE(script.GetShown().empty()) << hostile.mName;
        });
        // symlink_status looks at the entry itself, so a link counts as present without its target
        // being consulted.
        EXPECT_TRUE(fs::exists(fs::symlink_status(path))) << hostile.mName << ": left where it was";
    }
    EXPECT_EQ(LumoTest::ReadFileBytes(good), FormatCrashHandOff(SampleHandOff()));
}

// The hand-off names a file to upload and a host to upload it to; only the crash's own recording, beside
// the hand-off, goes, and only to the host the program is configured with.
TEST(CrashWindowsProgramTest, SendReportUploadsOnlyOurRecordingToOurHost)
{
    const std::string folder = LumoTest::ScratchDir() + "/crash-trust";
    const std::string other = LumoTest::ScratchDir() + "/crash-trust-other";
    fs::remove_all(folder);
    fs::remove_all(other);
    fs::create_directories(folder);
    fs::create_directories(other);
    std::ofstream(folder + "/run.dmo", std::ios::binary) << "RUN-BYTES";
    std::ofstream(folder + "/profile.dat", std::ios::binary) << "SECRET-PROFILE";
    std::ofstream(other + "/secret.dmo", std::ios::binary) << "SECRET-ELSEWHERE";
    // A request count of 1 with no mAttached means that the report still goes out, but without the
    // named file. Both files that must stay private contain the word SECRET, which is searched for
    // in every request.
    struct Case
    {
        const char* mName;
        std::string mRecording;
        bool mOurHost;
        size_t mRequests;
        const char* mAttached;
    };
    // The path with .. begins with the trusted folder's own name, so a plain prefix comparison
    // would accept it although it leads elsewhere. The profile is in the right folder but is not a
    // recording.
    const Case cases[] = {
        {"the crash's recording", folder + "/run.dmo", true, 1, "RUN-BYTES"},
        {"a recording in another folder", other + "/secret.dmo", true, 1, nullptr},
        {"a recording reached through ..", folder + "/../crash-trust-other/secret.dmo", true, 1, nullptr},
        {"a file that is no recording", folder + "/profile.dat", true, 1, nullptr},
        {"another host", folder + "/run.dmo", false, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        LoopbackServer server({{"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"}});
        const std::string host = "127.0.0.1:" + std::to_string(server.Port());
        CrashHandOff handOff = SampleHandOff();
        handOff.mAttachRecording = true;
        handOff.mRecordingPath = c.mRecording;
        handOff.mSettings.mReportHost = host;
        const std::string path = folder + "/crashwindows.dat";
        std::ofstream(path, std::ios::binary) << FormatCrashHandOff(handOff);
        // The hand-off always names the loopback server. In the last case the configured host
        // differs from it, and nothing may arrive.
        SetConfiguredCrashReportHost(c.mOurHost ? host : "reports.example:8080");
        std::string option = CRASH_WINDOWS_OPTION;
        char* argv[] = {const_cast<char*>("game"), option.data(), const_cast<char*>(path.c_str()), nullptr};
        int exitCode = 1;
        {
            Platform::MessageBoxScript script;
            script.Answer({Platform::IDYES, Platform::IDOK});
            EXPECT_TRUE(RunCrashWindowsProgramIfAsked(3, argv, exitCode));
        }
        EXPECT_EQ(exitCode, 0);
        server.Stop();
        const std::vector<std::string> requests = server.Requests();
        ASSERT_EQ(requests.size(), c.mRequests);
        for (const std::string& request : requests) {
            EXPECT_EQ(request.find("SECRET"), std::string::npos);
            if (c.mAttached != nullptr)
                EXPECT_NE(request.find(c.mAttached), std::string::npos);
        }
        // The program ran inside this process and took over the hand-off's settings, so the shared
        // state is cleared before the next case reads it.
        SetConfiguredCrashReportHost("");
        GetCrashWindowSettings() = CrashWindowSettings();
        GetCrashReportState() = CrashReportState();
        GetCrashUploadTransfer().Reset();
    }
}

TEST(CrashWindowsProgramTest, AStrangerFileIsNeitherShownNorDeleted)
{
    const std::string path = LumoTest::ScratchDir() + "/not-a-hand-off.txt";
    std::ofstream(path) << "precious";
    std::string option = CRASH_WINDOWS_OPTION;
    char* argv[] = {const_cast<char*>("game"), option.data(), const_cast<char*>(path.c_str()), nullptr};
    int exitCode = 0;
    Platform::MessageBoxScript script;
    EXPECT_TRUE(RunCrashWindowsProgramIfAsked(3, argv, exitCode));
    EXPECT_EQ(exitCode, 1);
    EXPECT_EQ(LumoTest::ReadFileBytes(path), "precious");
    EXPECT_TRUE(script.GetShown().empty());
    // Without the option the call returns false, which tells the caller to go on as the normal
    // program. The counts 3 and 2 leave out the closing null.
    char* plain[] = {const_cast<char*>("game"), const_cast<char*>("-windowed"), nullptr};
    EXPECT_FALSE(RunCrashWindowsProgramIfAsked(2, plain, exitCode));
}

namespace {

// The widget windows on the dummy driver's windows, clicked through the window layer's own queue.
class CrashWidgetWindowsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Platform::InitWindowing());
        SetCrashWidgetWindowsForTest(true);
    }
    // Runs after each test. The hook goes first because it refers to locals of a test that has
    // already ended, and windowing is shut down last.
    void TearDown() override
    {
        SetCrashWindowOpenedHook({});
        SetCrashWidgetWindowsForTest(false);
        GetCrashWindowSettings() = CrashWindowSettings();
        GetCrashReportState() = CrashReportState();
        GetCrashUploadTransfer().Reset();
        Platform::QuitWindowing();
    }
    // Posts the messages instead of handling them at once, so they wait in the queue until the
    // window's own loop runs. It is static because a hook that captures only its local list calls
    // it without a fixture object.
    static void Click(uint32_t window, int x, int y)
    {
        Platform::PostMessage(window, Platform::WM_MOUSEMOVE, 0, Platform::MakeLParam(x, y));
        Platform::PostMessage(window, Platform::WM_LBUTTONDOWN, Platform::MK_LBUTTON,
                              Platform::MakeLParam(x, y));
        Platform::PostMessage(window, Platform::WM_LBUTTONUP, 0, Platform::MakeLParam(x, y));
    }
};

using Layout = CrashWindowLayout;
// The clicks aim at the middle of a button, away from its edges. The same points serve the crash
// window and the details window, and the close button is taken to be as wide as the send button.
constexpr int BUTTON_Y = Layout::SEND_Y + Layout::BUTTON_H / 2;
constexpr int SEND_CENTER = Layout::SEND_X + Layout::SEND_W / 2;
constexpr int CLOSE_CENTER = Layout::CLOSE_X + Layout::SEND_W / 2;

} // namespace

TEST_F(CrashWidgetWindowsTest, SendTypeAndRetry)
{
    LumoApp app;
    app.mProductName = "Game";
    LoopbackServer server(
        {{"HTTP/1.1 404 Not Found\r\n\r\n"}, {"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"}});
    GetCrashWindowSettings().mReportHost = "127.0.0.1:" + std::to_string(server.Port());
    std::vector<std::string> opened;
    SetCrashWindowOpenedHook([&opened](const std::string& caption, uint32_t window) {
        opened.push_back(caption);
        if (caption == "Fatal Error!") {
            Click(window, SEND_CENTER, BUTTON_Y);
        } else if (caption == "Error Details") {
            // The typed keys become the description expected below: the return is stored as CR LF,
            // the backspace removes the e of broke, and x follows, giving "it\r\nbrokx".
            for (char c : std::string("it\rbroke\bx"))
                Platform::PostMessage(window, Platform::WM_CHAR, static_cast<unsigned char>(c), 0);
            Click(window, SEND_CENTER, BUTTON_Y);
        }
    });
    Platform::MessageBoxScript script;
    script.Answer({Platform::IDRETRY});
    ShowCrashWindow("the report", "Exception at 0001:00000004");

    // Submitting Report is listed once although two requests arrive, so a retry does not open a
    // second progress window.
    EXPECT_EQ(opened, (std::vector<std::string>{"Fatal Error!", "Error Details", "Submitting Report"}));
    ASSERT_EQ(script.GetShown().size(), 1u);
    EXPECT_EQ(script.GetShown()[0].mWideCaption, L"Connection Failed");
    const std::string expected = BuildCrashReportRequest(
        GetCrashWindowSettings().mReportHost, app.GetCrashReportParams(), "Game", app.mProductVersion,
        "it\r\nbrokx", "Exception at 0001:00000004", "the report", false, "");
    const std::vector<std::string> requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0], expected);
    EXPECT_EQ(requests[1], expected);
}

TEST_F(CrashWidgetWindowsTest, CloseDisabledSendAndAbort)
{
    struct Case
    {
        const char* mName;
        bool mHost;
        bool mApp;
        // Clicks on the crash window, then on the details window.
        int mCrashClickX;
        // Not an exact count of requests: above zero it means that a post was begun, and so the
        // transfer must end as aborted instead of idle.
        int mRequests;
        std::vector<std::string> mOpened;
    };
    const Case cases[] = {
        {"no host: one wide Close Now", false, true, SEND_CENTER, 0, {"Fatal Error!"}},
        {"close now", true, true, CLOSE_CENTER, 0, {"Fatal Error!"}},
        // A disabled button takes no click; the window closes from its frame instead.
        {"no application: send disabled", true, false, SEND_CENTER, 0, {"Fatal Error!"}},
        {"abort the details", true, true, SEND_CENTER, 0, {"Fatal Error!", "Error Details"}},
        {"closing the progress window aborts the post",
         true,
         true,
         SEND_CENTER,
         1,
         {"Fatal Error!", "Error Details", "Submitting Report"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        // ShowCrashWindow is not handed the app, so whether a LumoApp exists at that moment is
        // what decides if sending is possible.
        std::unique_ptr<LumoApp> app = c.mApp ? std::make_unique<LumoApp>() : nullptr;
        LoopbackServer server({{"", true}});
        GetCrashWindowSettings().mReportHost = c.mHost ? "127.0.0.1:" + std::to_string(server.Port()) : "";
        std::vector<std::string> opened;
        const bool abortDetails = c.mOpened.size() == 2;
        SetCrashWindowOpenedHook([&](const std::string& caption, uint32_t window) {
            opened.push_back(caption);
            if (caption == "Fatal Error!") {
                Click(window, c.mCrashClickX, BUTTON_Y);
                // Follows the click in the queue. When the click already ended the window this
                // changes nothing, and when the button is disabled it is what lets ShowCrashWindow
                // return.
                Platform::PostMessage(window, Platform::WM_CLOSE, 0, 0);
            } else if (caption == "Error Details") {
                Click(window, abortDetails ? CLOSE_CENTER : SEND_CENTER, BUTTON_Y);
            } else {
                Platform::PostMessage(window, Platform::WM_CLOSE, 0, 0);
            }
        });
        ShowCrashWindow("r", "t");
        EXPECT_EQ(opened, c.mOpened);
        EXPECT_EQ(GetCrashUploadTransfer().GetResultCode(),
                  c.mRequests > 0 ? HTTPTransfer::RESULT_ABORTED : HTTPTransfer::RESULT_IDLE);
        server.Stop();
        // The abort can come before the server has a request to record, so both none and one are
        // accepted.
        EXPECT_LE(server.Requests().size(), 1u);
        GetCrashUploadTransfer().Reset();
    }
}

#include "online/CrashReport.h"

#include "app/LumoAppBase.h"
#include "common/TestEnv.h"
#include "platform/Clipboard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cfenv>
#include <malloc.h>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace Lumo;

namespace {

namespace fs = std::filesystem;

// Not null, so the sanitizers let the write reach the hardware.
volatile int* gNowhere = reinterpret_cast<volatile int*>(16);
volatile double gZero = 0.0;

extern "C" __attribute__((noinline)) void CrashByNullWrite()
{
    *gNowhere = 1;
}

extern "C" __attribute__((noinline)) void CrashByAbort()
{
    std::abort();
}

extern "C" __attribute__((noinline)) void CrashByFloatTrap()
{
    feenableexcept(FE_DIVBYZERO);
    volatile double result = 1.0 / gZero;
    (void)result;
}

extern "C" __attribute__((noinline)) void ThrowForNobody()
{
    throw std::runtime_error("nobody catches this");
}

// On a thread of its own (made ready for crashes, as the game's are), which no handler encloses: the
// program ends with the thrower still on the stack, as it does when the game throws. Thrown through the
// noexcept wrapper below, clang would unwind to the wrapper first.
extern "C" __attribute__((noinline)) void CrashByUncaughtException()
{
    std::thread([] {
        Platform::PrepareThreadForCrashes();
        ThrowForNobody();
    }).join();
}

// A thread the program never made ready for crashes (a library's, say): under the sanitizers its signals
// arrive on their small stack, which the full report once ran off.
extern "C" __attribute__((noinline)) void CrashByUncaughtExceptionOnAnUnpreparedThread()
{
    std::thread(ThrowForNobody).join();
}

extern "C" __attribute__((noinline)) void CrashByNullWriteOnAnUnpreparedThread()
{
    std::thread(CrashByNullWrite).join();
}

volatile bool gKeepRecursing = true;

extern "C" __attribute__((noinline)) void CrashByStackOverflow(int depth)
{
    volatile char pad[1024];
    pad[0] = static_cast<char>(depth);
    if (gKeepRecursing)
        CrashByStackOverflow(depth + 1);
    pad[1] = pad[0];
}

// The program's other threads make themselves ready for crashes as they start, as the game's do.
extern "C" __attribute__((noinline)) void CrashByNullWriteOnAThread()
{
    std::thread([] {
        Platform::PrepareThreadForCrashes();
        CrashByNullWrite();
    }).join();
}

extern "C" __attribute__((noinline)) void CrashByStackOverflowOnAThread()
{
    std::thread([] {
        Platform::PrepareThreadForCrashes();
        CrashByStackOverflow(0);
    }).join();
}

// Runs the crash in a child of ours with the reporter installed and an application recording input;
// the child's recording writer leaves the recording's last bits beside the report.
int CrashInChild(const std::string& folder, void (*crash)(), pid_t* childOut = nullptr,
                 LumoAppBase* (*makeApp)(const std::string& folder) = nullptr)
{
    pid_t child = fork();
    if (child == 0) {
        LumoAppBase* app = makeApp != nullptr ? makeApp(folder) : new LumoAppBase();
        app->mRecording = true;
        SetCrashRecordingWriter([app, folder] {
            Buffer& events = app->mDemoBuffer;
            size_t end = events.GetSizeMark();
            events.SetReadPos(end - 6);
            int flag = events.ReadNumBits(1, false);
            int code = events.ReadNumBits(5, false);
            std::ofstream(folder + "/recording-end.txt") << flag << " " << code;
            return true;
        });
        // The windows stand-in keeps what the clipboard held while the windows were up.
        SetCrashWindowsRunner([folder](const std::string&, const std::string&) {
            std::ofstream(folder + "/clipboard.txt", std::ios::binary) << Platform::GetClipboardText();
        });
        if (!InstallCrashReporter(folder))
            _exit(99);
        // Out of the test framework's reach, so an exception here is uncaught.
        [crash]() noexcept { crash(); }();
        _exit(98);
    }
    if (childOut != nullptr)
        *childOut = child;
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}

// The sanitizers' allocation hooks, when the program has them; plain builds count the allocator's bytes.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                         void (*)(const volatile void*))
    __attribute__((weak));
std::atomic<long> gAllocations{0};
long gAllocationsBefore = 0;
int gAllocationPipe = -1;

long Allocations()
{
    if (__sanitizer_install_malloc_and_free_hooks != nullptr)
        return gAllocations.load();
    return static_cast<long>(mallinfo2().uordblks + mallinfo2().hblkhd);
}

void ReportAllocationsSinceTheCrash(const Platform::CrashInfo&)
{
    long since = Allocations() - gAllocationsBefore;
    (void)!write(gAllocationPipe, &since, sizeof(since));
}

} // namespace

TEST(CrashReportTest, TheSignalPathAllocatesNothing)
{
    std::string folder = LumoTest::ScratchDir() + "/crash-no-alloc";
    fs::remove_all(folder);
    fs::create_directories(folder);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        gAllocationPipe = fds[1];
        if (__sanitizer_install_malloc_and_free_hooks != nullptr)
            __sanitizer_install_malloc_and_free_hooks([](const volatile void*, size_t) { gAllocations++; },
                                                      [](const volatile void*) {});
        // The counter sees an allocation at all: otherwise a zero below would prove nothing.
        long probe = Allocations();
        void* volatile block = std::malloc(4096);
        long seen = Allocations() - probe;
        std::free(block);
        (void)!write(gAllocationPipe, &seen, sizeof(seen));
        Platform::CrashSetup setup;
        setup.mCrashFilePath = folder + "/crash.txt";
        setup.mNameOf = GetExceptionName;
        setup.mReport = ReportAllocationsSinceTheCrash;
        if (!Platform::InstallCrashHandler(setup))
            _exit(99);
        gAllocationsBefore = Allocations();
        [] () noexcept { CrashByNullWrite(); }();
        _exit(98);
    }
    close(fds[1]);
    long counts[2] = {-1, -1};
    EXPECT_EQ(read(fds[0], &counts[0], sizeof(long)), static_cast<ssize_t>(sizeof(long)));
    EXPECT_EQ(read(fds[0], &counts[1], sizeof(long)), static_cast<ssize_t>(sizeof(long)));
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_GT(counts[0], 0);
    // From the fault to the report routine: the capture and the first report, on fixed buffers only.
    EXPECT_EQ(counts[1], 0);
    EXPECT_EQ(LumoTest::ReadFileBytes(folder + "/crash.txt").rfind("Exception: Access Violation (code 0xc0000005)", 0), 0u);
}

TEST(CrashReportTest, ACrashedChildLeavesItsReport)
{
    struct Case
    {
        const char* mName;
        void (*mCrash)();
        int mSignal;
        const char* mFirstLine;
        const char* mFunction;
    };
    const Case cases[] = {
        {"null write", CrashByNullWrite, SIGSEGV, "Exception: Access Violation (code 0xc0000005) at address ",
         "CrashByNullWrite"},
        {"abort", CrashByAbort, SIGABRT, "Unknown exception: (code 0x40000015) at address ", "CrashByAbort"},
        {"floating-point trap", CrashByFloatTrap, SIGFPE,
         "Exception: Divide by Zero (code 0xc000008e) at address ", "CrashByFloatTrap"},
        {"uncaught exception", CrashByUncaughtException, SIGABRT,
         "Unknown exception: (code 0xe06d7363) at address ", "ThrowForNobody"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        std::string folder = LumoTest::ScratchDir() + "/crash-" + std::to_string(&c - cases);
        fs::remove_all(folder);
        fs::create_directories(folder);
        int status = CrashInChild(folder, c.mCrash);
        ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
        EXPECT_EQ(WTERMSIG(status), c.mSignal);

        std::string report = LumoTest::ReadFileBytes(folder + "/crash.txt");
        EXPECT_EQ(report.rfind(c.mFirstLine, 0), 0u) << report;
        EXPECT_NE(report.find("\r\nModule: "), std::string::npos);
        EXPECT_NE(report.find("\r\nLogical Address: "), std::string::npos);
        EXPECT_NE(report.find(c.mFunction), std::string::npos) << report;
        EXPECT_NE(report.find("\r\nRIP:"), std::string::npos);
        EXPECT_NE(report.find("\r\nOS Ver: "), std::string::npos);
        EXPECT_EQ(report.find(getenv("HOME") != nullptr ? std::string("HOME=") : std::string("\x01")),
                  std::string::npos);
        struct stat info;
        ASSERT_EQ(stat((folder + "/crash.txt").c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        // The recording was closed with the end event.
        EXPECT_EQ(LumoTest::ReadFileBytes(folder + "/recording-end.txt"), "0 31");
        // The layer's display and sound libraries state their versions after the system line.
        EXPECT_NE(report.find("\r\nDDraw Ver: SDL 2."), std::string::npos) << report;
        EXPECT_NE(report.find("\r\nDSound Ver: SDL 2."), std::string::npos) << report;
        EXPECT_LT(report.find("\r\nOS Ver: "), report.find("\r\nDDraw Ver: "));
        // The clipboard holds the report while the windows are up (no map file here, so the same text).
        EXPECT_EQ(LumoTest::ReadFileBytes(folder + "/clipboard.txt") + "\n", report);
    }
}

namespace {

// The application hears of the crash before the report is made; what it touches may be what the crash
// broke or left locked, and a fault or a hang of its own in there still leaves the whole report, the
// recording and the windows.
enum class Hearing { Quietly, Faulting, Hanging };

struct HearingApp : LumoAppBase
{
    std::string mFolder;
    Hearing mHearing = Hearing::Quietly;
    void OnCrash() override
    {
        LumoAppBase::OnCrash();
        // The signal handler's first lines may be there; the full report may not.
        std::ifstream in(mFolder + "/crash.txt", std::ios::binary);
        const std::string report((std::istreambuf_iterator<char>(in)), {});
        std::ofstream(mFolder + "/heard.txt")
            << "report " << (report.find("OS Ver: ") != std::string::npos) << " clipboard "
            << Platform::GetClipboardText().size() << " crashed " << mCrashed;
        if (mHearing == Hearing::Faulting)
            CrashByNullWrite();
        // As if waiting for a lock the crashed thread holds.
        while (mHearing == Hearing::Hanging)
            pause();
    }
};

} // namespace

TEST(CrashReportTest, TheApplicationHearsOfTheCrashFirst)
{
    struct Case
    {
        const char* mName;
        void (*mCrash)();
        int mSignal;
        Hearing mHearing;
    };
    const Case cases[] = {
        {"null write", CrashByNullWrite, SIGSEGV, Hearing::Quietly},
        {"null write, and the application faults too", CrashByNullWrite, SIGSEGV, Hearing::Faulting},
        {"uncaught exception", CrashByUncaughtException, SIGABRT, Hearing::Quietly},
        {"uncaught exception, and the application faults too", CrashByUncaughtException, SIGABRT,
         Hearing::Faulting},
        {"null write on an unprepared thread", CrashByNullWriteOnAnUnpreparedThread, SIGSEGV, Hearing::Quietly},
        {"uncaught exception on an unprepared thread, and the application faults too",
         CrashByUncaughtExceptionOnAnUnpreparedThread, SIGABRT, Hearing::Faulting},
        {"null write, and the application hangs", CrashByNullWrite, SIGSEGV, Hearing::Hanging},
        {"null write on an unprepared thread, and the application hangs", CrashByNullWriteOnAnUnpreparedThread,
         SIGSEGV, Hearing::Hanging},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        const std::string folder = LumoTest::ScratchDir() + "/crash-first-" + std::to_string(&c - cases);
        fs::remove_all(folder);
        fs::create_directories(folder);
        static Hearing hearing;
        hearing = c.mHearing;
        const auto started = std::chrono::steady_clock::now();
        int status = CrashInChild(folder, c.mCrash, nullptr, [](const std::string& where) -> LumoAppBase* {
            auto* app = new HearingApp();
            app->mFolder = where;
            app->mHearing = hearing;
            return app;
        });
        // A hang is given up after the step's few seconds, long before the watchdog's thirty.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(15));
        ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
        // The crash's own signal ends the process, not a second fault or the watchdog.
        EXPECT_EQ(WTERMSIG(status), c.mSignal);
        EXPECT_EQ(LumoTest::ReadFileBytes(folder + "/heard.txt"), "report 0 clipboard 0 crashed 1");
        const std::string report = LumoTest::ReadFileBytes(folder + "/crash.txt");
        EXPECT_NE(report.find("\r\nOS Ver: "), std::string::npos) << report;
        EXPECT_EQ(LumoTest::ReadFileBytes(folder + "/recording-end.txt"), "0 31");
        EXPECT_EQ(LumoTest::ReadFileBytes(folder + "/clipboard.txt") + "\n", report);
    }
}

// A second thread that faults while the report of the first crash is under way waits for it: the report,
// the recording and the windows all happen, and the first crash's signal ends the process.
TEST(CrashReportTest, AnotherThreadsFaultWaitsForTheReportUnderWay)
{
    const std::string folder = LumoTest::ScratchDir() + "/crash-second-thread";
    fs::remove_all(folder);
    fs::create_directories(folder);
    pid_t child = fork();
    if (child == 0) {
        new LumoAppBase();
        SetCrashWindowsRunner([folder](const std::string&, const std::string&) {
            std::atomic<long> second{0};
            std::thread([&second] {
                second = static_cast<long>(gettid());
                CrashByNullWrite();
            }).detach();
            // Until the second thread sleeps in the handler, or for at most ten seconds.
            std::string state;
            for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                 state != "S" && std::chrono::steady_clock::now() < until;) {
                std::this_thread::yield();
                if (second == 0)
                    continue;
                std::ifstream stat("/proc/self/task/" + std::to_string(second.load()) + "/stat");
                std::string text((std::istreambuf_iterator<char>(stat)), {});
                size_t close = text.rfind(')');
                state = close != std::string::npos && close + 2 < text.size() ? text.substr(close + 2, 1) : "";
            }
            std::ofstream(folder + "/windows.txt") << "second thread " << state;
        });
        if (!InstallCrashReporter(folder))
            _exit(99);
        CrashByAbort();
        _exit(98);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGABRT);
    EXPECT_EQ(LumoTest::ReadFileBytes(folder + "/windows.txt"), "second thread S");
    EXPECT_NE(LumoTest::ReadFileBytes(folder + "/crash.txt").find("\r\nOS Ver: "), std::string::npos);
}

TEST(CrashReportTest, ACrashOnAnotherThreadIsReported)
{
    struct Case
    {
        const char* mName;
        void (*mCrash)();
        const char* mFunction;
        const char* mFirstLine;
    };
    // The overflow leaves the thread no stack of its own to report on: only its alternate stack.
    const Case cases[] = {
        {"null write", CrashByNullWriteOnAThread, "CrashByNullWrite",
         "Exception: Access Violation (code 0xc0000005) at address "},
        {"stack overflow", CrashByStackOverflowOnAThread, "CrashByStackOverflow",
         "Exception: Stack Overflow (code 0xc00000fd) at address "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        std::string folder = LumoTest::ScratchDir() + "/crash-thread-" + std::to_string(&c - cases);
        fs::remove_all(folder);
        fs::create_directories(folder);
        pid_t child = 0;
        int status = CrashInChild(folder, c.mCrash, &child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
        EXPECT_EQ(WTERMSIG(status), SIGSEGV);
        std::string report = LumoTest::ReadFileBytes(folder + "/crash.txt");
        EXPECT_EQ(report.rfind(c.mFirstLine, 0), 0u) << report;
        EXPECT_NE(report.find(c.mFunction), std::string::npos) << report;
        EXPECT_NE(report.find("\r\nOS Ver: "), std::string::npos) << report;
        // Not the main thread: its id is the process's.
        char mainThread[32];
        std::snprintf(mainThread, sizeof(mainThread), " in thread %X\r\n", static_cast<unsigned>(child));
        EXPECT_EQ(report.find(mainThread), std::string::npos) << report;
        EXPECT_NE(report.find(" in thread "), std::string::npos);
    }
}

TEST(CrashReportTest, CrashFileIsNotWrittenThroughALink)
{
    std::string folder = LumoTest::ScratchDir() + "/crash-link";
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::string victim = folder + "/victim.txt";
    std::ofstream(victim) << "keep";
    fs::create_symlink(victim, folder + "/crash.txt");
    CrashInChild(folder, CrashByNullWrite);
    EXPECT_EQ(LumoTest::ReadFileBytes(victim), "keep");
    EXPECT_FALSE(fs::is_symlink(folder + "/crash.txt"));
    EXPECT_EQ(LumoTest::ReadFileBytes(folder + "/crash.txt").rfind("Exception: Access Violation", 0), 0u);
}

TEST(CrashReportTest, ExceptionNamesAndHexParsing)
{
    EXPECT_STREQ(GetExceptionName(0xC0000005), "Access Violation");
    EXPECT_STREQ(GetExceptionName(0x00000000), "Wait 0");
    EXPECT_EQ(GetExceptionName(0x40000015), nullptr);
    uint32_t value = 7;
    EXPECT_TRUE(HexToUInt("", value));
    EXPECT_EQ(value, 0u);
    EXPECT_TRUE(HexToUInt("00aF", value));
    EXPECT_EQ(value, 0xAFu);
    EXPECT_FALSE(HexToUInt("12g", value));
    EXPECT_EQ(StripFolder("a/b\\c.exe"), "c.exe");
    EXPECT_EQ(StripFolder("c.exe"), "c.exe");
    EXPECT_EQ(Platform::CrashCodeForSignal(SIGBUS, BUS_ADRALN, false), 0x80000002u);
    EXPECT_EQ(Platform::CrashCodeForSignal(SIGSEGV, 0, true), 0xC00000FDu);
    EXPECT_EQ(Platform::CrashCodeForSignal(SIGILL, ILL_PRVOPC, false), 0xC0000096u);
}

TEST(CrashReportTest, MapFileAnnotation)
{
    // Symbol lines: ':' at 5, section at 1-4, offset at 6-13, a blank at 20 and the name from 21.
    const std::string map =
        " 0001:00000000       Foo0001:00000000 00401000 f a.obj\r\n"
        " 0001:00000100       Bar 00401100 f a.obj\r\n"
        " 0002:00000010       NoBlankAfterTheName\r\n"
        "Line numbers for a.obj(src/a.cpp) segment .text\r\n" +
        std::string("    12 0001:00000100    13 0001:00000110    14 0001:00000120    15 0001:") +
        "00000130\r\n";
    struct Case
    {
        const char* mName;
        const char* mReport;
        const char* mExpected;
    };
    const Case cases[] = {
        {"exact symbol", "at 0001:00000100\r\n", "at Bar\r\n    src/a.cpp line 12 +0x0\r\n"},
        {"displacement", "0001:00000114", "Bar+0x14\r\n    src/a.cpp line 13 +0x4"},
        // The inserted name holds an address of its own; it is not rewritten again.
        {"self-matching name", "0001:00000004", "Foo0001:00000000+0x4"},
        {"no symbol in the section", "0002:00000020", "0002:00000020"},
        {"no hex offset", "Face::Draw aded: 0001:0000", "Face::Draw aded: 0001:0000"},
        {"longer number", "10001:00000004", "10001:00000004"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        EXPECT_EQ(AnnotateWithMapFile(c.mReport, map), c.mExpected);
    }
    EXPECT_EQ(AnnotateWithMapFile("0001:00000004", ""), "0001:00000004");
}

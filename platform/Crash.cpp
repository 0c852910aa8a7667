#include "platform/Crash.h"

#include <cxxabi.h>
#include <elfutils/libdwfl.h>
#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <pthread.h>
#include <setjmp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>

namespace Platform {

namespace {

const int SIGNALS[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int SIGNAL_COUNT = sizeof(SIGNALS) / sizeof(SIGNALS[0]);
constexpr size_t ALT_STACK_BYTES = 256 * 1024;
// The full report runs on a stack of its own: the stack a signal arrives on may be anyone's, down to the
// few dozen kilobytes a sanitizer gives a thread that was never made ready for crashes.
constexpr size_t REPORT_STACK_BYTES = 4 * 1024 * 1024;
constexpr uint32_t CODE_CXX_EXCEPTION = 0xE06D7363;

// Everything the handler touches exists before it runs: no allocation after the signal.
char gCrashPath[PATH_MAX];
const char* (*gNameOf)(uint32_t) = nullptr;
void (*gReport)(const CrashInfo&) = nullptr;
unsigned gWatchdogSeconds = 30;
unsigned gStepSeconds = 3;
struct sigaction gPrevious[SIGNAL_COUNT];
bool gInstalled = false;
std::terminate_handler gPreviousTerminate = nullptr;
std::atomic<bool> gInCrash{false};
std::atomic<long> gCrashThread{0};
// The report's stack, with a guard page below it, and the two contexts the handler switches between.
char* gReportStack = nullptr;
size_t gReportStackBytes = 0;
ucontext_t gReportContext;
ucontext_t gHandlerContext;
// Set while a guarded step of the report runs; a fault inside it jumps back here.
std::atomic<bool> gInStep{false};
sigjmp_buf gStepJump;
std::atomic<bool> gTerminating{false};
CrashInfo gInfo;
char gText[8192];
alignas(16) char gMainAltStack[ALT_STACK_BYTES];
// The lowest address of each prepared thread's stack, so a fault just below it reads as an overflow.
thread_local uintptr_t tStackLow = 0;

void NoteThreadStack()
{
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) != 0)
        return;
    void* low = nullptr;
    size_t size = 0;
    if (pthread_attr_getstack(&attributes, &low, &size) == 0)
        tStackLow = reinterpret_cast<uintptr_t>(low);
    pthread_attr_destroy(&attributes);
}

// A fixed-size text that only appends; what does not fit is dropped.
class FixedText
{
public:
    FixedText(char* buffer, size_t capacity) : mBuffer(buffer), mCapacity(capacity) {}
    void Add(const char* text)
    {
        while (text != nullptr && *text != 0 && mLength < mCapacity)
            mBuffer[mLength++] = *text++;
    }
    void Hex(uint64_t value, int minDigits, bool lower)
    {
        const char* digits = lower ? "0123456789abcdef" : "0123456789ABCDEF";
        char reversed[16];
        int count = 0;
        do {
            reversed[count++] = digits[value & 15];
            value >>= 4;
        } while (value != 0 && count < 16);
        while (count < minDigits && count < 16)
            reversed[count++] = '0';
        while (count > 0 && mLength < mCapacity)
            mBuffer[mLength++] = reversed[--count];
    }
    size_t Length() const { return mLength; }

private:
    char* mBuffer;
    size_t mCapacity;
    size_t mLength = 0;
};

void WriteAll(int fd, const char* bytes, size_t count)
{
    while (count > 0) {
        ssize_t done = write(fd, bytes, count);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return;
        bytes += done;
        count -= static_cast<size_t>(done);
    }
}

void FillFromContext(CrashInfo& info, void* context)
{
#if defined(__x86_64__)
    const ucontext_t* uc = static_cast<const ucontext_t*>(context);
    const greg_t* r = uc->uc_mcontext.gregs;
    const int order[9] = {REG_RAX, REG_RBX, REG_RCX, REG_RDX, REG_RSI, REG_RDI, REG_RIP, REG_RSP, REG_RBP};
    for (int i = 0; i < 9; i++)
        info.mRegisters[i] = static_cast<uint64_t>(r[order[i]]);
    uint64_t packed = static_cast<uint64_t>(r[REG_CSGSFS]);
    info.mSegments[0] = static_cast<uint16_t>(packed);       // cs
    info.mSegments[4] = static_cast<uint16_t>(packed >> 32); // fs
    info.mSegments[5] = static_cast<uint16_t>(packed >> 16); // gs
    info.mFlags = static_cast<uint64_t>(r[REG_EFL]);
    info.mAddress = static_cast<uintptr_t>(r[REG_RIP]);
#else
    (void)context;
#endif
}

// The first report: what can be said without allocating. The full report replaces it.
void WriteFirstReport(const CrashInfo& info)
{
    int fd = open(gCrashPath, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    fchmod(fd, 0600);
    FixedText text(gText, sizeof(gText));
    const char* name = gNameOf != nullptr ? gNameOf(info.mCode) : nullptr;
    if (name != nullptr) {
        text.Add("Exception: ");
        text.Add(name);
        text.Add(" (code 0x");
    } else {
        text.Add("Unknown exception: (code 0x");
    }
    text.Hex(info.mCode, 1, true);
    text.Add(") at address ");
    text.Hex(info.mAddress, 8, false);
    text.Add(" in thread ");
    text.Hex(static_cast<uint64_t>(info.mThreadId), 1, false);
    text.Add("\r\n\r\nStack:\r\n");
    WriteAll(fd, gText, text.Length());
    backtrace_symbols_fd(info.mFrames, info.mFrameCount, fd);
    close(fd);
}

void RunReport()
{
    // A fault during the report is taken on this stack, below the report's frames: delivered on the
    // alternate stack, it would overwrite the suspended handler the report returns to.
    stack_t off{};
    off.ss_flags = SS_DISABLE;
    stack_t alternate{};
    sigaltstack(&off, &alternate);
    // The signal being handled is blocked, and a fault of a blocked kind would end the process unheard.
    sigset_t crashes;
    sigemptyset(&crashes);
    for (int sig : SIGNALS)
        sigaddset(&crashes, sig);
    pthread_sigmask(SIG_UNBLOCK, &crashes, nullptr);
    gReport(gInfo);
    sigaltstack(&alternate, nullptr);
}

void RunReportOnItsOwnStack()
{
    if (gReportStack == nullptr || getcontext(&gReportContext) != 0) {
        gReport(gInfo);
        return;
    }
    gReportContext.uc_stack.ss_sp = gReportStack;
    gReportContext.uc_stack.ss_size = gReportStackBytes;
    gReportContext.uc_link = &gHandlerContext;
    makecontext(&gReportContext, RunReport, 0);
    if (swapcontext(&gHandlerContext, &gReportContext) != 0)
        gReport(gInfo);
}

void CrashHandler(int signal, siginfo_t* signalInfo, void* context)
{
    const long thread = static_cast<long>(syscall(SYS_gettid));
    if (gInCrash.exchange(true)) {
        if (gCrashThread.load() == thread) {
            // A fault inside a guarded step ends that step only.
            if (gInStep.exchange(false))
                siglongjmp(gStepJump, 1);
            // Any other second fault of the reporting thread ends the process.
            ::signal(signal, SIG_DFL);
            raise(signal);
            return;
        }
        // Another thread's fault waits for the report under way; the process ends when it is done, or
        // when the watchdog runs out.
        sigset_t all;
        sigfillset(&all);
        sigdelset(&all, SIGALRM);
        for (;;)
            sigsuspend(&all);
    }
    gCrashThread = thread;
    CrashInfo& info = gInfo;
    info.mSignal = signal;
    info.mThreadId = thread;
    info.mFaultAddress = reinterpret_cast<uintptr_t>(signalInfo->si_addr);
    FillFromContext(info, context);
    const uintptr_t stackLow = tStackLow;
    bool overflow = signal == SIGSEGV && stackLow != 0 && info.mFaultAddress + 65536 >= stackLow &&
                    info.mFaultAddress < stackLow + 4096;
    info.mCode = signal == SIGABRT && gTerminating
                     ? CODE_CXX_EXCEPTION
                     : CrashCodeForSignal(signal, signalInfo->si_code, overflow);
    info.mFrameCount = backtrace(info.mFrames, CrashInfo::MAX_FRAMES);
    WriteFirstReport(info);

    if (gReport != nullptr) {
        ::signal(SIGALRM, SIG_DFL);
        alarm(gWatchdogSeconds);
        RunReportOnItsOwnStack();
        alarm(0);
    }
    ::signal(signal, SIG_DFL);
    raise(signal);
}

void TerminateHandler()
{
    gTerminating = true;
    abort();
}

void SetAltStack(void* stack, size_t size)
{
    stack_t alt{};
    alt.ss_sp = stack;
    alt.ss_size = size;
    sigaltstack(&alt, nullptr);
}

std::mutex gDwflLock;
Dwfl* gDwfl = nullptr;
const Dwfl_Callbacks DWFL_CALLBACKS = {dwfl_linux_proc_find_elf, dwfl_standard_find_debuginfo, nullptr,
                                       nullptr};

Dwfl* ProcessDwfl()
{
    if (gDwfl == nullptr) {
        gDwfl = dwfl_begin(&DWFL_CALLBACKS);
        if (gDwfl == nullptr)
            return nullptr;
        if (dwfl_linux_proc_report(gDwfl, getpid()) != 0 || dwfl_report_end(gDwfl, nullptr, nullptr) != 0) {
            dwfl_end(gDwfl);
            gDwfl = nullptr;
        }
    }
    return gDwfl;
}

struct SegmentSearch
{
    uintptr_t mAddress = 0;
    bool mFound = false;
    std::string mPath;
    uint32_t mSection = 0;
    uint32_t mOffset = 0;
};

int FindSegment(dl_phdr_info* object, size_t, void* data)
{
    SegmentSearch& search = *static_cast<SegmentSearch*>(data);
    uint32_t number = 0;
    for (int i = 0; i < object->dlpi_phnum; i++) {
        const ElfW(Phdr)& header = object->dlpi_phdr[i];
        if (header.p_type != PT_LOAD)
            continue;
        number++;
        uintptr_t start = object->dlpi_addr + header.p_vaddr;
        if (search.mAddress >= start && search.mAddress < start + header.p_memsz) {
            search.mFound = true;
            search.mSection = number;
            search.mOffset = static_cast<uint32_t>(search.mAddress - start);
            search.mPath = object->dlpi_name != nullptr ? object->dlpi_name : "";
            return 1;
        }
    }
    return 0;
}

} // namespace

uint32_t CrashCodeForSignal(int signal, int code, bool stackOverflow)
{
    switch (signal) {
    case SIGSEGV:
        return stackOverflow ? 0xC00000FD : 0xC0000005;
    case SIGBUS:
        return code == BUS_ADRALN ? 0x80000002 : 0xC0000006;
    case SIGFPE:
        switch (code) {
        case FPE_INTDIV:
            return 0xC0000094;
        case FPE_INTOVF:
            return 0xC0000095;
        case FPE_FLTDIV:
            return 0xC000008E;
        case FPE_FLTOVF:
            return 0xC0000091;
        case FPE_FLTUND:
            return 0xC0000093;
        case FPE_FLTRES:
            return 0xC000008F;
        case FPE_FLTINV:
            return 0xC0000090;
        case FPE_FLTSUB:
            return 0xC000008C;
        default:
            return 0xC0000090;
        }
    case SIGILL:
        return code == ILL_PRVOPC || code == ILL_PRVREG ? 0xC0000096 : 0xC000001D;
    case SIGTRAP:
        return code == TRAP_TRACE ? 0x80000004 : 0x80000003;
    case SIGABRT:
        return 0x40000015;
    default:
        return 0;
    }
}

bool InstallCrashHandler(const CrashSetup& setup)
{
    if (setup.mCrashFilePath.size() >= sizeof(gCrashPath))
        return false;
    std::memcpy(gCrashPath, setup.mCrashFilePath.c_str(), setup.mCrashFilePath.size() + 1);
    gNameOf = setup.mNameOf;
    gReport = setup.mReport;
    gWatchdogSeconds = setup.mWatchdogSeconds;
    gStepSeconds = setup.mStepSeconds;
    // The first backtrace loads the unwinder; done here, the handler's call allocates nothing.
    void* warm[4];
    backtrace(warm, 4);

    NoteThreadStack();
    SetAltStack(gMainAltStack, sizeof(gMainAltStack));
    if (gReportStack == nullptr) {
        const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        void* bytes = mmap(nullptr, REPORT_STACK_BYTES + page, PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
        if (bytes != MAP_FAILED) {
            // The lowest page stays out of reach: a report that runs off its stack faults there.
            mprotect(bytes, page, PROT_NONE);
            gReportStack = static_cast<char*>(bytes) + page;
            gReportStackBytes = REPORT_STACK_BYTES;
        }
    }

    bool ok = true;
    for (int i = 0; i < SIGNAL_COUNT; i++) {
        struct sigaction action
        {};
        action.sa_sigaction = CrashHandler;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        ok = sigaction(SIGNALS[i], &action, gInstalled ? nullptr : &gPrevious[i]) == 0 && ok;
    }
    if (!gInstalled)
        gPreviousTerminate = std::set_terminate(TerminateHandler);
    gInstalled = true;
    return ok;
}

void RemoveCrashHandler()
{
    if (!gInstalled)
        return;
    for (int i = 0; i < SIGNAL_COUNT; i++)
        sigaction(SIGNALS[i], &gPrevious[i], nullptr);
    std::set_terminate(gPreviousTerminate);
    gInstalled = false;
}

void PrepareThreadForCrashes()
{
    struct ThreadStack
    {
        char* mBytes = static_cast<char*>(std::malloc(ALT_STACK_BYTES));
        ThreadStack()
        {
            SetAltStack(mBytes, ALT_STACK_BYTES);
            NoteThreadStack();
        }
        ~ThreadStack()
        {
            stack_t off{};
            off.ss_flags = SS_DISABLE;
            sigaltstack(&off, nullptr);
            std::free(mBytes);
        }
    };
    thread_local ThreadStack stack;
    (void)stack;
}

namespace {

// The alarm during a guarded step: the step's time is up. The alarm goes to the process, so a thread other
// than the reporting one passes it on; outside a step it is the watchdog and ends the process.
void StepDeadline(int)
{
    const long thread = static_cast<long>(syscall(SYS_gettid));
    if (thread != gCrashThread.load()) {
        syscall(SYS_tgkill, getpid(), gCrashThread.load(), SIGALRM);
        return;
    }
    if (gInStep.exchange(false))
        siglongjmp(gStepJump, 1);
    ::signal(SIGALRM, SIG_DFL);
    raise(SIGALRM);
}

uint64_t MonotonicMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000 + static_cast<uint64_t>(now.tv_nsec) / 1000000;
}

} // namespace

bool RunCrashReportStep(void (*step)(void*), void* data)
{
    const bool reporting = gInCrash.load() && gCrashThread.load() == static_cast<long>(syscall(SYS_gettid));
    if (!reporting) {
        step(data);
        return true;
    }
    // The watchdog stands aside while the step runs under its own, shorter alarm, and then goes on with what
    // it had left (at least a second, so it still ends a report that hangs later).
    const unsigned watchdogLeft = alarm(0);
    const uint64_t started = MonotonicMs();
    struct sigaction deadline
    {};
    deadline.sa_handler = StepDeadline;
    sigemptyset(&deadline.sa_mask);
    struct sigaction previous
    {};
    sigaction(SIGALRM, &deadline, &previous);
    sigset_t alarmOnly;
    sigemptyset(&alarmOnly);
    sigaddset(&alarmOnly, SIGALRM);
    sigset_t mask;
    pthread_sigmask(SIG_BLOCK, nullptr, &mask);

    bool finished = false;
    if (sigsetjmp(gStepJump, 1) == 0) {
        // Threads of some libraries block the alarm; the reporting thread may be one of them.
        pthread_sigmask(SIG_UNBLOCK, &alarmOnly, nullptr);
        unsigned limit = gStepSeconds > 0 ? gStepSeconds : 1;
        if (watchdogLeft != 0 && watchdogLeft < limit)
            limit = watchdogLeft;
        gInStep = true;
        alarm(limit);
        step(data);
        alarm(0);
        gInStep = false;
        finished = true;
    }
    alarm(0);
    pthread_sigmask(SIG_SETMASK, &mask, nullptr);
    sigaction(SIGALRM, &previous, nullptr);
    if (watchdogLeft != 0) {
        const uint64_t spent = (MonotonicMs() - started) / 1000;
        alarm(spent + 1 < watchdogLeft ? watchdogLeft - static_cast<unsigned>(spent) : 1);
    }
    return finished;
}

bool GetLogicalAddress(uintptr_t address, std::string& modulePath, uint32_t& section, uint32_t& offset)
{
    SegmentSearch search;
    search.mAddress = address;
    dl_iterate_phdr(FindSegment, &search);
    if (!search.mFound)
        return false;
    if (search.mPath.empty()) {
        char self[PATH_MAX];
        ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
        search.mPath.assign(self, length > 0 ? static_cast<size_t>(length) : 0);
    }
    modulePath = search.mPath;
    section = search.mSection;
    offset = search.mOffset;
    return true;
}

bool GetSymbolForAddress(uintptr_t address, std::string& name, uintptr_t& displacement, std::string& file,
                         int& line)
{
    std::lock_guard<std::mutex> hold(gDwflLock);
    Dwfl* dwfl = ProcessDwfl();
    Dwfl_Module* module = dwfl != nullptr ? dwfl_addrmodule(dwfl, address) : nullptr;
    if (module == nullptr)
        return false;
    GElf_Off symbolOffset = 0;
    GElf_Sym symbol;
    const char* raw =
        dwfl_module_addrinfo(module, address, &symbolOffset, &symbol, nullptr, nullptr, nullptr);
    if (raw == nullptr)
        return false;
    int status = -1;
    char* demangled = abi::__cxa_demangle(raw, nullptr, nullptr, &status);
    name = status == 0 && demangled != nullptr ? demangled : raw;
    std::free(demangled);
    displacement = symbolOffset;
    file.clear();
    line = 0;
    if (Dwfl_Line* source = dwfl_module_getsrc(module, address)) {
        int lineNumber = 0;
        const char* path = dwfl_lineinfo(source, nullptr, &lineNumber, nullptr, nullptr, nullptr);
        if (path != nullptr) {
            file = path;
            line = lineNumber;
        }
    }
    return true;
}

std::string GetSystemVersionLine()
{
    utsname names{};
    if (uname(&names) != 0)
        return "OS Ver: unknown\r\n";
    return std::string("OS Ver: ") + names.sysname + " " + names.release + " " + names.version + " " +
           names.machine + "\r\n";
}

int RunOwnProgramAfterCrash(const std::vector<std::string>& arguments)
{
    alarm(0);
    char self[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (length <= 0)
        return -1;
    self[length] = 0;
    std::vector<char*> argv;
    argv.push_back(self);
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    // The crashed program's own handlers must not run in the child before its exec replaces them.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int sig : SIGNALS)
        sigaddset(&defaults, sig);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    int spawned = posix_spawn(&child, self, nullptr, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0)
        return -1;
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool WritePrivateFile(const std::string& path, const std::string& text)
{
    std::string temporary = path + ".tmp" + std::to_string(getpid());
    unlink(temporary.c_str());
    int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    WriteAll(fd, text.data(), text.size());
    bool ok = fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    // rename replaces a link at the target rather than writing through it.
    if (!ok || rename(temporary.c_str(), path.c_str()) != 0) {
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace Platform

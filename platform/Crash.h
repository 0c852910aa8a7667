#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The stand-in for the unhandled-exception filter: handlers for SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT
// on an alternate stack, plus a terminate handler for uncaught C++ exceptions. The handler itself only does
// what is safe in a signal handler: it fills a fixed record, writes a first report into the crash file
// (opened without following links, mode 0600) and then hands over to the owner's report routine, on a stack
// of its own and guarded by a watchdog alarm. Afterwards the default action runs, so the exit status tells
// the truth. A second fault of the reporting thread ends the process; another thread's fault waits for the
// report.
namespace Platform {

struct CrashInfo
{
    static constexpr int MAX_FRAMES = 64;

    // The exception code the signal stands for (the Windows codes the report's table knows).
    uint32_t mCode = 0;
    int mSignal = 0;
    uintptr_t mAddress = 0;      // the faulting instruction
    uintptr_t mFaultAddress = 0; // the data address, for memory faults
    long mThreadId = 0;
    // x86-64: rax rbx rcx rdx rsi rdi rip rsp rbp; then cs, gs, fs and the flags.
    uint64_t mRegisters[9] = {};
    uint16_t mSegments[6] = {};
    uint64_t mFlags = 0;
    void* mFrames[MAX_FRAMES] = {};
    int mFrameCount = 0;
};

struct CrashSetup
{
    // Where the first report goes; a full report later replaces it.
    std::string mCrashFilePath;
    // The name of an exception code, or null; must be safe in a signal handler (a table look-up).
    const char* (*mNameOf)(uint32_t code) = nullptr;
    // The full report, windows and upload: not signal-safe, run best effort under the watchdog.
    void (*mReport)(const CrashInfo& info) = nullptr;
    // Seconds the report may take before the watchdog ends the process.
    unsigned mWatchdogSeconds = 30;
    // Seconds one guarded step may take before it is given up as if it had faulted, well inside the watchdog,
    // so a step that hangs on what the crash left locked does not take the report down with it.
    unsigned mStepSeconds = 3;
};

// Installs the handlers for the whole process (on the calling thread's alternate stack); false when a
// handler could not be set. Installing again replaces the setup.
bool InstallCrashHandler(const CrashSetup& setup);
// Puts the earlier handlers back.
void RemoveCrashHandler();
// Gives the calling thread an alternate signal stack and notes where its stack ends, so an overflow on it is
// still reported, and reported as one.
void PrepareThreadForCrashes();

// Runs one step of a crash's full report on the reporting thread so that a fault inside it, or its running
// past the step's seconds, ends only the step, which then answers false, and the report goes on; for a step
// that touches what the crash may have left broken or locked. Outside a crash it is a plain call. Steps do
// not nest.
bool RunCrashReportStep(void (*step)(void*), void* data);

// The code a signal stands for, from its number and si_code.
uint32_t CrashCodeForSignal(int signal, int code, bool stackOverflow);

// Where an address lies: the module's path, its loadable segment (from 1) and the offset into it. False,
// touching no memory of the address, when no loaded module holds it.
bool GetLogicalAddress(uintptr_t address, std::string& modulePath, uint32_t& section, uint32_t& offset);
// The function holding an address, demangled, with the displacement and, when debug information says,
// the source file and line. False when no symbol is known.
bool GetSymbolForAddress(uintptr_t address, std::string& name, uintptr_t& displacement, std::string& file,
                         int& line);
// "OS Ver: <system> <release> <version> <machine>".
std::string GetSystemVersionLine();
// Runs our own program again with the arguments after its name and waits for it; its exit status, or -1
// when it could not start. The crash watchdog stops first: the program started here is a clean process of
// its own that may wait for the user as long as it likes.
int RunOwnProgramAfterCrash(const std::vector<std::string>& arguments);
// Replaces a file with the text, mode 0600, through a temporary file; never follows a link at the target.
bool WritePrivateFile(const std::string& path, const std::string& text);

} // namespace Platform

#include "app/LumoAppBase.h"

#include <algorithm>
#include <csignal>
#include <climits>
#include <cstdint>
#include <cstdlib>

#include "foundation/NumberedFiles.h"
#include "foundation/SystemHelpers.h"
#include "online/CrashReport.h"
#include "platform/Crash.h"
#include "platform/Instance.h"
#include "platform/Window.h"

namespace Lumo {

namespace {

// Where numbered recordings live: the data folder, where Init places a relative recording, so the files
// found are the ones written.
std::string NumberedDemoPrefix(const std::string& prefix)
{
    const bool placed = !prefix.empty() && (prefix[0] == '/' || prefix.find(':') != std::string::npos);
    return placed ? prefix : GetAppDataFolder() + prefix;
}

// The status a shell gives a run that the breakpoint signal ended; the deliberate crash ends with it, as a
// real one ends by its signal, without leaving a core file behind.
constexpr int EXIT_CODE_CRASHED = 128 + SIGTRAP;

// A decimal value as atoi reads it (not a number is 0), held to the int range, where atoi has no result.
int64_t CommandLineNumber(const std::string& value)
{
    const long long n = std::strtoll(value.c_str(), nullptr, 10);
    return std::clamp<long long>(n, INT_MIN, INT_MAX);
}

} // namespace

void LumoAppBase::ProcessCommandLine()
{
    const std::string args = GetCommandLineArgs();
    if (!args.empty())
        ParseCommandLine(args);
    mCommandLineDone = true;
}

void LumoAppBase::ParseCommandLine(const std::string& text) { SplitCommandLine(text, false); }

int LumoAppBase::CleanupDemoFiles(const std::string& prefix, int keep, bool deleteOldest)
{
    return DeleteNumberedFiles(prefix, ".dmo", keep, deleteOldest);
}

void LumoAppBase::HandleCmdLineParam(const std::string& name, const std::string& value)
{
    if (name == "-play") {
        mPlaying = true;
        mRecording = false;
    } else if (name == "-record") {
        mRecording = true;
        mPlaying = false;
    } else if (name == "-recnum") {
        const int64_t n = CommandLineNumber(value);
        const int keep = n > 0 ? static_cast<int>(n) : 5;
        const std::string prefix = NumberedDemoPrefix(mDemoPrefix);
        // After the highest number there is none: refused before anything is pruned or overwritten.
        if (CleanupDemoFiles(prefix, keep, false) == INT_MAX) {
            Popup(GetString("INVALID_COMMANDLINE_PARAM", "Invalid command line parameter: ") + name);
            DoExit(EXIT_CODE_REFUSED);
            return;
        }
        const int64_t highest = CleanupDemoFiles(prefix, keep, true);
        mDemoFileName = mDemoPrefix + std::to_string(highest + 1) + ".dmo";
        mRecording = true;
        mPlaying = false;
    } else if (name == "-playnum") {
        const int64_t back = std::max<int64_t>(CommandLineNumber(value) - 1, 0);
        const int64_t highest = CleanupDemoFiles(NumberedDemoPrefix(mDemoPrefix), 0, false);
        mDemoFileName = mDemoPrefix + std::to_string(highest - back) + ".dmo";
        mPlaying = true;
        mRecording = false;
    } else if (name == "-demofile") {
        mDemoFileName = value;
    } else if (name == "-crash") {
        StartCrashReportNow();
    } else if (name == "-screensaver") {
        mIsScreenSaver = true;
    } else if (name == "-changedir") {
        // Taken by the early pass.
    } else {
        Popup(GetString("INVALID_COMMANDLINE_PARAM", "Invalid command line parameter: ") + name);
        DoExit(EXIT_CODE_REFUSED);
    }
}

void LumoAppBase::StartCrashReportNow()
{
    // A report of this very spot, as the crash reporter would write after a fault here; then the program
    // ends as it would after the fault.
    Platform::CrashInfo info;
    info.mCode = 0x80000003; // a breakpoint: what a deliberate stop is called
    info.mAddress = reinterpret_cast<uintptr_t>(__builtin_return_address(0));
    HandleCrash(info);
    DoExit(EXIT_CODE_CRASHED);
}

std::string LumoAppBase::InstanceLockName() const { return mProductName + "Mutex"; }

void LumoAppBase::CheckSingleInstance()
{
    mNotifyMessage = Platform::RegisterWindowMessage(mProductName + "Notify");
    bool alreadyRunning = false;
    mInstanceLock = Platform::InstanceLock::Acquire(InstanceLockName(), alreadyRunning);
    if (alreadyRunning)
        HandleGameAlreadyRunning();
}

void LumoAppBase::HandleGameAlreadyRunning()
{
    if (!mSingleInstance)
        return;
    if (mNotifyMessage != 0)
        NotifyRunningInstance(0, 0);
    DoExit(0);
}

bool LumoAppBase::NotifyRunningInstance(uint32_t code, int32_t param)
{
    Platform::InstanceMessage message;
    message.mCode = code;
    message.mParam = param;
    return Platform::SendToInstance(InstanceLockName(), message);
}

bool LumoAppBase::HandOverToRunningInstance(const std::string& bytes)
{
    Platform::InstanceMessage message;
    message.mCode = mNotifyMessage;
    message.mHasData = true;
    message.mData = bytes;
    return Platform::SendToInstance(InstanceLockName(), message);
}

void LumoAppBase::ProcessInstanceMessages()
{
    if (mInstanceLock == nullptr || mMainWindow == Platform::kNoWindow)
        return;
    for (const Platform::InstanceMessage& message : mInstanceLock->TakeMessages()) {
        if (message.mHasData) {
            // The tag names which program's hand-over this is; the receiver checks it.
            Platform::CopyData data;
            data.mTag = message.mCode;
            data.mSize = static_cast<uint32_t>(message.mData.size());
            data.mData = message.mData.data();
            HandleWindowMessage(mMainWindow, Platform::WM_COPYDATA, 0, reinterpret_cast<intptr_t>(&data));
        } else {
            HandleWindowMessage(mMainWindow, mNotifyMessage, message.mCode, message.mParam);
        }
    }
}

void LumoAppBase::HandleNotifyMessage(uintptr_t code, intptr_t)
{
    // Code 1 asks the running instance to broadcast a message a stranger names; with no window handles to
    // exchange it has no use here, so it is not answered.
    if (code != 0 || mWindowDisabled || mMainWindow == Platform::kNoWindow)
        return;
    if (Platform::GetShowState(mMainWindow) == Platform::ShowState::Minimized)
        Platform::RestoreWindow(mMainWindow);
    Platform::ShowWindow(mMainWindow, true);
}

} // namespace Lumo

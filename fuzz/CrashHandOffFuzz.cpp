// Any byte string as the crash hand-off file the crash windows program is started on: it is read or
// refused whole, and what is read writes back to bytes that read the same.
#include "online/CrashWindowsProgram.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

bool Same(const Lumo::CrashHandOff& a, const Lumo::CrashHandOff& b)
{
    return a.mReport == b.mReport && a.mTitle == b.mTitle && a.mAttachRecording == b.mAttachRecording &&
           a.mRecordingPath == b.mRecordingPath && a.mSettings.mCrashText == b.mSettings.mCrashText &&
           a.mSettings.mHelpText == b.mSettings.mHelpText &&
           a.mSettings.mConnectFailedText == b.mSettings.mConnectFailedText &&
           a.mSettings.mReportHost == b.mSettings.mReportHost &&
           a.mUpload.mAppRegistered == b.mUpload.mAppRegistered && a.mUpload.mProduct == b.mUpload.mProduct &&
           a.mUpload.mVersion == b.mUpload.mVersion && a.mUpload.mFields == b.mUpload.mFields;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    Lumo::CrashHandOff read;
    read.mReport = "untouched";
    if (!Lumo::ParseCrashHandOff(bytes, read)) {
        if (read.mReport != "untouched")
            __builtin_trap();
        return 0;
    }
    Lumo::CrashHandOff again;
    if (!Lumo::ParseCrashHandOff(Lumo::FormatCrashHandOff(read), again) || !Same(read, again))
        __builtin_trap();
    return 0;
}

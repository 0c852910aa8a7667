#pragma once
#include "platform/Crash.h"

#include <cstdint>
#include <functional>
#include <string>

namespace Lumo {

// The process-wide state a crash leaves for the crash windows and the upload.
struct CrashReportState
{
    std::string mTitle;
    std::string mText;
    bool mAttachRecording = false;
    std::string mRecordingPath;
};
CrashReportState& GetCrashReportState();

// The name of an exception code from the table the report uses, or null for an unknown code.
const char* GetExceptionName(uint32_t code);
std::string StripFolder(const std::string& path);
// Every character a hexadecimal digit; an empty text gives 0 and true.
bool HexToUInt(const std::string& text, uint32_t& out);

// Installs the process's crash handler; "crash.txt" goes into the given folder (the per-user data folder).
// The game calls this from its own start-up; a library never installs it behind a program's back.
bool InstallCrashReporter(const std::string& dataFolder);
void RemoveCrashReporter();
std::string GetCrashFilePath();

// The report of a crash, from its first line to the system and application lines; the title is
// "Exception at SSSS:OOOOOOOO".
std::string BuildCrashReport(const Platform::CrashInfo& info, std::string& title);
// Rewrites each logical address "SSSS:OOOOOOOO" (exactly 4 and 8 hex digits) with the symbol a linker map
// file gives for it. Map text beyond the caps is ignored.
std::string AnnotateWithMapFile(const std::string& report, const std::string& mapText);
static constexpr size_t MAX_MAP_FILE_BYTES = 16u * 1024u * 1024u;
static constexpr size_t MAX_MAP_LINE = 4095;

// The whole sequence after the first report: the full report, "crash.txt", the recording closed, and the
// crash windows.
void HandleCrash(const Platform::CrashInfo& info);

// Writes the closed input recording to its file; set by whoever owns the recorder's file format.
void SetCrashRecordingWriter(std::function<bool()> writer);
// Shows the crash windows for the report. Installing the reporter sets the default, the windows in a
// fresh process of our own program (CrashWindowsProgram.h); an empty runner: the process just ends.
void SetCrashWindowsRunner(std::function<void(const std::string& report, const std::string& title)> runner);

} // namespace Lumo

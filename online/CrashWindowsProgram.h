#pragma once
#include "online/CrashWindows.h"

#include <string>
#include <vector>

namespace Lumo {

// Everything the crash windows need, carried from the crashed process to a fresh one of our own program:
// the windows never run on a damaged heap or on whichever thread faulted.
struct CrashHandOff
{
    std::string mReport;
    std::string mTitle;
    bool mAttachRecording = false;
    std::string mRecordingPath;
    CrashWindowSettings mSettings;
    CrashUploadInfo mUpload;
};

// Bytes: "LCWH", a version, then every text as a 32-bit little-endian length and its bytes (wide texts in
// 16-bit units), the fields as a count and pairs.
std::string FormatCrashHandOff(const CrashHandOff& handOff);
// False for anything but a whole, well-formed hand-off within the caps.
bool ParseCrashHandOff(const std::string& bytes, CrashHandOff& handOff);
constexpr size_t MAX_HAND_OFF_TEXT = 4u * 1024u * 1024u;
constexpr size_t MAX_HAND_OFF_FIELDS = 64;

// The option our own program is started with, followed by the hand-off file's path.
constexpr const char* CRASH_WINDOWS_OPTION = "-crashwindows";

// The reporter's windows runner: writes the hand-off file (mode 0600, beside "crash.txt") and runs our
// own program on it, waiting until its windows closed. Without a data folder the windows run here.
void RunCrashWindowsInOwnProcess(const std::string& report, const std::string& title);
// Arguments added after the hand-off file's path (tests pass their own program's options).
void SetCrashWindowsProgramArguments(std::vector<std::string> arguments);

// The host crash reports go to, as this program is configured; a hand-off naming another is not offered
// for sending. Set before RunCrashWindowsProgramIfAsked (empty, the default: no report is sent).
void SetConfiguredCrashReportHost(const std::string& host);

// Called first thing in main: when the program was started for the crash windows, shows them from the
// hand-off (which it then deletes), sets the exit code and returns true.
bool RunCrashWindowsProgramIfAsked(int argc, char** argv, int& exitCode);

} // namespace Lumo

/*
 * Turns a crash into a text report, a file and a pair of texts for the crash windows.
 * InstallCrashReporter fixes the file path and registers HandleCrash, which then drives the rest:
 * it builds the report, copies it to the clipboard, adds names from a map file if one is found,
 * writes the file, finishes a running recording and calls the windows runner last. The path, the
 * recording writer and the runner are file-wide state, read when the crash happens, so a writer or
 * runner set after installation still counts.
 */
#include "online/CrashReport.h"

#include "app/LumoAppBase.h"
#include "online/CrashWindows.h"
#include "online/CrashWindowsProgram.h"
#include "platform/FileSystem.h"
#include "platform/Folders.h"
#include "platform/Modules.h"

#include <cstdio>
#include <map>
#include <utility>

namespace Lumo {

namespace {

struct ExceptionNameEntry
{
    uint32_t mCode;
    const char* mName;
};

// The order is free, because GetExceptionName searches from the top and compares each code.
const ExceptionNameEntry EXCEPTION_NAMES[] = {
    {0x40000005, "Segment Notification"},
    {0x80000003, "Breakpoint"},
    {0x80000004, "Single step"},
    {0x00000000, "Wait 0"},
    {0x00000080, "Abandoned Wait 0"},
    {0x000000C0, "User APC"},
    {0x00000102, "Timeout"},
    {0x00000103, "Pending"},
    {0x80000001, "Guard Page Violation"},
    {0x80000002, "Data Type Misalignment"},
    {0xC0000005, "Access Violation"},
    {0xC0000006, "In Page Error"},
    {0xC0000017, "No Memory"},
    {0xC000001D, "Illegal Instruction"},
    {0xC0000025, "Noncontinuable Exception"},
    {0xC0000026, "Invalid Disposition"},
    {0xC000008C, "Array Bounds Exceeded"},
    {0xC000008D, "Float Denormal Operand"},
    {0xC000008E, "Divide by Zero"},
    {0xC000008F, "Float Inexact Result"},
    {0xC0000090, "Float Invalid Operation"},
    {0xC0000091, "Float Overflow"},
    {0xC0000092, "Float Stack Check"},
    {0xC0000093, "Float Underflow"},
    {0xC0000094, "Integer Divide by Zero"},
    {0xC0000095, "Integer Overflow"},
    {0xC0000096, "Privileged Instruction"},
    {0xC00000FD, "Stack Overflow"},
    {0xC000013A, "Ctrl+C Exit"},
};

std::string gCrashFilePath;
std::function<bool()> gRecordingWriter;
std::function<void(const std::string&, const std::string&)> gWindowsRunner;

// Text beyond 1023 characters is cut off, so pieces of unbounded length, such as source paths, are
// appended outside this call.
template <typename... Args> std::string Format(const char* format, Args... args)
{
    char text[1024];
    std::snprintf(text, sizeof(text), format, args...);
    return text;
}

// Gives section and offset as 4 and 8 hex digits, for example 0001:00001234. AnnotateWithMapFile
// looks for exactly this shape, so the two must change together. When the lookup fails the module
// name comes out empty. The module pointer may be null.
std::string LogicalAddressText(uintptr_t address, std::string* module)
{
    std::string path;
    uint32_t section = 0;
    uint32_t offset = 0;
    if (!Platform::GetLogicalAddress(address, path, section, offset))
        path.clear();
    if (module != nullptr)
        *module = StripFolder(path);
    return Format("%04X:%08X", section, offset);
}

// Lists one line per frame, starting at the frame whose address equals the faulting one; if none
// does, all frames are listed. For later frames the printed address is the return address but the
// lookup uses one byte less: 0x1005 is looked up as 0x1004, still inside the call, even if the
// call was the last instruction of its function. The displacement shown is therefore counted from
// 0x1004.
std::string StackText(const Platform::CrashInfo& info)
{
    // Frames before the faulting instruction are the handler's own.
    int first = 0;
    for (int i = 0; i < info.mFrameCount; i++) {
        if (reinterpret_cast<uintptr_t>(info.mFrames[i]) == info.mAddress) {
            first = i;
            break;
        }
    }
    std::string text;
    for (int i = first; i < info.mFrameCount; i++) {
        uintptr_t pc = reinterpret_cast<uintptr_t>(info.mFrames[i]);
        // A return address points after the call; look up the call itself.
        uintptr_t lookup = i == first ? pc : pc - 1;
        std::string name;
        std::string file;
        uintptr_t displacement = 0;
        int line = 0;
        if (Platform::GetSymbolForAddress(lookup, name, displacement, file, line)) {
            // Keeps the whole line within Format's buffer, so the displacement after a very long
            // name is not lost.
            if (name.size() > 256)
                name.resize(256);
            text += Format("%016llX %s+%llX", static_cast<unsigned long long>(pc), name.c_str(),
                           static_cast<unsigned long long>(displacement));
            text += file.empty() ? std::string("\r\n") : " [" + file + "(" + std::to_string(line) + ")]\r\n";
        } else {
            // Without a symbol the line carries the logical address instead, which the map file
            // may later turn into a name.
            std::string module;
            std::string where = LogicalAddressText(lookup, &module);
            text += Format("%016llX ", static_cast<unsigned long long>(pc)) + where + " " + module + "\r\n";
        }
    }
    return text;
}

std::string RegisterText(const Platform::CrashInfo& info)
{
    // The positions are fixed: 0 to 5 are RAX, RBX, RCX, RDX, RSI and RDI, then come RIP, RSP and
    // RBP.
    const uint64_t* r = info.mRegisters;
    auto x = [](uint64_t v) { return static_cast<unsigned long long>(v); };
    std::string text = Format("RAX:%016llX RBX:%016llX RCX:%016llX RDX:%016llX RSI:%016llX RDI:%016llX\r\n",
                              x(r[0]), x(r[1]), x(r[2]), x(r[3]), x(r[4]), x(r[5]));
    text += Format("RIP:%016llX RSP:%016llX  RBP:%016llX\r\n", x(r[6]), x(r[7]), x(r[8]));
    const uint16_t* s = info.mSegments;
    text += Format("CS:%04X SS:%04X DS:%04X ES:%04X FS:%04X GS:%04X\r\n", s[0], s[1], s[2], s[3], s[4], s[5]);
    text += Format("Flags:%08X\r\n", static_cast<unsigned>(info.mFlags));
    return text;
}

bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// A map file beside the program, when there is one (a development build's).
std::string FindMapText()
{
    std::string folder = Platform::GetProgramFolder();
    if (folder.empty())
        return std::string();
    std::string path;
    Platform::FileFind find;
    Platform::FindData entry;
    // Plain files only: a link or folder named like a map file is passed over.
    for (bool more = find.First(folder + "/*.map", entry); more; more = find.Next(entry)) {
        const uint32_t passedOver =
            Platform::FILE_ATTRIBUTE_DIRECTORY | Platform::FILE_ATTRIBUTE_REPARSE_POINT;
        if ((entry.mAttributes & passedOver) == 0) {
            path = folder + "/" + entry.mName;
            break;
        }
    }
    if (path.empty())
        return std::string();
    std::string text;
    if (std::FILE* file = Platform::OpenFile(path, "rb")) {
        char bytes[65536];
        size_t got;
        // The size is tested before each read, so the text can pass the limit by almost one
        // buffer; the resize below trims that.
        while (text.size() < MAX_MAP_FILE_BYTES && (got = std::fread(bytes, 1, sizeof(bytes), file)) > 0)
            text.append(bytes, got);
        std::fclose(file);
    }
    if (text.size() > MAX_MAP_FILE_BYTES)
        text.resize(MAX_MAP_FILE_BYTES);
    return text;
}

} // namespace

CrashReportState& GetCrashReportState()
{
    static CrashReportState* state = new CrashReportState(); // outlives every static destructor
    return *state;
}

// Null for a code outside the table; BuildCrashReport then words its first line as an unknown
// exception.
const char* GetExceptionName(uint32_t code)
{
    for (const ExceptionNameEntry& entry : EXCEPTION_NAMES)
        if (entry.mCode == code)
            return entry.mName;
    return nullptr;
}

// Either separator counts, so "C:\bin/game.exe" gives "game.exe". A path without one comes back
// whole.
std::string StripFolder(const std::string& path)
{
    size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// On a character that is not a hex digit, out keeps its old value. Empty text succeeds with 0, and
// more than eight digits would lose the upper ones, so callers pass fixed-width fields of four or
// eight.
bool HexToUInt(const std::string& text, uint32_t& out)
{
    uint32_t value = 0;
    for (char c : text) {
        if (!IsHexDigit(c))
            return false;
        // Digits sort before letters in ASCII, so one comparison tells them apart. Setting bit
        // 0x20 makes a letter lower case: 'B' becomes 'b' and gives 11. "1F" thus yields 1 * 16 +
        // 15 = 31.
        int digit = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
        value = value * 16 + static_cast<uint32_t>(digit);
    }
    out = value;
    return true;
}

bool InstallCrashReporter(const std::string& dataFolder)
{
    // The framework's folder texts may use either separator and end in one.
    std::string folder = dataFolder;
    for (char& c : folder)
        if (c == '\\')
            c = '/';
    // "C:\Data\" has become "C:/Data/" and ends as "C:/Data". A lone "/" is kept, so the root does
    // not turn into an empty name.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    if (folder.empty())
        return false;
    // The handler cannot make folders; a first crash must still find its own.
    Platform::CreateFolderPath(folder);
    gCrashFilePath = folder + "/crash.txt";
    Platform::CrashSetup setup;
    setup.mCrashFilePath = gCrashFilePath;
    setup.mNameOf = GetExceptionName;
    setup.mReport = HandleCrash;
    // A runner set before installation is kept; the default only fills the gap.
    if (!gWindowsRunner)
        gWindowsRunner = RunCrashWindowsInOwnProcess;
    return Platform::InstallCrashHandler(setup);
}

void RemoveCrashReporter()
{
    Platform::RemoveCrashHandler();
}

std::string GetCrashFilePath()
{
    return gCrashFilePath;
}

// A writer set here replaces the application's WriteDemoFile during a crash. Its result is not
// looked at.
void SetCrashRecordingWriter(std::function<bool()> writer)
{
    gRecordingWriter = std::move(writer);
}

void SetCrashWindowsRunner(std::function<void(const std::string&, const std::string&)> runner)
{
    gWindowsRunner = std::move(runner);
}

// Builds the text from top to bottom: exception, module and logical address, stack, registers,
// system version, then what the application can add. The title takes the same logical address, as
// in "Exception at 0001:00001234".
std::string BuildCrashReport(const Platform::CrashInfo& info, std::string& title)
{
    std::string report;
    unsigned long long address = info.mAddress;
    if (const char* name = GetExceptionName(info.mCode))
        report = Format("Exception: %s (code 0x%x) at address %08llX in thread %lX\r\n", name, info.mCode,
                        address, static_cast<unsigned long>(info.mThreadId));
    else
        report = Format("Unknown exception: (code 0x%x) at address %08llX in thread %lX\r\n", info.mCode,
                        address, static_cast<unsigned long>(info.mThreadId));
    std::string module;
    std::string logical = LogicalAddressText(info.mAddress, &module);
    report += "Module: " + module + "\r\n";
    report += "Logical Address: " + logical + "\r\n\r\n";
    title = "Exception at " + logical;
    report += StackText(info) + "\r\n";
    report += RegisterText(info) + "\r\n";
    report += Platform::GetSystemVersionLine();
    if (gLumoAppBase != nullptr) {
        const char* const libraries[2][2] = {{"ddraw.dll", "DDraw Ver: "}, {"dsound.dll", "DSound Ver: "}};
        for (const auto& library : libraries) {
            // The library is loaded only to learn the path its version is read from, and is let go
            // at once. One that cannot be loaded simply has no line.
            if (Platform::Module* module = Platform::LoadModule(library[0])) {
                report +=
                    library[1] + gLumoAppBase->GetProductVersion(Platform::GetModulePath(module)) + "\r\n";
                Platform::FreeModule(module);
            }
        }
        std::string lines = gLumoAppBase->GetGameSEHInfo();
        if (!lines.empty())
            report += "\r\n" + lines;
    }
    return report;
}

// Works in two passes: the map text is read into two tables, then the report is copied with each
// known logical address replaced by a name, a displacement and, where known, a source line.
std::string AnnotateWithMapFile(const std::string& report, const std::string& mapText)
{
    // Pairs sort by section and then by offset, which is what lets the second pass find the
    // nearest entry at or below an address.
    std::map<std::pair<uint32_t, uint32_t>, std::string> symbols;
    std::map<std::pair<uint32_t, uint32_t>, std::pair<std::string, int>> lines;
    std::string sourceFile;
    size_t start = 0;
    size_t limit = std::min(mapText.size(), MAX_MAP_FILE_BYTES);
    while (start < limit) {
        size_t end = mapText.find('\n', start);
        if (end == std::string::npos || end > limit)
            end = limit;
        // Only the kept part of a long line is cut; start moves past the real line end, so the
        // remainder is not mistaken for a new line.
        std::string line = mapText.substr(start, std::min(end - start, MAX_MAP_LINE));
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        uint32_t section = 0;
        uint32_t offset = 0;
        // A symbol line has its section in columns 1 to 4, a colon in column 5, the offset in 6 to
        // 13 and the name from column 21. The size test comes first, so the fixed positions below
        // stay within the line.
        if (line.size() > 22 && line[5] == ':' && HexToUInt(line.substr(1, 4), section) &&
            HexToUInt(line.substr(6, 8), offset)) {
            size_t blank = line.find(' ', 21);
            // The name must be followed by a blank, and a blank right at column 21 would mean an
            // empty name.
            if (line[20] == ' ' && blank != std::string::npos && blank > 21)
                symbols[{section, offset}] = line.substr(21, blank - 21);
        } else if (line.compare(0, 12, "Line numbers") == 0) {
            // The source path stands between the first '(' and the last ')', so parentheses inside
            // the path survive. It applies to all the number rows until the next such heading.
            size_t open = line.find('(');
            size_t close = line.rfind(')');
            if (open != std::string::npos)
                sourceFile =
                    line.substr(open + 1, close == std::string::npos || close < open ? std::string::npos
                                                                                     : close - open - 1);
        } else if (!sourceFile.empty() && line.size() == 80) {
            for (int i = 0; i < 4; i++) {
                std::string entry = line.substr(static_cast<size_t>(i) * 20, 20);
                int number = std::atoi(entry.substr(0, 6).c_str());
                if (entry[11] == ':' && HexToUInt(entry.substr(7, 4), section) &&
                    HexToUInt(entry.substr(12, 8), offset))
                    lines[{section, offset}] = {sourceFile, number};
            }
        }
    }
    // Line numbers alone are not used, since a source line is only ever added behind a symbol's
    // name.
    if (symbols.empty())
        return report;

    std::string out;
    size_t i = 0;
    while (i < report.size()) {
        // Exactly four hex digits, ':' and eight hex digits; the scan goes on after what it inserts, so an
        // inserted name can never match again.
        bool match = i + 13 <= report.size() && report[i + 4] == ':';
        for (size_t k = 0; match && k < 13; k++)
            match = k == 4 || IsHexDigit(report[i + k]);
        // A hex digit on either side means the text is part of a longer number, so
        // "10001:00001234" is left alone.
        if (i > 0 && match &&
            (IsHexDigit(report[i - 1]) || (i + 13 < report.size() && IsHexDigit(report[i + 13]))))
            match = false;
        uint32_t section = 0;
        uint32_t offset = 0;
        if (match && HexToUInt(report.substr(i, 4), section) && HexToUInt(report.substr(i + 5, 8), offset)) {
            // upper_bound finds the first symbol beyond the address, and the one before it is the
            // candidate. With symbols at 0x1000 and 0x1200, offset 0x1234 gives the second one and
            // "+0x34". The section test keeps an address below its section's first symbol from
            // taking the last name of the section before.
            auto symbol = symbols.upper_bound({section, offset});
            if (symbol != symbols.begin() && std::prev(symbol)->first.first == section) {
                --symbol;
                std::string text = symbol->second;
                uint32_t displacement = offset - symbol->first.second;
                if (displacement != 0)
                    text += Format("+0x%X", displacement);
                auto source = lines.upper_bound({section, offset});
                if (source != lines.begin() && std::prev(source)->first.first == section) {
                    --source;
                    text += Format("\r\n    %s line %d +0x%X", source->second.first.c_str(),
                                   source->second.second, offset - source->first.second);
                }
                out += text;
                // Steps over the 13 characters of the address, which the name has replaced.
                i += 13;
                continue;
            }
        }
        out += report[i++];
    }
    return out;
}

void HandleCrash(const Platform::CrashInfo& info)
{
    CrashReportState& state = GetCrashReportState();
    // The application hears of the crash first. What it touches (sound, window, cursor) is what a crash
    // may have left broken: a fault in there ends only that step, and the report is made all the same.
    if (gLumoAppBase != nullptr)
        Platform::RunCrashReportStep([](void* app) { static_cast<LumoAppBase*>(app)->OnCrash(); },
                                     gLumoAppBase);
    std::string title;
    std::string report = BuildCrashReport(info, title);
    // The clipboard gets the text as built; the map file's names only go into the file.
    if (gLumoAppBase != nullptr)
        gLumoAppBase->CopyToClipboard(report);
    std::string mapText = FindMapText();
    if (!mapText.empty())
        report = AnnotateWithMapFile(report, mapText);
    // Written before the recording and the windows are touched, so a failure there still leaves
    // the report on disk.
    Platform::WritePrivateFile(gCrashFilePath, report + "\n");

    LumoAppBase* app = gLumoAppBase;
    if (app != nullptr) {
        // Read before the flag is cleared below, as it decides both whether the recording is
        // finished and whether it is attached.
        bool recording = app->mRecording;
        if (recording) {
            // The end event, so the recording replays up to the crash.
            app->WriteDemoTimingBlock();
            app->mDemoBuffer.WriteNumBits(0, 1);
            app->mDemoBuffer.WriteNumBits(31, 5);
            if (gRecordingWriter)
                gRecordingWriter();
            else
                app->WriteDemoFile();
            state.mRecordingPath = app->mDemoFileName;
        }
        state.mAttachRecording = recording;
        // A file name given here takes the place of the recording's own and is attached even when
        // nothing was being recorded.
        std::string other = app->GetCrashDemoFileName();
        if (!other.empty()) {
            state.mRecordingPath = other;
            state.mAttachRecording = true;
        }
        app->mRecording = false;
        app->mPlaying = false;
    }
    // The state is filled before the runner is called, so that code run from it can already read
    // it. The text is the one with map names, unlike the clipboard's.
    state.mTitle = title;
    state.mText = report;
    if (gWindowsRunner)
        gWindowsRunner(report, title);
}

} // namespace Lumo

/*
 * Carries a crash report from the crashed process to a second run of the same program and shows
 * the windows there. The crashed side packs the report, the settings and the upload fields into
 * one file beside the crash file, then starts the program with that file's path. The new process
 * checks the file's name and content, deletes it, narrows what it may upload and copies the rest
 * into the global crash state before showing the windows. The writer and the reader share one
 * fixed field order, so the two must change together.
 */
#include "online/CrashWindowsProgram.h"

#include "foundation/Buffer.h"
#include "online/CrashReport.h"
#include "platform/Crash.h"
#include "platform/FileSystem.h"
#include "platform/Window.h"

#include <cstring>

namespace Lumo {

namespace {

constexpr uint32_t HAND_OFF_MAGIC = 0x4857434C; // "LCWH"
constexpr uint32_t HAND_OFF_VERSION = 1;
constexpr const char* HAND_OFF_FILE_NAME = "crashwindows.dat";

// Appended after the hand-off path when the second process starts; RunCrashWindowsProgramIfAsked
// itself looks no further than argv[2].
std::vector<std::string> gProgramArguments;
std::string gConfiguredReportHost;

void PutText(Buffer& out, const std::string& text)
{
    // The length goes first and no terminator follows, so a text may hold zero bytes and still
    // read back whole.
    out.WriteLong(static_cast<uint32_t>(text.size()));
    out.WriteBytes(text.data(), text.size());
}

void PutWide(Buffer& out, const std::wstring& text)
{
    // The count is in 16-bit units, not bytes: a text of 5 units takes 4 + 10 bytes.
    // HandOffReader::Wide counts the same way.
    out.WriteLong(static_cast<uint32_t>(text.size()));
    for (wchar_t unit : text)
        out.WriteShort(static_cast<uint16_t>(unit));
}

// Reads the hand-off's fields in order; once a field fails, every later read fails too.
class HandOffReader
{
public:
    // The reader keeps a reference to the bytes, so the string passed in must outlive it.
    explicit HandOffReader(const std::string& bytes) : mBytes(bytes) {}

    bool Long(uint32_t& value)
    {
        // mPos never passes the end of mBytes, so this unsigned subtraction cannot wrap. The other
        // readers rely on the same rule.
        if (!mOk || mBytes.size() - mPos < 4) {
            mOk = false;
            return false;
        }
        const auto* b = reinterpret_cast<const unsigned char*>(mBytes.data() + mPos);
        // Lowest byte first: 4C 43 57 48 gives 0x4857434C, the magic. The top byte is widened to
        // unsigned before its shift, because 0x80 or more shifted by 24 would not fit a signed
        // int.
        value = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
        mPos += 4;
        return true;
    }
    bool Text(std::string& text)
    {
        uint32_t size = 0;
        // The length is checked against the cap and against the bytes left before anything is
        // copied, so a damaged length cannot cause a huge allocation or a read past the end.
        if (!Long(size) || size > MAX_HAND_OFF_TEXT || mBytes.size() - mPos < size) {
            mOk = false;
            return false;
        }
        text.assign(mBytes, mPos, size);
        mPos += size;
        return true;
    }
    bool Wide(std::wstring& text)
    {
        uint32_t units = 0;
        // The bytes left are halved rather than the units doubled, so the comparison cannot
        // overflow: with 7 bytes left at most 3 units are accepted.
        if (!Long(units) || units > MAX_HAND_OFF_TEXT || (mBytes.size() - mPos) / 2 < units) {
            mOk = false;
            return false;
        }
        text.clear();
        for (uint32_t i = 0; i < units; i++, mPos += 2)
            text += static_cast<wchar_t>(static_cast<unsigned char>(mBytes[mPos]) |
                                         (static_cast<unsigned char>(mBytes[mPos + 1]) << 8));
        return true;
    }
    bool Flag(bool& flag)
    {
        uint32_t value = 0;
        // Only 0 and 1 are well formed; any other value fails the reader for good, just as a short
        // read does.
        if (Long(value) && value > 1)
            mOk = false;
        flag = value == 1;
        return mOk;
    }
    // Bytes left over after the last field also make the hand-off malformed.
    bool Done() const { return mOk && mPos == mBytes.size(); }

private:
    const std::string& mBytes;
    size_t mPos = 0;
    bool mOk = true;
};

std::string HandOffPath()
{
    // Swaps the file name and keeps the folder: "/data/crash.txt" becomes
    // "/data/crashwindows.dat". A path without a slash gives an empty result, which makes
    // RunCrashWindowsInOwnProcess show the windows in the current process.
    std::string crashFile = GetCrashFilePath();
    size_t cut = crashFile.rfind('/');
    return cut == std::string::npos ? std::string() : crashFile.substr(0, cut + 1) + HAND_OFF_FILE_NAME;
}

bool ReadHandOffFile(const std::string& path, std::string& bytes)
{
    // Our own file in our own data folder: a link, a FIFO or another user's file in its place is not ours.
    // Four texts at the cap plus the fields bound what a hand-off can hold.
    return Platform::ReadRegularFile(path, 8 * MAX_HAND_OFF_TEXT, bytes, true);
}

std::string FolderOf(const std::string& path)
{
    // The slash stays on the folder, so the folder's size is also where the file name starts:
    // "a/b.dat" gives "a/", and "b.dat" gives an empty string.
    size_t cut = path.rfind('/');
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

// The hand-off names what "Send Report" uploads and where to: only the recording the crash wrote, beside
// the hand-off in the data folder, and only the host this program is configured with.
void KeepOnlyTrusted(const std::string& handOffPath, CrashHandOff& handOff)
{
    const std::string& recording = handOff.mRecordingPath;
    const std::string folder = FolderOf(recording);
    const std::string name = recording.substr(folder.size());
    const bool plainName = !name.empty() && name != "." && name != ".." && name.find('\\') == std::string::npos;
    // The length test wants at least one character before the extension, so a file named just
    // ".dmo" does not count.
    const bool isRecording = name.size() > 4 && name.compare(name.size() - 4, 4, ".dmo") == 0;
    if (!handOff.mAttachRecording || !plainName || !isRecording || folder.empty() ||
        folder != FolderOf(handOffPath)) {
        handOff.mAttachRecording = false;
        handOff.mRecordingPath.clear();
    }
    // The match is exact. While no host is configured, whatever host the hand-off names is
    // cleared.
    if (handOff.mSettings.mReportHost != gConfiguredReportHost)
        handOff.mSettings.mReportHost.clear();
}

} // namespace

void SetConfiguredCrashReportHost(const std::string& host) { gConfiguredReportHost = host; }

// Writes the fields in exactly the order ParseCrashHandOff reads them. A change to the layout
// needs a new HAND_OFF_VERSION, or a reader of the other layout would take one field for another.
std::string FormatCrashHandOff(const CrashHandOff& handOff)
{
    Buffer out;
    out.WriteLong(HAND_OFF_MAGIC);
    out.WriteLong(HAND_OFF_VERSION);
    PutText(out, handOff.mReport);
    PutText(out, handOff.mTitle);
    out.WriteLong(handOff.mAttachRecording ? 1 : 0);
    PutText(out, handOff.mRecordingPath);
    PutWide(out, handOff.mSettings.mCrashText);
    PutWide(out, handOff.mSettings.mHelpText);
    PutWide(out, handOff.mSettings.mConnectFailedText);
    PutText(out, handOff.mSettings.mReportHost);
    out.WriteLong(handOff.mUpload.mAppRegistered ? 1 : 0);
    PutText(out, handOff.mUpload.mProduct);
    PutText(out, handOff.mUpload.mVersion);
    out.WriteLong(static_cast<uint32_t>(handOff.mUpload.mFields.size()));
    for (const auto& [name, value] : handOff.mUpload.mFields) {
        PutText(out, name);
        PutText(out, value);
    }
    return std::string(reinterpret_cast<const char*>(out.GetDataPtr()), out.GetDataLen());
}

bool ParseCrashHandOff(const std::string& bytes, CrashHandOff& handOff)
{
    // Everything is read into a local copy, so the caller's hand-off stays untouched when false is
    // returned.
    HandOffReader in(bytes);
    CrashHandOff read;
    uint32_t magic = 0;
    uint32_t version = 0;
    uint32_t fields = 0;
    if (!in.Long(magic) || magic != HAND_OFF_MAGIC || !in.Long(version) || version != HAND_OFF_VERSION)
        return false;
    // The results of these reads can be ignored: a failed read makes each later one fail, so the
    // check on the field count below catches them all.
    in.Text(read.mReport);
    in.Text(read.mTitle);
    in.Flag(read.mAttachRecording);
    in.Text(read.mRecordingPath);
    in.Wide(read.mSettings.mCrashText);
    in.Wide(read.mSettings.mHelpText);
    in.Wide(read.mSettings.mConnectFailedText);
    in.Text(read.mSettings.mReportHost);
    in.Flag(read.mUpload.mAppRegistered);
    in.Text(read.mUpload.mProduct);
    in.Text(read.mUpload.mVersion);
    if (!in.Long(fields) || fields > MAX_HAND_OFF_FIELDS)
        return false;
    for (uint32_t i = 0; i < fields; i++) {
        std::string name;
        std::string value;
        if (!in.Text(name) || !in.Text(value))
            return false;
        // If a name comes twice, the later value replaces the earlier one.
        read.mUpload.mFields[name] = value;
    }
    if (!in.Done())
        return false;
    handOff = std::move(read);
    return true;
}

void SetCrashWindowsProgramArguments(std::vector<std::string> arguments)
{
    gProgramArguments = std::move(arguments);
}

void RunCrashWindowsInOwnProcess(const std::string& report, const std::string& title)
{
    CrashReportState& state = GetCrashReportState();
    CrashHandOff handOff;
    handOff.mReport = report;
    handOff.mTitle = title;
    handOff.mAttachRecording = state.mAttachRecording;
    handOff.mRecordingPath = state.mRecordingPath;
    // The settings and upload fields are gathered here because the second process has no
    // registered application to ask.
    handOff.mSettings = GetCrashWindowSettings();
    handOff.mUpload = GatherCrashUploadInfo();
    const std::string path = HandOffPath();
    // Without a folder or a written file there is nothing to hand over, so the windows open in
    // this process instead.
    if (path.empty() || !Platform::WritePrivateFile(path, FormatCrashHandOff(handOff))) {
        ShowCrashWindow(report, title);
        return;
    }
    std::vector<std::string> arguments = {CRASH_WINDOWS_OPTION, path};
    arguments.insert(arguments.end(), gProgramArguments.begin(), gProgramArguments.end());
    Platform::RunOwnProgramAfterCrash(arguments);
    // The second process deletes the file once it has accepted it; this call covers a run that
    // never started or that refused the file.
    Platform::DeleteFile(path);
}

bool RunCrashWindowsProgramIfAsked(int argc, char** argv, int& exitCode)
{
    if (argc < 3 || std::strcmp(argv[1], CRASH_WINDOWS_OPTION) != 0)
        return false;
    const std::string path = argv[2];
    std::string bytes;
    CrashHandOff handOff;
    // Only a file of ours, by the hand-off's own name, that reads as a hand-off is ours to delete.
    const bool named = path.substr(FolderOf(path).size()) == HAND_OFF_FILE_NAME;
    // Checked in this order, so a file with another name is not even opened, and one that fails to
    // parse is left on disk.
    const bool read = named && ReadHandOffFile(path, bytes) && ParseCrashHandOff(bytes, handOff);
    exitCode = read ? 0 : 1;
    // Still returns true with exit code 1: the program was started only for the windows, so main
    // must end rather than run the application.
    if (!read)
        return true;
    // Deleted before the windows open, so the report does not stay on disk while the user reads
    // it.
    Platform::DeleteFile(path);
    // Has to come before the copy into the global state, since the windows take the recording path
    // and the host from there.
    KeepOnlyTrusted(path, handOff);
    CrashReportState& state = GetCrashReportState();
    state.mText = handOff.mReport;
    state.mTitle = handOff.mTitle;
    state.mAttachRecording = handOff.mAttachRecording;
    state.mRecordingPath = handOff.mRecordingPath;
    GetCrashWindowSettings() = handOff.mSettings;
    const bool windowing = Platform::InitWindowing();
    ShowCrashWindows(handOff.mUpload);
    // Windowing is shut down only if it came up; the windows call above runs in either case.
    if (windowing)
        Platform::QuitWindowing();
    return true;
}

} // namespace Lumo

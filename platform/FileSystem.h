#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

// Files and folders for code written against Windows' file model: paths may use `\`, letter case does not
// matter when the path as spelt is missing, times are FILETIME values. Paths are passed as bytes.
namespace Platform {

// Windows file attribute bits, with their documented values.
constexpr uint32_t FILE_ATTRIBUTE_READONLY = 0x00000001;
constexpr uint32_t FILE_ATTRIBUTE_DIRECTORY = 0x00000010;
constexpr uint32_t FILE_ATTRIBUTE_ARCHIVE = 0x00000020;
constexpr uint32_t FILE_ATTRIBUTE_REPARSE_POINT = 0x00000400; // a symbolic link
constexpr uint32_t INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;

// 100-ns intervals between 1601-01-01 and 1970-01-01 (both UTC).
constexpr uint64_t FILETIME_UNIX_EPOCH = 116444736000000000ull;

// Times as Windows FILETIME values: 100-ns units since 1601-01-01 UTC. Creation is the birth time where the
// file system records one, else the last-write time.
struct FileTimes
{
    uint64_t mCreation = 0;
    uint64_t mLastAccess = 0;
    uint64_t mLastWrite = 0;
};

// One entry delivered by a folder search.
struct FindData
{
    std::string mName; // as stored on disk
    uint32_t mAttributes = 0;
    uint64_t mSize = 0; // 0 for folders
    FileTimes mTimes;
};

// Converts Unix time to a FILETIME value; times before 1601 give 0.
uint64_t UnixTimeToFileTime(int64_t seconds, uint32_t nanoseconds);
// Converts a FILETIME value to Unix seconds and nanoseconds.
void FileTimeToUnixTime(uint64_t fileTime, int64_t& seconds, uint32_t& nanoseconds);

// `\` becomes `/`; nothing else changes.
std::string ToNativeSeparators(std::string_view path);

// The path to hand to the operating system. Separators are mapped; when the path does not exist as spelt,
// each component is looked up without regard to ASCII letter case. Where a folder holds several spellings
// that differ only in case, they are tried in a fixed order, the exact spelling first, then the others in
// byte order, and the first under which the rest of the path exists wins. When no choice leads to an
// existing path, the first choices are kept and the rest stays as spelt (so new files can be created under
// existing folders).
std::string ResolvePath(std::string_view path);

// Windows wildcard match without regard to ASCII case: `*` any run, `?` one character; "*.*" matches every
// name and a trailing ".*" also matches names without an extension, as on Windows.
bool MatchesWildcard(std::string_view name, std::string_view pattern);

// A folder search over "folder\pattern" (the folder part may be empty: the working folder). The folder is
// read at First; entries come in byte order of their names, "." and ".." included when the pattern
// matches them, as Windows delivers them. Entries removed after First are skipped.
class FileFind
{
public:
    FileFind() = default;
    ~FileFind() = default;
    FileFind(FileFind&&) noexcept = default;
    FileFind& operator=(FileFind&&) noexcept = default;

    // Starts a search and delivers its first entry; false when the folder cannot be read or nothing matches.
    bool First(std::string_view pattern, FindData& data);
    // Delivers the next entry; false at the end.
    bool Next(FindData& data);
    void Close();
    bool IsOpen() const { return mOpen; }

private:
    std::string mFolder; // resolved, ends with '/' unless empty
    std::vector<std::string> mNames;
    size_t mNext = 0;
    bool mOpen = false;
};

// Attributes of a file or folder, or INVALID_FILE_ATTRIBUTES when missing. Folders carry
// FILE_ATTRIBUTE_DIRECTORY, files FILE_ATTRIBUTE_ARCHIVE; FILE_ATTRIBUTE_READONLY when the owner may not
// write. A symbolic link has its target's attributes (a dangling one those of a file) plus
// FILE_ATTRIBUTE_REPARSE_POINT, as Windows marks links; folder searches report the same.
uint32_t GetFileAttributes(std::string_view path);
// Only FILE_ATTRIBUTE_READONLY has a meaning here: set, every write permission goes; clear, the owner's
// comes back. The other bits are accepted and ignored.
bool SetFileAttributes(std::string_view path, uint32_t attributes);

// True for an existing entry that is not a folder.
bool FileExists(std::string_view path);
bool FolderExists(std::string_view path);
bool GetFileSize(std::string_view path, uint64_t& size);
bool GetFileTimes(std::string_view path, FileTimes& times);
// The last-write time as a FILETIME value; 0 and false when the path is missing.
bool GetLastWriteTime(std::string_view path, uint64_t& fileTime);

// Renames a file or folder; fails when the target exists (a change of letter case only is allowed). A file
// moves across file systems by copy and delete; a folder does not.
bool MoveFile(std::string_view from, std::string_view to);
// Copies a file's bytes, permissions and last-write time; the new file appears whole or not at all.
bool CopyFile(std::string_view from, std::string_view to, bool failIfExists);
// Deletes a file (not a folder).
bool DeleteFile(std::string_view path);
// Removes an empty folder.
bool RemoveFolder(std::string_view path);
// Creates one folder (mode 0700); fails when its parent is missing or it exists.
bool CreateFolder(std::string_view path);
// Creates the folder and every missing parent (each mode 0700); true when the folder exists afterwards.
bool CreateFolderPath(std::string_view path);

// Makes the folder the process's current folder; false when it does not exist.
bool SetCurrentFolder(std::string_view path);

// fopen on the resolved path; a folder does not open, nor (to read) a link, a FIFO or a device. Writers of
// saved files should use AtomicSaveStream.
std::FILE* OpenFile(std::string_view path, const char* mode);

// Reads a whole file that comes from outside: only a regular file of at most maxBytes, never a link, FIFO,
// device or folder, and with mustBeOurs only one of this user. False (and no bytes) otherwise.
bool ReadRegularFile(std::string_view path, size_t maxBytes, std::string& bytes, bool mustBeOurs = false);

} // namespace Platform

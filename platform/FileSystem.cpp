/*
 * Offers Windows-style file calls on top of Linux ones: paths with backslashes and inexact letter
 * case, 100-nanosecond file times, attribute bits and wildcard searches. Paths generally pass
 * through ResolvePath, which finds the spelling that exists on disk, before a system call sees
 * them. A search lists its folder once in FileFind::First and then hands out the kept names
 * through Next. CopyFile writes through an AtomicSaveStream, and MoveFile falls back on it when a
 * rename cannot cross file systems.
 */
#include "platform/FileSystem.h"

#include "platform/AtomicSave.h"
#include "platform/PosixFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace Platform {

namespace {

// Folds only A to Z and ignores the locale, so the bytes of accented UTF-8 letters must match
// exactly.
char AsciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i]))
            return false;
    return true;
}

bool Exists(const std::string& path)
{
    struct stat st;
    // lstat does not follow links, so a dangling link still counts as an existing name.
    return lstat(path.c_str(), &st) == 0;
}

// The names in a folder, without "." and "..", or false when it cannot be read.
bool ReadFolder(const std::string& folder, std::vector<std::string>& names, bool withDots)
{
    // An empty folder means the working folder, which is what SplitLeaf yields for a bare name.
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr)
        return false;
    while (dirent* entry = readdir(dir)) {
        std::string_view name = entry->d_name;
        if (!withDots && (name == "." || name == ".."))
            continue;
        names.emplace_back(name);
    }
    closedir(dir);
    // readdir promises no order; sorting makes search results and the choice between spellings
    // repeatable.
    std::sort(names.begin(), names.end());
    return true;
}

// Splits at the last separator: "a/b/c" -> "a/", "c"; "c" -> "", "c".
void SplitLeaf(const std::string& path, std::string& folder, std::string& leaf)
{
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        folder.clear();
        leaf = path;
    } else {
        folder = path.substr(0, slash + 1);
        leaf = path.substr(slash + 1);
    }
}

uint64_t ToFileTime(const struct statx_timestamp& t)
{
    return UnixTimeToFileTime(t.tv_sec, t.tv_nsec);
}

// Fills times in every successful call; size and attributes may be null when the caller has no use
// for them.
bool StatTimes(const std::string& path, FileTimes& times, uint64_t* size, uint32_t* attributes)
{
    constexpr unsigned wanted = STATX_BASIC_STATS | STATX_BTIME;
    struct statx stx;
    if (statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, wanted, &stx) != 0)
        return false;
    // A link describes its target (a dangling one itself) and is marked, so tree walks can leave it alone.
    bool link = S_ISLNK(stx.stx_mode);
    if (link) {
        struct statx target;
        if (statx(AT_FDCWD, path.c_str(), 0, wanted, &target) == 0)
            stx = target;
    }
    times.mLastWrite = ToFileTime(stx.stx_mtime);
    times.mLastAccess = ToFileTime(stx.stx_atime);
    // Not every file system records a creation time. The mask tells whether this one did, and the
    // last write stands in otherwise.
    times.mCreation = (stx.stx_mask & STATX_BTIME) ? ToFileTime(stx.stx_btime) : times.mLastWrite;
    bool folder = S_ISDIR(stx.stx_mode);
    if (size != nullptr)
        *size = folder ? 0 : stx.stx_size;
    if (attributes != nullptr) {
        *attributes = folder ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
        // Only the owner's write bit decides: mode 0444 reads as read-only, and so does 0464. A
        // dangling link is left out because its own mode bits say nothing about a file.
        if ((stx.stx_mode & S_IWUSR) == 0 && !S_ISLNK(stx.stx_mode))
            *attributes |= FILE_ATTRIBUTE_READONLY;
        if (link)
            *attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
    }
    return true;
}

bool StatMode(const std::string& path, mode_t& mode)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return false;
    mode = st.st_mode;
    return true;
}

// On failure errno is part of the result: MoveFile reads it to tell a move across file systems
// from other errors.
bool RenameNoReplace(const std::string& from, const std::string& to)
{
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    // These two errors mean that the flag or the call is unsupported. Others, such as EEXIST or
    // EXDEV, are the real answer and are passed on.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // File systems without the flag: the check and the rename are not one step there.
    if (Exists(to)) {
        errno = EEXIST;
        return false;
    }
    return rename(from.c_str(), to.c_str()) == 0;
}

} // namespace

uint64_t UnixTimeToFileTime(int64_t seconds, uint32_t nanoseconds)
{
    constexpr int64_t unitsPerSecond = 10000000;
    constexpr int64_t epochSeconds = static_cast<int64_t>(FILETIME_UNIX_EPOCH / unitsPerSecond);
    // Times before the start of the file-time scale become 0; the sum below would otherwise be
    // negative and wrap to a huge unsigned value.
    if (seconds < -epochSeconds)
        return 0;
    // One unit is 100 nanoseconds, and the remainder is cut off: 1 second and 250 nanoseconds add
    // 10,000,002 units to the Unix epoch.
    return static_cast<uint64_t>(seconds + epochSeconds) * unitsPerSecond + nanoseconds / 100;
}

void FileTimeToUnixTime(uint64_t fileTime, int64_t& seconds, uint32_t& nanoseconds)
{
    constexpr uint64_t unitsPerSecond = 10000000;
    // Seconds may be negative while nanoseconds never are: half a second before the Unix epoch
    // gives -1 and 500,000,000, the form timespec expects.
    seconds = static_cast<int64_t>(fileTime / unitsPerSecond) -
              static_cast<int64_t>(FILETIME_UNIX_EPOCH / unitsPerSecond);
    nanoseconds = static_cast<uint32_t>(fileTime % unitsPerSecond) * 100;
}

std::string ToNativeSeparators(std::string_view path)
{
    std::string out(path);
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

namespace {

// Resolves parts[index..] below `out` (empty or ending with '/'). Returns whether the whole path exists; on
// false, `out` holds the first choice of spellings with the unmatched rest as spelt.
bool ResolveParts(std::string& out, const std::vector<std::string_view>& parts, size_t index, bool slashAtEnd)
{
    // Reached only after each part has found a candidate, so the path held in out is complete.
    if (index == parts.size()) {
        if (slashAtEnd && !out.empty() && out.back() != '/')
            out += '/';
        return true;
    }
    std::string_view part = parts[index];
    bool last = index + 1 == parts.size();
    // Every part but the last gets a slash, which keeps the rule that out is empty or ends with
    // one in the recursive call.
    auto join = [&](std::string_view name) {
        std::string next = out + std::string(name);
        if (!last)
            next += '/';
        return next;
    };

    // Candidates: the exact spelling first, then other spellings in byte order.
    std::vector<std::string> candidates;
    // The dot names are taken as they stand, since ReadFolder is asked to leave them out of its
    // list.
    if (part == "." || part == ".." || Exists(out + std::string(part)))
        candidates.emplace_back(part);
    if (part != "." && part != "..") {
        std::vector<std::string> names;
        // The exact spelling is skipped here because it is already in front. A folder that may be
        // entered but not listed still offers that one candidate.
        if (ReadFolder(out, names, false))
            for (std::string& name : names)
                if (name != part && EqualsNoCase(name, part))
                    candidates.push_back(std::move(name));
    }
    if (candidates.empty()) {
        // Nothing to match: keep the rest as spelt.
        for (size_t i = index; i < parts.size(); ++i) {
            out += parts[i];
            if (i + 1 < parts.size() || slashAtEnd)
                out += '/';
        }
        return false;
    }
    std::string first;
    // A candidate that leads nowhere is given up for the next. With folders "Data" and "data",
    // "DATA/x.dat" is tried in "Data" first and then found in "data" if only that one holds the
    // file.
    for (const std::string& candidate : candidates) {
        std::string attempt = join(candidate);
        if (ResolveParts(attempt, parts, index + 1, slashAtEnd)) {
            out = std::move(attempt);
            return true;
        }
        // When no candidate leads to a full match, the first attempt is kept, so a new file goes
        // below the exactly spelt folder or, without one, the first match in byte order.
        if (first.empty())
            first = std::move(attempt);
    }
    out = std::move(first);
    return false;
}

} // namespace

std::string ResolvePath(std::string_view path)
{
    std::string spelt = ToNativeSeparators(path);
    // An exact hit returns at once, without reading any folder.
    if (spelt.empty() || Exists(spelt))
        return spelt;
    // The parts are views into spelt, which must stay unchanged until ResolveParts is done.
    std::vector<std::string_view> parts;
    std::string_view rest = spelt;
    while (!rest.empty()) {
        size_t slash = rest.find('/');
        std::string_view part = rest.substr(0, slash);
        // Empty parts are dropped, so "a//b/" becomes "a" and "b"; the slash at the end is handed
        // on separately below.
        if (!part.empty())
            parts.push_back(part);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    }
    std::string out = spelt[0] == '/' ? "/" : "";
    ResolveParts(out, parts, 0, spelt.back() == '/');
    return out;
}

bool MatchesWildcard(std::string_view name, std::string_view pattern)
{
    // As on Windows, "*.*" also takes names that have no dot.
    if (pattern == "*.*")
        pattern = "*";
    // Windows lets "name.*" match "name" as well.
    if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
        MatchesWildcard(name, pattern.substr(0, pattern.size() - 2)))
        return true;

    // Iterative match with one backtrack point, the last star.
    size_t n = 0, p = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || AsciiLower(pattern[p]) == AsciiLower(name[n]))) {
            ++n;
            ++p;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (starP != std::string_view::npos) {
            // The last star takes one more character and matching restarts behind it. For "aab"
            // and "*ab", the "b" fails against the second "a", the star swallows the first "a",
            // and "ab" then matches the rest.
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // Stars left at the end can match nothing at all; any other leftover means the name was too
    // short.
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

bool FileFind::First(std::string_view pattern, FindData& data)
{
    Close();
    std::string native = ToNativeSeparators(pattern);
    std::string folder, leaf;
    SplitLeaf(native, folder, leaf);
    // Only the last part of a pattern may hold wildcards, and one that ends in a slash has no last
    // part to match.
    if (leaf.empty())
        return false;
    if (!folder.empty()) {
        folder = ResolvePath(folder);
        if (folder.back() != '/')
            folder += '/';
    }
    std::vector<std::string> names;
    // The "." and ".." entries are kept, as a Windows search lists them too.
    if (!ReadFolder(folder, names, true))
        return false;
    std::erase_if(names, [&](const std::string& name) { return !MatchesWildcard(name, leaf); });
    // The search state has to be in place before Next is called, since Next reads the folder and
    // names from it.
    mFolder = std::move(folder);
    mNames = std::move(names);
    mNext = 0;
    mOpen = true;
    if (Next(data))
        return true;
    // If no matching entry can be read any more, the search closes again, so a true result means
    // that data was filled.
    Close();
    return false;
}

bool FileFind::Next(FindData& data)
{
    // The names are those First found, but times, size and attributes are read now. Files created
    // since do not appear, and data stays untouched when the names run out.
    while (mOpen && mNext < mNames.size()) {
        const std::string& name = mNames[mNext++];
        FindData entry;
        if (!StatTimes(mFolder + name, entry.mTimes, &entry.mSize, &entry.mAttributes))
            continue; // gone since First
        entry.mName = name;
        data = std::move(entry);
        return true;
    }
    return false;
}

void FileFind::Close()
{
    mFolder.clear();
    mNames.clear();
    mNext = 0;
    mOpen = false;
}

uint32_t GetFileAttributes(std::string_view path)
{
    FileTimes times;
    uint32_t attributes = 0;
    if (!StatTimes(ResolvePath(path), times, nullptr, &attributes))
        return INVALID_FILE_ATTRIBUTES;
    return attributes;
}

bool SetFileAttributes(std::string_view path, uint32_t attributes)
{
    std::string native = ResolvePath(path);
    mode_t mode;
    if (!StatMode(native, mode))
        return false;
    // The file type bits are dropped and only write permission changes; other attribute bits are
    // ignored. Setting read-only takes writing from everyone, clearing it returns it to the owner
    // alone: 0664 becomes 0444, then 0644.
    mode &= 07777;
    if (attributes & FILE_ATTRIBUTE_READONLY)
        mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
    else
        mode |= S_IWUSR;
    return chmod(native.c_str(), mode) == 0;
}

bool FileExists(std::string_view path)
{
    mode_t mode;
    // Links are followed, so a dangling one is neither file nor folder. Whatever else is not a
    // folder counts as a file.
    return StatMode(ResolvePath(path), mode) && !S_ISDIR(mode);
}

bool FolderExists(std::string_view path)
{
    mode_t mode;
    return StatMode(ResolvePath(path), mode) && S_ISDIR(mode);
}

bool GetFileSize(std::string_view path, uint64_t& size)
{
    FileTimes times;
    // A folder also reports 0, so only the return value tells an empty result from a failure.
    size = 0;
    return StatTimes(ResolvePath(path), times, &size, nullptr);
}

bool GetFileTimes(std::string_view path, FileTimes& times)
{
    times = FileTimes();
    return StatTimes(ResolvePath(path), times, nullptr, nullptr);
}

bool GetLastWriteTime(std::string_view path, uint64_t& fileTime)
{
    FileTimes times;
    bool ok = GetFileTimes(path, times);
    fileTime = times.mLastWrite;
    return ok;
}

bool MoveFile(std::string_view from, std::string_view to)
{
    std::string source = ResolvePath(from);
    struct stat sourceStat;
    // lstat looks at the link itself, so moving a link moves the link and not its target.
    if (lstat(source.c_str(), &sourceStat) != 0)
        return false;

    // The folder part is resolved; the leaf keeps its new spelling unless another spelling of it exists.
    std::string target = ResolvePath(to);
    std::string folder, leaf, spelt, speltLeaf;
    SplitLeaf(target, folder, leaf);
    SplitLeaf(ToNativeSeparators(to), spelt, speltLeaf);
    struct stat targetStat;
    if (lstat(target.c_str(), &targetStat) == 0) {
        // The same device and inode mean that the resolved target is the source. Moving "SAVE.DAT"
        // to "save.dat" resolves to the old name, and the differing leaf shows that a new spelling
        // is wanted.
        bool sameEntry = targetStat.st_dev == sourceStat.st_dev && targetStat.st_ino == sourceStat.st_ino;
        if (!sameEntry || leaf == speltLeaf)
            return false; // exists (or nothing to change)
        // Only the letter case changes.
        return rename(source.c_str(), (folder + speltLeaf).c_str()) == 0;
    }
    if (RenameNoReplace(source, target))
        return true;
    // errno still comes from RenameNoReplace here, so no other call may slip in between. Only
    // regular files are copied across file systems; folders and links fail.
    if (errno != EXDEV || !S_ISREG(sourceStat.st_mode))
        return false;
    // The source is deleted only after the copy is committed. If the deletion fails, both files
    // remain and the move reports false.
    return CopyFile(source, target, true) && DeleteFile(source);
}

bool CopyFile(std::string_view from, std::string_view to, bool failIfExists)
{
    struct stat st;
    int fd = OpenRegularFile(ResolvePath(from), st);
    if (fd < 0)
        return false;
    AtomicSaveStream out;
    bool ok = out.Open(to);
    char buffer[65536];
    while (ok) {
        ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            // A result of 0 is the end of the file; a negative one is a read error and must not
            // lead to a commit.
            ok = got == 0;
            break;
        }
        ok = out.Write(buffer, static_cast<size_t>(got));
    }
    close(fd);
    if (!ok)
        return false;
    // Permissions and time go on the temporary file so the copy appears complete in one step.
    std::FILE* file = out.GetFile();
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    // The flush comes before the times are set, because bytes written afterwards would move the
    // modification time to the present.
    if (std::fflush(file) != 0 || fchmod(fileno(file), st.st_mode & 07777) != 0 ||
        futimens(fileno(file), times) != 0)
        return false;
    // failIfExists only selects the kind of commit; this function does not test the target
    // beforehand.
    return failIfExists ? out.CommitNew() : out.Commit();
}

bool DeleteFile(std::string_view path)
{
    std::string native = ResolvePath(path);
    struct stat st;
    // A link to a folder is seen as a link here, so it can be deleted; a real folder is refused.
    if (lstat(native.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
        return false;
    return unlink(native.c_str()) == 0;
}

bool RemoveFolder(std::string_view path)
{
    return rmdir(ResolvePath(path).c_str()) == 0;
}

bool CreateFolder(std::string_view path)
{
    // Creates one level, open to the owner only. Unlike CreateFolderPath, it fails when the folder
    // is already there.
    return mkdir(ResolvePath(path).c_str(), 0700) == 0;
}

bool SetCurrentFolder(std::string_view path)
{
    // The working folder belongs to the whole process, so relative paths on all threads change
    // their meaning with it.
    return chdir(ResolvePath(path).c_str()) == 0;
}

bool CreateFolderPath(std::string_view path)
{
    std::string native = ResolvePath(path);
    // The search starts at 1 to step over a leading slash. "a/b/c" creates "a" and "a/b" here and
    // the full path after the loop. Failures are ignored because existing levels fail as well; the
    // check at the end decides.
    for (size_t slash = native.find('/', 1); slash != std::string::npos; slash = native.find('/', slash + 1))
        mkdir(native.substr(0, slash).c_str(), 0700);
    mkdir(native.c_str(), 0700);
    mode_t mode;
    return StatMode(native, mode) && S_ISDIR(mode);
}

std::FILE* OpenFile(std::string_view path, const char* mode)
{
    // Reading goes through the checked open; a writer names a file it is about to create or replace.
    if (mode[0] == 'r' && std::strchr(mode, '+') == nullptr) {
        struct stat st;
        int fd = OpenRegularFile(ResolvePath(path), st);
        if (fd < 0)
            return nullptr;
        std::FILE* file = fdopen(fd, mode);
        // After a successful fdopen, closing the stream closes fd too; after a failed one, fd is
        // still ours to close.
        if (file == nullptr)
            close(fd);
        return file;
    }
    std::FILE* file = std::fopen(ResolvePath(path).c_str(), mode);
    // Linux opens a folder for reading; Windows refuses, and callers probe existence with an open.
    struct stat st;
    if (file != nullptr && fstat(fileno(file), &st) == 0 && S_ISDIR(st.st_mode)) {
        std::fclose(file);
        errno = EISDIR;
        return nullptr;
    }
    return file;
}

bool ReadRegularFile(std::string_view path, size_t maxBytes, std::string& bytes, bool mustBeOurs)
{
    bytes.clear();
    struct stat st;
    int fd = OpenRegularFile(ResolvePath(path), st, mustBeOurs);
    if (fd < 0)
        return false;
    // The size is only a hint: the file may still grow while it is read, so the cap is kept on the bytes.
    char chunk[65536];
    bool ok = true;
    for (;;) {
        ssize_t got = read(fd, chunk, sizeof(chunk));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        // bytes never exceeds maxBytes, so the subtraction cannot wrap. With a cap of 100,000, a
        // first chunk of 65,536 leaves 34,464, and one byte more than that fails the read.
        if (static_cast<size_t>(got) > maxBytes - bytes.size()) {
            ok = false;
            break;
        }
        bytes.append(chunk, static_cast<size_t>(got));
    }
    close(fd);
    // The caller gets the whole file or nothing, never a part of it.
    if (!ok)
        bytes.clear();
    return ok;
}

} // namespace Platform

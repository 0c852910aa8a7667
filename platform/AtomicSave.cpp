#include "platform/AtomicSave.h"

#include "platform/FileSystem.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

namespace {

// Permissions for a file that does not exist yet, as fopen would give it. The umask is read from /proc
// because setting and restoring it would race with other threads creating files.
mode_t NewFileMode()
{
    mode_t mask = 022;
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.compare(0, 6, "Umask:") == 0) {
            mask = static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
            break;
        }
    }
    return 0666 & ~mask;
}

bool SyncFolder(const std::string& folder)
{
    int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Some file systems cannot sync a folder; the rename is as durable as they make it.
    bool ok = fsync(fd) == 0 || errno == EINVAL;
    close(fd);
    return ok;
}

std::string FolderOf(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The temporary name of a save of leaf: hidden, the leaf, a dot and six characters of mkostemp's.
constexpr size_t TEMP_SUFFIX = 6;
std::string TempPrefix(const std::string& leaf) { return "." + leaf + "."; }

bool IsTempName(const std::string& name, const std::string& prefix)
{
    if (name.size() != prefix.size() + TEMP_SUFFIX || name.compare(0, prefix.size(), prefix) != 0)
        return false;
    for (size_t i = prefix.size(); i < name.size(); ++i) {
        char c = name[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

// A live writer holds a lock on its temporary file for as long as the file exists; a killed one does not,
// so the temporary files of leaf that nobody holds are left over from killed saves and are removed.
void SweepDeadTemps(const std::string& folder, const std::string& leaf)
{
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr)
        return;
    const std::string prefix = TempPrefix(leaf);
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (!IsTempName(name, prefix))
            continue;
        int fd = openat(dirfd(dir), name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0)
            continue;
        struct stat held, named;
        // Only the very file that was locked is removed, never one that took its name meanwhile.
        if (fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            fstatat(dirfd(dir), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_ino == held.st_ino &&
            named.st_dev == held.st_dev)
            unlinkat(dirfd(dir), name.c_str(), 0);
        close(fd);
    }
    closedir(dir);
}

// Creates and locks a temporary file for leaf. A sweep running at the same moment may remove the new file
// before its lock is taken: then the name no longer leads to it, and another is made.
int CreateLockedTemp(const std::string& folder, const std::string& leaf, std::string& path)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string temp = folder + TempPrefix(leaf) + std::string(TEMP_SUFFIX, 'X');
        int fd = mkostemp(temp.data(), O_CLOEXEC);
        if (fd < 0)
            return -1;
        struct stat own, named;
        int locked;
        do {
            locked = flock(fd, LOCK_EX);
        } while (locked != 0 && errno == EINTR);
        if (locked == 0 && fstat(fd, &own) == 0 && stat(temp.c_str(), &named) == 0 && own.st_ino == named.st_ino &&
            own.st_dev == named.st_dev) {
            path = temp;
            return fd;
        }
        int err = errno;
        close(fd);
        if (locked != 0) {
            unlink(temp.c_str());
            errno = err;
            return -1;
        }
    }
    errno = EAGAIN;
    return -1;
}

} // namespace

bool SaveFileAtomically(std::string_view path, const void* data, size_t size, std::string* error)
{
    AtomicSaveStream stream;
    bool ok = stream.Open(path) && stream.Write(data, size) && stream.Commit();
    if (!ok && error != nullptr)
        *error = stream.GetError();
    return ok;
}

AtomicSaveStream::~AtomicSaveStream()
{
    Discard();
}

bool AtomicSaveStream::Open(std::string_view path)
{
    Discard();
    mError.clear();
    mFailed = false;
    mTarget = ResolvePath(path);
    std::string folder = FolderOf(mTarget);
    std::string leaf = mTarget.substr(folder.size());
    if (leaf.empty())
        return Fail("no file name in '" + mTarget + "'", EINVAL);

    struct stat st;
    mode_t mode = NewFileMode();
    if (stat(mTarget.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return Fail("'" + mTarget + "' is a folder", EISDIR);
        mode = st.st_mode & 07777;
    }

    // Hidden and without the target's extension, so folder searches for real files do not pick it up.
    SweepDeadTemps(folder, leaf);
    std::string temp;
    int fd = CreateLockedTemp(folder, leaf, temp);
    if (fd < 0)
        return Fail("cannot create a temporary file beside '" + mTarget + "'", errno);
    mTempPath = temp;
    // The lock lives as long as this second descriptor: past the stream's close, until the rename is done.
    mLockFd = dup(fd);
    if (mLockFd < 0) {
        int err = errno;
        close(fd);
        return Fail("cannot hold the temporary file", err);
    }
    if (fchmod(fd, mode) != 0) {
        int err = errno;
        close(fd);
        return Fail("cannot set permissions", err);
    }
    mFile = fdopen(fd, "w+b");
    if (mFile == nullptr) {
        int err = errno;
        close(fd);
        return Fail("cannot open a stream", err);
    }
    return true;
}

bool AtomicSaveStream::Write(const void* data, size_t size)
{
    if (mFile == nullptr || mFailed)
        return false;
    if (size != 0 && std::fwrite(data, 1, size, mFile) != size) {
        mFailed = true;
        mError = std::string("write failed: ") + std::strerror(errno);
        return false;
    }
    return true;
}

bool AtomicSaveStream::Commit()
{
    return Finish(true);
}

bool AtomicSaveStream::CommitNew()
{
    return Finish(false);
}

bool AtomicSaveStream::Finish(bool replace)
{
    if (mFile == nullptr) {
        if (mError.empty())
            mError = "no save in progress";
        return false;
    }
    if (mFailed) {
        Discard();
        return false;
    }
    std::FILE* file = mFile;
    mFile = nullptr;
    bool flushed = std::fflush(file) == 0 && !std::ferror(file);
    int err = errno;
    if (flushed && fsync(fileno(file)) != 0) {
        flushed = false;
        err = errno;
    }
    if (std::fclose(file) != 0 && flushed) {
        flushed = false;
        err = errno;
    }
    if (!flushed)
        return Fail("cannot write '" + mTarget + "'", err);

    int renamed = replace
                      ? rename(mTempPath.c_str(), mTarget.c_str())
                      : renameat2(AT_FDCWD, mTempPath.c_str(), AT_FDCWD, mTarget.c_str(), RENAME_NOREPLACE);
    if (renamed != 0 && !replace && (errno == EINVAL || errno == ENOSYS)) {
        // No atomic form on this file system: a hard link fails when the target exists.
        renamed = link(mTempPath.c_str(), mTarget.c_str());
        if (renamed == 0)
            unlink(mTempPath.c_str());
    }
    if (renamed != 0)
        return Fail("cannot replace '" + mTarget + "'", errno);
    mTempPath.clear();
    ReleaseLock();
    if (!SyncFolder(FolderOf(mTarget)))
        return Fail("saved '" + mTarget + "' but cannot sync its folder", errno);
    return true;
}

void AtomicSaveStream::Discard()
{
    if (mFile != nullptr) {
        std::fclose(mFile);
        mFile = nullptr;
    }
    if (!mTempPath.empty()) {
        unlink(mTempPath.c_str());
        mTempPath.clear();
    }
    ReleaseLock();
}

void AtomicSaveStream::ReleaseLock()
{
    if (mLockFd >= 0) {
        close(mLockFd);
        mLockFd = -1;
    }
}

bool AtomicSaveStream::Fail(const std::string& what, int err)
{
    mError = what + ": " + std::strerror(err);
    mFailed = true;
    Discard();
    return false;
}

} // namespace Platform

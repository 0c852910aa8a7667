#include "platform/AtomicSave.h"

#include "platform/FileSystem.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include <fcntl.h>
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
    std::string temp = folder + "." + leaf + ".XXXXXX";
    int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return Fail("cannot create a temporary file beside '" + mTarget + "'", errno);
    mTempPath = temp;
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
}

bool AtomicSaveStream::Fail(const std::string& what, int err)
{
    mError = what + ": " + std::strerror(err);
    mFailed = true;
    Discard();
    return false;
}

} // namespace Platform

/*
 * Shares memory between processes through files in a folder owned by the user, mapped with
 * MAP_SHARED. GetIpcFolder checks the folder, MappingPath turns a name into a file in it, and
 * Create and Open return an object that owns the descriptor and the mapping, and after Create the
 * file name too. Read and Write use the descriptor, not the mapped bytes, so a range lost to
 * shrinking is reported as false.
 */
#include "platform/SharedMapping.h"

#include "platform/Folders.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace Platform {

namespace {

// Names become file names: anything but a plain character is replaced so a name cannot leave the folder.
std::string MappingPath(std::string_view name, bool create)
{
    std::string folder = GetIpcFolder(create);
    if (folder.empty() || name.empty())
        return "";
    std::string file;
    for (char c : name) {
        // For example, "../x" becomes "___x".
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '#' ||
                     c == '_' || c == '-';
        file += plain ? c : '_';
    }
    return folder + "/" + file;
}

} // namespace

std::string GetIpcFolder(bool create)
{
    std::string runtime = GetRuntimeFolder();
    if (runtime.empty())
        return "";
    std::string folder = runtime + "/lumo-ipc";
    // A folder that already exists is fine here, because the checks below apply to it as well.
    if (create && mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return "";
    struct stat st;
    // lstat does not follow links, so a symbolic link in the folder's place fails the directory
    // test.
    if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid())
        return "";
    return folder;
}

uint32_t GetCurrentThreadNumber() { return static_cast<uint32_t>(syscall(SYS_gettid)); }

// Also cleans up half-built objects: Create and Open return early on failure, and each part is
// released only if it was set.
SharedMapping::~SharedMapping()
{
    if (mData != nullptr && mSize > 0)
        munmap(mData, mSize);
    if (mFd >= 0)
        close(mFd);
    // Only Create sets mPath, so closing an opened mapping leaves the file in place.
    if (!mPath.empty())
        unlink(mPath.c_str());
}

std::unique_ptr<SharedMapping> SharedMapping::Create(std::string_view name, size_t size)
{
    std::string path = MappingPath(name, true);
    if (path.empty() || size == 0)
        return nullptr;
    // The old file is unlinked, not truncated, so a process that still maps it keeps its bytes.
    // O_EXCL then ensures that the file opened is a new one.
    unlink(path.c_str());
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return nullptr;
    std::unique_ptr<SharedMapping> mapping(new SharedMapping());
    // Set before the steps that can fail, so the destructor removes the file after them.
    mapping->mPath = path;
    // Extending the empty file fills it with zeros. On failure fd is closed by hand, since mFd
    // does not hold it yet.
    if (ftruncate(fd, static_cast<off_t>(size)) != 0) {
        close(fd);
        return nullptr;
    }
    mapping->mFd = fd;
    void* data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (data == MAP_FAILED)
        return nullptr;
    mapping->mData = static_cast<uint8_t*>(data);
    mapping->mSize = size;
    return mapping;
}

std::unique_ptr<SharedMapping> SharedMapping::Open(std::string_view name, size_t size)
{
    std::string path = MappingPath(name, false);
    if (path.empty())
        return nullptr;
    int fd = open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return nullptr;
    struct stat st;
    // An empty file is refused because mmap does not accept a zero length.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != getuid() || st.st_size <= 0) {
        close(fd);
        return nullptr;
    }
    size_t length = static_cast<size_t>(st.st_size);
    if (size != 0 && length < size) {
        close(fd);
        return nullptr;
    }
    // Of a 4096-byte file, size 0 maps all 4096 bytes and size 100 maps 100, which is then also
    // the limit for Read and Write.
    if (size != 0)
        length = size;
    std::unique_ptr<SharedMapping> mapping(new SharedMapping());
    mapping->mFd = fd;
    void* data = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (data == MAP_FAILED)
        return nullptr;
    mapping->mData = static_cast<uint8_t*>(data);
    mapping->mSize = length;
    return mapping;
}

namespace {

// Runs pread or pwrite until the whole range is moved; a short move that makes no progress fails.
template <typename Pointer, typename Move>
bool MoveAll(int fd, size_t offset, Pointer p, size_t length, Move move)
{
    while (length > 0) {
        ssize_t done = move(fd, p, length, static_cast<off_t>(offset));
        if (done < 0 && errno == EINTR)
            continue;
        // pread returns 0 at the end of the file, so a lost range fails here instead of looping
        // forever. Part of the data may already have been moved.
        if (done <= 0)
            return false;
        p += done;
        offset += static_cast<size_t>(done);
        length -= static_cast<size_t>(done);
    }
    return true;
}

} // namespace

bool SharedMapping::Read(size_t offset, void* out, size_t length) const
{
    // Comparing with the remainder avoids an overflow in offset + length. With mSize 100 and
    // offset 90, a length of 20 exceeds the 10 left.
    if (offset > mSize || length > mSize - offset)
        return false;
    return MoveAll(mFd, offset, static_cast<uint8_t*>(out), length, pread);
}

bool SharedMapping::Write(size_t offset, const void* bytes, size_t length) const
{
    if (offset > mSize || length > mSize - offset)
        return false;
    // Writing past a shrunk end would grow the file again rather than fail: the size is checked first.
    struct stat st;
    // The range test above keeps offset + length within mSize, so the sum cannot wrap.
    if (fstat(mFd, &st) != 0 || static_cast<uint64_t>(st.st_size) < offset + length)
        return false;
    return MoveAll(mFd, offset, static_cast<const uint8_t*>(bytes), length, pwrite);
}

} // namespace Platform

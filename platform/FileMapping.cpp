#include "platform/FileMapping.h"

#include "platform/FileSystem.h"
#include "platform/PosixFile.h"

#include <utility>

#include <sys/mman.h>

namespace Platform {

namespace {
// What an empty file's view points at, so that a successful mapping never has a null pointer.
const uint8_t gEmptyView[1] = {0};
} // namespace

FileMapping::FileMapping(FileMapping&& other) noexcept
    : mData(std::exchange(other.mData, nullptr)), mSize(std::exchange(other.mSize, 0)),
      mMapped(std::exchange(other.mMapped, false))
{}

FileMapping& FileMapping::operator=(FileMapping&& other) noexcept
{
    if (this != &other) {
        Close();
        mData = std::exchange(other.mData, nullptr);
        mSize = std::exchange(other.mSize, 0);
        mMapped = std::exchange(other.mMapped, false);
    }
    return *this;
}

bool FileMapping::Open(std::string_view path)
{
    Close();
    struct stat st;
    int fd = OpenRegularFile(ResolvePath(path), st);
    if (fd < 0)
        return false;
    if (st.st_size == 0) {
        // mmap refuses a length of 0.
        close(fd);
        mData = gEmptyView;
        return true;
    }
    void* view = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    close(fd); // the view keeps the file alive
    if (view == MAP_FAILED)
        return false;
    mData = static_cast<const uint8_t*>(view);
    mSize = static_cast<size_t>(st.st_size);
    mMapped = true;
    return true;
}

void FileMapping::Close()
{
    if (mMapped)
        munmap(const_cast<uint8_t*>(mData), mSize);
    mData = nullptr;
    mSize = 0;
    mMapped = false;
}

} // namespace Platform

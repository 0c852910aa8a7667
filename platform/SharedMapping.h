#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// Named shared memory between processes of this user: the stand-in for named file mappings. A mapping is a
// file of mode 0600 in a private folder under the runtime folder, mapped shared; opening checks that the file
// belongs to us, so another user cannot plant data.
namespace Platform {

class SharedMapping
{
public:
    ~SharedMapping();
    SharedMapping(const SharedMapping&) = delete;
    SharedMapping& operator=(const SharedMapping&) = delete;

    // Creates (or replaces) the named mapping with size bytes, zero-filled; removed again when the creator
    // closes it. Null on failure.
    static std::unique_ptr<SharedMapping> Create(std::string_view name, size_t size);
    // Opens an existing mapping and maps size bytes of it (0: all); null when absent, not ours or shorter
    // than size.
    static std::unique_ptr<SharedMapping> Open(std::string_view name, size_t size = 0);

    // The mapped bytes. The other process can shrink the file under them at any time, and touching a page
    // past its end ends the program: bytes the other side controls are taken with Read and given with Write.
    uint8_t* Data() const { return mData; }
    size_t Size() const { return mSize; }
    // Copies from or to the file itself, never through the mapping; false when the file no longer holds
    // that range.
    bool Read(size_t offset, void* out, size_t length) const;
    bool Write(size_t offset, const void* bytes, size_t length) const;

private:
    SharedMapping() = default;
    uint8_t* mData = nullptr;
    size_t mSize = 0;
    int mFd = -1;
    std::string mPath; // set when we created it and must remove it
};

// The numeric id of the calling thread (the kernel's), as the cache protocol names per-thread requests.
uint32_t GetCurrentThreadNumber();

// The folder the mappings and message sockets live in, created 0700 when asked; empty when it is absent or
// not a folder of ours.
std::string GetIpcFolder(bool create);

} // namespace Platform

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
    // Opens an existing mapping and maps at most size bytes of it (0: all); null when absent or not ours.
    static std::unique_ptr<SharedMapping> Open(std::string_view name, size_t size = 0);

    uint8_t* Data() const { return mData; }
    size_t Size() const { return mSize; }

private:
    SharedMapping() = default;
    uint8_t* mData = nullptr;
    size_t mSize = 0;
    std::string mPath; // set when we created it and must remove it
};

// The numeric id of the calling thread (the kernel's), as the cache protocol names per-thread requests.
uint32_t GetCurrentThreadNumber();

// The folder the mappings and message sockets live in, created 0700 when asked; empty when it is absent or
// not a folder of ours.
std::string GetIpcFolder(bool create);

} // namespace Platform

#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace Platform {

// A read-only view of a whole file, valid until Close or destruction. An empty file maps as size 0 with a
// non-null data pointer. The view shows the file as it is on disk: a file shortened by another process while
// mapped must not be read past its new end.
class FileMapping
{
public:
    FileMapping() = default;
    ~FileMapping() { Close(); }
    FileMapping(FileMapping&& other) noexcept;
    FileMapping& operator=(FileMapping&& other) noexcept;
    FileMapping(const FileMapping&) = delete;
    FileMapping& operator=(const FileMapping&) = delete;

    // Maps the file at path (resolved like every path of the layer); false for a missing file, a folder or a
    // mapping failure. A mapping already held is closed first.
    bool Open(std::string_view path);
    void Close();

    bool IsOpen() const { return mData != nullptr; }
    const uint8_t* GetData() const { return mData; }
    size_t GetSize() const { return mSize; }

private:
    const uint8_t* mData = nullptr;
    size_t mSize = 0;
    bool mMapped = false; // false for the empty-file view, which has nothing to unmap
};

} // namespace Platform

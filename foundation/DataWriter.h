#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace Platform {
class AtomicSaveStream;
}

namespace Lumo {

class DataSync;

// A byte position in a memory writer's output. A type of its own, so a patch whose value and position
// are swapped does not compile.
struct DataOffset
{
    explicit constexpr DataOffset(uint32_t bytes) : mBytes(bytes) {}
    uint32_t mBytes;
};

// Writes the little-endian DataSync stream to a file (saved atomically) or to a growable memory buffer.
class DataWriter
{
public:
    DataWriter();
    virtual ~DataWriter();
    DataWriter(const DataWriter&) = delete;
    DataWriter& operator=(const DataWriter&) = delete;

    virtual void WriteBytes(const void* source, size_t n);
    virtual void WriteBit(bool b);
    virtual void WriteLong(int32_t v);
    virtual void WriteShort(uint16_t v);
    virtual void WriteByte(uint8_t v);
    virtual void WriteBoolByte(bool b);
    virtual void WriteDouble(double v);
    virtual void WriteFloat(float v);
    virtual void WriteString(const std::string& text);

    // Creates or replaces a real file; the old content stays until Close commits the new one. A writer
    // destroyed by an exception that began after OpenFile discards the save instead.
    bool OpenFile(const std::string& path);
    void OpenMemory(size_t initialSize);
    // File mode: writes a pending bit byte and commits the file; false when the save failed.
    bool Close();
    void FlushBits();
    void EnsureCapacity(size_t needed);

    // Overwrites a long written earlier (memory mode); false, changing nothing, when the four bytes at
    // the offset have not all been written yet.
    [[nodiscard]] bool PatchLong(int32_t value, DataOffset offset);
    void PatchLong(DataOffset, int32_t) = delete;
    // Where the next value will start, for a later PatchLong.
    DataOffset GetOffset() const
    {
        Reclaim();
        return DataOffset(static_cast<uint32_t>(mLength));
    }

    const uint8_t* GetDataPtr() const { return mData.get(); }
    size_t GetDataLen() const
    {
        Reclaim();
        return mLength;
    }
    size_t GetCapacity() const { return mCapacity; }

private:
    // A sync writing a plain memory stream keeps the write position and the bool run itself while it
    // writes; every call here takes them back first, so a caller mixing the two sees one stream.
    friend class DataSync;
    void Reclaim() const
    {
        if (mLentTo)
            TakeBackFromSync();
    }
    void TakeBackFromSync() const;
    DataSync* mLentTo = nullptr;

    std::unique_ptr<Platform::AtomicSaveStream> mFile;
    std::unique_ptr<uint8_t[]> mData;
    size_t mLength = 0;
    size_t mCapacity = 0;

    uint8_t mBitByte = 0;
    int mBitCounter = 0;
    int mUncaughtAtOpen = 0;
};

} // namespace Lumo

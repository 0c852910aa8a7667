#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace Lumo {

class DataSync;

// Reads the little-endian DataSync stream from a file or a block of memory; short reads throw
// DataReaderException.
class DataReader
{
public:
    DataReader() = default;
    virtual ~DataReader();
    DataReader(const DataReader&) = delete;
    DataReader& operator=(const DataReader&) = delete;

    // Steps over n bytes of the memory block and returns where they start; throws in file mode.
    virtual const uint8_t* SkipBytes(size_t n);
    virtual void ReadBytes(void* destination, size_t n);
    virtual int32_t ReadLong();
    virtual uint16_t ReadShort();
    virtual uint8_t ReadByte();
    virtual bool ReadBit();
    virtual bool ReadBoolByte();
    virtual double ReadDouble();
    virtual float ReadFloat();
    virtual void ReadString(std::string& text);

    // Opens a real file (not a pak archive member) for reading.
    bool OpenFile(const std::string& path);
    // An owned block must come from new uint8_t[]; it is freed on Close.
    void OpenMemory(const void* block, size_t size, bool owns);
    void Close();
    void ResetBits();
    bool HasBytes(size_t n) const { return RemainingBytes() >= n; }

    // Bytes not yet consumed, for checking counts and lengths before anything is allocated.
    uint64_t RemainingBytes() const;
    // The most packed bools (the smallest element) that the remaining data could still hold.
    uint64_t RemainingBits() const;

private:
    // A sync reading a plain memory stream keeps the cursor itself while it reads; every call here takes
    // the cursor back first, so a caller mixing the two sees one position.
    friend class DataSync;
    void Reclaim() const;
    DataSync* mLentTo = nullptr;

    std::FILE* mFile = nullptr;
    uint64_t mFileSize = 0;
    uint64_t mFileConsumed = 0;

    const uint8_t* mBlock = nullptr; // start, freed when owned
    size_t mPos = 0;
    size_t mSize = 0;
    bool mOwns = false;

    uint8_t mBitByte = 0;
    int mBitCounter = 0;
};

} // namespace Lumo

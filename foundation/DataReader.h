#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace Lumo {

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
    void ResetBits() { mBitCounter = 0; }
    // The memory block's fast path: the next n bytes, consumed (ending a run of packed bools, as
    // every byte-level read does), or null where the ordinary read must run (and fail) instead.
    const uint8_t* TakeInline(size_t n)
    {
        // Without a block the size is 0, and nothing is returned.
        if (n > mSize - mPos)
            return nullptr;
        const uint8_t* at = mBlock + mPos;
        mPos += n;
        mBitCounter = 0;
        return at;
    }
    // The same for one packed bool; false where the ordinary read must run.
    bool ReadBitInline(bool& bit)
    {
        const size_t counter = mBitCounter;
        uint32_t byte = mBitByte;
        if (counter == 0) {
            if (mPos == mSize)
                return false;
            byte = mBlock[mPos++];
            mBitByte = byte;
        }
        mBitCounter = (counter + 1) & 7;
        bit = (byte & (1u << counter)) != 0;
        return true;
    }
    bool HasBytes(size_t n) const { return RemainingBytes() >= n; }

    // Bytes not yet consumed, for checking counts and lengths before anything is allocated.
    uint64_t RemainingBytes() const;
    // The most packed bools (the smallest element) that the remaining data could still hold.
    uint64_t RemainingBits() const { return RemainingBytes() * 8 + (mBitCounter == 0 ? 0 : 8 - mBitCounter); }

private:
    std::FILE* mFile = nullptr;
    uint64_t mFileSize = 0;
    uint64_t mFileConsumed = 0;

    // The memory block as a start and two counts: stores to a pointer may alias any other pointer (the
    // sync's own reader among them), stores to a count only counts, so inline reads keep them in registers.
    const uint8_t* mBlock = nullptr; // start, freed when owned
    size_t mPos = 0;
    size_t mSize = 0;
    bool mOwns = false;

    // Wider than the byte and the count they hold, for the same reason: a byte may alias anything, an int
    // the records' own ints.
    uint32_t mBitByte = 0;
    size_t mBitCounter = 0;
};

} // namespace Lumo

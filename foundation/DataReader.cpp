/*
 * Decodes little-endian values from one source at a time, a memory block or a stdio file. The
 * multi-byte reads go through ReadBytes, which picks the source, advances the position and throws
 * when the data runs out. Packed bools come out of one buffered byte, lowest bit first, until
 * another value is read. A DataSync may hold the position meanwhile, so Reclaim fetches it back
 * before the position fields are used.
 */
#include "foundation/DataReader.h"

#include "foundation/DataReaderException.h"
#include "foundation/DataSync.h"
#include "platform/FileSystem.h"

#include <cstring>

namespace Lumo {

DataReader::~DataReader()
{
    Close();
}

bool DataReader::OpenFile(const std::string& path)
{
    Close();
    if (Platform::FolderExists(path))
        return false;
    mFile = Platform::OpenFile(path, "rb");
    if (!mFile)
        return false;
    // The size bounds every count and length read from the file.
    long size = -1;
    if (std::fseek(mFile, 0, SEEK_END) == 0)
        size = std::ftell(mFile);
    if (size < 0 || std::fseek(mFile, 0, SEEK_SET) != 0) {
        Close();
        return false;
    }
    mFileSize = static_cast<uint64_t>(size);
    mFileConsumed = 0;
    return true;
}

void DataReader::OpenMemory(const void* block, size_t size, bool owns)
{
    Close();
    mBlock = static_cast<const uint8_t*>(block);
    mPos = 0;
    mSize = mBlock ? size : 0;
    mOwns = owns;
}

void DataReader::Reclaim() const
{
    // ReturnCursor writes the position back into this reader and clears mLentTo, so nested calls
    // find nothing more to do.
    if (mLentTo)
        mLentTo->ReturnCursor();
}

void DataReader::ResetBits()
{
    Reclaim();
    mBitCounter = 0;
}

uint64_t DataReader::RemainingBits() const
{
    Reclaim();
    // With two bytes left and three bools taken from the current byte, this gives 16 + 5 = 21.
    return RemainingBytes() * 8 + static_cast<uint64_t>(mBitCounter == 0 ? 0 : 8 - mBitCounter);
}

void DataReader::Close()
{
    // The sync's cursor points into the block, so it has to come back before the block is freed.
    Reclaim();
    if (mFile)
        std::fclose(mFile);
    mFile = nullptr;
    mFileSize = 0;
    mFileConsumed = 0;
    if (mOwns)
        delete[] mBlock;
    mBlock = nullptr;
    mPos = 0;
    mSize = 0;
    mOwns = false;
    mBitByte = 0;
    mBitCounter = 0;
}

uint64_t DataReader::RemainingBytes() const
{
    Reclaim();
    if (mBlock)
        return static_cast<uint64_t>(mSize - mPos);
    // A file that grew after opening can be read past the recorded size; the count then stays at 0
    // instead of wrapping.
    if (mFile)
        return mFileSize > mFileConsumed ? mFileSize - mFileConsumed : 0;
    return 0;
}

const uint8_t* DataReader::SkipBytes(size_t n)
{
    Reclaim();
    if (!mBlock || n > mSize - mPos)
        throw DataReaderException();
    const uint8_t* start = mBlock + mPos;
    mPos += n;
    return start;
}

void DataReader::ReadBytes(void* destination, size_t n)
{
    Reclaim();
    mBitCounter = 0;
    if (mBlock) {
        // Compared against what remains, so a huge n cannot wrap the count.
        if (n > mSize - mPos)
            throw DataReaderException();
        if (n > 0)
            std::memcpy(destination, mBlock + mPos, n);
        mPos += n;
    } else if (mFile) {
        if (std::fread(destination, 1, n, mFile) != n)
            throw DataReaderException();
        mFileConsumed += n;
    } else {
        throw DataReaderException();
    }
}

uint8_t DataReader::ReadByte()
{
    uint8_t b;
    ReadBytes(&b, 1);
    return b;
}

int32_t DataReader::ReadLong()
{
    uint8_t b[4];
    ReadBytes(b, 4);
    return static_cast<int32_t>(static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
                                (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24));
}

uint16_t DataReader::ReadShort()
{
    uint8_t b[2];
    ReadBytes(b, 2);
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

bool DataReader::ReadBit()
{
    Reclaim();
    // The counter wraps to 0 after the eighth bool, so the ninth fetches a new byte. A byte of 5
    // yields true, false, true, then five times false.
    if (mBitCounter == 0)
        mBitByte = ReadByte(); // clears the counter, which is 0 already
    bool bit = (mBitByte >> mBitCounter) & 1;
    mBitCounter = (mBitCounter + 1) & 7;
    return bit;
}

bool DataReader::ReadBoolByte()
{
    return ReadByte() != 0;
}

double DataReader::ReadDouble()
{
    uint8_t b[8];
    ReadBytes(b, 8);
    uint64_t bits = 0;
    for (int i = 7; i >= 0; i--)
        bits = (bits << 8) | b[i];
    double d;
    std::memcpy(&d, &bits, sizeof(d));
    return d;
}

float DataReader::ReadFloat()
{
    uint32_t bits = static_cast<uint32_t>(ReadLong());
    float f;
    std::memcpy(&f, &bits, sizeof(f));
    return f;
}

void DataReader::ReadString(std::string& text)
{
    uint16_t len = ReadShort();
    // Checked before the resize, so a length the data cannot back never grows the text.
    if (len > RemainingBytes())
        throw DataReaderException();
    text.resize(len);
    ReadBytes(text.data(), len);
}

} // namespace Lumo

#include "foundation/DataWriter.h"

#include "foundation/DataSync.h"
#include "platform/AtomicSave.h"

#include <cstring>
#include <exception>

namespace Lumo {

DataWriter::DataWriter() = default;

DataWriter::~DataWriter()
{
    // A save cut short by an exception would otherwise replace a good file with a partial one.
    if (mFile && std::uncaught_exceptions() > mUncaughtAtOpen)
        mFile->Discard();
    Close();
}

void DataWriter::TakeBackFromSync() const
{
    mLentTo->ReturnCursor();
}

bool DataWriter::OpenFile(const std::string& path)
{
    Close();
    auto stream = std::make_unique<Platform::AtomicSaveStream>();
    if (!stream->Open(path))
        return false;
    mFile = std::move(stream);
    mUncaughtAtOpen = std::uncaught_exceptions();
    return true;
}

void DataWriter::OpenMemory(size_t initialSize)
{
    Close();
    mCapacity = initialSize < 32 ? 32 : initialSize;
    mData = std::make_unique<uint8_t[]>(mCapacity);
    mLength = 0;
}

bool DataWriter::Close()
{
    Reclaim();
    bool ok = true;
    if (mFile) {
        if (mFile->IsOpen()) {
            FlushBits();
            ok = mFile->Commit();
        }
        mFile.reset();
    }
    mData.reset();
    mLength = 0;
    mCapacity = 0;
    mBitByte = 0;
    mBitCounter = 0;
    return ok;
}

void DataWriter::FlushBits()
{
    Reclaim();
    if (mFile && mBitCounter != 0)
        mFile->Write(&mBitByte, 1);
    mBitByte = 0;
    mBitCounter = 0;
}

void DataWriter::EnsureCapacity(size_t needed)
{
    Reclaim();
    if (mCapacity >= needed)
        return;
    size_t capacity = mCapacity == 0 ? 32 : mCapacity;
    while (capacity < needed)
        capacity *= 2;
    auto data = std::make_unique<uint8_t[]>(capacity);
    if (mLength > 0)
        std::memcpy(data.get(), mData.get(), mLength);
    mData = std::move(data);
    mCapacity = capacity;
}

void DataWriter::WriteBytes(const void* source, size_t n)
{
    Reclaim();
    if (mFile) {
        // Any byte-level value ends a run of packed bools, exactly as in memory mode.
        FlushBits();
        if (n > 0)
            mFile->Write(source, n);
        return;
    }
    // A writer that was never opened collects into memory rather than losing the bytes.
    EnsureCapacity(mLength + n);
    if (n > 0)
        std::memcpy(mData.get() + mLength, source, n);
    mLength += n;
    mBitCounter = 0;
}

void DataWriter::WriteBit(bool b)
{
    Reclaim();
    if (mFile) {
        if (mBitCounter == 0)
            mBitByte = 0;
        if (b)
            mBitByte |= static_cast<uint8_t>(1u << mBitCounter);
        if (++mBitCounter == 8) {
            mFile->Write(&mBitByte, 1);
            mBitByte = 0;
            mBitCounter = 0;
        }
        return;
    }
    if (mBitCounter == 0)
        WriteByte(0);
    if (b)
        mData[mLength - 1] |= static_cast<uint8_t>(1u << mBitCounter);
    mBitCounter = (mBitCounter + 1) % 8;
}

void DataWriter::WriteLong(int32_t v)
{
    uint32_t u = static_cast<uint32_t>(v);
    uint8_t b[4] = {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u >> 16),
                    static_cast<uint8_t>(u >> 24)};
    WriteBytes(b, 4);
}

void DataWriter::WriteShort(uint16_t v)
{
    uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
    WriteBytes(b, 2);
}

void DataWriter::WriteByte(uint8_t v)
{
    WriteBytes(&v, 1);
}

void DataWriter::WriteBoolByte(bool b)
{
    WriteByte(b ? 1 : 0);
}

void DataWriter::WriteDouble(double v)
{
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof(bits));
    uint8_t b[8];
    for (int i = 0; i < 8; i++)
        b[i] = static_cast<uint8_t>(bits >> (8 * i));
    WriteBytes(b, 8);
}

void DataWriter::WriteFloat(float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof(bits));
    WriteLong(static_cast<int32_t>(bits));
}

void DataWriter::WriteString(const std::string& text)
{
    // The length field is 16 bits: a longer text keeps as many bytes as the field claims.
    uint16_t len = static_cast<uint16_t>(text.size());
    WriteShort(len);
    WriteBytes(text.data(), len);
}

bool DataWriter::PatchLong(int32_t value, DataOffset offset)
{
    Reclaim();
    // Only bytes already written can be patched: a patch beyond them would be lost to the next write.
    if (mFile || !mData || offset.mBytes > mLength || mLength - offset.mBytes < 4)
        return false;
    uint32_t u = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; i++)
        mData[offset.mBytes + i] = static_cast<uint8_t>(u >> (8 * i));
    return true;
}

} // namespace Lumo

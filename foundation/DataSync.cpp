#include "foundation/DataSync.h"

#include <bit>
#include <cstring>
#include <typeinfo>

namespace Lumo {

DataSync::DataSync() = default;

DataSync::DataSync(DataReader& reader) : mReader(&reader)
{
    RefreshFastPath();
}

DataSync::DataSync(DataWriter& writer) : mWriter(&writer)
{
    RefreshFastPath();
}

// A subclass may override the stream's writes and reads: it keeps the virtual calls.
void DataSync::RefreshFastPath()
{
    ReturnCursor();
    mPlainReader = mReader && typeid(*mReader) == typeid(DataReader);
    mFastWriter = !mReader && mWriter && typeid(*mWriter) == typeid(DataWriter);
    TryBorrowCursor();
}

bool DataSync::BorrowCursor()
{
    DataReader& r = *mReader;
    if (!r.mBlock)
        return false;
    if (r.mLentTo)
        r.mLentTo->ReturnCursor();
    mCursor.mAt = r.mBlock + r.mPos;
    mCursor.mEnd = r.mBlock + r.mSize;
    mCursor.mBits = r.mBitCounter != 0 ? (r.mBitByte | size_t(0x100)) >> r.mBitCounter : 0;
    r.mLentTo = this;
    mInlineRead = true;
    return true;
}

void DataSync::ReturnCursor()
{
    if (!mInlineRead)
        return;
    DataReader& r = *mReader;
    r.mPos = static_cast<size_t>(mCursor.mAt - r.mBlock);
    r.mBitCounter = UsedBitsOfRun();
    // The bools already read are not read again, so their bits may come back as 0.
    r.mBitByte = static_cast<uint8_t>(mCursor.mBits << r.mBitCounter);
    r.mLentTo = nullptr;
    mCursor = ReadCursor();
    mInlineRead = false;
}

// The reader's count of the bools read from the current byte, 0 when no run is going on.
int DataSync::UsedBitsOfRun() const
{
    return mCursor.mBits <= 1 ? 0 : 9 - std::bit_width(mCursor.mBits);
}

void DataSync::ShortRead()
{
    // A failed read ends a bool run, as the reader's does.
    mCursor.mBits = 0;
    throw DataReaderException();
}

uint64_t DataSync::RemainingBytesToRead()
{
    if (mInlineRead)
        return static_cast<uint64_t>(mCursor.mEnd - mCursor.mAt);
    return Reader().RemainingBytes();
}

uint64_t DataSync::RemainingBitsToRead()
{
    if (!mInlineRead)
        return Reader().RemainingBits();
    int used = UsedBitsOfRun();
    return RemainingBytesToRead() * 8 + static_cast<uint64_t>(used == 0 ? 0 : 8 - used);
}

DataSync::~DataSync()
{
    ReturnCursor();
    ClearPointers();
    mOwnReader.Close();
    mOwnWriter.Close();
}

void DataSync::ClearPointers()
{
    mIdsByObject.clear();
    mObjectsById.clear();
    mAbandoned.clear();
}

void DataSync::Reset()
{
    ReturnCursor();
    mReader = nullptr;
    mWriter = nullptr;
    mOwnReader.Close();
    mOwnWriter.Close();
    ClearPointers();
    RefreshFastPath();
}

void DataSync::SetReader(DataReader* reader)
{
    Reset();
    mReader = reader;
    RefreshFastPath();
}

void DataSync::SetWriter(DataWriter* writer)
{
    Reset();
    mWriter = writer;
    RefreshFastPath();
}

DataReader* DataSync::ReadFromMemory(const void* block, size_t size, bool owns)
{
    Reset();
    mOwnReader.OpenMemory(block, size, owns);
    mReader = &mOwnReader;
    RefreshFastPath();
    return mReader;
}

DataWriter* DataSync::WriteToMemory(size_t initialSize)
{
    Reset();
    mOwnWriter.OpenMemory(initialSize);
    mWriter = &mOwnWriter;
    RefreshFastPath();
    return mWriter;
}

void DataSync::ResolveFixups()
{
    ClearPointers();
}

DataReader& DataSync::Reader()
{
    if (!mReader)
        throw DataReaderException();
    return *mReader;
}

// Syncing with neither side attached is a caller's mistake; it fails like a bad stream rather than crash.
DataWriter& DataSync::Writer()
{
    if (!mWriter)
        throw DataReaderException();
    return *mWriter;
}

void DataSync::SyncBytes(void* bytes, size_t n)
{
    if (mInlineRead || TryBorrowCursor()) {
        const uint8_t* p = TakeRead(n);
        if (n > 0)
            std::memcpy(bytes, p, n);
        mCursor.mBits = 0;
        return;
    }
    if (IsReading())
        mReader->ReadBytes(bytes, n);
    else
        Writer().WriteBytes(bytes, n);
}

void DataSync::SyncLongStream(int& v)
{
    if (IsReading())
        v = mReader->ReadLong();
    else
        Writer().WriteLong(v);
}

void DataSync::SyncShortStream(int& v)
{
    if (IsReading())
        v = mReader->ReadShort();
    else
        Writer().WriteShort(static_cast<uint16_t>(v));
}

void DataSync::SyncShortSignedStream(int& v)
{
    if (IsReading())
        v = static_cast<int16_t>(mReader->ReadShort());
    else
        Writer().WriteShort(static_cast<uint16_t>(v));
}

void DataSync::SyncByteStream(int& v)
{
    if (IsReading())
        v = mReader->ReadByte();
    else
        Writer().WriteByte(static_cast<uint8_t>(v));
}

void DataSync::SyncByteSignedStream(int& v)
{
    if (IsReading())
        v = static_cast<int8_t>(mReader->ReadByte());
    else
        Writer().WriteByte(static_cast<uint8_t>(v));
}

void DataSync::ResetBitsStream()
{
    if (IsReading())
        mReader->ResetBits();
    else
        Writer().FlushBits();
}

void DataSync::SyncBoolByteStream(bool& b)
{
    if (IsReading())
        b = mReader->ReadBoolByte();
    else
        Writer().WriteBoolByte(b);
}

void DataSync::SyncBoolStream(bool& b)
{
    if (TryBorrowCursor()) {
        ReadBitInline(b);
        return;
    }
    if (IsReading())
        b = mReader->ReadBit();
    else
        Writer().WriteBit(b);
}

void DataSync::SyncDoubleStream(double& d)
{
    if (IsReading())
        d = mReader->ReadDouble();
    else
        Writer().WriteDouble(d);
}

void DataSync::SyncFloatStream(float& f)
{
    if (IsReading())
        f = mReader->ReadFloat();
    else
        Writer().WriteFloat(f);
}

void DataSync::SyncStringStream(std::string& text)
{
    if (TryBorrowCursor()) {
        SyncString(text);
        return;
    }
    // The 16-bit length and the bytes in one piece; a longer text keeps as many bytes as the field claims.
    if (mFastWriter) {
        uint16_t len = static_cast<uint16_t>(text.size());
        if (uint8_t* p = mWriter->TakeInline(size_t(2) + len)) {
            StoreLE(p, len);
            if (len > 0)
                std::memcpy(p + 2, text.data(), len);
            return;
        }
    }
    if (IsReading())
        mReader->ReadString(text);
    else
        Writer().WriteString(text);
}

int DataSync::GetIdForPointer(const RefCount* object)
{
    if (!object)
        return 0;
    auto [it, added] = mIdsByObject.try_emplace(object, static_cast<int>(mObjectsById.size()) + 3);
    if (!added)
        return it->second;
    mObjectsById.push_back(const_cast<RefCount*>(object));
    return 1;
}

int32_t DataSync::ReadCount()
{
    int count = 0;
    SyncLong(count);
    if (count < 1)
        return 0;
    // Every element takes at least one bit of the stream.
    if (static_cast<uint64_t>(count) > RemainingBitsToRead())
        throw DataReaderException();
    return count;
}

} // namespace Lumo

/*
 * Attaches a reader or writer to a sync and supplies the paths its inline value syncs fall back
 * on. For a plain reader or writer working in memory, the sync borrows the position as raw
 * pointers; ReturnCursor writes it back when the reader or writer itself is to be used. Files and
 * subclasses keep the virtual calls. A change of reader or writer has to return the cursor first,
 * while the old one is still attached, and end in RefreshFastPath. The id tables, which let a
 * repeated object be stored as a number, last until ClearPointers.
 */
#include "foundation/DataSync.h"

#include <bit>
#include <cstdint>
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
    // Only the read cursor is taken here; the write cursor waits for the first PrepareWrite.
    TryBorrowCursor();
}

bool DataSync::BorrowCursor()
{
    DataReader& r = *mReader;
    if (!r.mBlock)
        return false;
    if (r.mLentTo)
        r.mLentTo->ReturnCursor();
    mIn.mAt = r.mBlock + r.mPos;
    mIn.mEnd = r.mBlock + r.mSize;
    // The extra bit at 0x100 marks where the byte ends. With byte 0xB5 and three bools read, 0x1B5
    // >> 3 leaves 0x36: five unread bits below the mark.
    mIn.mBits = r.mBitCounter != 0 ? (size_t(r.mBitByte) | 0x100) >> r.mBitCounter : 0;
    r.mLentTo = this;
    mReadLent = true;
    return true;
}

bool DataSync::BorrowWriteCursor(size_t n)
{
    DataWriter& w = *mWriter;
    if (w.mFile || n > SIZE_MAX - w.mLength)
        return false;
    // The holder may be this sync itself, out of room: the return stores the bytes written so far
    // in mLength, which the growth and the new pointers start from.
    if (w.mLentTo)
        w.mLentTo->ReturnCursor();
    w.EnsureCapacity(w.mLength + n);
    mOut.mAt = w.mData.get() + w.mLength;
    mOut.mEnd = w.mData.get() + w.mCapacity;
    if (w.mBitCounter != 0) {
        mOut.mMask = size_t(1) << w.mBitCounter;
        mOut.mAcc = w.mData[w.mLength - 1];
    } else {
        mOut.mMask = 0;
        mOut.mAcc = 0;
    }
    w.mLentTo = this;
    mWriteLent = true;
    return true;
}

void DataSync::ReturnCursor()
{
    CheckNoFieldsOpen();
    if (mReadLent) {
        DataReader& r = *mReader;
        r.mPos = static_cast<size_t>(mIn.mAt - r.mBlock);
        // Set before mBitByte, whose shift uses it. A cursor of 0x36 gives a counter of 3 and a
        // byte of 0xB0, bits 3 to 7 of 0xB5 back in their places.
        r.mBitCounter = UsedBitsOfRun();
        // The bits already read are gone from the run; the reader reads only those after them.
        r.mBitByte = static_cast<uint8_t>(mIn.mBits << r.mBitCounter);
        r.mLentTo = nullptr;
        mIn = SyncReadCursor();
        mReadLent = false;
    }
    if (mWriteLent) {
        DataWriter& w = *mWriter;
        w.mLength = static_cast<size_t>(mOut.mAt - w.mData.get());
        // After the eighth bool the mask is 0x100, whose low byte is 0: the run is over. A mask of
        // 8 means three bools written.
        w.mBitCounter = static_cast<uint8_t>(mOut.mMask) != 0 ? std::countr_zero(mOut.mMask) : 0;
        w.mLentTo = nullptr;
        mOut = SyncWriteCursor();
        mWriteLent = false;
    }
}

bool DataSync::PrepareRead(size_t n)
{
    CheckNoFieldsOpen();
    if (!mReadLent && !TryBorrowCursor())
        return false;
    if (static_cast<size_t>(mIn.mEnd - mIn.mAt) < n)
        ShortRead();
    return true;
}

bool DataSync::PrepareWrite(size_t n)
{
    CheckNoFieldsOpen();
    if (!mFastWriter)
        return false;
    if (mWriteLent && static_cast<size_t>(mOut.mEnd - mOut.mAt) >= n)
        return true;
    return BorrowWriteCursor(n);
}

// The reader's count of the bools read from the current byte, 0 when no run is going on.
int DataSync::UsedBitsOfRun() const
{
    return mIn.mBits > 1 ? 9 - std::bit_width(mIn.mBits) : 0;
}

void DataSync::ShortRead()
{
    // A failed read ends a bool run, as the reader's does.
    mIn.mBits = 0;
    throw DataReaderException();
}

uint64_t DataSync::RemainingBytesToRead()
{
    // Answered from the cursor, since asking the reader would take the cursor back.
    if (mReadLent)
        return static_cast<uint64_t>(mIn.mEnd - mIn.mAt);
    return Reader().RemainingBytes();
}

uint64_t DataSync::RemainingBitsToRead()
{
    if (!mReadLent)
        return Reader().RemainingBits();
    int used = UsedBitsOfRun();
    return RemainingBytesToRead() * 8 + static_cast<uint64_t>(used == 0 ? 0 : 8 - used);
}

DataSync::~DataSync()
{
    // Without this, a reader or writer that outlives the sync would keep a pointer to it.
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
    // Comes first because it needs mReader and mWriter still set. The version is left as it was.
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
    if (PrepareCursor(n)) {
        if (IsReading()) {
            if (n > 0)
                std::memcpy(bytes, TakeRead(n), n);
            // TakeRead ends a bool run itself, but is skipped when n is 0; an empty sync ends the
            // run too, as ReadBytes does.
            mIn.mBits = 0;
        } else {
            if (n > 0)
                std::memcpy(mOut.mAt, bytes, n);
            mOut.mAt += n;
            mOut.mMask = 0;
        }
        return;
    }
    if (IsReading())
        mReader->ReadBytes(bytes, n);
    else
        Writer().WriteBytes(bytes, n);
}

// The fixed-size syncs come here when their cursor is not lent or is out of room: once it is lent with
// room they go back through the inline path, which then cannot miss.
bool DataSync::PrepareCursor(size_t n)
{
    return IsReading() ? PrepareRead(n) : PrepareWrite(n);
}

void DataSync::SyncLongStream(int& v)
{
    if (PrepareCursor(4))
        SyncLong(v);
    else if (IsReading())
        v = mReader->ReadLong();
    else
        Writer().WriteLong(v);
}

void DataSync::SyncShortStream(int& v)
{
    if (PrepareCursor(2))
        SyncShort(v);
    else if (IsReading())
        v = mReader->ReadShort();
    else
        Writer().WriteShort(static_cast<uint16_t>(v));
}

// Differs from SyncShortStream only in reading: bytes FF FF give -1 here and 65535 there. Writing
// keeps the low 16 bits either way, so 70000 becomes 4464.
void DataSync::SyncShortSignedStream(int& v)
{
    if (PrepareCursor(2))
        SyncShortSigned(v);
    else if (IsReading())
        v = static_cast<int16_t>(mReader->ReadShort());
    else
        Writer().WriteShort(static_cast<uint16_t>(v));
}

void DataSync::SyncByteStream(int& v)
{
    if (PrepareCursor(1))
        SyncByte(v);
    else if (IsReading())
        v = mReader->ReadByte();
    else
        Writer().WriteByte(static_cast<uint8_t>(v));
}

void DataSync::SyncByteSignedStream(int& v)
{
    if (PrepareCursor(1))
        SyncByteSigned(v);
    else if (IsReading())
        v = static_cast<int8_t>(mReader->ReadByte());
    else
        Writer().WriteByte(static_cast<uint8_t>(v));
}

void DataSync::ResetBitsStream()
{
    CheckNoFieldsOpen();
    if (IsReading())
        mReader->ResetBits();
    else
        Writer().FlushBits();
}

void DataSync::SyncBoolByteStream(bool& b)
{
    if (PrepareCursor(1))
        SyncBoolByte(b);
    else if (IsReading())
        b = mReader->ReadBoolByte();
    else
        Writer().WriteBoolByte(b);
}

// Starts a run of packed bools (or goes on with one the reader or writer began) on a lent cursor.
void DataSync::SyncBoolStream(bool& b)
{
    if (IsReading()) {
        // Asks for no bytes, since a run in progress may still have bools in the byte already
        // read.
        if (!PrepareRead(0)) {
            b = mReader->ReadBit();
            return;
        }
        // With the cursor lent, the inline read fails only at the end of the block.
        if (mIn.mBits <= 1 && mIn.mAt == mIn.mEnd)
            ShortRead();
        SyncBool(b);
        return;
    }
    if (!PrepareWrite(0)) {
        Writer().WriteBit(b);
        return;
    }
    if (static_cast<uint8_t>(mOut.mMask) == 0) {
        if (mOut.mAt == mOut.mEnd && !PrepareWrite(1)) {
            Writer().WriteBit(b);
            return;
        }
        // The new byte exists before its first bool, because the inline write stores into the byte
        // before mAt. The mask of 1 keeps SyncBool from coming back here.
        StoreByte(mOut.mAt++, 0);
        mOut.mMask = 1;
        mOut.mAcc = 0;
    }
    SyncBool(b);
}

void DataSync::SyncDoubleStream(double& d)
{
    if (PrepareCursor(8))
        SyncDouble(d);
    else if (IsReading())
        d = mReader->ReadDouble();
    else
        Writer().WriteDouble(d);
}

void DataSync::SyncFloatStream(float& f)
{
    if (PrepareCursor(4))
        SyncFloat(f);
    else if (IsReading())
        f = mReader->ReadFloat();
    else
        Writer().WriteFloat(f);
}

void DataSync::SyncStringStream(std::string& text)
{
    // A read knows only that it needs the two length bytes; SyncString checks the text against
    // them afterwards. A write asks for everything, counting the length as the 16-bit field will
    // hold it.
    if (PrepareCursor(IsReading() ? 2 : size_t(2) + static_cast<uint16_t>(text.size())))
        SyncString(text);
    else if (IsReading())
        mReader->ReadString(text);
    else
        Writer().WriteString(text);
}

int DataSync::GetIdForPointer(const RefCount* object)
{
    if (!object)
        return 0;
    // The reading side registers objects in the same order as the writing side, so the numbers
    // agree: the first object is announced as 1 and takes id 3, the second also as 1 and takes id
    // 4.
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
    // A negative count reads as empty. With two bytes left, 16 elements pass the check below and
    // 17 throw.
    if (count < 1)
        return 0;
    // Every element takes at least one bit of the stream.
    if (static_cast<uint64_t>(count) > RemainingBitsToRead())
        throw DataReaderException();
    return count;
}

} // namespace Lumo

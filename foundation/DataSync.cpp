#include "foundation/DataSync.h"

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
    mFastReader = mReader && typeid(*mReader) == typeid(DataReader);
    mFastWriter = !mReader && mWriter && typeid(*mWriter) == typeid(DataWriter);
}

DataSync::~DataSync()
{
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

void DataSync::ResetBits()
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

void DataSync::SyncString(std::string& text)
{
    // The 16-bit length and the bytes in one piece; a longer text keeps as many bytes as the field claims.
    if (mFastReader) {
        if (const uint8_t* p = mReader->TakeInline(2)) {
            uint16_t len = LoadLE<uint16_t>(p);
            const uint8_t* bytes = mReader->TakeInline(len);
            if (!bytes)
                throw DataReaderException();
            text.assign(reinterpret_cast<const char*>(bytes), len);
            return;
        }
    } else if (mFastWriter) {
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
    if (static_cast<uint64_t>(count) > Reader().RemainingBits())
        throw DataReaderException();
    return count;
}

} // namespace Lumo

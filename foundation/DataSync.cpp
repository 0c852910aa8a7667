#include "foundation/DataSync.h"

namespace Lumo {

DataSync::DataSync() = default;

DataSync::DataSync(DataReader& reader) : mReader(&reader) {}

DataSync::DataSync(DataWriter& writer) : mWriter(&writer) {}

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
}

void DataSync::SetReader(DataReader* reader)
{
    Reset();
    mReader = reader;
}

void DataSync::SetWriter(DataWriter* writer)
{
    Reset();
    mWriter = writer;
}

DataReader* DataSync::ReadFromMemory(const void* block, size_t size, bool owns)
{
    Reset();
    mOwnReader.OpenMemory(block, size, owns);
    mReader = &mOwnReader;
    return mReader;
}

DataWriter* DataSync::WriteToMemory(size_t initialSize)
{
    Reset();
    mOwnWriter.OpenMemory(initialSize);
    mWriter = &mOwnWriter;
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

void DataSync::SyncLong(int& v)
{
    if (IsReading())
        v = mReader->ReadLong();
    else
        Writer().WriteLong(v);
}

void DataSync::SyncShort(int& v)
{
    if (IsReading())
        v = mReader->ReadShort();
    else
        Writer().WriteShort(static_cast<uint16_t>(v));
}

void DataSync::SyncShortSigned(int& v)
{
    if (IsReading())
        v = static_cast<int16_t>(mReader->ReadShort());
    else
        Writer().WriteShort(static_cast<uint16_t>(v));
}

void DataSync::SyncByte(int& v)
{
    if (IsReading())
        v = mReader->ReadByte();
    else
        Writer().WriteByte(static_cast<uint8_t>(v));
}

void DataSync::SyncByteSigned(int& v)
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

void DataSync::SyncBoolByte(bool& b)
{
    if (IsReading())
        b = mReader->ReadBoolByte();
    else
        Writer().WriteBoolByte(b);
}

void DataSync::SyncBool(bool& b)
{
    if (IsReading())
        b = mReader->ReadBit();
    else
        Writer().WriteBit(b);
}

void DataSync::SyncDouble(double& d)
{
    if (IsReading())
        d = mReader->ReadDouble();
    else
        Writer().WriteDouble(d);
}

void DataSync::SyncFloat(float& f)
{
    if (IsReading())
        f = mReader->ReadFloat();
    else
        Writer().WriteFloat(f);
}

void DataSync::SyncString(std::string& text)
{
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

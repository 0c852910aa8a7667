/*
 * Times writing and reading a vector of records through DataSync, beside a hand-written serializer
 * that sets the pace. The write and read templates take the record type, so the same loop runs for
 * arrays synced as runs and for fields synced one by one by three roads. On the plain side
 * PlainWrite fills a PlainOut, and the read bench walks those bytes back with a PlainIn. Fields go
 * in one fixed order throughout: flags, ints, floats, name. Reads prepare their bytes once, before
 * the timed loop.
 */
#include "foundation/DataSync.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <stdexcept>

namespace {

using namespace Lumo;

// A record shaped like a level object's: packed flags, a few ints and floats, a name; its arrays go as runs.
struct Record
{
    bool mFlags[8] = {true, false, true, true, false, false, true, false};
    int mInts[4] = {1, 200, -3, 70000};
    float mFloats[6] = {1.5f, 2.5f, -3.25f, 4.0f, 5.0f, 6.0f};
    std::string mName = "peg";

    // The order of the calls is the layout of the bytes. SyncFields, PlainWrite and the loop in
    // BM_SnapshotRead_Plain repeat it by hand, so a field added or moved here has to change there
    // too, or the benches no longer compare equal work.
    void Sync(DataSync& s)
    {
        s.SyncBools(mFlags);
        s.ResetBits();
        s.SyncLongs(mInts);
        s.SyncFloats(mFloats);
        s.SyncString(mName);
    }
};

// How a record of separate fields reaches the sync.
enum class FieldRoad
{
    // A routine for both ways through SyncRecord, as the game's records do.
    ONE_WAY,
    // One Fields for both ways, deciding at each field.
    EITHER_WAY,
    // Straight through the sync.
    DIRECT
};

// The same record and bytes synced a value at a time, as records of separate fields are.
template <FieldRoad ROAD> struct FieldRecordOf : Record
{
    // Hides Record's Sync rather than overriding it, as neither is virtual. The vector must
    // therefore hold this type itself, which is why the bench templates take R.
    void Sync(DataSync& sync)
    {
        if constexpr (ROAD == FieldRoad::ONE_WAY) {
            // The lambda takes auto& so that SyncRecord chooses the type of fields, and SyncFields
            // is compiled for that type.
            sync.SyncRecord([this](auto& fields) { SyncFields(fields); });
        } else if constexpr (ROAD == FieldRoad::EITHER_WAY) {
            DataSync::Fields fields(sync);
            SyncFields(fields);
        } else {
            // The sync stands in for a Fields here, so SyncFields may call only what both types
            // offer.
            SyncFields(sync);
        }
    }
    // Inlined, as a record's own body is: a Fields whose address escapes lives in memory.
    template <class S> [[gnu::always_inline]] void SyncFields(S& s)
    {
        for (bool& b : mFlags)
            s.SyncBool(b);
        s.ResetBits();
        for (int& v : mInts)
            s.SyncLong(v);
        for (float& f : mFloats)
            s.SyncFloat(f);
        s.SyncString(mName);
    }
};
using FieldRecord = FieldRecordOf<FieldRoad::ONE_WAY>;
using EitherWayFieldRecord = FieldRecordOf<FieldRoad::EITHER_WAY>;
using DirectFieldRecord = FieldRecordOf<FieldRoad::DIRECT>;

// Board snapshots are written to and read from memory many times per shot.
template <class R> void SnapshotWrite(benchmark::State& state)
{
    std::vector<R> records(static_cast<size_t>(state.range(0)));
    DataSync sync;
    for (auto _ : state) {
        // Starting the writer is inside the loop, so its cost counts in each pass, as PlainOut's
        // Clear does in the plain bench.
        sync.WriteToMemory(32);
        sync.SyncVector(records);
        benchmark::DoNotOptimize(sync.GetWriter()->GetDataPtr());
    }
    // Counts records, not bytes: a pass with argument 1000 adds 1000 items.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
void BM_SnapshotWrite(benchmark::State& state)
{
    SnapshotWrite<Record>(state);
}
void BM_SnapshotWrite_FieldByField(benchmark::State& state)
{
    SnapshotWrite<FieldRecord>(state);
}
void BM_SnapshotWrite_FieldByFieldEitherWay(benchmark::State& state)
{
    SnapshotWrite<EitherWayFieldRecord>(state);
}
void BM_SnapshotWrite_FieldByFieldDirect(benchmark::State& state)
{
    SnapshotWrite<DirectFieldRecord>(state);
}
BENCHMARK(BM_SnapshotWrite)->Arg(100)->Arg(1000);
BENCHMARK(BM_SnapshotWrite_FieldByField)->Arg(100)->Arg(1000);
BENCHMARK(BM_SnapshotWrite_FieldByFieldEitherWay)->Arg(100)->Arg(1000);
BENCHMARK(BM_SnapshotWrite_FieldByFieldDirect)->Arg(100)->Arg(1000);

template <class R> void SnapshotRead(benchmark::State& state)
{
    std::vector<R> records(static_cast<size_t>(state.range(0)));
    DataSync writer;
    writer.WriteToMemory(32);
    writer.SyncVector(records);
    // A copy of the bytes, so the timed reads don't depend on the writer's buffer.
    std::vector<uint8_t> bytes(writer.GetWriter()->GetDataPtr(),
                               writer.GetWriter()->GetDataPtr() + writer.GetWriter()->GetDataLen());
    DataSync reader;
    // Lives across passes, so from the second pass on SyncVector is given a vector that already
    // holds records.
    std::vector<R> back;
    for (auto _ : state) {
        reader.ReadFromMemory(bytes.data(), bytes.size(), false);
        reader.SyncVector(back);
        benchmark::DoNotOptimize(back.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
void BM_SnapshotRead(benchmark::State& state)
{
    SnapshotRead<Record>(state);
}
void BM_SnapshotRead_FieldByField(benchmark::State& state)
{
    SnapshotRead<FieldRecord>(state);
}
void BM_SnapshotRead_FieldByFieldEitherWay(benchmark::State& state)
{
    SnapshotRead<EitherWayFieldRecord>(state);
}
void BM_SnapshotRead_FieldByFieldDirect(benchmark::State& state)
{
    SnapshotRead<DirectFieldRecord>(state);
}
BENCHMARK(BM_SnapshotRead)->Arg(100)->Arg(1000);
BENCHMARK(BM_SnapshotRead_FieldByField)->Arg(100)->Arg(1000);
BENCHMARK(BM_SnapshotRead_FieldByFieldEitherWay)->Arg(100)->Arg(1000);
BENCHMARK(BM_SnapshotRead_FieldByFieldDirect)->Arg(100)->Arg(1000);

// The peer: a plain inline serializer of the same bytes, growing a vector and checking bounds per value.
class PlainOut
{
public:
    // A fresh 32-byte buffer that doubles, as the memory writer's does.
    void Clear()
    {
        mCapacity = 32;
        mData = std::make_unique<uint8_t[]>(mCapacity);
        mLength = 0;
        mBits = 0;
    }
    // Bits fill a byte from the lowest up, and a new byte is taken when the count is 0. Record's
    // default flags set bits 0, 2, 3 and 6, giving 4 + 8 + 64 + 1 = 77; the eighth bit wraps the
    // count to 0.
    void Bit(bool b)
    {
        if (mBits == 0)
            *Take(1) = 0;
        if (b)
            mData[mLength - 1] |= uint8_t(1u << mBits);
        mBits = (mBits + 1) % 8;
    }
    void Flush() { mBits = 0; }
    // Low byte first whatever the machine's own order: 70000 is 0x11170 and goes out as 70 11 01
    // 00 in hex.
    void Long(uint32_t v)
    {
        uint8_t* b = Take(4);
        b[0] = uint8_t(v);
        b[1] = uint8_t(v >> 8);
        b[2] = uint8_t(v >> 16);
        b[3] = uint8_t(v >> 24);
    }
    void Float(float f)
    {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        Long(v);
    }
    void String(const std::string& s)
    {
        // One Take covers length and text, so the bounds are checked once: "peg" takes 5 bytes, 3
        // and 0 and then the letters.
        uint8_t* b = Take(2 + s.size());
        b[0] = uint8_t(s.size());
        b[1] = uint8_t(s.size() >> 8);
        std::memcpy(b + 2, s.data(), s.size());
    }
    // Reserves n bytes and returns where they start; the pointer holds only until the next Take,
    // which may move the buffer. Clear must have run first, since doubling a capacity of 0 never
    // ends the loop. With 30 of 32 bytes used, a Take of 4 doubles to 64.
    uint8_t* Take(size_t n)
    {
        if (mCapacity - mLength < n) {
            while (mCapacity - mLength < n)
                mCapacity *= 2;
            auto bigger = std::make_unique<uint8_t[]>(mCapacity);
            std::memcpy(bigger.get(), mData.get(), mLength);
            mData = std::move(bigger);
        }
        uint8_t* at = mData.get() + mLength;
        mLength += n;
        // Ends any half-filled flag byte, so a later Bit can't write into the value taken here.
        mBits = 0;
        return at;
    }
    std::unique_ptr<uint8_t[]> mData;
    size_t mLength = 0;
    size_t mCapacity = 0;
    int mBits = 0;
};

class PlainIn
{
public:
    // Only points into the caller's bytes, which must outlive it.
    PlainIn(const uint8_t* p, size_t n) : mAt(p), mEnd(p + n) {}
    bool Bit()
    {
        if (mBits == 0)
            mByte = *Take(1);
        bool b = (mByte >> mBits) & 1;
        mBits = (mBits + 1) % 8;
        return b;
    }
    void Flush() { mBits = 0; }
    uint32_t Long()
    {
        const uint8_t* b = Take(4);
        return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    }
    float Float()
    {
        uint32_t v = Long();
        float f;
        std::memcpy(&f, &v, 4);
        return f;
    }
    void String(std::string& s)
    {
        const uint8_t* b = Take(2);
        size_t n = size_t(b[0]) | size_t(b[1]) << 8;
        const uint8_t* text = Take(n);
        s.assign(reinterpret_cast<const char*>(text), n);
    }
    const uint8_t* Take(size_t n)
    {
        // Compares with what is left instead of moving mAt first, so a large n can't form a
        // pointer past the end.
        if (size_t(mEnd - mAt) < n)
            throw std::runtime_error("short");
        const uint8_t* at = mAt;
        mAt += n;
        mBits = 0;
        return at;
    }

private:
    const uint8_t* mAt;
    const uint8_t* mEnd;
    uint8_t mByte = 0;
    int mBits = 0;
};

// The count leads, so the reader knows how many records follow. A default record takes 1 + 16 + 24
// + 5 = 46 bytes, so 100 of them make 4604 with the count, and the buffer doubles from 32 up to
// 8192.
void PlainWrite(PlainOut& out, const std::vector<Record>& records)
{
    out.Long(uint32_t(records.size()));
    for (const Record& r : records) {
        for (bool b : r.mFlags)
            out.Bit(b);
        out.Flush();
        for (int v : r.mInts)
            out.Long(uint32_t(v));
        for (float f : r.mFloats)
            out.Float(f);
        out.String(r.mName);
    }
}

void BM_SnapshotWrite_Plain(benchmark::State& state)
{
    std::vector<Record> records(static_cast<size_t>(state.range(0)));
    PlainOut out;
    for (auto _ : state) {
        out.Clear();
        PlainWrite(out, records);
        benchmark::DoNotOptimize(out.mData.get());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SnapshotWrite_Plain)->Arg(100)->Arg(1000);

void BM_SnapshotRead_Plain(benchmark::State& state)
{
    std::vector<Record> records(static_cast<size_t>(state.range(0)));
    PlainOut out;
    out.Clear();
    PlainWrite(out, records);
    std::vector<Record> back;
    for (auto _ : state) {
        PlainIn in(out.mData.get(), out.mLength);
        // Clearing keeps the vector's capacity, so the reserve below allocates only in the first
        // pass.
        back.clear();
        uint32_t count = in.Long();
        back.reserve(count);
        for (uint32_t i = 0; i < count; ++i) {
            Record& r = back.emplace_back();
            for (bool& b : r.mFlags)
                b = in.Bit();
            in.Flush();
            for (int& v : r.mInts)
                v = int(in.Long());
            for (float& f : r.mFloats)
                f = in.Float();
            in.String(r.mName);
        }
        benchmark::DoNotOptimize(back.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SnapshotRead_Plain)->Arg(100)->Arg(1000);

} // namespace

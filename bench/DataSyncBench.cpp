#include "foundation/DataSync.h"

#include <benchmark/benchmark.h>

namespace {

using namespace Lumo;

// A record shaped like a level object's: packed flags, a few ints and floats, a name.
struct Record
{
    bool mFlags[8] = {true, false, true, true, false, false, true, false};
    int mInts[4] = {1, 200, -3, 70000};
    float mFloats[6] = {1.5f, 2.5f, -3.25f, 4.0f, 5.0f, 6.0f};
    std::string mName = "peg";

    void Sync(DataSync& s)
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

// Board snapshots are written to and read from memory many times per shot.
void BM_SnapshotWrite(benchmark::State& state)
{
    std::vector<Record> records(static_cast<size_t>(state.range(0)));
    DataSync sync;
    for (auto _ : state) {
        sync.WriteToMemory(32);
        sync.SyncVector(records);
        benchmark::DoNotOptimize(sync.GetWriter()->GetDataPtr());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SnapshotWrite)->Arg(100)->Arg(1000);

void BM_SnapshotRead(benchmark::State& state)
{
    std::vector<Record> records(static_cast<size_t>(state.range(0)));
    DataSync writer;
    writer.WriteToMemory(32);
    writer.SyncVector(records);
    std::vector<uint8_t> bytes(writer.GetWriter()->GetDataPtr(),
                               writer.GetWriter()->GetDataPtr() + writer.GetWriter()->GetDataLen());
    DataSync reader;
    std::vector<Record> back;
    for (auto _ : state) {
        reader.ReadFromMemory(bytes.data(), bytes.size(), false);
        reader.SyncVector(back);
        benchmark::DoNotOptimize(back.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SnapshotRead)->Arg(100)->Arg(1000);

} // namespace

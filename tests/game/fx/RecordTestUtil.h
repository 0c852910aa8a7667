#pragma once
#include "foundation/DataSync.h"
#include <cstdint>
#include <vector>

namespace Lumo::RecordTest {

// A record written alone at the given stream version.
template <class T> std::vector<uint8_t> Save(T& record, int version)
{
    DataSync sync;
    DataWriter* w = sync.WriteToMemory(256);
    sync.SetVersion(version);
    record.Sync(sync);
    sync.ResolveFixups();
    return {w->GetDataPtr(), w->GetDataPtr() + w->GetDataLen()};
}

// False when the reader refused the bytes.
template <class T> bool Load(T& record, const std::vector<uint8_t>& bytes, int version)
{
    DataSync sync;
    sync.ReadFromMemory(bytes.data(), bytes.size(), false);
    sync.SetVersion(version);
    try {
        record.Sync(sync);
        sync.ResolveFixups();
    } catch (const DataReaderException&) {
        return false;
    }
    return true;
}

} // namespace Lumo::RecordTest

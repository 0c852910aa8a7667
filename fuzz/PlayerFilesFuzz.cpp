// Any byte string as a profile file and as a roster file: reading must end in success or
// DataReaderException, without a fault, a leak or an allocation the data cannot justify.
#include "foundation/DataSync.h"
#include "game/app/PlayerInfo.h"
#include "game/app/ProfileMgr.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace Lumo;
    // The first byte picks the record, so one corpus covers both.
    if (size == 0)
        return 0;
    const bool roster = (data[0] & 1) != 0;
    DataSync sync;
    sync.ReadFromMemory(data + 1, size - 1, false);
    try {
        if (roster) {
            ProfileMgr profiles;
            profiles.Sync(sync);
        } else {
            PlayerInfo profile;
            profile.SyncState(sync);
            // What was read writes back without trouble.
            DataSync out;
            out.WriteToMemory(32);
            profile.SyncState(out);
        }
    } catch (const DataReaderException&) {
    }
    return 0;
}

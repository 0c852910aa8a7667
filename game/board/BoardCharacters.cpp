/*
 * Reads and writes the character fields of a saved record by its version, and maps unlocking
 * places to record indexes.
 */
#include "game/board/BoardCharacters.h"
#include "foundation/DataSync.h"

namespace Lumo {

void BoardCharacters::Sync(DataSync& sync)
{
    sync.SyncLong(mCurrent);
    // Older records hold neither counter, so reading one zeroes both instead of keeping values
    // from before the load.
    if (sync.GetVersion() >= 39) {
        sync.SyncLong(mPowerFlash);
        sync.SyncLong(mCounterBlink);
    } else if (sync.IsReading()) {
        mPowerFlash = 0;
        mCounterBlink = 0;
    }
    if (sync.GetVersion() >= 48) {
        sync.SyncBool(mGlowingEyes);
        sync.ResetBits();
    }
    if (sync.IsReading())
        SelectCharacter(mCurrent);
}

int BoardCharacters::CharacterByUnlockOrder(int order)
{
    static const int ORDER[12] = {0, 3, 1, 5, 2, 4, 6, 8, 7, 9, 10, 11};
    return order >= 0 && order < 12 ? ORDER[order] : 0;
}

} // namespace Lumo

/*
 * Stores name, then score; that order is the file format.
 */
#include "game/data/HighScoreEntry.h"

#include "foundation/DataSync.h"

namespace Lumo {

void HighScoreEntry::Sync(DataSync& sync)
{
    sync.SyncString(mName);
    sync.SyncLong(mScore);
}

} // namespace Lumo

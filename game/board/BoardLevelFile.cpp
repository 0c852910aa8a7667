/*
 * Reads and writes level files through one routine, SyncLevelFile, so both directions share a
 * single layout of version, purpose flag and object list. WriteLevelFile runs it into memory;
 * LoadStateFile runs it over a file's bytes and turns a reader's exception into a dialog and a
 * false result.
 */
#include "foundation/DataSync.h"
#include "game/board/Board.h"
#include "game/physics/PhysObjFactory.h"

namespace Lumo {

void Board::SyncLevelFile(DataSync& sync, ObjectList& list)
{
    int version = STATE_VERSION;
    sync.SyncLong(version);
    // A file from a newer format is refused; an older version is handed to SetVersion before the
    // objects are read.
    if (sync.IsReading() && version > STATE_VERSION)
        throw DataReaderException("Save game version is too new.");
    sync.SetVersion(version);
    bool purpose = true;
    sync.SyncBoolByte(purpose);
    gSyncPurpose = purpose ? 1 : 0;
    sync.SyncRefPtrList<PhysObjMaker>(list);
    // Must follow the list, when the objects that others refer to have been read.
    sync.ResolveFixups();
}

std::vector<uint8_t> Board::WriteLevelFile(ObjectList& list)
{
    SyncPurposeScope purpose(gSyncPurpose);
    DataSync sync;
    DataWriter* writer = sync.WriteToMemory(4096);
    SyncLevelFile(sync, list);
    // The bytes are copied out while sync, whose writer holds them, still exists.
    return {writer->GetDataPtr(), writer->GetDataPtr() + writer->GetDataLen()};
}

bool Board::LoadStateFile(ObjectList& list, const std::string& path, bool isBase)
{
    std::vector<uint8_t> bytes;
    if (!mServices->ReadFile(path, bytes))
        return isBase; // a missing base level is allowed
    std::string message;
    // Read aside: the caller's list takes the objects only once the whole file has read cleanly.
    ObjectList loaded;
    try {
        SyncPurposeScope purpose(gSyncPurpose);
        DataSync sync;
        sync.ReadFromMemory(bytes.data(), bytes.size(), false);
        SyncLevelFile(sync, loaded);
    } catch (const DataReaderException& e) {
        message =
            e.GetMessage().empty() ? (isBase ? "Invalid _base Level" : "Invalid Save Game") : e.GetMessage();
    }
    if (!message.empty()) {
        Reset(true);
        mServices->ShowDialog(LOAD_ERROR_DIALOG, false, "Load Error", message, "Ok", 3);
        Reset(true);
        return false;
    }
    // Splicing moves the list nodes across without copying, and whatever the caller's list already
    // held stays in front.
    list.splice(list.end(), loaded);
    return true;
}

} // namespace Lumo

/*
 * Turns a list of objects into the bytes of a level and back, in the order version, purpose flag,
 * count, objects, fixups. Write and Read make matching sync calls, so a change of order in one
 * must be repeated in the other. Both use BelongsInLevel, but Write skips what it refuses while
 * Read fails on it.
 */
#include "game/physics/LevelFile.h"

#include "foundation/DataSync.h"
#include "game/physics/PhysObjFactory.h"

namespace Lumo {

namespace {

bool BelongsInLevel(const PhysObj* object)
{
    const int type = object->GetType();
    return type != 4 && type != 7 && !object->mBaseObj;
}

} // namespace

std::vector<uint8_t> LevelFile::Write(const std::vector<RefPtr<PhysObj>>& objects)
{
    SyncPurposeScope purpose(1);
    // The filter runs first because the count is written ahead of the objects.
    std::vector<PhysObj*> kept;
    for (const RefPtr<PhysObj>& object : objects)
        if (object && BelongsInLevel(object.Get()))
            kept.push_back(object.Get());

    DataSync sync;
    DataWriter* writer = sync.WriteToMemory(1024);
    sync.SetVersion(VERSION);
    int version = VERSION;
    sync.SyncLong(version);
    bool levelPurpose = true;
    sync.SyncBoolByte(levelPurpose);
    int count = static_cast<int>(kept.size());
    sync.SyncLong(count);
    for (PhysObj* object : kept) {
        // The step is zero only while the record is written, so the caller's object keeps its
        // place on the path.
        const int32_t step = object->mMoverStep;
        object->mMoverStep = 0;
        sync.SyncPointer<PhysObjMaker>(object);
        object->mMoverStep = step;
    }
    sync.ResolveFixups();
    // Pending bits must be flushed before the length is taken, or the last ones would be missing
    // from the copy.
    writer->FlushBits();
    return std::vector<uint8_t>(writer->GetDataPtr(), writer->GetDataPtr() + writer->GetDataLen());
}

bool LevelFile::Read(const void* data, size_t size, std::vector<RefPtr<PhysObj>>& objects, std::string* error)
{
    objects.clear();
    auto fail = [&](const char* message) {
        objects.clear();
        if (error)
            *error = message;
        return false;
    };
    SyncPurposeScope purpose(gSyncPurpose);
    try {
        DataSync sync;
        sync.ReadFromMemory(data, size, false);
        int version = 0;
        sync.SyncLong(version);
        if (version > VERSION)
            return fail("Save game version is too new.");
        if (version < 0)
            return fail("The level file is damaged.");
        sync.SetVersion(version);
        bool levelPurpose = false;
        sync.SyncBoolByte(levelPurpose);
        // The purpose is set before the first object is read, because records such as Line's
        // choose their fields by it.
        gSyncPurpose = levelPurpose ? 1 : 0;
        int count = 0;
        sync.SyncLong(count);
        // Every object takes at least its reference and type id: a count beyond that is damage.
        if (count < 0 || static_cast<uint64_t>(count) * 8u > size)
            return fail("The level file is damaged.");
        // The check above bounds this allocation: 800 bytes can announce at most 100 objects.
        objects.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; i++) {
            RefPtr<PhysObj> object;
            sync.SyncRefPtr<PhysObjMaker>(object);
            if (!object)
                return fail("The level file is damaged.");
            if (!BelongsInLevel(object.Get()))
                return fail("The level file holds an object that no level carries.");
            objects.push_back(object);
        }
        sync.ResolveFixups();
    } catch (const DataReaderException&) {
        // Objects read before the failure are dropped too, so the caller does not see half a
        // level.
        return fail("The level file is damaged.");
    }
    return true;
}

} // namespace Lumo

#pragma once
#include "foundation/DataSync.h"
#include "game/physics/PhysObj.h"

namespace Lumo {

// A new level object of the class that a record's type id names (count 0; the caller wraps it). Unknown
// ids, 1 included, give a plain PhysObj; null when memory cannot be had.
PhysObj* CreatePhysObjByType(int typeId);

// The pointer-sync maker of level objects: the type id precedes each new object's record.
using PhysObjMaker = SyncFactory<PhysObj, CreatePhysObjByType>;

} // namespace Lumo

/*
 * Maps the type number of a record to a newly allocated object of the matching class. The numbers
 * are part of the stored data, so giving a case another number would make existing records load as
 * a different class.
 */
#include "game/physics/PhysObjFactory.h"

#include <new>

#include "game/physics/Ball.h"
#include "game/physics/Brick.h"
#include "game/physics/Emitter.h"
#include "game/physics/Gun.h"
#include "game/physics/Hole.h"
#include "game/physics/Line.h"
#include "game/physics/Poly.h"

namespace Lumo {

PhysObj* CreatePhysObjByType(int typeId)
{
    switch (typeId) {
    case 2:
        return new (std::nothrow) Line();
    case 3:
        return new (std::nothrow) Poly();
    case 4:
        // Types 4 and 5 share one class and differ in the constructor's flag.
        return new (std::nothrow) Ball(false);
    case 5:
        return new (std::nothrow) Ball(true);
    case 6:
        return new (std::nothrow) Brick();
    case 7:
        return new (std::nothrow) Gun();
    case 8:
        return new (std::nothrow) Hole();
    case 9:
        return new (std::nothrow) Emitter();
    default:
        return new (std::nothrow) PhysObj();
    }
}

} // namespace Lumo

#include "game/physics/PhysObjFactory.h"

#include <new>

#include "game/physics/Ball.h"
#include "game/physics/Line.h"

namespace Lumo {

PhysObj* CreatePhysObjByType(int typeId)
{
    switch (typeId) {
    case 2:
        return new (std::nothrow) Line();
    case 4:
        return new (std::nothrow) Ball(false);
    case 5:
        return new (std::nothrow) Ball(true);
    default:
        return new (std::nothrow) PhysObj();
    }
}

} // namespace Lumo

#include "app/LumoAppBase.h"

namespace Lumo {

void LumoAppBase::SetCursor(int kind)
{
    mCursorKind = kind;
    EnforceCursor();
}

// Without a display there is no cursor to change; the window code applies the kind once one exists.
void LumoAppBase::EnforceCursor()
{
    if (mDDInterface == nullptr)
        return;
}

} // namespace Lumo

#pragma once

namespace Lumo {

// An image whose pixels live in a display surface that drawing must lock. The lock is counted: a draw pass
// holds it once around all its operations, and each operation's own lock inside only counts.
class SurfaceLockable
{
public:
    virtual ~SurfaceLockable() = default;
    // False when there is nothing to lock (no surface, or one the display draws through 3D).
    virtual bool LockSurface() = 0;
    virtual bool UnlockSurface() = 0;
};

} // namespace Lumo

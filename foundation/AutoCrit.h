#pragma once
#include "foundation/CritSect.h"

namespace Lumo {

// Holds a CritSect for exactly the lifetime of the enclosing block.
class AutoCrit
{
public:
    explicit AutoCrit(CritSect& crit) : mCritSect(&crit) { mCritSect->Enter(); }
    explicit AutoCrit(CritSect* crit) : mCritSect(crit) { mCritSect->Enter(); }
    ~AutoCrit() { mCritSect->Leave(); }
    AutoCrit(const AutoCrit&) = delete;
    AutoCrit& operator=(const AutoCrit&) = delete;

private:
    CritSect* mCritSect;
};

} // namespace Lumo

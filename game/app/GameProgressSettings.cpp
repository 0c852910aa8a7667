#include "game/app/GameProgressSettings.h"
#include <algorithm>

namespace Lumo {

void KeptProgress::Merge(int storedStage, int storedLevel)
{
    if(storedStage > stage)
    {
        stage = storedStage;
        level = storedLevel;
    }
    else if(storedStage == stage)
        level = std::max(level, storedLevel);
}

double FeverVolumeFromStored(int percent) { return percent * 0.01; }

// Truncated as the slider means it, but a hair above the product, so that a stored 57 read as 0.57 does
// not come back as 56 and creep down one percent per run.
int FeverVolumeToStored(double volume) { return static_cast<int>(volume * 100 + 1e-7); }

} // namespace Lumo

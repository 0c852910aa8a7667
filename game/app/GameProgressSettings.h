#pragma once

namespace Lumo {

// The highest adventure position any profile reached on this machine; the screen saver plays from it,
// since no profile is loaded there.
struct KeptProgress
{
    int stage = 1;
    int level = 5;

    // A stored value pair joins the kept one: a higher stage brings its own level along, an equal stage
    // keeps the higher level, a lower stage changes nothing.
    void Merge(int storedStage, int storedLevel);
};

// "FeverVolume" is stored as a whole percentage.
double FeverVolumeFromStored(int percent);
int FeverVolumeToStored(double volume);

} // namespace Lumo

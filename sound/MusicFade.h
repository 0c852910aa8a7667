#pragma once

namespace Lumo {

// One update of a song's fade: the volume moves by delta, a fade in ends at the ceiling, a fade out ends
// at 0. True when this update took the volume below 0 (the players may then stop the song).
inline bool StepFade(double& volume, double& delta, double ceiling)
{
    volume += delta;
    if (volume > ceiling) {
        volume = ceiling;
        delta = 0.0;
    } else if (volume < 0.0) {
        volume = 0.0;
        delta = 0.0;
        return true;
    }
    return false;
}

} // namespace Lumo

#pragma once
#include <cstdint>

namespace Lumo {

// One loaded song of the BASS player. The game inserts records of its own (modules it loads from memory),
// so the initial values are part of the player's interface.
struct SongInfo
{
    uint32_t mHMusic = 0;  // set for tracker modules
    uint32_t mHStream = 0; // set for streamed files; the module handle wins when both are set
    double mVolume = 0.0;
    double mVolumeAdd = 0.0; // added every update; 0 = not fading
    double mVolumeCap = 1.0; // ceiling of the volume and of fades in
    bool mStopOnFade = false;

    uint32_t Handle() const { return mHMusic ? mHMusic : mHStream; }
};

} // namespace Lumo

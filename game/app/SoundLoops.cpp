/*
 * Keeps looping sound instances under integer handles: Start hands one out, while SetVolume and
 * Stop ignore a handle that is not in the map.
 */
#include "game/app/SoundLoops.h"
#include "sound/SoundInstance.h"
#include "sound/SoundManager.h"

namespace Lumo {

int SoundLoops::Start(SoundManager* manager, int soundId)
{
    if(!manager || soundId < 0)
        return 0;
    SoundInstance* instance = manager->GetSoundInstance(static_cast<unsigned int>(soundId));
    if(!instance)
        return 0;
    if(!instance->Play(true, false))
    {
        // No handle will ever lead to this instance, so it has to be released here.
        instance->Release();
        return 0;
    }
    // Handles are never reused, so a stale one from a screen long gone finds nothing.
    if(++mLastHandle <= 0)
        mLastHandle = 1;
    mLoops[mLastHandle] = instance;
    return mLastHandle;
}

void SoundLoops::SetVolume(int handle, double volume)
{
    auto it = mLoops.find(handle);
    if(it != mLoops.end())
        it->second->SetVolume(volume);
}

void SoundLoops::Stop(int handle)
{
    auto it = mLoops.find(handle);
    if(it == mLoops.end())
        return;
    it->second->Release();
    mLoops.erase(it);
}

void SoundLoops::StopAll()
{
    for(auto& loop : mLoops)
        loop.second->Release();
    // The released pointers must not stay reachable; a repeated call then finds nothing.
    mLoops.clear();
}

} // namespace Lumo

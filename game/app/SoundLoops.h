#pragma once
#include <map>

namespace Lumo {

class SoundInstance;
class SoundManager;

// Sounds that loop until the screen that started them stops them; the screen knows each by a handle.
// The instances stay ours until stopped: the manager's sweep collects only released instances, so a
// stop-all in between silences a loop without leaving its handle dangling.
class SoundLoops
{
public:
    SoundLoops() = default;
    SoundLoops(const SoundLoops&) = delete;
    SoundLoops& operator=(const SoundLoops&) = delete;
    ~SoundLoops() { StopAll(); }

    // 0 when no instance could be had or played (no manager, no free channel, no such sound).
    int Start(SoundManager* manager, int soundId);
    void SetVolume(int handle, double volume);
    void Stop(int handle);
    void StopAll();
    bool IsRunning(int handle) const { return mLoops.count(handle) != 0; }

private:
    std::map<int, SoundInstance*> mLoops;
    int mLastHandle = 0;
};

} // namespace Lumo

#pragma once
#include <list>
#include <map>
#include <tuple>

namespace Lumo {

class DataSync;
class SoundInstance;
class SoundServices;

// One request to play a sound effect.
struct SoundRequest
{
    int minGap = 0;
    int soundId = 0;
    int pan = 0;
    float pitch = 0.0f;
    float volume = -1.0f;

    std::tuple<int, float, int> Key() const { return {soundId, pitch, pan}; }
};

// The board's sound effects: played at once or queued by tick, a repeat of the same sound within its gap
// dropped, the music ducked and paused, and handed-over instances faded out.
class SoundMgr
{
public:
    explicit SoundMgr(SoundServices& services) : mServices(services) {}
    virtual ~SoundMgr();
    SoundMgr(const SoundMgr&) = delete;
    SoundMgr& operator=(const SoundMgr&) = delete;

    void AddSound(int delay, int minGap, int soundId, float pitch, float volume);
    void PlaySound(int soundId, int minGap) { AddSound(0, minGap, soundId, 0.0f, -1.0f); }
    void PlaySoundDelayed(int soundId, int delay) { AddSound(delay, 1, soundId, 0.0f, -1.0f); }
    void PlayRequest(const SoundRequest& request);
    void Update();
    void UpdateFades();
    void DuckMusic(int ticks);
    void ResetMusicDuck();
    void SetMusicPaused(bool paused);
    void FadeOutSound(SoundInstance* instance);
    void Reset();
    void Sync(DataSync& sync);

    std::multimap<int, SoundRequest> mQueue;
    int mTick = 0;
    float mMusicFactor = 1.0f;
    float mDuckStep = 0.0f;
    bool mMusicPaused = false;
    int mDuckTicks = 0;
    std::map<std::tuple<int, float, int>, int> mLastPlayed;
    std::list<SoundInstance*> mFading;

private:
    SoundServices& mServices;
};

} // namespace Lumo

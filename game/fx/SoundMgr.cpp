/*
 * Plays sound requests now or on a later tick and steers the music volume around them. Zero-delay
 * requests go straight to PlayRequest; others wait in a queue keyed by due tick, which Update
 * drains before it runs the fades. Two clocks are in use: the queue runs on mTick, repeat gaps on
 * the services' update count. Instances in mFading belong to this class until it releases them.
 */
#include "game/fx/SoundMgr.h"
#include "foundation/DataSync.h"
#include "game/fx/SoundServices.h"
#include "game/physics/GameHelpers.h"
#include "sound/SoundInstance.h"
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Lumo {

SoundMgr::~SoundMgr()
{
    for (SoundInstance* instance : mFading)
        instance->Release();
}

void SoundMgr::AddSound(int delay, int minGap, int soundId, float pitch, float volume)
{
    // Dropped before the gap check, so a silent request never counts as heard; a negative volume
    // passes and leaves the instance's volume alone.
    if (volume == 0.0f)
        return;
    SoundRequest request{minGap, soundId, 0, pitch, volume};
    if (delay == 0)
        PlayRequest(request);
    else
        mQueue.emplace(mTick + delay, request);
}

void SoundMgr::PlayRequest(const SoundRequest& request)
{
    int now = mServices.GetUpdateCount();
    // A sound heard before is kept out for its gap. The key's presence says "heard" (a time of 0 is a real
    // update), and the difference is taken as the counter wraps.
    auto [it, first] = mLastPlayed.try_emplace(request.Key(), now);
    if (!first) {
        // Measured from the last accepted play, as a dropped repeat leaves the time untouched:
        // with a gap of 10 and a play at 100, 109 is dropped and 110 plays.
        uint32_t since = static_cast<uint32_t>(now) - static_cast<uint32_t>(it->second);
        if (request.minGap > 0 && since < static_cast<uint32_t>(request.minGap))
            return;
        it->second = now;
    }
    SoundInstance* instance = mServices.GetSoundInstance(request.soundId);
    if (instance == nullptr)
        return;
    if (request.pitch != 0.0f)
        instance->AdjustPitch(request.pitch);
    if (request.pan != 0)
        instance->SetPan(request.pan);
    if (request.volume >= 0.0f)
        instance->SetVolume(request.volume);
    instance->Play(false, true);
}

void SoundMgr::Update()
{
    ++mTick;
    while (!mQueue.empty() && mQueue.begin()->first <= mTick) {
        // Copied out before the erase, which destroys the queued entry.
        SoundRequest request = mQueue.begin()->second;
        mQueue.erase(mQueue.begin());
        PlayRequest(request);
    }
    UpdateFades();
}

void SoundMgr::UpdateFades()
{
    // When the hold runs out the step turns upward: falling from 1.0 to the 0.4 floor takes about
    // 20 ticks at 0.03, climbing back about 60 at 0.01.
    if (mDuckTicks > 0 && --mDuckTicks == 0)
        mDuckStep = 0.01f;
    if (mDuckStep != 0.0f) {
        float before = mMusicFactor;
        mMusicFactor = std::clamp(mMusicFactor + mDuckStep, 0.4f, 1.0f);
        // The step stays set after a limit is reached, so this check stops the same volume being
        // sent every tick.
        if (mMusicFactor != before)
            mServices.SetSongVolume(mMusicFactor);
    }
    for (auto it = mFading.begin(); it != mFading.end();) {
        SoundInstance* instance = *it;
        if (instance->IsPlaying()) {
            double v = instance->GetVolume() - 0.05;
            if (v > 0.0) {
                instance->SetVolume(v);
                ++it;
                continue;
            }
        }
        instance->Release();
        it = mFading.erase(it);
    }
}

void SoundMgr::DuckMusic(int ticks)
{
    if (mServices.GetMusicVolume() > 0.0 && mServices.GetSfxVolume() > 0.0) {
        // Overlapping ducks keep the longer remaining time; they don't add up.
        mDuckTicks = std::max(mDuckTicks, ticks);
        mDuckStep = -0.03f;
    }
}

void SoundMgr::ResetMusicDuck()
{
    // Sends no volume to the services, and with a zero step UpdateFades sends none until the next
    // duck.
    mMusicFactor = 1.0f;
    mDuckStep = 0.0f;
    mDuckTicks = 0;
}

void SoundMgr::SetMusicPaused(bool paused)
{
    if (paused == mMusicPaused)
        return;
    mMusicPaused = paused;
    mServices.PauseAllMusic(paused);
}

void SoundMgr::FadeOutSound(SoundInstance* instance)
{
    // Ownership passes here, and each entry is released once, so an instance must not be handed
    // over twice.
    if (instance != nullptr)
        mFading.push_back(instance);
}

void SoundMgr::Reset()
{
    mQueue.clear();
    mLastPlayed.clear();
    mTick = 0;
    for (SoundInstance* instance : mFading)
        instance->Release();
    mFading.clear();
}

void SoundMgr::Sync(DataSync& sync)
{
    const int version = sync.GetVersion();
    // Due tick, three integers, pitch and, from version 49, volume: 20 or 24 bytes. The reader
    // checks the count against this before looping.
    const size_t requestBytes = 4 + 12 + 4 + (version >= 49 ? 4 : 0);
    if (!sync.IsReading()) {
        int count = static_cast<int>(mQueue.size());
        sync.SyncLong(count);
        for (auto& [due, request] : mQueue) {
            int d = due;
            sync.SyncLong(d);
            sync.SyncLong(request.minGap);
            sync.SyncLong(request.soundId);
            sync.SyncLong(request.pan);
            sync.SyncFloat(request.pitch);
            if (version >= 49)
                sync.SyncFloat(request.volume);
        }
        if (version >= 48)
            sync.SyncLong(mTick);
        return;
    }
    int count = 0;
    sync.SyncLong(count);
    if (count < 0 || !sync.GetReader()->HasBytes(static_cast<size_t>(count) * requestBytes))
        throw DataReaderException();
    // Filled aside and swapped in at the end, so a read that throws leaves the live queue as it
    // was.
    std::multimap<int, SoundRequest> queue;
    for (int i = 0; i < count; ++i) {
        int due = 0;
        SoundRequest request;
        sync.SyncLong(due);
        sync.SyncLong(request.minGap);
        sync.SyncLong(request.soundId);
        sync.SyncLong(request.pan);
        sync.SyncFloat(request.pitch);
        // Before volumes were stored every request left the instance's volume alone.
        request.volume = -1.0f;
        if (version >= 49)
            sync.SyncFloat(request.volume);
        // Pitch is part of the mLastPlayed key, and a NaN there would break the map's ordering.
        if (!std::isfinite(request.pitch))
            request.pitch = 0.0f;
        if (!std::isfinite(request.volume))
            request.volume = -1.0f;
        // Equal ticks keep their stored order.
        queue.emplace_hint(queue.end(), due, request);
    }
    int tick = mTick;
    if (version >= 48)
        sync.SyncLong(tick);
    mQueue.swap(queue);
    // The update count is stepped and added to: kept where play keeps it.
    mTick = std::clamp(tick, 0, RECORD_TICK_LIMIT);
    mLastPlayed.clear();
}

} // namespace Lumo

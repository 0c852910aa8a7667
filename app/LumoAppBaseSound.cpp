/*
 * Plays samples and keeps the music and effects volumes together with a nested mute count. The
 * setters store the wanted volume even while muted and send zero to the output, so Unmute can
 * restore the sound by running them again once the count is back at zero. Without a sound manager,
 * samples are silently skipped.
 */
#include "app/LumoAppBase.h"

#include "sound/MusicInterface.h"
#include "sound/SoundInstance.h"
#include "sound/SoundManager.h"

namespace Lumo {

void LumoAppBase::PlaySample(int id, int pan)
{
    if (mSoundManager == nullptr)
        return;
    if (SoundInstance* instance = mSoundManager->GetSoundInstance(static_cast<unsigned int>(id))) {
        // The pan is set before Play so the sample starts in its place.
        instance->SetPan(pan);
        instance->Play(false, true);
    }
}

void LumoAppBase::PlaySample(int id)
{
    if (mSoundManager == nullptr)
        return;
    if (SoundInstance* instance = mSoundManager->GetSoundInstance(static_cast<unsigned int>(id)))
        instance->Play(false, true);
}

double LumoAppBase::GetMasterVolume()
{
    return mSoundManager != nullptr ? mSoundManager->GetMasterVolume() : 0.0;
}

double LumoAppBase::GetMusicVolume()
{
    return mMusicVolume;
}

double LumoAppBase::GetSfxVolume()
{
    return mSfxVolume;
}

bool LumoAppBase::IsMuted()
{
    return mMuteCount > 0;
}

void LumoAppBase::SetMasterVolume(double volume)
{
    mSfxVolume = volume;
    if (mSoundManager != nullptr)
        mSoundManager->SetMasterVolume(volume);
}

void LumoAppBase::SetMusicVolume(double volume)
{
    mMusicVolume = volume;
    if (mMusicInterface != nullptr)
        mMusicInterface->SetVolume(mMuteCount > 0 ? 0.0 : volume);
}

void LumoAppBase::SetSfxVolume(double volume)
{
    mSfxVolume = volume;
    if (mSoundManager != nullptr)
        mSoundManager->SetVolume(mMuteCount > 0 ? 0.0 : volume);
}

void LumoAppBase::Mute(bool autoMute)
{
    ++mMuteCount;
    if (autoMute)
        ++mAutoMuteCount;
    // Feeding the stored volumes back makes the setters look at the new count. The first Mute
    // sends 0.0; a second one changes only the count and then needs a second Unmute.
    SetMusicVolume(mMusicVolume);
    SetSfxVolume(mSfxVolume);
}

void LumoAppBase::Unmute(bool autoMute)
{
    // A surplus Unmute is ignored; a negative count would make the next Mute have no effect.
    if (mMuteCount <= 0)
        return;
    --mMuteCount;
    if (autoMute)
        --mAutoMuteCount;
    SetMusicVolume(mMusicVolume);
    SetSfxVolume(mSfxVolume);
}

} // namespace Lumo

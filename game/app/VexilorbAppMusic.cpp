/*
 * Carries the game's music requests, named by track number, to the sound library. Requests that
 * need the Bass implementation go through AsBass and fall back to false, -1, an empty list or no
 * action without it, while stopping and unloading use the general interface. Volume has two
 * levels: SetMusicVolume goes to mMusic, and the two Base methods reach the application base below
 * it.
 */
#include "app/LumoAppBase.h"
#include "foundation/AutoCrit.h"
#include "game/app/VexilorbApp.h"
#include "platform/DebugOutput.h"
#include "sound/BassMusicInterface.h"
#include "sound/SoundManager.h"

namespace Lumo {

namespace {
// A null interface also casts to null, so one test in the callers covers both no music and another
// implementation.
BassMusicInterface* AsBass(MusicInterface* music) { return dynamic_cast<BassMusicInterface*>(music); }
} // namespace

void VexilorbApp::SetMusicVolume(double volume) { mMusic->SetMusicVolume(volume); }

void VexilorbApp::ShutdownHook()
{
    if(mSoundManager)
        mSoundManager->StopAllSounds();
    if(mMusicInterface)
        mMusicInterface->StopAllMusic();
    // The base joins the loading thread after this; the thread sees the shutdown flag between resources.
}

bool VexilorbApp::HasModuleLibrary() { return AsBass(mMusicInterface) != nullptr; }

bool VexilorbApp::HasTrack(int track)
{
    BassMusicInterface* bass = AsBass(mMusicInterface);
    if(!bass)
        return false;
    // Held until the lookup is done, since the map is guarded by this section.
    AutoCrit lock(bass->mMusicMapCritSect);
    return bass->mMusicMap.count(track) != 0;
}

std::vector<int> VexilorbApp::Tracks()
{
    std::vector<int> tracks;
    if(BassMusicInterface* bass = AsBass(mMusicInterface))
    {
        // The numbers are copied under the lock, so the caller walks its own list without holding
        // it; a track may have come or gone by then.
        AutoCrit lock(bass->mMusicMapCritSect);
        for(const auto& entry : bass->mMusicMap)
            tracks.push_back(entry.first);
    }
    return tracks;
}

void VexilorbApp::SilenceTrack(int track)
{
    // The volume stays at 0 as far as this method goes; it does not put the old value back.
    mMusicInterface->SetSongVolume(track, 0);
    mMusicInterface->StopMusic(track);
}

void VexilorbApp::FreeTrack(int track) { mMusicInterface->UnloadMusic(track); }

bool VexilorbApp::CreateTrackFromMemory(const std::vector<uint8_t>& image, int track)
{
    BassMusicInterface* bass = AsBass(mMusicInterface);
    return bass != nullptr && bass->LoadMusicFromMemory(track, image);
}

bool VexilorbApp::GetTrackFrequency(int track, float& hz)
{
    BassMusicInterface* bass = AsBass(mMusicInterface);
    return bass != nullptr && bass->GetSongFrequency(track, hz);
}

void VexilorbApp::SetTrackFrequency(int track, int hz)
{
    if (BassMusicInterface* bass = AsBass(mMusicInterface))
        bass->SetSongFrequency(track, hz);
}

int VexilorbApp::GetOrderPosition(int track)
{
    BassMusicInterface* bass = AsBass(mMusicInterface);
    return bass ? bass->GetMusicOrderPosition(track) : -1;
}

// The qualified call passes by this class's own SetMusicVolume, which would send the value to
// mMusic instead.
void VexilorbApp::ApplyBaseMusicVolume() { LumoAppBase::SetMusicVolume(mMusicVolume); }

void VexilorbApp::SetBaseMusicVolume(double volume) { LumoAppBase::SetMusicVolume(volume); }

bool VexilorbApp::IsMuted() { return LumoAppBase::IsMuted(); }

void VexilorbApp::DebugOutput(const char* text) { Platform::DebugOutput(text); }

} // namespace Lumo

/*
 * Plays songs by integer id through the function table gBass. A load turns a file or a byte block
 * into a library handle and stores it in mMusicMap; the play, fade, pause and volume calls then
 * look the id up and drive that handle, doing nothing when the id is not loaded. A song is either
 * a tracker module or a stream, told apart by whether mHMusic is nonzero. Fades are merely
 * recorded by FadeIn and FadeOut and advance when Update is called, so it has to run regularly.
 * The map is shared between threads, so lookups and the use of their result happen under
 * mMusicMapCritSect.
 */
#include "sound/BassMusicInterface.h"

#include "foundation/AutoCrit.h"
#include "foundation/PakFile.h"
#include "foundation/StringHelpers.h"
#include "platform/SoundDevice.h"
#include "sound/BassInstance.h"
#include "sound/MusicFade.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <vector>

namespace Lumo {

namespace {

// These numbers belong to the library's binary interface and must match it exactly; the compiler
// cannot check them.
constexpr uint32_t BASS_SAMPLE_LOOP = 4;
constexpr uint32_t BASS_MUSIC_RAMP = 0x200;
constexpr uint32_t BASS_MUSIC_POSRESET = 0x8000;
constexpr uint32_t BASS_ACTIVE_PLAYING = 1;
constexpr uint32_t BASS_ACTIVE_PAUSED = 3;
constexpr uint32_t BASS_CONFIG_BUFFER = 0;
constexpr uint32_t BASS_CONFIG_GVOL_STREAM = 5;
constexpr uint32_t BASS_CONFIG_GVOL_MUSIC = 6;
constexpr uint32_t BASS_MUSIC_ATTRIB_AMPLIFY = 0;
// Passed for an attribute that a call must not change. The pan value is -101 because -100 to 100
// are real pan positions, and -1 itself would be a valid pan.
constexpr int LEAVE_FREQUENCY = -1;
constexpr int LEAVE_PAN = -101;

// Gives the lower-case text after the last dot, so "music/Theme.OGG" yields "ogg". A name without
// a dot yields an empty string, which LoadMusic treats as a tracker module.
std::string ExtensionOf(const std::string& fileName)
{
    size_t dot = fileName.rfind('.');
    return dot == std::string::npos ? std::string() : StringToLower(fileName.substr(dot + 1));
}

// The whole file through the pak file functions; false when it cannot be opened or read completely.
bool ReadWholeFile(const std::string& fileName, std::vector<uint8_t>& bytes)
{
    PakHandle* file = PakOpen(fileName, "rb");
    if (!file) {
        return false;
    }
    bool ok = PakSeek(file, 0, SEEK_END) == 0;
    int64_t size = ok ? PakTell(file) : -1;
    // An empty file is refused, and so is one whose length does not fit 32 bits, because the
    // library takes the byte count as a uint32_t. The seek back to the start is needed since
    // measuring left the position at the end.
    ok = ok && size > 0 && size <= std::numeric_limits<uint32_t>::max() && PakSeek(file, 0, SEEK_SET) == 0;
    if (ok) {
        bytes.resize(static_cast<size_t>(size));
        ok = PakRead(bytes.data(), 1, bytes.size(), file) == bytes.size();
    }
    PakClose(file);
    return ok;
}

} // namespace

// gBass must be acquired before anything else here, as mVersion2 decides which init call and which
// load flags apply.
BassMusicInterface::BassMusicInterface(void* window)
{
    AcquireBass();
    // Initialising the library must not change the output volume.
    double waveOutVolume = Platform::GetWaveOutVolume();
    if (gBass->mVersion2) {
        gBass->BASS_Init(1, 44100, 0, window, nullptr);
        gBass->BASS_SetConfig(BASS_CONFIG_BUFFER, 2000);
    } else {
        // Version 1 has its own init entry with a different parameter list; -1 asks for the
        // default device.
        gBass->BASS_InitV1(-1, 44100, 0, window);
    }
    Platform::SetWaveOutVolume(waveOutVolume);
    gBass->BASS_Start();
    mMaxMusicVolume = 40;
    // Modules are loaded as looping; PlayMusic replaces the flags later when a song must end by
    // itself.
    mMusicLoadFlags = gBass->mVersion2 ? BASS_MUSIC_RAMP | BASS_SAMPLE_LOOP : BASS_SAMPLE_LOOP;
}

// ReleaseBass comes last because the two calls before it still go through gBass. Songs left in the
// map need no separate freeing, since BASS_Free releases the library's streams and modules.
BassMusicInterface::~BassMusicInterface()
{
    gBass->BASS_Stop();
    gBass->BASS_Free();
    ReleaseBass();
}

// The caller must hold mMusicMapCritSect for as long as it uses the returned pointer, which points
// into the map and dies when the entry is erased.
SongInfo* BassMusicInterface::Find(int songId)
{
    auto it = mMusicMap.find(songId);
    return it == mMusicMap.end() ? nullptr : &it->second;
}

void BassMusicInterface::ApplyVolume(const SongInfo& song)
{
    // The library takes whole percents, so a volume of 0.75 is sent as 75 and fractions are cut
    // off. Frequency and pan keep their current values.
    gBass->BASS_ChannelSetAttributes(song.Handle(), LEAVE_FREQUENCY, static_cast<int>(song.mVolume * 100),
                                     LEAVE_PAN);
}

// Modules and streams have separate free functions, so the handle that is set picks the call. The
// map entry is left alone; UnloadMusic and UnloadAllMusic remove it afterwards.
void BassMusicInterface::FreeSong(const SongInfo& song)
{
    if (song.mHMusic) {
        gBass->BASS_MusicFree(song.mHMusic);
    } else {
        gBass->BASS_StreamFree(song.mHStream);
    }
}

// Chooses by extension: wav, ogg and mp3 become streams, and everything else is read whole and
// passed to LoadMusicFromMemory. The map lock is taken after the slow file work, so playback on
// another thread is not held up by a load. An id that is already present still returns true,
// although the new file is dropped.
bool BassMusicInterface::LoadMusic(int songId, const std::string& fileName)
{
    SongInfo song;
    std::string ext = ExtensionOf(fileName);
    if (ext == "wav" || ext == "ogg" || ext == "mp3") {
        // The library opens streamed files itself, not through the pak layer.
        song.mHStream = gBass->BASS_StreamCreateFile(0, fileName.c_str(), 0, 0, 0);
        if (!song.mHStream) {
            return false;
        }
    } else {
        std::vector<uint8_t> bytes;
        if (!ReadWholeFile(fileName, bytes)) {
            return false;
        }
        return LoadMusicFromMemory(songId, bytes);
    }
    AutoCrit lock(mMusicMapCritSect);
    if (!mMusicMap.emplace(songId, song).second) {
        // The first song of an id stays; the new handle would otherwise be lost.
        FreeSong(song);
    }
    return true;
}

// Starts a module at a given order. The offset -1 arrives here from PlayMusic alone, because
// FadeIn handles that case itself.
void BassMusicInterface::StartModule(const SongInfo& song, int offset, uint32_t loopFlags)
{
    uint32_t handle = song.mHMusic;
    gBass->BASS_ChannelStop(handle);
    if (offset == -1) {
        // -1 has no order to jump to: start from the top, as a fade in does.
        gBass->BASS_ChannelSetFlags(handle, loopFlags);
        gBass->BASS_ChannelPlay(handle, 1);
        return;
    }
    // The low 16 bits of offset are the order, and the top bit marks the value as an order
    // position rather than a byte position. Offset 5 becomes 0x80000005, which the signed casts
    // widen to 0xFFFFFFFF80000005 for the 64-bit parameter; going through unsigned types would
    // leave the upper half zero.
    int32_t position = static_cast<int32_t>(0x80000000u | (static_cast<uint32_t>(offset) & 0xFFFF));
    gBass->BASS_ChannelSetPosition(handle, static_cast<uint64_t>(static_cast<int64_t>(position)));
    gBass->BASS_ChannelSetFlags(handle, loopFlags);
    // No restart is requested, since that would throw away the position just set.
    gBass->BASS_ChannelPlay(handle, 0);
}

// An offset of -1 plays without a restart, 0 restarts from the top, and a positive value restarts
// and then jumps to that byte position. The seek must follow the play call, because the restart
// would otherwise undo it.
void BassMusicInterface::StartStream(const SongInfo& song, int offset, bool noLoop)
{
    uint32_t handle = song.mHStream;
    gBass->BASS_ChannelSetFlags(handle, noLoop ? 0 : BASS_SAMPLE_LOOP);
    gBass->BASS_ChannelPlay(handle, offset != -1);
    if (offset > 0) {
        gBass->BASS_ChannelSetPosition(handle, static_cast<uint64_t>(offset));
    }
}

void BassMusicInterface::PlayMusic(int songId, int offset, bool noLoop)
{
    AutoCrit lock(mMusicMapCritSect);
    SongInfo* song = Find(songId);
    if (!song) {
        return;
    }
    // Playing directly cancels a fade in progress: the volume jumps to the song's cap and the step
    // becomes zero, so Update skips the song.
    song->mVolume = song->mVolumeCap;
    song->mVolumeAdd = 0.0;
    song->mStopOnFade = noLoop;
    ApplyVolume(*song);
    gBass->BASS_ChannelStop(song->Handle());
    if (song->mHMusic) {
        uint32_t flags = noLoop ? 0 : BASS_SAMPLE_LOOP;
        if (gBass->mVersion2) {
            // Position reset cuts off notes still sounding when the order changes. These two flags
            // are sent to version 2 alone.
            flags |= BASS_MUSIC_POSRESET | BASS_MUSIC_RAMP;
        }
        StartModule(*song, offset, flags);
    } else {
        StartStream(*song, offset, noLoop);
    }
}

// Starts the song at whatever volume it has now and leaves the rise to Update, which adds speed
// step by step. After StopMusic that volume is 0, so the fade begins from silence.
void BassMusicInterface::FadeIn(int songId, int offset, double speed, bool noLoop)
{
    AutoCrit lock(mMusicMapCritSect);
    SongInfo* song = Find(songId);
    if (!song) {
        return;
    }
    song->mVolumeAdd = speed;
    song->mStopOnFade = noLoop;
    gBass->BASS_ChannelStop(song->Handle());
    // Applied before the channel starts, so that the first moments are not heard at an older,
    // louder setting.
    ApplyVolume(*song);
    if (song->mHMusic) {
        if (offset == -1) {
            gBass->BASS_ChannelPlay(song->mHMusic, 1);
        } else {
            uint32_t flags = noLoop ? 0 : BASS_SAMPLE_LOOP;
            if (gBass->mVersion2) {
                flags |= BASS_MUSIC_RAMP;
            }
            StartModule(*song, offset, flags);
        }
    } else {
        StartStream(*song, offset, noLoop);
    }
}

void BassMusicInterface::FadeOut(int songId, bool stopSong, double speed)
{
    AutoCrit lock(mMusicMapCritSect);
    SongInfo* song = Find(songId);
    if (!song) {
        return;
    }
    // A song already at zero gets no downward step, as there is nothing left to fade. The stop
    // choice is recorded either way.
    if (song->mVolume != 0.0) {
        song->mVolumeAdd = -speed;
    }
    song->mStopOnFade = stopSong;
}

void BassMusicInterface::FadeOutAll(bool stopSong, double speed)
{
    AutoCrit lock(mMusicMapCritSect);
    for (auto& [id, song] : mMusicMap) {
        song.mVolumeAdd = -speed;
        song.mStopOnFade = stopSong;
    }
}

// Advances running fades by one step per call. No elapsed time is passed to StepFade, so the
// caller's update rate matters to how long a fade takes.
void BassMusicInterface::Update()
{
    AutoCrit lock(mMusicMapCritSect);
    for (auto& [id, song] : mMusicMap) {
        if (song.mVolumeAdd == 0.0) {
            continue;
        }
        // StepFade gets the volume and the step by name from the map entry, and its result decides
        // together with mStopOnFade whether the channel is stopped.
        if (StepFade(song.mVolume, song.mVolumeAdd, song.mVolumeCap) && song.mStopOnFade) {
            gBass->BASS_ChannelStop(song.Handle());
        }
        ApplyVolume(song);
    }
}

// Zeroing the volume is what lets a later FadeIn start from silence; PlayMusic is unaffected
// because it goes back to the cap. The caller holds the lock.
void BassMusicInterface::StopSong(SongInfo& song)
{
    song.mVolume = 0.0;
    gBass->BASS_ChannelStop(song.Handle());
}

void BassMusicInterface::StopMusic(int songId)
{
    AutoCrit lock(mMusicMapCritSect);
    if (SongInfo* song = Find(songId)) {
        StopSong(*song);
    }
}

void BassMusicInterface::StopAllMusic()
{
    AutoCrit lock(mMusicMapCritSect);
    for (auto& [id, song] : mMusicMap) {
        StopSong(song);
    }
}

void BassMusicInterface::PauseMusic(int songId)
{
    AutoCrit lock(mMusicMapCritSect);
    if (SongInfo* song = Find(songId)) {
        gBass->BASS_ChannelPause(song->Handle());
    }
}

void BassMusicInterface::ResumeMusic(int songId)
{
    AutoCrit lock(mMusicMapCritSect);
    if (SongInfo* song = Find(songId)) {
        // Zero means no restart, so a paused song continues where it was.
        gBass->BASS_ChannelPlay(song->Handle(), 0);
    }
}

void BassMusicInterface::PauseAllMusic()
{
    AutoCrit lock(mMusicMapCritSect);
    for (auto& [id, song] : mMusicMap) {
        // The channel's own state is tested, so songs that are stopped stay stopped and do not
        // become paused ones that ResumeAllMusic would start.
        if (gBass->BASS_ChannelIsActive(song.Handle()) == BASS_ACTIVE_PLAYING) {
            gBass->BASS_ChannelPause(song.Handle());
        }
    }
}

// Resumes whatever the library reports as paused, including songs paused one at a time through
// PauseMusic. Stopped songs are not started.
void BassMusicInterface::ResumeAllMusic()
{
    AutoCrit lock(mMusicMapCritSect);
    for (auto& [id, song] : mMusicMap) {
        if (gBass->BASS_ChannelIsActive(song.Handle()) == BASS_ACTIVE_PAUSED) {
            gBass->BASS_ChannelPlay(song.Handle(), 0);
        }
    }
}

void BassMusicInterface::UnloadMusic(int songId)
{
    AutoCrit lock(mMusicMapCritSect);
    auto it = mMusicMap.find(songId);
    if (it == mMusicMap.end()) {
        return;
    }
    // The channel is stopped and freed while the entry still holds its handle; erasing first would
    // lose it.
    StopSong(it->second);
    FreeSong(it->second);
    mMusicMap.erase(it);
}

void BassMusicInterface::UnloadAllMusic()
{
    AutoCrit lock(mMusicMapCritSect);
    // StopAllMusic takes the same lock again, so this relies on mMusicMapCritSect allowing
    // re-entry by the thread that owns it.
    StopAllMusic();
    for (auto& [id, song] : mMusicMap) {
        FreeSong(song);
    }
    mMusicMap.clear();
}

// Leaves mVolumeAdd as it is, so a fade in progress carries on from the new volume.
void BassMusicInterface::SetSongVolume(int songId, double volume)
{
    AutoCrit lock(mMusicMapCritSect);
    if (SongInfo* song = Find(songId)) {
        song->mVolume = volume;
        ApplyVolume(*song);
    }
}

// Lowering the cap pulls the current volume down with it, but raising it does not push the volume
// up. A song at 0.8 given a cap of 0.5 drops to 0.5, and stays there when the cap returns to 1.0.
void BassMusicInterface::SetSongMaxVolume(int songId, double volume)
{
    AutoCrit lock(mMusicMapCritSect);
    if (SongInfo* song = Find(songId)) {
        song->mVolumeCap = volume;
        song->mVolume = std::min(song->mVolume, volume);
        ApplyVolume(*song);
    }
}

bool BassMusicInterface::IsPlaying(int songId)
{
    AutoCrit lock(mMusicMapCritSect);
    SongInfo* song = Find(songId);
    return song && gBass->BASS_ChannelIsActive(song->Handle()) == BASS_ACTIVE_PLAYING;
}

// Sets the library-wide volume on top of the per-song ones, so no song or lock is touched. For
// 0.5, version 2 receives 50 for both modules and streams, while version 1 receives 20 with the
// default mMaxMusicVolume of 40.
void BassMusicInterface::SetVolume(double volume)
{
    if (gBass->mVersion2) {
        auto v = static_cast<uint32_t>(static_cast<int>(volume * 100));
        gBass->BASS_SetConfig(BASS_CONFIG_GVOL_MUSIC, v);
        gBass->BASS_SetConfig(BASS_CONFIG_GVOL_STREAM, v);
    } else {
        int v = static_cast<int>(mMaxMusicVolume * volume);
        gBass->BASS_SetGlobalVolumes(v, v, v);
    }
}

void BassMusicInterface::SetSongAmplify(int songId, double amplify)
{
    AutoCrit lock(mMusicMapCritSect);
    if (SongInfo* song = Find(songId)) {
        gBass->BASS_MusicSetAttribute(song->Handle(), BASS_MUSIC_ATTRIB_AMPLIFY,
                                      static_cast<uint32_t>(static_cast<int>(amplify * 100)));
    }
}

bool BassMusicInterface::LoadMusicFromMemory(int songId, const std::vector<uint8_t>& bytes)
{
    if (bytes.empty() || bytes.size() > UINT32_MAX)
        return false;
    SongInfo song;
    // The byte count goes with the data: the library has no other way to know where it ends.
    song.mHMusic = gBass->MusicLoadFromMemory(bytes.data(), static_cast<uint32_t>(bytes.size()), mMusicLoadFlags);
    if (!song.mHMusic)
        return false;
    AutoCrit lock(mMusicMapCritSect);
    if (!mMusicMap.emplace(songId, song).second) {
        // The first song of an id stays; the new handle would otherwise be lost.
        FreeSong(song);
    }
    return true;
}

// hz is written on success alone; for an unknown id or a failed query it keeps the caller's value.
bool BassMusicInterface::GetSongFrequency(int songId, float& hz)
{
    AutoCrit lock(mMusicMapCritSect);
    SongInfo* song = Find(songId);
    uint32_t frequency = 0;
    if (!song || !gBass->BASS_ChannelGetAttributes(song->Handle(), &frequency, nullptr, nullptr))
        return false;
    hz = static_cast<float>(frequency);
    return true;
}

void BassMusicInterface::SetSongFrequency(int songId, int hz)
{
    AutoCrit lock(mMusicMapCritSect);
    if (SongInfo* song = Find(songId))
        gBass->BASS_ChannelSetAttributes(song->Handle(), hz, -1, LEAVE_PAN);
}

int BassMusicInterface::GetMusicOrderPosition(int songId)
{
    AutoCrit lock(mMusicMapCritSect);
    SongInfo* song = Find(songId);
    if (!song) {
        return -1;
    }
    return static_cast<int>(gBass->BASS_MusicGetOrderPosition(song->Handle()));
}

} // namespace Lumo

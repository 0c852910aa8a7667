/*
 * Keeps a map from song id to a library handle with its volume and fade state, and turns requests
 * by id into FMOD calls. A load fills either the module handle or the sample handle of a SongInfo,
 * and that choice later decides between the FMUSIC and the FSOUND functions. Fade requests just
 * store a volume step; Update applies it, so it has to be called regularly for fades to move or
 * stop songs. mMusicMapCritSect guards the map and the volumes, while the slow file loading runs
 * outside it.
 */
#include "sound/FModMusicInterface.h"

#include "foundation/AutoCrit.h"
#include "foundation/FolderHelpers.h"
#include "foundation/PathHelpers.h"
#include "foundation/SystemHelpers.h"
#include "platform/AtomicSave.h"
#include "sound/MusicFade.h"

#include <cstring>
#include <vector>

namespace Lumo {

namespace {

constexpr unsigned FSOUND_LOOP_OFF = 1;
constexpr unsigned FSOUND_LOOP_NORMAL = 2;
constexpr unsigned MODE_8BITS = 0x08;
constexpr unsigned MODE_MONO = 0x20;
constexpr signed char SONG_PLAY_ONCE = 1;
constexpr signed char SONG_LOOP = 2;

// Writes the lowest byte first, whatever the machine's byte order: 0x1234 with 2 bytes becomes 34
// 12.
void PutLE(std::vector<uint8_t>& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

void PutTag(std::vector<uint8_t>& out, const char* tag)
{
    out.insert(out.end(), tag, tag + 4);
}

struct SampleFormat
{
    int mFrequency = 0;
    unsigned mMode = 0;
    unsigned mFrames = 0;

    // Stereo and 16 bits are what remains when the mode bit is absent. A frame holds one value per
    // channel, so it is 1 byte for 8-bit mono and 4 bytes for 16-bit stereo, the largest case.
    uint16_t Channels() const { return (mMode & MODE_MONO) ? 1 : 2; }
    uint16_t Bits() const { return (mMode & MODE_8BITS) ? 8 : 16; }
    uint32_t FrameBytes() const { return Channels() * Bits() / 8; }
    uint32_t Bytes() const { return mFrames * FrameBytes(); }
};

SampleFormat FormatOf(FSOUND_SAMPLE* sample)
{
    SampleFormat f;
    gFMod->FSOUND_Sample_GetDefaults(sample, &f.mFrequency, nullptr, nullptr, nullptr);
    f.mMode = gFMod->FSOUND_Sample_GetMode(sample);
    f.mFrames = gFMod->FSOUND_Sample_GetLength(sample);
    return f;
}

// Writes the sample's PCM as a plain WAV file. It is saved whole or not at all: the cache is never checked
// for staleness, so a torn file would stay wrong for good.
void WriteSampleCache(const std::string& path, FSOUND_SAMPLE* sample)
{
    SampleFormat f = FormatOf(sample);
    // The library counts the sample's length in frames but locks it by bytes, hence the
    // conversion.
    uint32_t length = f.Bytes();
    void* ptr1 = nullptr;
    void* ptr2 = nullptr;
    unsigned len1 = 0, len2 = 0;
    // Without a lock there is no cache file, but the caller still has a playable sample; the next
    // load decodes the source again.
    if (!gFMod->FSOUND_Sample_Lock(sample, 0, static_cast<int>(length), &ptr1, &ptr2, &len1, &len2)) {
        return;
    }
    // A lock may hand the range back in two pieces. The file is written only when the first piece
    // covers it all.
    if (ptr1 && len1 == length) {
        std::vector<uint8_t> file;
        uint16_t align = static_cast<uint16_t>(f.FrameBytes());
        PutTag(file, "RIFF");
        // The RIFF size leaves out its own tag and size field: 44 header bytes minus 8 gives 36.
        // For 1000 bytes of PCM the field is 1036 and the file is 1044 bytes long.
        PutLE(file, length + 36, 4);
        PutTag(file, "WAVE");
        PutTag(file, "fmt ");
        PutLE(file, 16, 4);
        PutLE(file, 1, 2);
        PutLE(file, f.Channels(), 2);
        PutLE(file, static_cast<uint32_t>(f.mFrequency), 4);
        PutLE(file, static_cast<uint32_t>(f.mFrequency) * align, 4);
        PutLE(file, align, 2);
        PutLE(file, f.Bits(), 2);
        PutTag(file, "data");
        PutLE(file, length, 4);
        const auto* bytes = static_cast<const uint8_t*>(ptr1);
        file.insert(file.end(), bytes, bytes + length);
        Platform::SaveFileAtomically(path, file.data(), file.size());
    }
    // Each successful lock is paired with an unlock that gets the same pointers and lengths back,
    // even when nothing was written.
    gFMod->FSOUND_Sample_Unlock(sample, ptr1, ptr2, len1, len2);
}

// Copies the sample's PCM to dest, at most its byte length.
void CopySamplePcm(FSOUND_SAMPLE* sample, uint32_t bytes, uint8_t* dest)
{
    void* ptr1 = nullptr;
    void* ptr2 = nullptr;
    unsigned len1 = 0, len2 = 0;
    if (gFMod->FSOUND_Sample_Lock(sample, 0, static_cast<int>(bytes), &ptr1, &ptr2, &len1, &len2)) {
        if (ptr1) {
            // The smaller of the two lengths keeps the copy inside both the locked piece and the
            // space the caller set aside.
            std::memcpy(dest, ptr1, std::min<size_t>(len1, bytes));
        }
        gFMod->FSOUND_Sample_Unlock(sample, ptr1, ptr2, len1, len2);
    }
}

} // namespace

FModMusicInterface::FModMusicInterface()
{
    // Comes first because every library call in this class goes through gFMod, which is null until
    // someone has acquired it.
    AcquireFMOD();
    mMasterVolume = 1.0;
    mMaxMusicVolume = 100;
    mMaxSampleVolume = 100;
}

// The songs' library objects are not freed one by one: the library goes with its last holder.
FModMusicInterface::~FModMusicInterface()
{
    ReleaseFMOD();
}

// Takes no lock itself: the caller must hold mMusicMapCritSect for the lookup and for as long as
// it uses the returned pointer. Null means an unknown id, which the public methods treat as
// nothing to do.
FModMusicInterface::SongInfo* FModMusicInterface::Find(int songId)
{
    auto it = mMusicMap.find(songId);
    return it == mMusicMap.end() ? nullptr : &it->second;
}

bool FModMusicInterface::IsLoaded(int songId)
{
    AutoCrit lock(mMusicMapCritSect);
    return mMusicMap.count(songId) != 0;
}

// emplace leaves an existing entry alone and returns false. IsLoaded and Insert lock separately,
// so another thread can take the id while a file is loading, and this result tells the loader that
// it came second.
bool FModMusicInterface::Insert(int songId, const SongInfo& song)
{
    AutoCrit lock(mMusicMapCritSect);
    return mMusicMap.emplace(songId, song).second;
}

std::string FModMusicInterface::GetSampleCachePath(const std::string& name)
{
    // A folder of its own: the sound loader's cache files of the same names hold another layout.
    return GetAppDataFolder() + "cached\\_fmod\\" + GetFileName(name, true) + ".wav";
}

FSOUND_SAMPLE* FModMusicInterface::LoadCachedSample(const std::string& name)
{
    std::string cachePath = GetSampleCachePath(name);
    CreateDirectoryPath(GetFileDir(cachePath));
    // The cache is tried first, so a readable cache file wins even if the .ogg has changed since.
    // A failed load here is the normal first run and falls through to decoding the source.
    if (FSOUND_SAMPLE* cached = gFMod->FSOUND_Sample_Load(-1, cachePath.c_str(), 0, 0)) {
        return cached;
    }
    FSOUND_SAMPLE* sample = gFMod->FSOUND_Sample_Load(-1, (name + ".ogg").c_str(), 0, 0);
    if (sample) {
        WriteSampleCache(cachePath, sample);
    }
    return sample;
}

bool FModMusicInterface::LoadMusic(int songId, const std::string& fileName)
{
    // The library cannot free a song: an id that is taken keeps its song and nothing new is loaded.
    if (IsLoaded(songId)) {
        return true;
    }
    SongInfo song;
    song.mHMusic = gFMod->FMUSIC_LoadSong(fileName.c_str());
    if (!song.mHMusic) {
        return false;
    }
    Insert(songId, song);
    return true;
}

bool FModMusicInterface::LoadSample(int songId, const std::string& fileName, bool loop)
{
    if (IsLoaded(songId)) {
        return true;
    }
    SongInfo song;
    song.mHSample = LoadCachedSample(fileName);
    if (!song.mHSample) {
        return false;
    }
    song.mLoop = loop;
    // The id was taken during loading. The song already in the map stays, the new sample has no
    // owner and is freed, and the call still succeeds because the id can be played.
    if (!Insert(songId, song)) {
        gFMod->FSOUND_Sample_Free(song.mHSample);
    }
    return true;
}

bool FModMusicInterface::LoadSampleWithIntro(int songId, const std::string& introName,
                                             const std::string& loopName, bool loop)
{
    if (IsLoaded(songId)) {
        return true;
    }
    FSOUND_SAMPLE* intro = LoadCachedSample(introName);
    // The loop part is not loaded when the intro failed, so body is null in that case as well.
    FSOUND_SAMPLE* body = intro ? LoadCachedSample(loopName) : nullptr;
    // The two source samples are never put in the map, so each way out from here has to run this
    // once. It copes with either being null.
    auto freeSources = [&] {
        if (intro) {
            gFMod->FSOUND_Sample_Free(intro);
        }
        if (body) {
            gFMod->FSOUND_Sample_Free(body);
        }
    };
    if (!intro || !body) {
        freeSources();
        return false;
    }
    SampleFormat introFormat = FormatOf(intro);
    SampleFormat bodyFormat = FormatOf(body);
    // The PCM is joined byte for byte with no conversion, so a different rate or sample layout
    // would play the second part at the wrong speed or as noise.
    if (introFormat.mFrequency != bodyFormat.mFrequency || introFormat.mMode != bodyFormat.mMode) {
        freeSources();
        return false;
    }
    // Added in 64 bits so that two large counts cannot wrap. The limit of 0x7FFFFFFF / 4, or
    // 536870911 frames, keeps the byte length within an int even at 4 bytes a frame, as the lock
    // below needs. An empty result is refused too, since the loop end is frames - 1.
    uint64_t frames = static_cast<uint64_t>(introFormat.mFrames) + bodyFormat.mFrames;
    FSOUND_SAMPLE* joined =
        frames == 0 || frames > 0x7FFFFFFF / 4
            ? nullptr
            : gFMod->FSOUND_Sample_Alloc(-1, static_cast<int>(frames), introFormat.mMode | FSOUND_LOOP_NORMAL,
                                         introFormat.mFrequency, 255, 128, 0);
    if (!joined) {
        freeSources();
        return false;
    }
    uint32_t introBytes = introFormat.Bytes();
    uint32_t totalBytes = introBytes + bodyFormat.Bytes();
    void* ptr1 = nullptr;
    void* ptr2 = nullptr;
    unsigned len1 = 0, len2 = 0;
    if (gFMod->FSOUND_Sample_Lock(joined, 0, static_cast<int>(totalBytes), &ptr1, &ptr2, &len1, &len2)) {
        if (ptr1 && len1 == totalBytes) {
            auto* dest = static_cast<uint8_t*>(ptr1);
            CopySamplePcm(intro, introBytes, dest);
            // The loop part starts right behind the intro's last byte, so playback crosses the
            // seam without a gap.
            CopySamplePcm(body, bodyFormat.Bytes(), dest + introBytes);
        }
        gFMod->FSOUND_Sample_Unlock(joined, ptr1, ptr2, len1, len2);
    }
    // The joined sample has its own copy of the PCM, so the sources can go. With an intro of 1000
    // frames and a loop part of 4000, the loop points set next are 1000 and 4999.
    freeSources();
    // The loop runs from the first frame of the loop part to the last frame of the sample.
    gFMod->FSOUND_Sample_SetLoopPoints(joined, static_cast<int>(introFormat.mFrames),
                                       static_cast<int>(frames - 1));
    SongInfo song;
    song.mHSample = joined;
    song.mLoop = loop;
    if (!Insert(songId, song)) {
        gFMod->FSOUND_Sample_Free(joined);
    }
    return true;
}

// Multiplies the song's volume, the master volume and the library's maximum, then cuts off the
// fraction: 0.5 * 0.5 * 100 gives 25. Samples are set through their channel, which is the song id.
// Callers hold the map lock.
void FModMusicInterface::ApplyVolume(int songId, const SongInfo& song)
{
    if (song.mHMusic) {
        gFMod->FMUSIC_SetMasterVolume(song.mHMusic,
                                      static_cast<int>(song.mVolume * mMasterVolume * mMaxMusicVolume));
    } else {
        gFMod->FSOUND_SetVolume(songId, static_cast<int>(mMasterVolume * song.mVolume * mMaxSampleVolume));
    }
}

// The loop mode belongs to the channel, so it is set after the sample has started there. A
// sample's looping is fixed at load time by mLoop; the noLoop and offset arguments of PlayMusic
// and FadeIn reach tracker modules only.
void FModMusicInterface::StartSample(int songId, const SongInfo& song)
{
    gFMod->FSOUND_PlaySound(songId, song.mHSample);
    gFMod->FSOUND_SetLoopMode(songId, song.mLoop ? FSOUND_LOOP_NORMAL : FSOUND_LOOP_OFF);
}

void FModMusicInterface::PlayMusic(int songId, int offset, bool noLoop)
{
    AutoCrit lock(mMusicMapCritSect);
    SongInfo* song = Find(songId);
    if (!song) {
        return;
    }
    // Playing starts at the song's ceiling and cancels a running fade, which would otherwise go on
    // moving the volume in Update.
    song->mVolume = song->mVolumeCap;
    song->mVolumeAdd = 0.0;
    if (song->mHMusic) {
        gFMod->FMUSIC_SetMasterVolume(song->mHMusic,
                                      static_cast<int>(song->mVolumeCap * mMasterVolume * mMaxMusicVolume));
        gFMod->FMUSIC_SetLooping(song->mHMusic, noLoop ? SONG_PLAY_ONCE : SONG_LOOP);
        gFMod->FMUSIC_PlaySong(song->mHMusic);
        gFMod->FMUSIC_SetOrder(song->mHMusic, offset);
    } else {
        // The volume follows the start because it is applied to the channel the sample has just
        // been given.
        StartSample(songId, *song);
        ApplyVolume(songId, *song);
    }
}

void FModMusicInterface::FadeIn(int songId, int offset, double speed, bool noLoop)
{
    AutoCrit lock(mMusicMapCritSect);
    SongInfo* song = Find(songId);
    if (!song) {
        return;
    }
    // mVolume is left as it is, so a fade in requested during a fade out turns round at the
    // current level. A leftover mStopOnFade does no harm with a positive speed, since StepFade
    // returns true only below 0.
    song->mVolumeAdd = speed;
    if (song->mHMusic) {
        ApplyVolume(songId, *song);
        gFMod->FMUSIC_SetLooping(song->mHMusic, noLoop ? SONG_PLAY_ONCE : SONG_LOOP);
        // A song that is already sounding is not restarted, just faded up.
        if (!gFMod->FMUSIC_IsPlaying(song->mHMusic)) {
            gFMod->FMUSIC_PlaySong(song->mHMusic);
        }
        // An offset of -1 keeps the current position.
        if (offset != -1) {
            gFMod->FMUSIC_SetOrder(song->mHMusic, offset);
        }
    } else {
        if (!gFMod->FSOUND_IsPlaying(songId)) {
            StartSample(songId, *song);
        }
        ApplyVolume(songId, *song);
    }
}

void FModMusicInterface::FadeOut(int songId, bool stopSong, double speed)
{
    AutoCrit lock(mMusicMapCritSect);
    if (SongInfo* song = Find(songId)) {
        song->mStopOnFade = stopSong;
        // Speed is passed as a positive number and stored negated; the volume starts to change at
        // the next Update.
        song->mVolumeAdd = -speed;
    }
}

void FModMusicInterface::FadeOutAll(bool stopSong, double speed)
{
    AutoCrit lock(mMusicMapCritSect);
    for (auto& [id, song] : mMusicMap) {
        song.mStopOnFade = stopSong;
        song.mVolumeAdd = -speed;
    }
}

void FModMusicInterface::Update()
{
    AutoCrit lock(mMusicMapCritSect);
    for (auto& [id, song] : mMusicMap) {
        // StepFade clears the step when a fade reaches its end, so a finished song is skipped from
        // then on.
        if (song.mVolumeAdd == 0.0) {
            continue;
        }
        // Reaching exactly 0 is not yet the end. From 1.0 with a step of -0.25 the fourth update
        // gives 0, and the fifth goes below it, is set back to 0 and stops the song if mStopOnFade
        // is set.
        if (StepFade(song.mVolume, song.mVolumeAdd, song.mVolumeCap) && song.mStopOnFade) {
            if (song.mHMusic) {
                gFMod->FMUSIC_StopSong(song.mHMusic);
            } else {
                gFMod->FSOUND_StopSound(id);
            }
        }
        ApplyVolume(id, song);
    }
}

void FModMusicInterface::StopSong(int songId, SongInfo& song)
{
    // With no fade running, a later FadeIn therefore climbs from silence, while PlayMusic puts the
    // volume back to the ceiling.
    song.mVolume = 0.0;
    if (song.mHMusic) {
        gFMod->FMUSIC_StopSong(song.mHMusic);
    } else {
        gFMod->FSOUND_StopSound(songId);
    }
}

void FModMusicInterface::StopMusic(int songId)
{
    AutoCrit lock(mMusicMapCritSect);
    if (SongInfo* song = Find(songId)) {
        StopSong(songId, *song);
    }
}

void FModMusicInterface::StopAllMusic()
{
    AutoCrit lock(mMusicMapCritSect);
    for (auto& [id, song] : mMusicMap) {
        StopSong(id, song);
    }
}

// Changes just the library's pause state. Volume and fade fields stay, and Update goes on stepping
// the fade of a paused song.
void FModMusicInterface::PauseMusic(int songId)
{
    AutoCrit lock(mMusicMapCritSect);
    if (SongInfo* song = Find(songId)) {
        if (song->mHMusic) {
            gFMod->FMUSIC_SetPaused(song->mHMusic, 1);
        } else {
            gFMod->FSOUND_SetPaused(songId, 1);
        }
    }
}

void FModMusicInterface::ResumeMusic(int songId)
{
    AutoCrit lock(mMusicMapCritSect);
    if (SongInfo* song = Find(songId)) {
        if (song->mHMusic) {
            gFMod->FMUSIC_SetPaused(song->mHMusic, 0);
        } else {
            gFMod->FSOUND_SetPaused(songId, 0);
        }
    }
}

void FModMusicInterface::SetSongVolume(int songId, double volume)
{
    AutoCrit lock(mMusicMapCritSect);
    if (SongInfo* song = Find(songId)) {
        // Set directly, without comparing it to mVolumeCap. A running fade is not cancelled and
        // carries on from the new value.
        song->mVolume = volume;
        ApplyVolume(songId, *song);
    }
}

void FModMusicInterface::SetVolume(double volume)
{
    AutoCrit lock(mMusicMapCritSect);
    // The songs' own volumes are not touched, so their balance survives; each one is sent to the
    // library again with the new factor.
    mMasterVolume = volume;
    for (auto& [id, song] : mMusicMap) {
        ApplyVolume(id, song);
    }
}

bool FModMusicInterface::IsPlaying(int songId)
{
    AutoCrit lock(mMusicMapCritSect);
    SongInfo* song = Find(songId);
    return song && gFMod->FMUSIC_IsPlaying(song->mHMusic) != 0;
}

} // namespace Lumo

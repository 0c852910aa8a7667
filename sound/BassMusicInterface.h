#pragma once
#include "foundation/CritSect.h"
#include "sound/MusicInterface.h"
#include "sound/SongInfo.h"

#include <cstdint>
#include <map>
#include <vector>

namespace Lumo {

// Plays songs through the BASS library: tracker modules loaded into memory through the pak file functions,
// WAV, Ogg and MP3 files streamed by the library itself.
class BassMusicInterface : public MusicInterface
{
public:
    explicit BassMusicInterface(void* window);
    ~BassMusicInterface() override;

    bool LoadMusic(int songId, const std::string& fileName) override;
    void PlayMusic(int songId, int offset, bool noLoop) override;
    void StopMusic(int songId) override;
    void PauseMusic(int songId) override;
    void ResumeMusic(int songId) override;
    void StopAllMusic() override;
    void UnloadMusic(int songId) override;
    void UnloadAllMusic() override;
    void PauseAllMusic() override;
    void ResumeAllMusic() override;
    void FadeIn(int songId, int offset, double speed, bool noLoop) override;
    void FadeOut(int songId, bool stopSong, double speed) override;
    void FadeOutAll(bool stopSong, double speed) override;
    void SetSongVolume(int songId, double volume) override;
    void SetSongMaxVolume(int songId, double volume) override;
    bool IsPlaying(int songId) override;
    void SetVolume(double volume) override;
    void SetSongAmplify(int songId, double amplify) override;
    void Update() override;

    // -1 for an id not loaded, else the library's order position (order low 16 bits, row high 16).
    int GetMusicOrderPosition(int songId);
    // A tracker module from bytes in memory under songId; false when the library refuses it. As with files,
    // the first song of an id stays.
    bool LoadMusicFromMemory(int songId, const std::vector<uint8_t>& bytes);
    // The song channel's playback rate in Hz; false for an id not loaded.
    bool GetSongFrequency(int songId, float& hz);
    void SetSongFrequency(int songId, int hz);

    // The game inserts songs of its own; it holds mMusicMapCritSect while it touches the map, since songs
    // load on other threads while the main thread plays.
    std::map<int, SongInfo> mMusicMap;
    CritSect mMusicMapCritSect;
    int mMaxMusicVolume = 40;     // the version-1 global volume scale
    uint32_t mMusicLoadFlags = 0; // tracker module load flags

private:
    SongInfo* Find(int songId);
    void ApplyVolume(const SongInfo& song);
    void StartModule(const SongInfo& song, int offset, uint32_t loopFlags);
    void StartStream(const SongInfo& song, int offset, bool noLoop);
    void StopSong(SongInfo& song);
    void FreeSong(const SongInfo& song);
};

} // namespace Lumo

#pragma once
#include "foundation/CritSect.h"
#include "sound/FModInstance.h"
#include "sound/MusicInterface.h"

#include <map>
#include <string>

namespace Lumo {

// Plays tracker modules through FMOD's music functions and whole songs as samples (decoded once into a
// cache of plain WAV files); a sample song plays on the channel numbered like its song id. The sound
// manager initialises FMOD before this player starts.
class FModMusicInterface : public MusicInterface
{
public:
    struct SongInfo
    {
        FSOUND_SAMPLE* mHSample = nullptr; // songs loaded as whole samples
        FMUSIC_MODULE* mHMusic = nullptr;  // tracker modules
        double mVolume = 0.0;
        double mVolumeAdd = 0.0;
        double mVolumeCap = 1.0;
        bool mStopOnFade = false;
        bool mLoop = false;
    };

    FModMusicInterface();
    ~FModMusicInterface() override;

    bool LoadMusic(int songId, const std::string& fileName) override;
    void PlayMusic(int songId, int offset, bool noLoop) override;
    void StopMusic(int songId) override;
    void PauseMusic(int songId) override;
    void ResumeMusic(int songId) override;
    void StopAllMusic() override;
    void FadeIn(int songId, int offset, double speed, bool noLoop) override;
    void FadeOut(int songId, bool stopSong, double speed) override;
    void FadeOutAll(bool stopSong, double speed) override;
    void SetSongVolume(int songId, double volume) override;
    bool IsPlaying(int songId) override;
    void SetVolume(double volume) override;
    void Update() override;

    // The intro plays once, then the loop part repeats; both must share rate and format.
    virtual bool LoadSampleWithIntro(int songId, const std::string& introName, const std::string& loopName,
                                     bool loop);
    virtual bool LoadSample(int songId, const std::string& fileName, bool loop);

    // The cache file a sample of this name (without extension) is decoded into.
    static std::string GetSampleCachePath(const std::string& name);

    std::map<int, SongInfo> mMusicMap;
    CritSect mMusicMapCritSect;
    double mMasterVolume = 1.0;
    int mMaxMusicVolume = 100;
    int mMaxSampleVolume = 100;

private:
    FSOUND_SAMPLE* LoadCachedSample(const std::string& name);
    bool Insert(int songId, const SongInfo& song);
    bool IsLoaded(int songId);
    SongInfo* Find(int songId);
    void ApplyVolume(int songId, const SongInfo& song);
    void StopSong(int songId, SongInfo& song);
    void StartSample(int songId, const SongInfo& song);
};

} // namespace Lumo

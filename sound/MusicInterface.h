#pragma once
#include <string>

namespace Lumo {

// Songs addressed by integer ids. The base class is the silent player: every operation does nothing, so a
// program without sound uses it as it is. Volumes and speeds are fractions (1.0 full); a fade speed is
// the volume change per update.
class MusicInterface
{
public:
    MusicInterface() = default;
    virtual ~MusicInterface() = default;
    MusicInterface(const MusicInterface&) = delete;
    MusicInterface& operator=(const MusicInterface&) = delete;

    virtual bool LoadMusic(int songId, const std::string& fileName);
    virtual void PlayMusic(int songId, int offset, bool noLoop);
    virtual void StopMusic(int songId);
    virtual void PauseMusic(int songId);
    virtual void ResumeMusic(int songId);
    virtual void StopAllMusic();
    virtual void UnloadMusic(int songId);
    virtual void UnloadAllMusic();
    virtual void PauseAllMusic();
    virtual void ResumeAllMusic();
    virtual void FadeIn(int songId, int offset, double speed, bool noLoop);
    virtual void FadeOut(int songId, bool stopSong, double speed);
    virtual void FadeOutAll(bool stopSong, double speed);
    virtual void SetSongVolume(int songId, double volume);
    virtual void SetSongMaxVolume(int songId, double volume);
    virtual bool IsPlaying(int songId);
    virtual void SetVolume(double volume);
    virtual void SetSongAmplify(int songId, double amplify);
    virtual void Update();
};

} // namespace Lumo

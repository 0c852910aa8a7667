#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace Lumo {

class MusicInterface;

// What the game's music control needs beyond the plain music interface: the streaming library's song
// table, channel frequencies and module rows, and the base's music volume. The application supplies the
// real one; tests record the calls.
class GameMusicHost
{
public:
    virtual ~GameMusicHost() = default;
    // Whether the library is the streaming one and loaded; every track operation fails quietly otherwise.
    virtual bool HasModuleLibrary() { return false; }
    virtual bool HasTrack(int /*track*/) { return false; }
    virtual std::vector<int> Tracks() { return {}; }
    // Volume 0 and the channel stopped.
    virtual void SilenceTrack(int /*track*/) {}
    // Frees the channel and drops the track from the song table.
    virtual void FreeTrack(int /*track*/) {}
    virtual bool CreateTrackFromMemory(const std::vector<uint8_t>& /*image*/, int /*track*/) { return false; }
    // The track's channel frequency in Hz; false when the track is absent.
    virtual bool GetTrackFrequency(int /*track*/, float& /*hz*/) { return false; }
    virtual void SetTrackFrequency(int /*track*/, int /*hz*/) {}
    // -1, or the module's order position (order low 16 bits, row high 16).
    virtual int GetOrderPosition(int /*track*/) { return -1; }
    // The base's stored music volume applied again, and the base's own setter.
    virtual void ApplyBaseMusicVolume() {}
    virtual void SetBaseMusicVolume(double /*volume*/) {}
    virtual bool IsMuted() { return false; }
    virtual void DebugOutput(const char* /*text*/) {}
};

// Song numbers, fades, level-song variants, pitch and the fever song's own volume. Runs on the main
// thread, except OnLevelMusicLoaded and AddLevelSongImage, which the loading screen's music thread calls.
class GameMusic
{
public:
    static constexpr int FEVER_TRACK = 0;
    static constexpr int FIRST_LEVEL_TRACK = 6;
    static constexpr int MAX_LEVEL_SONG_IMAGES = 16;

    GameMusic(MusicInterface& music, GameMusicHost& host);
    // The application makes its music interface after construction.
    void SetMusicInterface(MusicInterface& music) { mMusic = &music; }

    void PlaySong(int song, bool loop);
    void SetMenuMusic(bool on);
    void SelectSongVariant(int variant);
    void UpdateSongVariant();
    int GetSongRow(int track);

    bool RegisterMusicFile(const char* file, int track);
    bool RegisterLevelSong(const std::vector<uint8_t>& image, int track);
    void RememberMusicFrequency(int track);
    void StopOtherTracks(int keep);
    void UnloadLevelSongs();
    void SetMusicPitch(float semitones);
    // The volume of the track the current song plays on (the board's ducking).
    void SetCurrentSongVolume(double volume);

    void SetFeverVolume(double volume);
    double GetFeverVolume() const { return mFeverVolume; }
    void ApplyFeverVolume();
    // The application's music-volume override: ignored while the fever song plays.
    void SetMusicVolume(double volume);

    // Music thread: hands over level music, then the file images one by one.
    void OnLevelMusicLoaded();
    bool AddLevelSongImage(std::vector<uint8_t> image);
    int GetLevelSongImageCount() const { return mLevelSongImageCount.load(std::memory_order_acquire); }
    void SetLevelMusicPending(bool pending) { mLevelMusicPending.store(pending, std::memory_order_release); }
    bool IsLevelMusicPending() const { return mLevelMusicPending.load(std::memory_order_acquire); }
    int GetLevelSongsLoaded() const { return mLevelSongsLoaded.load(std::memory_order_acquire); }
    int GetLevelSongGroups() const { return mLevelSongGroups.load(std::memory_order_acquire); }

    int GetCurrentSong() const { return mCurrentSong; }
    bool IsSwitchPending() const { return mSwitchPending; }

private:
    struct TrackFrequency
    {
        int track = 0;
        float baseHz = 0;
    };

    MusicInterface* mMusic;
    GameMusicHost& mHost;
    int mCurrentSong = -1;
    int mSwitchRow = -1;
    bool mSwitchPending = false;
    double mFeverVolume = 0.85;
    std::map<int, TrackFrequency> mTrackFrequencies;
    // Filled by the music thread while the main thread may read: each slot is written before the count
    // that makes it visible is published.
    std::array<std::unique_ptr<std::vector<uint8_t>>, MAX_LEVEL_SONG_IMAGES> mLevelSongImages;
    std::atomic<int> mLevelSongImageCount{0};
    std::atomic<bool> mLevelMusicPending{false};
    std::atomic<int> mLevelSongsLoaded{0};
    std::atomic<int> mLevelSongGroups{0};
};

} // namespace Lumo

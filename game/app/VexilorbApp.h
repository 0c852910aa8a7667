#pragma once
#include "app/LumoApp.h"
#include "game/app/GameDataHost.h"
#include "game/app/GameMusic.h"
#include "game/app/GameProgressSettings.h"
#include "sound/MusicInterface.h"
#include <array>
#include <memory>

namespace Lumo {

class BlendedImage;
class CharacterMgr;
class DDImage;
class HighScoreMgr;
class Image;
class MemoryImage;
class PlayerInfo;
class PlayerStats;
class ProfileMgr;
class StageMgr;
class TrophyMgr;

// The game's application object: its settings for the framework, the game-wide managers, start-up, the
// music control and the loading procedure.
class VexilorbApp : public LumoApp, public GameDataHost, private GameMusicHost
{
public:
    VexilorbApp();
    ~VexilorbApp() override;

    void Init() override;
    void ShutdownHook() override;
    void LoadingThreadProc() override;
    void ReadFromRegistry() override;
    void WriteToRegistry() override;
    void SetMusicVolume(double volume) override;

    void UpdateMaxProgress();

    // Music.
    void PlaySong(int song, bool loop) { mMusic->PlaySong(song, loop); }
    void SetMenuMusic(bool on) { mMusic->SetMenuMusic(on); }
    void SelectSongVariant(int variant) { mMusic->SelectSongVariant(variant); }
    void SetMusicPitch(float semitones) { mMusic->SetMusicPitch(semitones); }
    void SetFeverVolume(double volume) { mMusic->SetFeverVolume(volume); }
    double GetFeverVolume() const { return mMusic->GetFeverVolume(); }
    GameMusic& GetMusic() { return *mMusic; }

    // Derived images.
    void PrepareBrickImages();
    void PrepareBallPegImages();
    void PrepareFeverStarImages();
    bool SetColorblindMode(bool on);
    bool AreDerivedImagesReady() const { return mDerivedImagesReady.load(std::memory_order_acquire); }

    // GameDataHost.
    void ShowDefinitionError(const std::string& text) override;
    std::string GetProgramFolder() override;
    int FindCharacter(const std::string& name) override;

    std::string mRunFolder;
    int mGameMode = 0;
    KeptProgress mKeptProgress;
    std::unique_ptr<HighScoreMgr> mHighScoreMgr;
    std::unique_ptr<ProfileMgr> mProfileMgr;
    std::unique_ptr<StageMgr> mStageMgr;
    std::unique_ptr<PlayerStats> mStats;
    std::unique_ptr<PlayerStats> mEditorStats;
    std::unique_ptr<TrophyMgr> mTrophyMgr;
    // The one cast every Board uses.
    std::unique_ptr<CharacterMgr> mCharacterMgr;
    PlayerInfo* mProfile = nullptr;
    std::array<DDImage*, 8> mBrickCells{};
    Image* mBrickGlow = nullptr;
    std::array<std::unique_ptr<MemoryImage>, 12> mFeverStars;
    bool mColorblindImages = false;

private:
    // GameMusicHost, over the base's music interface.
    bool HasModuleLibrary() override;
    bool HasTrack(int track) override;
    std::vector<int> Tracks() override;
    void SilenceTrack(int track) override;
    void FreeTrack(int track) override;
    int GetOrderPosition(int track) override;
    void ApplyBaseMusicVolume() override;
    void SetBaseMusicVolume(double volume) override;
    bool IsMuted() override;
    void DebugOutput(const char* text) override;

    bool LoadStartGroup(const char* group);

    std::unique_ptr<GameMusic> mMusic;
    MusicInterface mSilentMusic;
    std::atomic<bool> mDerivedImagesReady{false};
};

// The process-wide peg images the board draws from.
extern std::array<BlendedImage*, 8> gPegColors;
extern BlendedImage* gPegShadow;

} // namespace Lumo

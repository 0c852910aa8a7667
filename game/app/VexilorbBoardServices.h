/*
 * Declares the adapter through which a Board and its display reach the application without
 * depending on its class. Apart from a counter of levels played, it holds just a reference to the
 * application and forwards to it, so calls may come in whatever order suits the Board. Several
 * queries answer with a pointer into the application's own data, or with null when there is
 * nothing to give.
 */
#pragma once
#include "game/board/GameServices.h"

namespace Lumo {

// A forward declaration is enough because just a reference is stored; the source file includes the
// full class.
class VexilorbApp;

// What a Board and its heads-up display ask of the game application, answered by the application and
// its managers. The application owns one and hands it to every Board it makes.
class VexilorbBoardServices : public GameServices
{
public:
    // The reference is kept for the object's whole life, so the application must outlive it.
    explicit VexilorbBoardServices(VexilorbApp& app) : mApp(app) {}

    // GameServices.
    int GetGameMode() const override;
    void SetGameMode(int mode) override;
    // Null while no profile is set, so callers test it before reading from it.
    PlayerInfo* GetProfile() override;
    std::string GetProfileName() const override;
    TrophyInfo* GetChallenge() override;
    TrophyInfo* GetTrophy(int id) override;
    int GetLevelSongCount() const override;
    void PlaySong(bool loop, int songId) override;
    void StopMusic(int songId) override;
    void ShowDialog(int id, bool modal, const std::string& header, const std::string& text,
                    const std::string& footer, int buttonMode) override;
    bool HasDialog(int id) const override;
    void LevelLoadFailed(const std::string& path) override;
    void KillDialog(int id) override;
    bool IsScreenSaver() const override;
    bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes) override;
    // False means the bytes did not reach the file, and the caller must not treat the game as
    // saved.
    bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) override;
    int GetUpdateCount() const override;
    double GetMusicVolume() const override;
    double GetSfxVolume() const override;
    // Null when there is no sound manager or the id is negative.
    SoundInstance* GetSoundInstance(int soundId) override;
    void PauseAllMusic(bool paused) override;
    int GetCurrentChallengeId() const override;
    LevelInfo* GetCurrentLevelInfo() override;
    int GetCurrentAdventureStage() const override;
    int GetAdventureProgress() const override;
    bool IsAtAdventureFrontier() const override;
    LevelInfo* PickDemoLevel() override;
    LevelInfo* PickRandomLevelInfo(bool rand2) override;
    void ResetLevelOrder() override;
    void AdvanceAdventureLevel() override;
    void ClearUpdateBacklog() override;
    bool IsDialogShown() const override;
    int GetKeptValue(const std::string& name) const override;
    void SetMusicLevel(int level) override;
    bool ReleaseSlide(Widget* board) override;
    bool ChooseLevelFile(std::string& path) override;
    void OpenOptionsDialog() override;
    void ContinueAfterLevel() override;
    bool SubmitHighScore(const std::string& levelKey, const std::string& name, int score, bool first,
                         int target) override;
    int GetMouseX() const override;
    int GetMouseY() const override;
    std::string GetSecondPlayerName() const override;
    std::string GetFirstDuelPlayerName() const override;

    void SetWindowTitleSuffix(const std::string& suffix) override;
    void SetSongVolume(double factor) override;
    void SetArrowCursor() override;
    CharacterMgr* GetCharacters() override;
    // The one service that changes state held here; the rest of the counting is kept by the
    // application.
    void CountLevelPlayed() override { ++mLevelsPlayed; }
    void SetMusicPitch(int pitch) override;
    void CountFever(int player) override;
    // To be called once for each finished duel, since every call adds to the wins, streak and
    // totals again.
    void TallyDuel(int score0, int score1, const GameStats& stats0, const GameStats& stats1) override;
    void CountChallengeResult(int challengeId, bool won) override;
    // The profile's record keeps no count of game results: the end-of-level result is counted nowhere.
    void CountGameResult(int /*resultCode*/) override {}
    void WriteLevelStats(const std::string& levelKey, int mode, bool cleared, int bucket, const LevelStats& record,
                         bool altered) override;

    // Levels prepared since the program started.
    int GetLevelsPlayed() const { return mLevelsPlayed; }

    // HudServices.
    bool GetTopScore(const std::string& levelName, int& score, std::string& name) override;
    int GetAdventureTotal() override;
    void GetCurrentStageLevel(int& stage, int& level) override;
    // Gives -1 when there is no current level.
    int GetAceScore() override;
    std::string GetCharacterName(int character) override;

private:
    VexilorbApp& mApp;
    // Starts at zero with this object and is never reset, so it covers every Board served by it.
    int mLevelsPlayed = 0;
};

} // namespace Lumo

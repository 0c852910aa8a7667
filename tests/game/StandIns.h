#pragma once
#include "game/board/BoardDialogs.h"
#include "game/board/GameServices.h"

#include <memory>
#include <string>
#include <vector>

// The Board's neighbours as a test without the game application has them: services that answer as if no
// game application were there, and dialogs that are stand-ins never shown. Fakes derive from them and
// answer only what their test looks at.
namespace LumoTest {

using namespace Lumo;

struct StandInServices : GameServices
{
    // 0 none, 1 adventure, 2 quick play, 3 duel, 4 challenge, 5 replay file, 6 demonstration.
    int GetGameMode() const override { return 0; }
    void SetGameMode(int /*mode*/) override {}
    PlayerInfo* GetProfile() override { return nullptr; }
    // The current profile's name; empty without one.
    std::string GetProfileName() const override { return {}; }
    TrophyInfo* GetChallenge() override { return nullptr; }
    TrophyInfo* GetTrophy(int /*id*/) override { return nullptr; }
    int GetLevelSongCount() const override { return 0; }
    void PlaySong(bool /*loop*/, int /*songId*/) override {}
    void StopMusic(int /*songId*/) override {}
    // Opens an information dialog (id, modal, header, text, footer, button mode).
    void ShowDialog(int /*id*/, bool /*modal*/, const std::string& /*header*/, const std::string& /*text*/,
                    const std::string& /*footer*/, int /*buttonMode*/) override
    {}
    bool HasDialog(int /*id*/) const override { return false; }
    // A level the game chose for the mode could not be loaded: the Board stands empty.
    void LevelLoadFailed(const std::string& /*path*/) override {}
    void KillDialog(int /*id*/) override {}
    bool IsScreenSaver() const override { return false; }
    // A whole data file through the application (and its input recording); false when it cannot be read.
    bool ReadFile(const std::string& /*path*/, std::vector<uint8_t>& /*bytes*/) override { return false; }

    // Sound and music, through the application's managers.
    int GetUpdateCount() const override { return 0; }
    double GetMusicVolume() const override { return 0.0; }
    double GetSfxVolume() const override { return 0.0; }
    SoundInstance* GetSoundInstance(int /*soundId*/) override { return nullptr; }
    void PauseAllMusic(bool /*paused*/) override {}
    // The current song's volume as a factor of its normal volume.
    void SetSongVolume(double /*factor*/) override {}
    void SetArrowCursor() override {}
    // A new Board's slide-in waits for the Board's first update, so that the time its level took to load
    // is not skipped over. Lets the slide go and answers whether the Board is still sliding.
    bool ReleaseSlide(Widget* /*board*/) override { return false; }

    // Level choice and progress (the game application's stage and trophy managers).
    int GetCurrentChallengeId() const override { return 0; }
    // The level entry the player picked or the adventure stands at; null when none.
    LevelInfo* GetCurrentLevelInfo() override { return nullptr; }
    int GetCurrentAdventureStage() const override { return 0; }
    int GetAdventureProgress() const override { return 0; }
    bool IsAtAdventureFrontier() const override { return false; }
    // A random unlocked level for the demonstration, or for a challenge's "rand" ("rand2") entry.
    LevelInfo* PickDemoLevel() override { return nullptr; }
    LevelInfo* PickRandomLevelInfo(bool /*rand2*/) override { return nullptr; }
    void ResetLevelOrder() override {}
    void AdvanceAdventureLevel() override {}
    // The application's one character manager; null gives the Board one of its own without a cast.
    CharacterMgr* GetCharacters() override { return nullptr; }
    void CountLevelPlayed() override {}
    void ClearUpdateBacklog() override {}
    void SetWindowTitleSuffix(const std::string& /*suffix*/) override {}
    // True while the application shows any dialog of its own.
    bool IsDialogShown() const override { return false; }
    // Writes a whole file atomically through the application; false when it failed.
    bool WriteFile(const std::string& /*path*/, const std::vector<uint8_t>& /*bytes*/) override
    {
        return false;
    }
    // The profile's name for the second player, and the separate name of the first duel player.
    std::string GetSecondPlayerName() const override { return {}; }
    std::string GetFirstDuelPlayerName() const override { return {}; }
    // A value the application keeps ("MaxStage", "MaxLevel"); 0 when none.
    int GetKeptValue(const std::string& /*name*/) const override { return 0; }
    void SetMusicPitch(int /*pitch*/) override {}
    // The fever music's variant for the orange pegs left (1 to 6).
    void SetMusicLevel(int /*level*/) override {}
    // The open-file dialog of "Load Level"; false when cancelled.
    bool ChooseLevelFile(std::string& /*path*/) override { return false; }
    // The level-over banner was clicked: on to the next screen.
    void ContinueAfterLevel() override {}
    // A duel player reached the fever.
    void CountFever(int /*player*/) override {}
    // The duel tallies of the application: wins, streak, statistics and score totals.
    void TallyDuel(int /*score0*/, int /*score1*/, const GameStats& /*stats0*/,
                   const GameStats& /*stats1*/) override
    {}
    // A challenge won or failed, into the player's statistics.
    void CountChallengeResult(int /*challengeId*/, bool /*won*/) override {}
    void OpenOptionsDialog() override {}
    // One game result of the end-of-level dialog, into the profile's count of results.
    void CountGameResult(int /*resultCode*/) override {}
    // A level score for the high-score list of the level key; true when the list took it.
    bool SubmitHighScore(const std::string& /*levelKey*/, const std::string& /*name*/, int /*score*/,
                         bool /*first*/, int /*target*/) override
    {
        return false;
    }
    // A level's end into the play statistics (adventure and quick play): the rules' record of the level, the
    // result bucket for the histograms, and whether the level was altered for testing, which keeps it out of
    // the player's own statistics.
    void WriteLevelStats(const std::string& /*levelKey*/, int /*mode*/, bool /*cleared*/, int /*bucket*/,
                         const LevelStats& /*record*/, bool /*altered*/) override
    {}
    int GetMouseX() const override { return 0; }
    int GetMouseY() const override { return 0; }
};

// The dialogs the Board keeps, as stand-ins never shown: they keep only whether they are in the widget
// manager and shown.
template <class View> struct StandInDialog : View
{
    bool IsInManager() const override { return mShown; }
    bool IsVisible() const override { return mShown && mVisible; }
    void AddToManager() override
    {
        mShown = true;
        mVisible = true;
    }
    void RemoveFromManager() override { mShown = false; }
    void SetVisible(bool visible) override { mVisible = visible; }
    void SlideOut() override { mShown = false; }

    bool mShown = false;
    bool mVisible = false;
};

struct StandInEndLevelDialog : StandInDialog<EndLevelDialogView>
{
    int GetResultCode() const override { return mResult; }
    void ShowResults(int result) override { mResult = result; }
    bool HasPendingResult() const override { return false; }
    void SetPlayerName(const std::string& /*name*/) override {}

    int mResult = -1;
};

struct StandInReplayDialog : StandInDialog<ReplayDialogView>
{
    void SetMode(bool /*browse*/, bool /*fromFile*/, bool /*resetIndex*/) override {}
    void SetButtonsActive(bool /*active*/) override {}
    bool IsFastForwardHeld() override { return false; }
    void FlashDone() override {}
    void StopFlashDone() override {}
    int PreferredHeight(int /*width*/) override { return 0; }
    void Place(int /*x*/, int /*y*/, int /*width*/, int /*height*/) override {}
    void SlideUpFromTucked() override {}
    void TuckDown() override { SlideOut(); }
};

// Shows no wheel: the Board settles the prize without one.
struct StandInSlotMachineDialog : StandInDialog<SlotMachineDialogView>
{
    void SyncState(DataSync& /*sync*/) override {}
    bool OpenSpin(Ball* /*ball*/, PhysObj* /*peg*/, float /*angle*/, float /*speed*/, int /*brakeHold*/,
                  int /*warmUp*/) override
    {
        return false;
    }
    void Place(int /*x*/, int /*y*/, int /*width*/, int /*height*/) override {}
};

struct StandInDialogs : DialogFactory
{
    std::unique_ptr<ReplayDialogView> MakeReplayDialog(Board& /*board*/) override
    {
        return std::make_unique<StandInReplayDialog>();
    }
    std::unique_ptr<EndLevelDialogView> MakeEndLevelDialog(Board& /*board*/) override
    {
        return std::make_unique<StandInEndLevelDialog>();
    }
    std::unique_ptr<SlotMachineDialogView> MakeSlotMachineDialog(Board& /*board*/) override
    {
        return std::make_unique<StandInSlotMachineDialog>();
    }
    void OpenCharacterDialog(Board& /*board*/, bool /*twoPlayers*/, bool /*slide*/) override {}
    void OpenStageDialog(Board& /*board*/, int /*dialogNumber*/, bool /*levelPack*/, bool /*slide*/) override
    {}
    // The replay file browser, to save the shot at a snapshot index or (index -1) to open a replay. Answers
    // whether a browser is up; none opens here, so the Board is not left paused behind nothing.
    bool OpenReplayFileDialog(Board& /*board*/, bool /*saveMode*/, int /*snapshotIndex*/,
                              bool /*browsing*/) override
    {
        return false;
    }
    // The level file browser over the Board; false when none opened.
    bool OpenLevelFileDialog(Board& /*board*/) override { return false; }
    // The high-score name entry on a name of the end-of-level page.
    void OpenNameEntryDialog(Board& /*board*/, const std::string& /*name*/) override {}
    // The Board is going: nothing it opened may still reach it.
    void ForgetBoard(Board& /*board*/) override {}
};

// Shared stand-ins for a Board that needs nothing of its neighbours; they keep no state of their own.
inline GameServices& NoServices()
{
    static StandInServices services;
    return services;
}

inline DialogFactory& NoDialogs()
{
    static StandInDialogs dialogs;
    return dialogs;
}

} // namespace LumoTest

#pragma once
#include "app/LumoApp.h"
#include "game/data/GameDataHost.h"
#include "game/app/GameMusic.h"
#include "game/app/GameProgressSettings.h"
#include "game/app/SoundLoops.h"
#include "game/data/GameStats.h"
#include "game/screens/GameDialogHost.h"
#include "game/screens/LoadingScreenHost.h"
#include "game/screens/LoungeHost.h"
#include "game/screens/ScreenHost.h"
#include "sound/MusicInterface.h"
#include <array>
#include <memory>

namespace Lumo {

class BlendedImage;
class Board;
class ButtonWidget;
class GameScreenFactory;
class IntroScreen;
class VexilorbBoardServices;
class VexilorbGameHost;
class CharacterMgr;
class ImageMgr;
class LoadingScreen;
class MainMenu;
class AdDialog;
class Dialog;
class Widget;
class WidgetMover;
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
class VexilorbApp : public LumoApp, public GameDataHost, public GameDialogHost, private GameMusicHost,
                    private LoadingScreenHost, private LoungeHost, private ScreenHost
{
public:
    // The notice of a level pack whose definitions failed.
    static constexpr int BROKEN_PACK_DIALOG = 42;
    // The notice of player files that could not be read and were kept aside.
    static constexpr int SET_ASIDE_DIALOG = 43;
    // The notice of player files that could not be written.
    static constexpr int SAVE_FAILED_DIALOG = 44;

    VexilorbApp();
    ~VexilorbApp() override;

    void Init() override;
    void ShutdownHook() override;
    void LoadingThreadProc() override;
    void ReadFromRegistry() override;
    void WriteToRegistry() override;
    void SetMusicVolume(double volume) override;
    void AppGotFocus() override;
    void AppLostFocus() override;

    void UpdateMaxProgress();
    void UpdateFrames() override;
    void Shutdown() override;
    void ButtonReleased(int id) override;
    // Full screen whenever the window would fill the desktop anyway; vertical sync only in full screen.
    using LumoApp::SwitchScreenMode;
    void SwitchScreenMode(bool windowed, bool is3D, bool force) override;
    // Alt characters the shown Board takes; with the developer keys on, F9 opens its level editor.
    bool IsSystemKeyHandled(int c) override;
    bool DebugKeyDown(int key) override;

    // Screens: at most one of each kind, switched by sliding the shown ones out and the new one in.
    void StartWidgetTransition(int direction, Widget* widget);
    void ContinueWidgetTransition(Widget* widget);
    void SlideInWidget(Widget* widget, int direction);
    void RemoveScreen(Widget* widget);
    void KillScreens(bool save);
    void ShowLoadingScreen();
    void ShowMainMenu() override;
    // The first profile: the name dialog, and what its OK does.
    void ShowNewUserDialog() override;
    void FinishNewUserDialog(bool accepted);
    // Creates the profile of a new name and makes it current; false when the name is taken or empty.
    bool CreateCurrentProfile(const std::string& name);
    // The name dialog of a new profile: the certificate.
    virtual Dialog* CreateNewUserDialog();
    void DialogButtonReleased(int dialogId, int buttonId) override;

    // Screens beyond the front end come from this factory (the screens' subsystem), installed before
    // anything is shown.
    void SetScreenFactory(std::unique_ptr<GameScreenFactory> factory);
    GameScreenFactory& Screens() { return *mScreenFactory; }
    void PauseBoard(bool on);
    void ShowLevelScreen() override;
    void ShowTrophyScreen() override;
    void ShowStoryScreen() override;
    void ShowIntroScreen();
    void ShowAdventureScreen() override;
    void ShowHelpScreen(int page) override;
    void CloseHelpScreen() override;
    void ShowAdDialog(bool ending, bool second) override;
    // What the result panel, the browsers and the full-screen pages ask of the application.
    ScreenHost& GetScreenHost() { return *this; }
    void ClearUpdateBacklog() override { LumoApp::ClearUpdateBacklog(); }
    void BringOptionsDialogToFront();
    void ResetDuelTallies();

    // Game start and the adventure.
    void StartGame(bool startLevel) override;
    // The level the shown Board was to play could not be loaded; the player goes back at the next update.
    void OnLevelLoadFailed(const std::string& path);
    void StartAdventure() override;
    void StartRandomLevel() override;
    void StartQuickPlay(int selection) override;
    void StartQuickPlayGame();
    void StartReplayBrowsing() override;
    LevelInfo* GetCurrentLevelInfo() override;
    int GetCurrentStage() override { return mStageIndex; }
    int GetAdventurePosition() const { return mStageIndex * 5 + mLevelIndex; }
    int GetAdventureProgress() const;
    bool IsAtAdventureFrontier() const;
    void AdvanceAdventureLevel();
    bool HasSavedReplays();

    // The game's dialogs and their answers (VexilorbAppDialogs.cpp).
    void DoQuitDialog() override;
    void FinishQuit(bool yes);
    void DoLeaveGameDialog() override;
    void FinishLeaveGame(bool yes);
    void LeaveToMainMenu();
    void ConfirmRestartOrNewLevel(int y) override;
    void FinishRestartOrNewLevel(bool yes);
    void ConfirmNewChallenge() override;
    void FinishNewChallenge(bool yes) override;
    void ConfirmRestartAdventure() override;
    void FinishRestartAdventure(bool yes);
    void DoOptionsDialog() override;
    void ShowHintDialog(int hintType);
    void CloseHintDialog();
    void ShowUserDialog() override;
    void CloseUserDialog(bool accepted) override;
    void ShowRenameUserDialog(const std::string& name) override;
    void FinishRenameUser(bool accepted);
    void ConfirmDeleteUser(const std::string& name) override;
    void FinishDeleteUser(bool yes);
    void ReturnToNameEntry(int noticeId);
    void FinishNameEntry(bool accepted);
    bool DoContinueDialog(bool ask) override;
    void ResumeSavedGame(bool resume) override;
    // The main menu's texts after the current profile changed.
    void RefreshMainMenu();

    // Replays from outside (VexilorbAppReplay.cpp).
    void HandleCmdLineParam(const std::string& name, const std::string& value) override;
    void HandleGameAlreadyRunning() override;
    void HandleNotifyMessage(uintptr_t code, intptr_t param) override;
    void HandleCommandLineHandover(const std::wstring& commandLine) override;
    bool HookWindowMessage(Platform::WindowId window, uint32_t message, uintptr_t wParam, intptr_t lParam,
                           intptr_t& result) override;
    void OpenReplayPath(const std::string& commandLine);
    void OnFileDrop(const std::vector<std::string>& files);
    void PlayReplayFile(bool fromOutside);
    std::string GetHandOffFilePath() const;
    int GetDialogCount() override { return LumoApp::GetDialogCount(); }
    void PlaySound(int id) override;

    // Music.
    void PlaySong(int song, bool loop) override { mMusic->PlaySong(song, loop); }
    void SetMenuMusic(bool on) { mMusic->SetMenuMusic(on); }
    void SelectSongVariant(int variant) { mMusic->SelectSongVariant(variant); }
    void SetMusicPitch(float semitones) { mMusic->SetMusicPitch(semitones); }
    double GetFeverVolume() const { return mMusic->GetFeverVolume(); }
    GameMusic& GetMusic() { return *mMusic; }

    // Derived images.
    void PrepareBrickImages();
    void PrepareBallPegImages();
    void PrepareFeverStarImages();
    bool SetColorblindMode(bool on);
    bool AreDerivedImagesReady() const { return mDerivedImagesReady.load(std::memory_order_acquire); }

    // GameDialogHost: what the skinned dialogs ask of the application (VexilorbAppDialogHost.cpp).
    bool HasMainMenu() override { return mMainMenu != nullptr; }
    PlayerInfo* GetCurrentProfile() override { return mProfile; }
    bool IsLoadingComplete() override { return mLoadingHandled; }
    bool HasBoard() override { return mBoard != nullptr; }
    bool IsBoardLevelWon() override;
    bool IsEndLevelDialogUp() override;
    void SetFeverVolume(double volume) override { mMusic->SetFeverVolume(volume); }
    bool Is3DSupported() override { return LumoApp::Is3DSupported(); }
    bool Is3DRecommended() override { return LumoApp::Is3DRecommended(); }
    // Every dialog the base makes is the game's own kind, 350 pixels wide.
    Dialog* NewDialog(int id, bool modal, const std::string& header, const std::string& lines,
                      const std::string& footer, int buttonMode) override;
    Dialog* ShowDialog(int id, const std::string& header, const std::string& lines, const std::string& footer,
                       int buttonMode) override;
    void CloseDialog(int id) override;
    double GetFeverVolume() override { return mMusic->GetFeverVolume(); }
    bool IsFullScreen() override { return !mIsWindowedNow; }
    bool AreCustomCursorsOn() override { return mCustomCursorsOn; }
    bool IsDrawing3D() override { return Is3DAccelerated(); }
    void ApplyOptionsDialog(bool apply) override;
    void SetLoadingContinueCountdown(int updates) override;
    void FocusMainMenu() override;

    // GameDataHost.
    void ShowDefinitionError(const std::string& text) override;
    std::string GetProgramFolder() override;
    int FindCharacter(const std::string& name) override;
    void ReportBrokenLevelPack(const std::string& path) override;

    std::string mRunFolder;
    int mGameMode = 0;
    int mStageIndex = 0;
    int mLevelIndex = 0;
    int mChallengeId = 0;
    int mQuickPlaySelection = 0;
    // The duel's running tallies of both players.
    struct DuelTallies
    {
        std::array<int, 2> wins{};
        std::array<int, 2> fevers{};
        std::array<int, 2> points{};
        int streakHolder = -1;
        int streakLength = 0;
        std::array<GameStats, 2> totals;
    } mDuel;
    // The whole saved game, from the continue offer until it is resumed.
    std::vector<uint8_t> mSavedGame;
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

    std::unique_ptr<ImageMgr> mImageMgr;
    std::unique_ptr<WidgetMover> mWidgetMover;
    LoadingScreen* mLoadingScreen = nullptr;
    MainMenu* mMainMenu = nullptr;
    AdDialog* mAdDialog = nullptr;
    Board* mBoard = nullptr;
    IntroScreen* mIntroScreen = nullptr;
    Widget* mHelpScreen = nullptr;
    Widget* mLevelScreen = nullptr;
    Widget* mTrophyScreen = nullptr;
    Widget* mStoryScreen = nullptr;
    Widget* mAdventureScreen = nullptr;
    std::unique_ptr<VexilorbBoardServices> mBoardServices;
    std::unique_ptr<VexilorbGameHost> mGameHost;
    std::unique_ptr<GameScreenFactory> mScreenFactory;
    int mSlideDirection = 0;
    // The screen a game was started from, for the way back when its level cannot be loaded.
    enum class GameOrigin
    {
        MENU,
        LEVELS,
        TROPHIES
    } mGameOrigin = GameOrigin::MENU;
    std::string mUnloadableLevel;
    int mLoadingScreenPops = 0;
    std::string mReplayPath;
    std::unique_ptr<ButtonWidget> mCloseButton;
    std::unique_ptr<ButtonWidget> mMinimizeButton;
    std::unique_ptr<ButtonWidget> mWindowModeButton;

private:
    // GameMusicHost, over the base's music interface.
    bool HasModuleLibrary() override;
    bool HasTrack(int track) override;
    std::vector<int> Tracks() override;
    void SilenceTrack(int track) override;
    void FreeTrack(int track) override;
    bool CreateTrackFromMemory(const std::vector<uint8_t>& image, int track) override;
    bool GetTrackFrequency(int track, float& hz) override;
    void SetTrackFrequency(int track, int hz) override;
    int GetOrderPosition(int track) override;
    void ApplyBaseMusicVolume() override;
    void SetBaseMusicVolume(double volume) override;
    bool IsMuted() override;
    void DebugOutput(const char* text) override;

    bool LoadStartGroup(const char* group);
    // The data archive is missing or cannot be opened: says which file and where, then ends the program.
    void ReportMissingDataFile(bool unreadable);
    void CreateWindowButtons();
    // A new Board sized to the window and added to the widget manager (hidden when asked).
    Board* MakeBoard(bool hidden);
    // The Board goes with the dialogs it keeps, its game in progress saved; nothing without one.
    void CloseBoard();
    // Shows a screen: sized to the window, added with the focus; null when the factory has none.
    Widget* ShowScreen(Widget* screen);
    // The board in front and playing, the screens over it gone (a replay handed over).
    void RevealHiddenBoard();
    void ReturnFromUnloadableLevel(const std::string& path);
    void TellOfFilesSetAside(const std::vector<std::string>& paths);
    void TellOfFailedWrites(const std::vector<std::string>& paths);
    void ForgetScreen(Widget*& screen);

    // LoadingScreenHost.
    int GetLoadingStepsDone() override { return mLoadingDone.load(std::memory_order_acquire); }
    bool IsLoadingThreadFinished() override { return mLoadingFinished.load(std::memory_order_acquire); }
    bool IsLoadingCompleted() override { return mLoadingHandled; }
    void SetYieldToLoader(bool on) override { mLoadingThrottle = on; }
    void ClearLoaderBacklog() override { ClearUpdateBacklog(); }
    bool IsScreenSaverRun() override { return IsScreenSaver(); }
    bool HasReplayPath() override { return !mReplayPath.empty(); }
    bool HasProfile() override { return mProfile != nullptr; }
    bool IsLevelMusicPending() override { return mMusic && mMusic->IsLevelMusicPending(); }
    void BeginLevelMusic() override { mMusic->OnLevelMusicLoaded(); }
    bool AddLevelSong(std::vector<uint8_t> image) override { return mMusic->AddLevelSongImage(std::move(image)); }
    void StartDemoGame() override;
    void PlayHandedReplay() override { PlayReplayFile(false); }
    void AddLoadingScreenPop() override { ++mLoadingScreenPops; }
    bool IsLeftMouseDown() override;

    // LoungeHost.
    PlayerInfo* GetProfile() override { return mProfile; }
    std::string GetCrashUserName() override;
    StageMgr* GetStages() override { return mStageMgr.get(); }
    TrophyMgr* GetTrophies() override { return mTrophyMgr.get(); }
    bool Is3D() override { return Is3DAccelerated(); }
    bool HasInputFocus() override { return mHasFocus; }
    bool IsSliding() override;
    int StartSoundLoop(int id) override { return mSoundLoops.Start(mSoundManager, id); }
    void SetSoundLoopVolume(int loop, double volume) override { mSoundLoops.SetVolume(loop, volume); }
    void StopSoundLoop(int loop) override { mSoundLoops.Stop(loop); }
public:
    int GetGameMode() override { return mGameMode; }
    void SetGameMode(int mode) override { mGameMode = mode; }

private:
    void SetAdventurePosition(int stage, int level) override
    {
        mStageIndex = stage;
        mLevelIndex = level;
    }
    void ShowLockedDialog(const std::string& text) override;
    void QuitProgram() override { Shutdown(); }
    void OpenDownloadPage(const std::string& property) override;

    // ScreenHost (VexilorbAppScreenHost.cpp).
    HighScoreMgr* GetHighScores() override;
    int GetCurrentLevel() override { return mLevelIndex; }
    void SetChosenLevel(int stage, int level) override;
    TrophyInfo* GetCurrentChallenge() override;
    void SetCurrentChallengeId(int id) override { mChallengeId = id; }
    bool IsActive() override { return mHasFocus; }
    bool FilesMayHaveChanged() override { return mFileListsStale; }
    void ClearFilesChanged() override { mFileListsStale = false; }
    bool IsPlayingRecording() override { return mPlaying; }
    std::string GetDataFolder() override;
    void StopAllMusic() override;
    void ShowAdDialog() override { ShowAdDialog(true, false); }
    void RevealBoard() override { RevealHiddenBoard(); }
    void BringScreenToFront(void* widget) override;
    bool LoadStoryResources() override;
    void ShowResourceErrorAndExit() override { ShowResourceError(true); }
    bool HasDialog(int id) override { return GetDialog(id) != nullptr; }
    int GetDuelWins(int player) override;
    int GetDuelStreak(int player) override;
    int GetDuelFevers(int player) override;
    int GetDuelPoints(int player) override;

    std::unique_ptr<GameMusic> mMusic;
    MusicInterface mSilentMusic;
    SoundLoops mSoundLoops;
    // Another program may have added, renamed or removed replays and levels while we were away.
    bool mFileListsStale = false;
    std::atomic<bool> mDerivedImagesReady{false};
};

// The process-wide peg images the board draws from.
extern std::array<BlendedImage*, 8> gPegColors;
extern BlendedImage* gPegShadow;

} // namespace Lumo

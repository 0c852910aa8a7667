#pragma once
#include "foundation/RefPtr.h"
#include "game/board/BoardDialogs.h"
#include "game/board/GameServices.h"
#include "game/fx/BoardView.h"
#include "game/physics/Ball.h"
#include "game/physics/BroadPhase.h"
#include "game/physics/Gun.h"
#include "game/physics/CurvedVal.h"
#include "game/physics/PhysObj.h"
#include "widgets/ButtonListener.h"
#include "widgets/Widget.h"
#include <array>
#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <string>
#include <vector>

namespace Lumo {

class AIMgr;
struct ModalFlags;
class AIRulesView;
class BoardHost;
class CharacterMgr;
class DataSync;
class DataWriter;
class DebugMgr;
class DebugRulesView;
class EffectMgr;
class TrophyInfo;
class TypedWord;
class FloatingTextMgr;
class Graphics;
class InfoBubble;
class VexilButton;
class InterfaceMgr;
class LogicMgr;
class MemoryImage;
class SoundMgr;

// The play-field widget that owns one running game: the level's objects and balls in play, the broad
// phase and the per-game managers. The game application makes one and keeps it.
class Board : public Widget, public ButtonListener, public BoardView
{
public:
    using ObjectList = std::list<RefPtr<PhysObj>>;

    // Where the menu and instant-replay buttons stand (window coordinates).
    static constexpr int MENU_BUTTON_X = 12, MENU_BUTTON_Y = 540;
    static constexpr int REPLAY_BUTTON_X = 736, REPLAY_BUTTON_Y = 540;
    static constexpr int NORMAL_TIME_SCALE = 250;
    static constexpr int DEMO_CHARACTER = 11;
    // The version every record is written with; readers refuse anything newer.
    static constexpr int STATE_VERSION = 82;
    static constexpr int LOAD_ERROR_DIALOG = 17;
    static constexpr int REPLAY_ERROR_DIALOG = 34;
    static constexpr size_t MAX_SNAPSHOTS = 49;
    static constexpr int INTRO_CURVES = 10;

    // The services and the dialog factory outlive the Board. Without an editor of its own the Board asks
    // the installed editor factory for one.
    Board(GameServices& services, DialogFactory& dialogs, std::unique_ptr<BoardEditor> editor = nullptr);
    using EditorFactory = std::unique_ptr<BoardEditor> (*)(Board& board);
    static void SetEditorFactory(EditorFactory factory);
    BoardEditor& Editor() { return *mEditor; }
    ~Board() override;
    Board(const Board&) = delete;
    Board& operator=(const Board&) = delete;

    void Reset(bool full);
    void Pause(bool on);
    bool IsPaused() const { return mPauseCount > 0; }
    // A press in the very update in which the pause ended is not taken as a click.
    bool IgnoresPressNow() const { return mUpdateCount == mUnpauseStamp; }

    void AddPhysObj(PhysObj* object);
    void RemovePhysObj(PhysObj* object);
    void RemoveBalls();
    // A new ball into the launcher; with the Magic Hat turn it wears a hat and brings a companion.
    void LoadNewBall();
    Gun& GetGun() { return *mGun; }
    ObjectList::iterator FindPhysObj(PhysObj* object, bool stepPast);
    bool SetObjectOrder(PhysObj* object, int index);
    void CollectEmitters();

    // Moves every object with this id to the end of the list, in their order.
    void MoveObjectsToEnd(const std::string& id);

    // Level files: a refused file leaves the list untouched and reports "Load Error".
    bool LoadStateFile(ObjectList& list, const std::string& path, bool isBase);
    // Numbers the objects 0, 1, 2, ... in list order; the rules order their sets by these keys.
    void RenumberObjects();

    // Game state records, snapshots and replays
    void SyncState(DataSync& sync);
    bool SaveGame();
    bool LoadStateFromBuffer(const std::vector<uint8_t>& buffer);
    std::unique_ptr<DataWriter> SaveStateToWriter();
    bool RestoreSnapshot(DataWriter* writer, bool withReplayPart);
    void PushSnapshot();
    void ClearSnapshots(bool keepPreReplayState);
    bool HasSnapshots() const { return !mSnapshots.empty(); }
    size_t SnapshotCount() const { return mSnapshots.size(); }
    DataWriter* NewestSnapshot() { return mSnapshots.empty() ? nullptr : mSnapshots.back().get(); }
    DataWriter* Snapshot(size_t index) { return index < mSnapshots.size() ? mSnapshots[index].get() : nullptr; }
    DataWriter* PreReplayState() { return mPreReplayState.get(); }
    void StartInstantReplay(int index);
    void ShowReplayDialog();
    void PlaceReplayDialog();
    ReplayDialogView& ReplayControls() { return *mReplayDialog; }
    void StopReplay();
    bool LoadReplayFile(const std::string& path);
    bool ReadReplayBuffer(const std::vector<uint8_t>& buffer);
    // The replay file container of the snapshots held now (the replay browser writes it).
    std::vector<uint8_t> WriteReplayBuffer() const;
    void RecordPlayerStats();

    // Level and game-mode setup
    void StartLevel(bool retry);
    void ChooseLevelForMode();
    void SetupPlayers(bool random);
    void PrepareLevel();
    bool LoadLevel(const std::string& path);
    bool LoadLevelNoBrickImages(const std::string& path);
    void PrepareBackdrops();
    void StartIntroAnimation();
    void FinishIntroCurves();
    void PlayNextLevelSong();
    void OpenCharacterDialog(bool slide);
    // Pauses the Board behind the replay file browser; false when none could be opened.
    bool OpenReplayFileDialog(bool saveMode, int snapshotIndex, bool browsing);
    bool OpenStageDialog(bool slide);
    bool OpenLevelFileDialog();
    void OpenNameEntryDialog(const std::string& name);
    void SetEndLevelPlayerName(const std::string& name);
    void CloseModalDialog();
    // The lucky spin for the ball's prize at a green peg: the wheel comes up and the game waits for it.
    void OpenSlotMachine(Ball* ball, PhysObj* peg);
    bool IsIntroRunning() const;
    void ShowStageBanner() { BuildLevelBanner(); }
    CurvedVal& IntroCurve(int index) { return mIntroCurves[static_cast<size_t>(index)]; }
    // The song order is kept for the whole run; tests start from none.
    static void ResetSongOrder();

    // The frame
    void Update() override;
    void StepPhysics(bool extra);
    void UpdateManagers();
    void UpdateSlowMotion();
    void SetSlowMotion(bool on, int scale);
    void UpdateZoom();
    bool WillHitLastPegs(Ball* ball);
    // The current step runs no physics: slow motion holds it.
    bool IsHeldStep() const override { return mSkipStep; }
    // Input the widget manager would give; the harness drives the same slots.
    void MouseMove(int x, int y) override;
    void MouseDown(int x, int y, int button, int clickCount) override;
    void MouseUp(int x, int y, int button, int clickCount) override;
    void KeyChar(char c) override;
    void KeyDown(int key) override;
    void KeyUp(int key) override;
    void MouseWheel(int delta) override;
    void MouseEnter() override;
    void MouseLeave() override;
    void RemovedFromManager(WidgetManager* manager) override;
    // Takes the Board's dialogs and overlays off the widget manager, before the Board goes itself.
    void RemoveChildWidgets();
    // The looks of the bricks that carry pegs, made again after the peg pictures changed.
    void RebuildBrickImages();
    void DrawAll(ModalFlags* ctx, Graphics* g) override;
    // The menu button (0) and the instant-replay button (1).
    void ButtonReleased(int id) override;
    void SetRightButtonDown(bool down) { mRightButtonDown = down; }
    static bool BallLeftField(const Ball& ball);

    // Drawing (BoardDraw.cpp): g is in window coordinates; the field and free contexts are made from it.
    void Draw(Graphics* g) override;
    void DrawOverlay(Graphics* g, int priority) override;
    void BuildDrawLayers();
    // Pushes the camera zoom onto the 3D renderer's transform stack; true when it did.
    bool ApplyZoomTransform(Graphics* g);
    void DrawFrame(Graphics* g, int dx, int dy, bool bottomOnly);
    void BuildLevelBanner();
    void DrawLevelBanner(Graphics* g, Graphics* field);
    bool IsDuelIntroActive() const;
    // The level's picture for the level lists, made once per level into the data folder.
    void MakeLevelThumbnail();
    MemoryImage* BannerImage() const { return mBannerImage.get(); }
    enum DrawList
    {
        LIST_BACKGROUND,
        LIST_BACK,
        LIST_MAIN,
        LIST_FOREGROUND,
        LIST_FOREGROUND2,
        LIST_PEG_OVERLAY,
        DRAW_LIST_COUNT
    };
    const std::vector<PhysObj*>& GetDrawList(int list) const { return mDrawLists[static_cast<size_t>(list)]; }

    // The level's end
    void OnLevelEnd();
    void ShowEndLevelDialog();
    bool ChallengeGoalsMet(bool final) const;
    bool StyleGoalsMet() const;
    // The end-of-level result of the level just finished (0 to 6); a lost challenge level uses a try.
    int ComputeResultCode();
    void RecordLevelCompletion();
    void SubmitHighScores();
    // A result the end-of-level dialog still holds is counted into the profile.
    void CountPendingResult();
    void RecordScoreTarget();
    // The hover text of the challenge's goal panel; empty without a challenge.
    std::string BuildGoalText() const;
    // The hover bubbles of the two challenge panels and the panels' hover levels, once per update.
    void UpdateGoalPanels();
    void ShowBubble(const std::string& text, int tailPosition, int justification);
    // Without all, the shown bubble fades out; with all, every bubble goes at once.
    void HideBubbles(bool all);
    // Whether the launcher's guide may follow the mouse: over the field, clear of the button corners.
    void UpdateAimAreaHover();

    bool IsEditorShown() const { return mEditor->IsShown(); }
    // The Alt characters the Board takes from the window system: 'e' always, 'z' and 'Z' while the
    // editor is open (its Alt+E and Alt+Z).
    bool KeyCharFilter(char c) const { return c == 'e' || (IsEditorShown() && (c == 'z' || c == 'Z')); }
    bool IsLevelAltered() const;
    // The debug manager shows the fever objects, so the bucket's bumpers stay off.
    bool DebugHoldsBumpers() const;
    bool HasShotsTaken() const;
    bool IsGameInProgress();
    bool AnyBallOnFire() const;

    GameServices& Services() { return *mServices; }
    DialogFactory& Dialogs() { return *mDialogs; }
    EffectMgr& Effects() override { return *mEffectMgr; }
    InterfaceMgr& Hud() { return *mInterfaceMgr; }
    LogicMgr& Rules() { return *mLogicMgr; }
    CharacterMgr& Characters() { return *mCharacters; }
    AIMgr& Opponent() { return *mAIMgr; }
    DebugMgr& Debug() { return *mDebugMgr; }
    bool IsRightButtonDown() const { return mRightButtonDown; }
    bool IsMouseOverReplayButton() const;
    Widget* ReplayButton() const;
    SoundMgr& Sounds() override { return *mSoundMgr; }
    FloatingTextMgr& Texts() { return *mFloatingTextMgr; }
    bool EndLevelDialogInManager() const override { return mEndLevelDialog->IsInManager(); }
    bool EndLevelDialogShown() const override { return mEndLevelDialog->IsInManager() && mEndLevelDialog->IsVisible(); }
    int EndLevelResult() const { return mEndLevelDialog->GetResultCode(); }
    BroadPhase& Broad() { return *mBroadPhase; }
    const ObjectList& Objects() const override { return mObjects; }
    const std::list<RefPtr<Ball>>& Balls() const override { return mBalls; }

    // What the effects and the heads-up display read and nudge; the rules' part is in BoardView.cpp.
    int GetStepCounter() const override { return mStepCounter; }
    float GetZoomAmount() const override { return mZoom; }
    float GetZoomCenterX() const override { return mZoomCenterX; }
    float GetZoomCenterY() const override { return mZoomCenterY; }
    bool IsBackdropShown() const override { return mBackdropShown; }
    int GetAppUpdateCount() const override { return mServices->GetUpdateCount(); }
    void SetShakeTicks(int ticks) override { mShakeTicks = ticks; }
    void SetRibbonMarker(bool aced) override { (aced ? mAcedMarker : mRibbonMarker) = true; }
    void ShowEndBanner(int kind, bool immediate) override;
    int GetMode() const override { return mMode; }
    TrophyInfo* GetChallenge() override { return mServices->GetChallenge(); }
    int GetChallengeLevel() const override { return mChallengeLevel; }
    int GetChallengeTries() const override { return mChallengeTries; }
    const std::string& GetLevelPath() const override { return mLevelPath; }
    std::string GetProfileName() const override { return mServices->GetProfileName(); }
    bool IsReplayButtonDisabled() const override { return mReplayButtonDisabled; }
    void SetReplayButtonPulses(int periods) override { mReplayButtonPulses = periods; }
    int GetRulesState() const override;
    int GetRulesStateTimer() const override;
    bool IsTwoPlayers() const override;
    int GetCurrentPlayer() const override;
    bool IsFeverOn() const override;
    int32_t GetPlayerScore(int player) const override;
    int32_t GetPlayerBalls(int player) const override;
    int GetPlayerCharacter(int player) const override;
    const std::string& GetPlayerName(int player) const override;
    int GetPlayerShots(int player) const override;
    int32_t GetShotScore() const override;
    int32_t GetStyleTotal() const override;
    int GetStyleShotTotal() const override;
    int CountUniqueStyleShots() const override;
    int OrangeLeftCount() const override;
    int OthersLeftCount() const override;
    void SetReloadTicks(int ticks) override;

    // Slow motion
    bool mSlowMotion = false;
    bool mSkipStep = false;
    bool mRampUp = false;
    int mRampDelay = 0;
    int mTimeAccum = 0;
    int mTimeScale = NORMAL_TIME_SCALE;
    int mTargetScale = 0;
    int mScaleStep = 20;

    // Level and play state
    int mMode = 0;
    bool mBaseLevel = false;
    bool mReplayFileMode = false;
    bool mReplayFromFile = false;
    bool mRibbonMarker = false;
    bool mAcedMarker = false;
    int mChallengeTries = 1;
    int mChallengeScore = 0;
    int mReplayHold = 0;
    bool mBackdropShown = false;
    bool mNonStandardBackdrop = false;
    bool mDialogOpen = false;
    int mLevelsStarted = 0;
    int mChallengeLevel = 0;
    int mLevelsSinceResume = 0;
    int mLastShotScore = 0;
    bool mDuelIntro = false;
    bool mStatsRecorded = false;
    bool mGameInProgress = true;
    bool mRestoreButtons = false;
    bool mResultPending = false;
    bool mKeepLevelPath = false;
    bool mAimAreaHover = false;
    bool mCharacterFixed = false;
    int mDemoCharacter = DEMO_CHARACTER;
    TrophyInfo* mChallenge = nullptr;
    // Set by the level editor while it plays its level: the roles of the file's pegs stay as drawn.
    bool mEditorTestMode = false;
    // A level has been set up since the Board was made (its first ball tube fills from the top).
    bool mFirstLevelStarted = false;
    // The end-of-level result shown when a record of a finished level is read back.
    int mEndLevelResult = -1;

    // Counters and timers
    int mPauseCount = 0;
    int mPauseFade = 0;
    int mUnpauseStamp = -1;
    int mStepCounter = 0;
    int mStageDialogTicks = 0;
    int mUpdateCounter = 0;
    float mBannerAlpha = 1.0f;

    // Zoom and shake
    float mZoom = 0.0f;
    float mZoomCenterX = 0.0f;
    float mZoomCenterY = 0.0f;
    int mZoomHold = 0;
    int mZoomOverlay = 0;
    bool mZoomRequest = false;
    bool mZoomEnabled = true;
    int mShakeTicks = 0;
    bool mSmallShake = false;
    int mShakeX = 0;
    int mShakeY = 0;

    // The instant-replay button as the heads-up display sees it; the button itself comes with the drawing.
    bool mReplayButtonDisabled = true;
    // Set once the widget manager draws the board: its graphics then start at the widget, not the window.
    bool mWindowOrigin = false;
    int mReplayButtonPulses = 0;

    std::string mLevelPath;
    // The version state records are written with: the current one, older ones only to try the readers.
    int mWriteVersion = STATE_VERSION;
    // The message of the last refused state record.
    std::string mLastReadError;
    MemoryImage* mBackdropImage = nullptr;
    std::vector<RefPtr<PhysObj>> mEmitters;
    // At most one bubble is shown; hidden ones stay until their fade-out ends. The draw pass draws them all.
    std::unique_ptr<InfoBubble> mBubble;
    std::list<std::unique_ptr<InfoBubble>> mFadingBubbles;

private:
    int NextFreeBallNumber() const;
    void MakeTypedWords();
    void MakeButtons();
    // The end-of-level dialog slides away only while the Board stays in the widget manager.
    void RemoveChildWidgets(bool staying);
    // The level objects ask the Board that runs: the one being updated, fed input or loaded.
    void ActivateHost();
    bool RecordsProgress() const;
    void AddBackgroundPicture(const std::string& path);
    void ReadObjectsBack(ObjectList& read);
    void SyncHeader(DataSync& sync);
    bool ReadStateRecord(const uint8_t* data, size_t size, bool withReplayPart, bool fixups);
    void SyncTail(DataSync& sync);
    // What the character looks at in this step, from the rules, the balls and the computer's search.
    void UpdateCharacterGaze(bool force);

    GameServices* mServices;
    DialogFactory* mDialogs;
    std::unique_ptr<BoardEditor> mEditor;
    std::unique_ptr<BroadPhase> mBroadPhase;
    std::unique_ptr<EffectMgr> mEffectMgr;
    std::unique_ptr<FloatingTextMgr> mFloatingTextMgr;
    std::unique_ptr<LogicMgr> mLogicMgr;
    std::unique_ptr<InterfaceMgr> mInterfaceMgr;
    std::unique_ptr<SoundMgr> mSoundMgr;
    RefPtr<Gun> mGun;
    std::unique_ptr<ReplayDialogView> mReplayDialog;
    std::unique_ptr<EndLevelDialogView> mEndLevelDialog;
    std::unique_ptr<SlotMachineDialogView> mSlotMachineDialog;
    ObjectList mObjects;
    std::list<RefPtr<Ball>> mBalls;
    int32_t mNextOrderKey = 0;
    std::deque<std::unique_ptr<DataWriter>> mSnapshots;
    std::unique_ptr<DataWriter> mPreReplayState;
    std::array<CurvedVal, INTRO_CURVES> mIntroCurves;
    std::unique_ptr<AIMgr> mAIMgr;
    CharacterMgr* mCharacters = nullptr;
    std::unique_ptr<CharacterMgr> mOwnCharacters;
    std::unique_ptr<DebugMgr> mDebugMgr;
    std::unique_ptr<AIRulesView> mAIRules;
    std::unique_ptr<DebugRulesView> mDebugRules;
    std::unique_ptr<BoardHost> mHost;
    bool mRightButtonDown = false;
    bool mUpKeyHeld = false;
    bool mDownKeyHeld = false;
    std::vector<std::unique_ptr<TypedWord>> mTypedWords;
    // The menu button (0) and the instant-replay button (1), children placed in window coordinates.
    std::unique_ptr<VexilButton> mMenuButton;
    std::unique_ptr<VexilButton> mReplayButtonWidget;
    bool mKeepBallNumbers = false;
    bool mLevelResultCounted = false;
    std::array<std::vector<PhysObj*>, DRAW_LIST_COUNT> mDrawLists;
    std::unique_ptr<MemoryImage> mBannerImage;
    bool mZoomPushed = false;
};

} // namespace Lumo

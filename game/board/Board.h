#pragma once
#include "foundation/RefPtr.h"
#include "game/board/BoardDialogs.h"
#include "game/board/GameServices.h"
#include "game/physics/Ball.h"
#include "game/physics/BroadPhase.h"
#include "game/physics/Gun.h"
#include "game/physics/PhysObj.h"
#include "widgets/ButtonListener.h"
#include "widgets/Widget.h"
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

namespace Lumo {

class DataSync;
class EffectMgr;
class FloatingTextMgr;
class InterfaceMgr;
class LogicMgr;
class SoundMgr;

// The play-field widget that owns one running game: the level's objects and balls in play, the broad
// phase and the per-game managers. The game application makes one and keeps it.
class Board : public Widget, public ButtonListener
{
public:
    using ObjectList = std::list<RefPtr<PhysObj>>;

    static constexpr int FIELD_X = 75;
    static constexpr int FIELD_Y = 40;
    static constexpr int FIELD_WIDTH = 650;
    static constexpr int FIELD_HEIGHT = 560;
    static constexpr int NORMAL_TIME_SCALE = 250;
    static constexpr int DEMO_CHARACTER = 11;
    // The version every record is written with; readers refuse anything newer.
    static constexpr int STATE_VERSION = 82;
    static constexpr int LOAD_ERROR_DIALOG = 17;

    // The services and the dialog factory outlive the Board; null gives the stand-ins that answer "none".
    Board(GameServices* services, DialogFactory* dialogs, std::unique_ptr<BoardEditor> editor = nullptr);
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

    // Level files: version, purpose flag, the object list. A refused file leaves the list untouched.
    static void SyncLevelFile(DataSync& sync, ObjectList& list);
    static std::vector<uint8_t> WriteLevelFile(ObjectList& list);
    bool LoadStateFile(ObjectList& list, const std::string& path, bool isBase);
    // Numbers the objects 0, 1, 2, ... in list order; the rules order their sets by these keys.
    void RenumberObjects();

    bool IsEditorShown() const { return mEditor->IsShown(); }
    bool AnyBallOnFire() const;

    GameServices& Services() { return *mServices; }
    DialogFactory& Dialogs() { return *mDialogs; }
    EffectMgr& Effects() { return *mEffectMgr; }
    InterfaceMgr& Hud() { return *mInterfaceMgr; }
    LogicMgr& Rules() { return *mLogicMgr; }
    SoundMgr& Sounds() { return *mSoundMgr; }
    FloatingTextMgr& Texts() { return *mFloatingTextMgr; }
    bool EndLevelDialogInManager() const { return mEndLevelDialog->IsInManager(); }
    BroadPhase& Broad() { return *mBroadPhase; }
    const ObjectList& Objects() const { return mObjects; }
    const std::list<RefPtr<Ball>>& Balls() const { return mBalls; }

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
    int mReplayButtonPulses = 0;

    std::string mLevelPath;
    std::vector<RefPtr<PhysObj>> mEmitters;

private:
    void SetSlowMotion(bool on, int scale);
    int NextFreeBallNumber() const;

    GameServices mNoServices;
    DialogFactory mNoDialogs;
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
    std::unique_ptr<BoardDialog> mReplayDialog;
    std::unique_ptr<EndLevelDialogView> mEndLevelDialog;
    std::unique_ptr<SlotMachineDialogView> mSlotMachineDialog;
    ObjectList mObjects;
    std::list<RefPtr<Ball>> mBalls;
    int32_t mNextOrderKey = 0;
};

} // namespace Lumo

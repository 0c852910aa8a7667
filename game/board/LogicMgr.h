#pragma once
#include "foundation/RefPtr.h"
#include "game/data/PlayerStats.h"
#include "game/data/GameStats.h"
#include "game/fx/BoardView.h"
#include "game/physics/PhysObj.h"
#include <array>
#include <cstdint>
#include <list>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Lumo {

class Ball;
class Board;
class DataSync;
class FloatingText;
class Graphics;
class Hole;
class LightningRod;
class LogicMgr;
class SoundInstance;

// Pegs in a set are ordered by their Board order key, which the Board gives in list order: the same in
// every run and after a save and load (an address order is neither).
struct ByOrderKey
{
    bool operator()(const RefPtr<PhysObj>& a, const RefPtr<PhysObj>& b) const
    {
        return a->mOrderKey < b->mOrderKey;
    }
};
using PegSet = std::set<RefPtr<PhysObj>, ByOrderKey>;

// A recorded mouse click of a shot, fed back at its tick during an instant replay.
struct ClickEvent
{
    int32_t mTick = 0;
    bool mReleased = false;
    bool mRight = false;
    void Sync(DataSync& sync);
};

// One step of one ball of a recorded shot.
struct BallTrackRecord
{
    int32_t mTick = 0;
    int32_t mBallId = 0;
    float mX = 0.0f, mY = 0.0f;
    float mVx = 0.0f, mVy = 0.0f;
    bool mWritten = false;
};

// A new peg hit of the first ball during a shot, for the long-shot tests.
struct MainBallHit
{
    int32_t mTick = 0;
    int32_t mPegType = 0;
    float mX = 0.0f, mY = 0.0f;
};

// The rules of a running game: turns, scores, pegs and the level's end, stepped once per physics step.
class LogicMgr
{
public:
    using State = BoardView::RulesState;
    using enum BoardView::RulesState;
    static constexpr int POWER_COUNT = 15;
    static constexpr int STYLE_COUNT = GameStats::STYLE_SHOT_COUNT;
    static constexpr int MAX_BALL_TRACK = 30000;
    static constexpr int DEFAULT_ORANGE = 25;
    static constexpr int RELOAD_READY = 30;
    static constexpr float DEFAULT_GRAVITY = 0.05f;

    explicit LogicMgr(Board& board);
    virtual ~LogicMgr();
    LogicMgr(const LogicMgr&) = delete;
    LogicMgr& operator=(const LogicMgr&) = delete;

    Board& GetBoard() { return mBoard; }
    int OrangeLeftCount() const { return static_cast<int>(mOrangeLeft.size()); }
    LightningRod& Rod() { return *mLightningRod; }
    int OthersLeftCount() const { return static_cast<int>(mOthersLeft.size()); }

    // Resets and setup
    void StartLevel(bool fullReset, bool keepPegs);
    void SetupLevel(bool newGame, bool randomFirst, bool reusePegs);
    void SetupLoadedLevel() { SetupLevel(true, false, true); }
    void SetCharacters(int character0, int character1, bool select);
    void SetState(int32_t state);
    void Sync(DataSync& sync);
    // After the Board renumbered its objects: the sets are re-sorted by the new keys.
    void ResortPegSets();

    // The turn machine
    void Update();
    void NextTurn(bool switchPlayer);
    void ReadyNextBall();
    void LevelOver();
    void WriteLevelStats();
    void FinishShot();
    void ClearNextLitPeg();
    void RefreshStatusLabel();
    // The duel starter is remembered for the whole run; tests start from none.
    static void ResetDuelStarterMemory();

    // Peg roles
    void AssignOrangePegs();
    // The level as placed in the editor: every peg on the Board keeps its role and joins the lists of the
    // pegs left. A new level's pegs start unlit and in play; otherwise what play lit or cleared stays so.
    void TakePegsAsPlaced(bool newLevel);
    void ChoosePurplePeg();
    void PlaceGreenPegs();
    void SetBucketBumpers(bool on);
    void SetBucketCover(bool on);
    void ApplyPowerSwitch(int power, bool on);
    void UpdateTurnPowers();
    void UpdateBucketMovers();
    bool IsInFlipperCorner(PhysObj* object) const;
    void ClearFlipperCorners();
    void FlipFlippers(bool up);

    // Aiming and firing
    void SetAimAngle(float angle);
    void AimAtMouse(bool immediate);
    float SolveAim(float x, float y) const;
    bool NudgeAim(int notches);
    void ResumeMouseAim();
    bool MouseMove(int x, int y);
    bool MouseDown(int x, int y, int button, bool fromFeed, bool fromComputer);
    bool MouseUp(int button, bool fromFeed);
    void SkipIntro();
    void UpdateGun();
    void OnShotFired();
    void SyncReplayPart(DataSync& sync);
    void SaveReplayState();
    bool MaybeAssist();
    bool RunAssistSearch(bool background);
    // The assist's threshold of balls left for a level's tries (adventure, before the adventure is finished).
    static int AssistBallThreshold(int tries, int stageIndex, int levelIndex);

    // Contacts and scoring
    void ProcessContacts();
    void PegHit(Ball* ball, PhysObj* peg, bool secondary);
    void OnBallInHole(Hole* hole, Ball* ball);
    // The fire and embers that follow fireballs, the trails and bounce streaks of other balls; the lowest
    // point after a bucket-rim touch.
    void AddFlightEffects();
    // Marks every 4 units of the ball's path, with sparkles of the trail's kind (0 fever, 1 zen shot, 2 and 3
    // the bounce modes) and, in the fever, smoke puffs.
    void AddTrail(Ball& ball, int kind);
    // The burst, fanfare and homing sparkles of the level's last required peg.
    void AddLastPegCelebration(float x, float y);
    void AddScore(int points);
    void ApplyScoreDelta(int delta);
    void AddBalls(int n, bool singleDrop = false);
    int GetMultiplier(int orangeLeft) const;
    static int GetMusicLevel(int orangeLeft);
    // The orange hits of a shot that make an "Orange Attack!", by the orange pegs at the shot's start; -1 none.
    static int OrangeAttackThreshold(int orangeAtStart);
    // The colour of the rules' texts that ask for none of their own: a text's own default is black, which
    // the dark field swallows.
    static constexpr int32_t MESSAGE_COLOR = 0xFFFF00;
    FloatingText& ShowMessage(int font, const std::string& text, float x, float y);
    // Powers: the activation at a green peg (index 0 is the current player's power) and what it sets off.
    void TriggerPower(Ball* ball, PhysObj* peg, int power = 0, bool show = false);
    void SpawnMultiball(Ball* ball, PhysObj* peg);
    void SpaceBlast(PhysObj* peg, Ball* ball);
    void DetonateBomb();
    // The electric bolt's preview from an object towards the lightning rod; nothing without a bucket.
    void FindBoltPegs(PhysObj* from, std::vector<PhysObj*>& pegs, std::vector<float>& strengths);
    // The electric ball's bolt from the peg it hit to the lightning rod: it lights the pegs it crosses.
    void StrikeBolt(Ball* ball, PhysObj* from);
    // The slot machine's prize as its reels stop, and its activation when the dialog closes.
    void ApplySlotPrize(int kind);
    void ActivatePowerup(PhysObj* peg, Ball* ball);
    int RandomPower();
    int GetSlotPrize() const;
    // How deeply space blasts are nested now; 0 outside one.
    static int SpaceBlastDepth();
    void StartSlowMotion();
    void StartSlowMotionLoop();
    void StopFeverSound();

    // The shot's end
    void CheckBallsSettled();
    bool NoOrangePenaltyApplies() const;
    // The no-orange deduction from a score: a percentage (0 for the duel's -25 %), rounded to fives.
    static int PenaltyDeduction(int score, int percent);
    bool CountUpScore();
    bool ConvertBallToBonus(bool probe);
    void ShowFeverScoreTexts();
    void ShowStylePointsText(float x, float y);

    // Fever, free balls, style shots
    void StartFever();
    void ShowFeverBanner(int delay);
    void AwardFreeBall(Hole* hole, Ball* ball);
    bool CoinTossWon() const;
    void AwardStyleShot(int index, float x, float y);
    void CheckLongShots(Ball* ball, PhysObj* peg);
    void ShowCheer();
    void ShowEndBanner(int kind, bool immediate);
    // The player clicked past the level-end banner: its ribbons leave and the badge stops waiting.
    bool BannerDismissed() const;
    void FinishBannerEffects();
    int CountUniqueStyleShots() const;
    int GetStyleShotTotal() const;
    // The placement memory of the style titles is kept for the whole run; tests start from none.
    static void ResetStylePlacement();

    // The three overlays of the Board's drawing: window, field and top (LogicMgrDraw.cpp).
    void Draw(Graphics* g);
    void DrawFieldOverlay(Graphics* g);
    void DrawTopOverlay(Graphics* g);

    // Queries
    int RequiredPegsLeft() const;
    PhysObj* FirstRequiredPeg() const;
    int CurrentPower() const;
    // A player's power index, 0 for none or a value outside the table.
    int CurrentPowerOf(size_t player) const;
    int PowerTurns(int power) const;
    bool IsComputerTurn() const { return mComputerPlayer[Cur()]; }
    bool IsLevelCleared(bool honourNoForceWin) const;
    bool IsLevelWon() const;
    int GetTryBonus() const;
    // One player's index into the per-player arrays, always 0 or 1.
    size_t Cur() const { return mCurrentPlayer == 1 ? 1u : 0u; }

    // Turn state
    int32_t mState = STATE_IDLE;
    int32_t mStateTicks = 0;
    int32_t mClearCountdown = 0;
    int32_t mPendingClears = 0;
    int32_t mClearedCount = 0;

    // Per-shot flags
    bool mLongShotFlag = false;
    bool mOrangeHitFlag = false;
    bool mBucketCatchFlag = false;
    bool mScoreFreeBallFlag = false;
    bool mCoinTossFlag = false;
    bool mGreenHitFlag = false;
    bool mStuckClickFlag = false;
    bool mFlippersUpFlag = false;
    bool mReaimFlag = false;
    bool mFlipHintFlag = false;
    bool mDuelRulesShown = false;
    int32_t mDuelGreenRespawns = 0;
    int32_t mIntroCountdown = 0;
    int32_t mShotRandomA = 0;
    int32_t mShotRandomB = 0;
    int32_t mMessageTextId = 0;
    int32_t mFlightTicks = 0;
    int32_t mValueTextId = 0;
    int32_t mStylePointsTextId = 0;
    int32_t mFreeBallTextId = 0;
    int32_t mFlipperPegHits = 0;
    int32_t mOrangeHitsThisShot = 0;
    int32_t mGreensHitThisShot = 0;
    bool mZenTurnFlag = false;

    // Per player and per-turn bonus switches
    std::array<int32_t, 2> mSuperShotCharge{};
    std::array<int32_t, 2> mTripleScoreCount{};
    std::array<int32_t, 2> mMagicHatCount{};
    bool mTripleScoreTurn = false;
    // The current turn's Magic Hat: the next ball brings a companion.
    bool mMagicHatTurn = false;
    bool mSuperShotTurn = false;
    bool mUltraShotTurn = false;

    // Aiming
    int32_t mLastStyleTick = -1000;
    float mAimStep = 0.1f;
    std::array<int32_t, 2> mComputerSkill{};
    std::string mStatusLabel;
    int32_t mFireMouseX = 0;
    int32_t mFireMouseY = 0;
    bool mFirstContactDone = false;
    bool mGuideShownAtFire = false;
    bool mMissedAimPoint = false;
    SoundInstance* mSlowMoSoundA = nullptr;
    SoundInstance* mSlowMoSoundB = nullptr;
    std::vector<MainBallHit> mMainBallHits;
    std::list<ClickEvent> mClickEvents;
    std::vector<BallTrackRecord> mBallTrack;
    float mAimAngle = 0.0f;
    float mAssistAngle = 0.0f;
    int32_t mInputLock = 0;
    bool mFiring = false;
    bool mFireRequested = false;
    bool mAssistFound = false;
    int32_t mFireDelay = 0;
    int32_t mLastDownX = -10000;
    int32_t mLastDownY = -10000;
    // The launcher was last aimed by keys or the wheel; the assist then keeps out.
    bool mAimedByKeys = false;

    // Mode flags
    bool mFirstAimFlag = false;
    bool mReplaying = false;
    bool mFever = false;
    bool mForceShotEnd = false;
    bool mShotExtenderPending = false;
    bool mReadyFlag = false;
    bool mSlowMoThisShot = false;
    bool mClearMode = false;
    std::array<int32_t, STYLE_COUNT> mStyleShotsRequired{};
    std::vector<int32_t> mLevelStyleCounts;
    bool mAllPegsCleared = false;
    bool mEndBannerShown = false;
    bool mCheerShown = false;
    bool mFlipperCornersCleared = false;
    bool mIntroSkipped = false;
    bool mGreenEverHit = false;

    // Scores of the current shot and level
    int32_t mShotScore = 0;
    int32_t mPegPointSum = 0;
    int32_t mStylePoints = 0;
    int32_t mStyleTotal = 0;
    int32_t mMultiplier = 1;
    int32_t mMusicLevel = 0;
    int32_t mPegTextId = 0;
    int32_t mLevelPegHits = 0;
    bool mTwoPlayers = false;
    int32_t mCurrentPlayer = 0;
    int32_t mShotPegHits = 0;
    int32_t mOrangeRequired = 0;
    int32_t mBucketMoverTarget = 0;
    // 1 while the next ball is in the tube; the heads-up display sets 2 when it reaches the launcher.
    int32_t mReloadTicks = 0;
    int32_t mComputerLastFlip = 0;
    int32_t mComputerFlipRelease = 0;
    int32_t mComputerClickTick = 0;
    int32_t mFloatTicks = 0;
    int32_t mPowerTimeA = -1;
    int32_t mPowerTimeB = -1;
    int32_t mSpareCountdown = 0;
    int32_t mTripleBannerTicks = 0;
    int32_t mSuperBannerTicks = 0;
    int32_t mAdventureStage = 0;
    int32_t mLevelTries = 0;
    int32_t mShownShotScore = 0;
    int32_t mCountUpStep = 0;
    int32_t mCountUpAux = 0;
    RefPtr<PhysObj> mPurplePeg;

    // Per player
    std::array<int32_t, 2> mScore{};
    std::array<int32_t, 2> mBalls{};
    std::array<int32_t, 2> mCharacter{};
    std::array<std::string, 2> mPlayerName;
    std::array<int32_t, 2> mPower{};
    std::array<int32_t, 2> mPermanentPower{};
    std::array<std::array<int32_t, POWER_COUNT>, 2> mPowerTurns{};
    std::array<bool, 2> mComputerPlayer{};
    std::array<GameStats, 2> mStats;
    // The level's line of the play statistics; its orange marks hold the balls left as the last pegs fell.
    LevelStats mLevelStats;
    int32_t mFreeBallStreak = 0;
    int32_t mDuelBucketBonusCount = 0;
    std::array<int32_t, 2> mLevelStartScore{};
    float mLastClearX = 0.0f, mLastClearY = 0.0f;
    float mLastBallX = 0.0f, mLastBallY = 0.0f;

    // Peg collections
    std::list<RefPtr<PhysObj>> mAllPegs;
    std::list<RefPtr<PhysObj>> mLitPegs;
    PegSet mOrangeLeft;
    PegSet mOthersLeft;
    RefPtr<PhysObj> mPowerTarget;

private:
    // Every peg of the Board, in list order, unlit and in play, appended to the list of all pegs.
    void ListPegsForNewLevel();
    void ClearShotState();
    void StopSlowMotionSounds();
    void ChooseFirstPlayer(bool randomFirst);
    void EnterIntro();
    void UpdateMultiplier();
    void StateAiming();
    void StateBallInPlay();
    void StateShotEnd();
    void StateCoinToss();
    void StateLevelOver();
    void StateZenSearch();
    void ShowAimingHints();
    void ShowTurnMessage();
    void ShowHint();
    void StateAfterShot();
    void StateReloadWait();
    void StateLevelIntro();
    void StateIntroWait();
    void OpenLevelDialogs();
    void RemoveMessageTexts();
    void FeedClicks();
    void TrackBalls();
    // The trails and bounce streaks that follow a ball that is not a fireball.
    void AddBallTrails(Ball& ball);
    void ComputerFlippers();
    void SyncPowers(DataSync& sync, size_t player);
    void SyncPegReferences(DataSync& sync);

    Board& mBoard;
    std::unique_ptr<LightningRod> mLightningRod;
};

// 1000 swaps of two positions drawn with NextRandom; nothing with fewer than two entries.
template <class T> void ShuffleInts(std::vector<T>& items);

} // namespace Lumo

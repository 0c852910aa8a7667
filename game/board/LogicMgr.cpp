/*
 * Runs a level's rules as a state machine: it sets the pegs, scores and balls up, plays the intro,
 * and passes the turn from shot to shot. SetupLevel clears the old level through StartLevel, deals
 * the pegs and enters the intro, which leads by way of the level dialogs to NextTurn and then
 * ReadyNextBall, where aiming starts. Update drives it once per step and hands over to the handler
 * of mState. The handlers share mStateTicks, which SetState restarts, so states should be changed
 * through SetState. The memory of who started the last duel lies outside the object and outlives
 * it.
 */
#include "game/board/LogicMgr.h"
#include "foundation/Random.h"
#include "game/data/LevelInfo.h"
#include "game/data/PlayerInfo.h"
#include "game/data/TrophyInfo.h"
#include "game/board/AIMgr.h"
#include "game/board/Board.h"
#include "game/board/CharacterMgr.h"
#include "game/board/LightningRod.h"
#include "game/fx/FloatingTextMgr.h"
#include "game/fx/InterfaceMgr.h"
#include "game/fx/SoundMgr.h"
#include "game/physics/Ball.h"
#include "game/physics/Gun.h"
#include "game/physics/Hole.h"
#include "game/physics/PegInfo.h"
#include <algorithm>

namespace Lumo {

namespace {

// The duel's first player alternates over a run: the last starter and how often it started in a row.
int gLastDuelStarter = -1;
int gDuelStarterCount = 0;

} // namespace

// The rod must exist before the body runs, because StartLevel resets it.
LogicMgr::LogicMgr(Board& board)
    : mBoard(board), mLightningRod(std::make_unique<LightningRod>(*this))
{
    mStatusLabel.reserve(15);
    StartLevel(true, false);
}

LogicMgr::~LogicMgr()
{
    StopSlowMotionSounds();
}

void LogicMgr::SetState(int32_t state)
{
    if (state == STATE_LEVEL_INTRO)
        mBoard.ShowStageBanner();
    // The count restarts even when the state stays the same, so setting a state again also
    // restarts its waits.
    mStateTicks = 0;
    mState = state;
}

void LogicMgr::StopSlowMotionSounds()
{
    // Each pointer is cleared after its fade, so the destructor and StartLevel can both call this
    // without fading a sound twice.
    for (SoundInstance** sound : {&mSlowMoSoundA, &mSlowMoSoundB})
        if (*sound != nullptr) {
            mBoard.Sounds().FadeOutSound(*sound);
            *sound = nullptr;
        }
}

// This reaches further than one shot: the current player, the adventure stage, the level tries and
// the replay flag go too. SetupLevel therefore saves the player beforehand and reads the profile's
// values again afterwards.
void LogicMgr::ClearShotState()
{
    mClearCountdown = mPendingClears = mClearedCount = 0;
    mLongShotFlag = mOrangeHitFlag = mBucketCatchFlag = mScoreFreeBallFlag = mCoinTossFlag = false;
    mGreenHitFlag = mStuckClickFlag = mFlippersUpFlag = mReaimFlag = mFlipHintFlag = mDuelRulesShown = false;
    mDuelGreenRespawns = mIntroCountdown = mShotRandomA = mShotRandomB = 0;
    mMessageTextId = mFlightTicks = mValueTextId = mStylePointsTextId = mFreeBallTextId = 0;
    mFlipperPegHits = mOrangeHitsThisShot = mGreensHitThisShot = 0;
    mZenTurnFlag = false;
    mTripleScoreTurn = mMagicHatTurn = mSuperShotTurn = mUltraShotTurn = false;
    mLastStyleTick = -1000;
    mFirstContactDone = mGuideShownAtFire = mMissedAimPoint = false;
    mReplaying = mFever = mForceShotEnd = mShotExtenderPending = mReadyFlag = mSlowMoThisShot = false;
    mAllPegsCleared = mEndBannerShown = mCheerShown = mFlipperCornersCleared = false;
    mIntroSkipped = mGreenEverHit = false;
    mFirstAimFlag = false;
    mStatusLabel.clear();
    mFireMouseX = mFireMouseY = 0;
    mFiring = mFireRequested = mAssistFound = false;
    mFireDelay = mInputLock = 0;
    mAssistAngle = 0.0f;
    mShotScore = mPegPointSum = mStylePoints = mStyleTotal = 0;
    mMultiplier = mMusicLevel = mPegTextId = 0;
    mCurrentPlayer = mShotPegHits = mReloadTicks = 0;
    mComputerLastFlip = mComputerFlipRelease = mComputerClickTick = 0;
    mTripleBannerTicks = mSuperBannerTicks = mSpareCountdown = 0;
    mAdventureStage = mLevelTries = 0;
    mShownShotScore = mCountUpStep = mCountUpAux = 0;
    mFreeBallStreak = mDuelBucketBonusCount = 0;
    mLastClearX = mLastClearY = mLastBallX = mLastBallY = 0.0f;
    mLevelPegHits = 0;
    mFloatTicks = 0;
    mBucketMoverTarget = 0;
    mAimStep = 0.1f;
    mPowerTimeA = mPowerTimeB = -1;
}

// A full reset also forgets scores, balls, names, characters and powers, as for a new object.
// Without it these carry over to the next level. keepPegs leaves the peg sets and the purple peg
// standing for a level played with the same pegs.
void LogicMgr::StartLevel(bool fullReset, bool keepPegs)
{
    SetState(STATE_IDLE);
    mStateTicks = 0;
    mLightningRod->Reset();
    mPowerTarget = nullptr;
    mLevelStyleCounts.assign(STYLE_COUNT, 0);
    // Gravity is a global that a challenge multiplies in SetupLevel. Without this line the factors
    // of successive levels would pile up.
    gGravity = DEFAULT_GRAVITY;
    ClearShotState();
    StopSlowMotionSounds();
    if (!keepPegs) {
        mPurplePeg = nullptr;
        mAllPegs.clear();
        mOrangeLeft.clear();
        mOthersLeft.clear();
    }
    mLitPegs.clear();
    mLevelStats.Clear();
    mClickEvents.clear();
    // Assigning a new vector gives up the old storage, which clear() would keep; the reserve then
    // sets the room for one level.
    mBallTrack = std::vector<BallTrackRecord>();
    mBallTrack.reserve(MAX_BALL_TRACK);
    mMainBallHits.clear();
    for (size_t p = 0; p < 2; ++p) {
        mPowerTurns[p].fill(0);
        mTripleScoreCount[p] = mMagicHatCount[p] = mSuperShotCharge[p] = 0;
        mStats[p].Clear();
    }
    if (fullReset) {
        mStyleShotsRequired.fill(0);
        mClearMode = false;
        mTwoPlayers = false;
        mScore = {};
        mLevelStartScore = {};
        mBalls = {};
        mCharacter = {};
        mPlayerName = {"Player1", "Player2"};
        mPower = {1, 1};
        mComputerPlayer = {};
        mComputerSkill = {};
        mOrangeRequired = 0;
    } else {
        // The running total is kept as the score this level began with.
        mLevelStartScore = mScore;
    }
}

void LogicMgr::SetCharacters(int character0, int character1, bool select)
{
    mCharacter = {character0, character1};
    if (select)
        mBoard.Characters().SelectCharacter(mCharacter[Cur()]);
}

void LogicMgr::ChooseFirstPlayer(bool randomFirst)
{
    if (!mTwoPlayers) {
        mCurrentPlayer = 0;
        return;
    }
    if (!randomFirst)
        return;
    // The draw decides only the first duel of a run. If it names the last starter again, the count
    // goes from 1 to 2 and the other player is taken, so after a start by player 0 either draw
    // leads to player 1.
    int chosen = NextRandom() & 1;
    if (chosen == gLastDuelStarter && ++gDuelStarterCount > 1)
        chosen = 1 - chosen;
    gDuelStarterCount = 1;
    gLastDuelStarter = chosen;
    mCurrentPlayer = chosen;
}

void LogicMgr::ResetDuelStarterMemory()
{
    // -1 matches neither player, so the next draw stands as it falls.
    gLastDuelStarter = -1;
    gDuelStarterCount = 0;
}

void LogicMgr::SetupLevel(bool newGame, bool randomFirst, bool reusePegs)
{
    // Read before StartLevel, which sets the player to 0. A value other than 0 or 1 falls back to
    // player 0.
    const int32_t player = mCurrentPlayer == 0 || mCurrentPlayer == 1 ? mCurrentPlayer : 0;
    mBoard.Opponent().Reset();
    StartLevel(false, reusePegs);
    mCurrentPlayer = player;
    PlayerInfo* profile = mBoard.Services().GetProfile();
    if (profile != nullptr) {
        mAdventureStage = profile->mHighestStage;
        mLevelTries = profile->mLevelRetries;
    }
    if (newGame) {
        mScore = {};
        mLevelStartScore = {};
        // A duel gives each side 6 balls, a single game 10.
        mBalls.fill(mTwoPlayers ? 6 : 10);
    }
    mBucketMoverTarget = 0;
    if (reusePegs) {
        // Reused pegs keep their types and places, so only their counters are cleared and none of
        // the dealing below happens.
        for (auto& peg : mAllPegs)
            peg->GetPeg()->ClearCounters();
    } else {
        mBoard.MoveObjectsToEnd("flipper");
    }
    AimAtMouse(true);
    if (mBoard.mEditorTestMode && !reusePegs) {
        TakePegsAsPlaced(true);
    } else if (!reusePegs) {
        AssignOrangePegs();
        ChoosePurplePeg();
        PlaceGreenPegs();
    }
    // Must follow the dealing of the pegs, because it reads how many oranges are left.
    UpdateMultiplier();
    mFever = false;
    mForceShotEnd = false;
    // A duel may place new green pegs once after a hit; NextTurn uses this up.
    mDuelGreenRespawns = mTwoPlayers ? 1 : 0;
    // From here on Cur() is the player who starts, which the character, the ball display and the
    // challenge's extras below depend on.
    ChooseFirstPlayer(randomFirst);
    TrophyInfo* challenge = mBoard.mChallenge;
    SetBucketCover(challenge != nullptr && challenge->mFreeballCovered);
    mBoard.Hud().ShowScoresNow();
    const int mode = mBoard.mMode;
    if (mode == 6 || (mode == 1 && profile != nullptr && (profile->mAdventureCompletions > 0 ||
                                                         profile->mHighestStage >= 1)) ||
        mReplaying)
        mBoard.Characters().SelectCharacter(mCharacter[Cur()]);
    if (!mAllPegs.empty()) {
        if (newGame || !mBoard.mFirstLevelStarted) {
            // Starting from zero and adding the balls is kept for a new game or the board's first
            // level; later levels set the number at once. A board without pegs does not count as
            // its first level.
            mBoard.Hud().SetBalls(0);
            mBoard.Hud().AddBalls(mBalls[Cur()]);
        } else {
            mBoard.Hud().SetBalls(mBalls[Cur()]);
        }
        mBoard.mFirstLevelStarted = true;
    }
    if (mTwoPlayers && randomFirst)
        for (auto& object : mBoard.Objects())
            if (object->GetType() == 8 && object->mId == "fever") {
                Hole* hole = static_cast<Hole*>(object.Get());
                hole->mScore /= 2;
            }
    if (challenge != nullptr && !mReplaying) {
        // The turns are added for both players, within the length of both tables. The magic hat
        // and triple score counts below go to the starting player alone.
        for (size_t p = 0; p < 2; ++p)
            for (int i = 0; i < POWER_COUNT && i < TrophyInfo::POWERUP_COUNT; ++i)
                mPowerTurns[p][static_cast<size_t>(i)] += challenge->mPowerupCounts[i];
        if (challenge->mGravityMod != 1.0f)
            gGravity *= challenge->mGravityMod;
        if (challenge->mProjSpeedMod != 1.0f)
            mBoard.GetGun().mLaunchSpeed *= challenge->mProjSpeedMod;
        mMagicHatCount[Cur()] += challenge->mMagicHatCount;
        mTripleScoreCount[Cur()] += challenge->mTripleScoreCount;
        if (challenge->mNoGreens)
            for (auto& peg : mAllPegs)
                if (peg->GetPeg()->mType == 4)
                    peg->SetPegType(1);
    }
    EnterIntro();
}

void LogicMgr::EnterIntro()
{
    // Without pegs the state stays idle, so Update finds no handler to run and no turn begins.
    if (mAllPegs.empty())
        return;
    SetState(STATE_LEVEL_INTRO);
    // StateLevelIntro reveals pegs by this flag, so all must start hidden from it.
    for (auto& peg : mAllPegs)
        peg->mRevealed = false;
    mIntroCountdown = mStylePointsTextId = mValueTextId = mMessageTextId = 0;
    mBoard.CollectEmitters();
}

void LogicMgr::UpdateMultiplier()
{
    // Both values depend only on the oranges left, so this has to be called again whenever that
    // number changes.
    mMultiplier = GetMultiplier(OrangeLeftCount());
    mMusicLevel = GetMusicLevel(OrangeLeftCount());
}

int LogicMgr::RequiredPegsLeft() const
{
    // With 5 oranges and 40 others left, clear mode needs 45 pegs and a normal level 5.
    if (!mClearMode)
        return OrangeLeftCount();
    return OrangeLeftCount() + static_cast<int>(mOthersLeft.size());
}

PhysObj* LogicMgr::FirstRequiredPeg() const
{
    if (!mOrangeLeft.empty())
        return mOrangeLeft.begin()->Get();
    // Oranges come first; the others count only in clear mode. Null means that nothing required is
    // left.
    if (mClearMode && !mOthersLeft.empty())
        return mOthersLeft.begin()->Get();
    return nullptr;
}

int LogicMgr::CurrentPower() const
{
    return CurrentPowerOf(Cur());
}

int LogicMgr::CurrentPowerOf(size_t player) const
{
    // Bad indices fall back to 0 for the player and for the power, so the result can always index
    // the power tables.
    const int power = mPower[player < 2 ? player : 0];
    return power >= 0 && power < POWER_COUNT ? power : 0;
}

int LogicMgr::PowerTurns(int power) const
{
    // An unknown power simply has no turns.
    return power >= 0 && power < POWER_COUNT ? mPowerTurns[Cur()][static_cast<size_t>(power)] : 0;
}

void LogicMgr::ResortPegSets()
{
    for (PegSet* set : {&mOrangeLeft, &mOthersLeft}) {
        // A sorted set places a peg when it goes in, so after a change of what it sorts by, each
        // peg must come out and go in again. The copies hold references that keep the pegs alive
        // while the set is empty.
        std::vector<RefPtr<PhysObj>> pegs(set->begin(), set->end());
        set->clear();
        set->insert(pegs.begin(), pegs.end());
    }
}

void LogicMgr::RemoveMessageTexts()
{
    FloatingTextMgr& texts = mBoard.Texts();
    // An id of 0 means no text, so calling this repeatedly does no harm.
    for (int32_t* id : {&mMessageTextId, &mValueTextId, &mStylePointsTextId})
        if (*id != 0) {
            texts.RemoveText(*id);
            *id = 0;
        }
}

// ---- The turn machine ----

void LogicMgr::Update()
{
    // Recorded clicks are fed in before the gun is updated, so that they act on this same step.
    if (mReplaying && mState == STATE_BALL_IN_PLAY)
        FeedClicks();
    if (mInputLock > 0)
        --mInputLock;
    UpdateGun();
    mLightningRod->Update();
    // The input lock, the gun and the rod go on during a held step; the state's clock, the bucket
    // movers and the peg clearing stand still.
    if (mBoard.IsHeldStep())
        return;
    // Counted before the handler runs, so a state newly set normally sees 1 on its first call.
    ++mStateTicks;
    if (mBucketMoverTarget != 0)
        UpdateBucketMovers();
    // Zero means no clearing is pending. The call comes on the step that brings the count from 1
    // to 0.
    if (mClearCountdown != 0 && --mClearCountdown == 0)
        ClearNextLitPeg();
    switch (mState) {
    case STATE_AIMING: StateAiming(); break;
    case STATE_BALL_IN_PLAY: StateBallInPlay(); break;
    case STATE_SHOT_END: StateShotEnd(); break;
    case STATE_COIN_TOSS: StateCoinToss(); break;
    case STATE_LEVEL_OVER: StateLevelOver(); break;
    case STATE_AFTER_SHOT: StateAfterShot(); break;
    case STATE_RELOAD_WAIT: StateReloadWait(); break;
    case STATE_LEVEL_INTRO: StateLevelIntro(); break;
    case STATE_INTRO_WAIT: StateIntroWait(); break;
    case STATE_ZEN_SEARCH: StateZenSearch(); break;
    default: break;
    }
}

void LogicMgr::StateAiming()
{
    ShowAimingHints();
    // ReadyNextBall leaves the counter at 1, where it rests. From 2 on it runs up to RELOAD_READY
    // and drops back to 0.
    if (mReloadTicks >= 2 && ++mReloadTicks >= RELOAD_READY)
        mReloadTicks = 0;
    const int searchTick = mBoard.HasSnapshots() ? 150 : 100;
    // Past the start as well: a game saved during the computer's search resumes with none running.
    AIMgr& opponent = mBoard.Opponent();
    // The tick test stays true from then on, so the tests for a running search and for firing keep
    // a new search from starting on each step.
    if (IsComputerTurn() && mStateTicks >= searchTick && !opponent.mSearching && !mFiring) {
        opponent.mWaitSteps = 100;
        opponent.mStepsPerUpdate = 10;
        opponent.StartShotSearch(0.0f, AIMgr::MODE_TURN, -1);
    }
}

void LogicMgr::StateAfterShot()
{
    // A duel holds the result for at least 150 ticks, and both kinds of game also wait for the
    // display to settle.
    if (mTwoPlayers && mStateTicks < 150)
        return;
    if (!mBoard.Hud().mSettled)
        return;
    if (IsLevelCleared(false))
        LevelOver();
    else
        NextTurn(true);
}

void LogicMgr::StateReloadWait()
{
    if (mBoard.Hud().mSettled)
        ReadyNextBall();
}

void LogicMgr::StateLevelIntro()
{
    if (mBoard.IsIntroRunning() && mStateTicks < 30)
        return;
    bool revealed = false;
    // One visible peg is revealed per step, the first still hidden, so 100 pegs take 100 steps.
    // Pegs of type 1 appear without a glow.
    for (auto& peg : mAllPegs)
        if (peg->mVisible && !peg->mRevealed) {
            peg->mRevealed = true;
            if (peg->GetPeg()->mType != 1)
                peg->GetPeg()->StartGlow(1);
            revealed = true;
            break;
        }
    if (mBoard.IsIntroRunning() || revealed) {
        // Held at 1 while the intro runs or pegs still appear, which leaves one step of pause
        // after the last of them.
        mIntroCountdown = 1;
        return;
    }
    PlayerInfo* profile = mBoard.Services().GetProfile();
    if (mTwoPlayers && !mDuelRulesShown && profile != nullptr && profile->mDuelRulesPending) {
        mDuelRulesShown = true;
        mBoard.mDialogOpen = true;
        mBoard.Services().ShowDialog(13, false, "Duel Rules",
                                     "Players ^00FF00^take turns^oldclr^ shooting the ball.\n\n"
                                     "The goal is to ^00FF00^score more points^oldclr^ than your opponent.\n\n"
                                     "You are ^FF4444^penalized^oldclr^ if you ^00FF00^fail to hit an orange "
                                     "peg^oldclr^ on a shot!",
                                     "Continue", 3);
        // The count stands still while the dialog is shown, then gives 50 steps before the level's
        // dialogs open.
        mIntroCountdown = 50;
        mIntroSkipped = false;
        return;
    }
    if (mBoard.Services().IsDialogShown())
        return;
    if (mIntroCountdown > 0) {
        --mIntroCountdown;
        return;
    }
    OpenLevelDialogs();
}

void LogicMgr::OpenLevelDialogs()
{
    const bool slide = !mIntroSkipped;
    mIntroSkipped = false;
    if (mBoard.mCharacterFixed) {
        RemoveMessageTexts();
        NextTurn(false);
        return;
    }
    if (mBoard.Services().GetProfile() != nullptr) {
        const int mode = mBoard.mMode;
        LevelInfo* level = mBoard.Services().GetCurrentLevelInfo();
        const bool hasInfo = level != nullptr && !level->mDialogText.empty();
        if (!hasInfo) {
            // Without level text, mode 1 opens the character dialog from stage 2 on and the stage
            // dialog before that. Modes 2 to 4 open the character dialog, and other modes open
            // none.
            if (mode != 1 ? (mode >= 2 && mode <= 4) : mAdventureStage >= 2)
                mBoard.OpenCharacterDialog(slide);
            else if (mode == 1)
                mBoard.OpenStageDialog(slide);
        } else if (!mBoard.OpenStageDialog(slide)) {
            mBoard.OpenCharacterDialog(slide);
        }
    }
    SetState(STATE_INTRO_WAIT);
    mBoard.mDuelIntro = true;
}

void LogicMgr::StateIntroWait()
{
    if (mStateTicks < 2 || !mBoard.Hud().mSettled)
        return;
    // The first turn waits until the dialogs are closed. If one stays open, the intro texts are
    // taken away after 200 ticks all the same.
    if (!mBoard.mDialogOpen) {
        RemoveMessageTexts();
        NextTurn(false);
    } else if (mStateTicks >= 200) {
        RemoveMessageTexts();
    }
}

void LogicMgr::NextTurn(bool switchPlayer)
{
    mBoard.Characters().SetGlowingEyes(false);
    if (mReplaying) {
        SetState(STATE_LEVEL_OVER);
        return;
    }
    // A duel goes on while either player has a ball, which the switch of players below relies on.
    if (mTwoPlayers ? (mBalls[0] <= 0 && mBalls[1] <= 0) : mBalls[0] <= 0) {
        LevelOver();
        return;
    }
    // Must come before the switch of players, because PowerTurns reads the turns of the current
    // one, whose flippers are still up.
    if (mFlippersUpFlag) {
        if (PowerTurns(2) > 0)
            FlipFlippers(false);
        mFlippersUpFlag = false;
    }
    if (mTwoPlayers) {
        const bool wasComputer = IsComputerTurn();
        if (switchPlayer) {
            mCurrentPlayer = 1 - static_cast<int32_t>(Cur());
            // A player without balls is passed over: with 0 and 3 balls, player 1 keeps the turn.
            if (mBalls[Cur()] <= 0)
                mCurrentPlayer = 1 - mCurrentPlayer;
        }
        // The gun still points where the computer aimed, so it is turned back to the mouse for a
        // human player.
        if (wasComputer && !IsComputerTurn())
            AimAtMouse(true);
        mBoard.Hud().SetBalls(mBalls[Cur()]);
    }
    mBoard.Characters().SelectCharacter(mCharacter[Cur()]);
    ShowTurnMessage();
    ShowHint();
    // A positive streak turns negative for one turn: 2 becomes -2, and if nothing changes it, 0 on
    // the turn after. A duel clears it at once.
    if (!mTwoPlayers && mFreeBallStreak >= 0)
        mFreeBallStreak = -mFreeBallStreak;
    else
        mFreeBallStreak = 0;
    mReloadTicks = mShotScore = mPegPointSum = mStylePoints = mPegTextId = 0;
    mClearCountdown = mPendingClears = mClearedCount = mGreensHitThisShot = 0;
    mLongShotFlag = mOrangeHitFlag = mBucketCatchFlag = mScoreFreeBallFlag = false;
    mShotExtenderPending = mFlipHintFlag = false;
    mTripleScoreTurn = mMagicHatTurn = mSuperShotTurn = mUltraShotTurn = false;
    mSlowMoThisShot = mZenTurnFlag = false;
    mBoard.GetGun().mGuideNotCaptured = false;
    mLastClearX = mLastBallX = 320.0f;
    mLastClearY = mLastBallY = 240.0f;
    // Comes after the turn flags are cleared, or what it sets would be lost before ReadyNextBall
    // reads the super and ultra shot flags.
    UpdateTurnPowers();
    // The purple peg moves only after a shot that hit pegs; after a miss it stays.
    if (mShotPegHits > 0) {
        mShotPegHits = 0;
        ChoosePurplePeg();
    }
    if (mGreenHitFlag) {
        mGreenHitFlag = false;
        // Outside a duel the count is 0, so a green peg that was hit is not replaced here.
        if (mDuelGreenRespawns > 0) {
            --mDuelGreenRespawns;
            PlaceGreenPegs();
        }
    }
    if (PowerTurns(7) > 0)
        mZenTurnFlag = true;
    RefreshStatusLabel();
    ReadyNextBall();
}

// Also reached from StateReloadWait without NextTurn. The same player then shoots again, and the
// shot score and turn flags are left as they are.
void LogicMgr::ReadyNextBall()
{
    if (mReplaying) {
        SetState(STATE_IDLE);
        return;
    }
    mBoard.Opponent().Reset();
    SetState(STATE_AIMING);
    // DebugMgr turns the bumpers off when it shows the fever; without this test each new ball
    // would bring them back.
    if (!mBoard.DebugHoldsBumpers())
        SetBucketBumpers(true);
    mReloadTicks = 1;
    mTripleBannerTicks = mSuperBannerTicks = mSpareCountdown = 0;
    mValueTextId = mStylePointsTextId = mFlightTicks = mFreeBallTextId = 0;
    mFlipperPegHits = mOrangeHitsThisShot = 0;
    mComputerClickTick = -1;
    mForceShotEnd = mStuckClickFlag = mFlippersUpFlag = false;
    mReadyFlag = true;
    // The marks below are set on the gun's ball, so loading comes first, and they are set anew for
    // each ball. The gun may hold none, hence the tests.
    mBoard.LoadNewBall();
    mBoard.Hud().ReleaseBall();
    Gun& gun = mBoard.GetGun();
    if (PowerTurns(12) > 0)
        gun.SetBallPassThrough();
    // The electric power marks its balls as fireball turns mark theirs; the rod rises for them.
    if (PowerTurns(14) > 0 && gun.mLoadedBall)
        gun.mLoadedBall->SetSparkState(true);
    // The ultra shot counts only together with the super shot: both flags give mode 2, the super
    // shot alone mode 1.
    if (mSuperShotTurn && gun.mLoadedBall)
        gun.mLoadedBall->mBounceMode = mUltraShotTurn ? 2 : 1;
}

} // namespace Lumo

#pragma once
#include "foundation/RefPtr.h"
#include "game/board/AIBall.h"
#include "game/physics/BroadPhase.h"
#include "platform/DebugOutput.h"
#include <cstdio>
#include <list>
#include <memory>
#include <vector>

namespace Lumo {

class Board;
class Mover;
class PhysObj;

// What the computer opponent reads of the rules and hands back to them. The rules give the real view;
// pegs are the Board's own objects, in the rules' set orders.
class AIRulesView
{
public:
    virtual ~AIRulesView() = default;
    virtual int GetCurrentPlayer() = 0;
    virtual int GetPower() = 0;               // the current player's power
    virtual int GetPowerTurns(int power) = 0; // the current player's turns of a power
    virtual int GetSkill() = 0;
    virtual bool IsComputer() = 0;
    virtual bool IsDuel() = 0;
    virtual int GetScore(int player) = 0;
    virtual int GetBounceMode() = 0;
    virtual bool GetOrangeHitFlag() = 0;
    virtual bool IsClearMode() = 0;
    virtual int GetMultiplier(int orangeLeft) = 0;
    virtual int GetShotRandomA() = 0;
    virtual int GetState() = 0;
    virtual int GetBucketMoverTarget() = 0;
    virtual bool IsBeginner() = 0;
    virtual std::vector<PhysObj*> GetAllPegs() = 0;
    virtual std::vector<PhysObj*> GetOrangeLeft() = 0;
    virtual std::vector<PhysObj*> GetOthersLeft() = 0;
    virtual float GetAimAngle() = 0;
    virtual void SetAimAngle(float angle) = 0;
    // The fire request of a computer shot, and the step at which its bomb goes off.
    virtual void RequestFire() = 0;
    virtual void SetComputerClickTick(int tick) = 0;
    // Where the character looks now.
    virtual float GetGazeX() = 0;
    virtual float GetGazeY() = 0;
};

// The computer opponent: copies the level into a private broad phase, fires one simulated ball per
// candidate angle (and launch delay), steps them over several updates, picks the best and fires.
class AIMgr : public AISearchContext
{
public:
    enum Mode
    {
        MODE_TURN = 0,
        MODE_ZEN = 1,
        MODE_ASSIST = 2
    };

    explicit AIMgr(Board& board);
    ~AIMgr() override;
    AIMgr(const AIMgr&) = delete;
    AIMgr& operator=(const AIMgr&) = delete;

    void SetRulesView(AIRulesView* rules) { mRules = rules; }
    void Reset();
    void StartShotSearch(float centreAngle, int mode, int moverSteps);
    void Update();
    bool GetAimTarget(float& x, float& y) const;

    float ClampAngle(float angle) const;
    float AimAngleAt(const PhysObj* object) const;
    void FallbackAim();
    void MirrorBucketSwing(int steps);
    void StepBalls();
    // The candidate angles of a computer turn (mode 0 without the electric power), in the order built.
    std::vector<float> TurnCandidates(const std::vector<PhysObj*>& orangeLeft,
                                      const std::vector<PhysObj*>& greens, int skill);
    void Decide();

    // AISearchContext, for the balls of the running search.
    int GetStep() const override { return mStepCount; }
    int GetPower() const override { return mPower; }
    bool PowerHasTurns() const override { return mPowerHasTurns; }
    int GetSkill() const override { return mSkill; }
    bool IsComputer() const override { return mComputer; }
    bool IsDuel() const override { return mDuel; }
    int GetMultiplier(int orangeLeft) const override;
    const std::vector<PhysObj*>& GetAllPegs() const override { return mSimPegs; }
    int GetOrangeLeftCount() const override { return mOrangeLeftCount; }
    int GetShotRandomA() const override { return mShotRandomA; }
    void AddSplitBall(AIBall* ball) override;
    bool GetBoltTarget(float& x, float& y) const override;
    BroadPhase* GetBroadPhase() const override { return const_cast<BroadPhase*>(&mBroadPhase); }
    const std::vector<uint32_t>& GetOwnObjectSeqs() const override { return mLogicSeqs; }

    BroadPhase mBroadPhase;
    std::list<RefPtr<PhysObj>> mSimObjects;
    std::list<RefPtr<PhysObj>> mStaticObjects;
    std::list<RefPtr<PhysObj>> mBucketObjects;
    std::list<RefPtr<AIBall>> mBalls;
    RefPtr<AIBall> mChosenBall;
    RefPtr<AIBall> mPreviousBall;
    RefPtr<AIBall> mCentreBall;
    RefPtr<AIBall> mChosenPartner;
    bool mSearching = false;
    int mHorizon = 500;
    int mStepsPerUpdate = 10;
    int mStepCount = 0;
    int mGazeDirection = 1;
    int mWaitSteps = 30;
    float mChosenAngle = 0;
    int mChosenDelay = 0;
    bool mGuideActive = false;
    bool mFireballActive = false;
    bool mLightningActive = false;
    int mBallBounceMode = 0;
    int mMode = MODE_TURN;
    std::vector<RefPtr<AIBall>> mTopBalls;
    float mMinAngleDeg = 7, mMaxAngleDeg = 173;
    float mMinAngle = 0, mMaxAngle = 0;
    float mGazeX = 0, mGazeY = 0;
    float mGazeTargetX = 0, mGazeTargetY = 0;
    int mMoverParity = 0;
    int mBucketSwingTarget = 0;
    // The decision is taken once, also when the horizon passes during a step without physics.
    bool mDecided = false;
    // The bomb's detonation step of the chosen ball; -1 for none.
    int mDetonationStep = -1;
    // The skill and power of the search, as the rules gave them when it started.
    int mSkill = 0;
    int mPower = 0;
    bool mPowerHasTurns = false;
    bool mComputer = false;
    bool mDuel = false;
    int mOrangeLeftCount = 0;
    int mShotRandomA = 0;
    // The objects with a logic text, written once for every ball to read its own copies from; the movers
    // their mover chains lead to, which the copies share; and their places in the broad phase's add order.
    std::vector<uint8_t> mLogicBuffer;
    std::vector<Mover*> mLogicChain;
    std::vector<uint32_t> mLogicSeqs;
    int mMoverLead = 0;

private:
    void BeginSearch(float centreAngle, int moverSteps);
    void CopyLevel(int moverLead);
    void AddBall(float angle, int delay, bool bombActive);
    void TurnLauncher();
    void RankTopBall(AIBall* ball);
    void Discard(AIBall* ball);
    // An assist candidate agrees with the launcher's guide prediction.
    bool AgreesWithGuide(const AIBall& ball) const;

    Board& mBoard;
    AIRulesView* mRules = nullptr;
    // The private copies of the rules' pegs, in the rules' order, and of the orange pegs left.
    std::vector<PhysObj*> mSimPegs;
    std::vector<PhysObj*> mSimOrangeLeft;
    std::vector<PhysObj*> mSimOthersLeft;
    PhysObj* mSimBucket = nullptr;
};

// A formatted line to the debugger output; the search writes per ball, so only while output is on.
void AIDebug(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The ordering of the electric search's targets: top first.
bool CompareByY(const PhysObj* a, const PhysObj* b);

} // namespace Lumo

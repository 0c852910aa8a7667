#pragma once
#include "foundation/RefPtr.h"
#include "game/physics/Ball.h"
#include <array>
#include <list>
#include <map>
#include <vector>

namespace Lumo {

class AIBall;
class BroadPhase;
class Mover;
class PegInfo;

// What the simulated balls read of the running search: its step, the shooter, the rules' pegs and
// multiplier, and where a split ball goes. The computer opponent publishes one for each search.
class AISearchContext
{
public:
    virtual ~AISearchContext() = default;
    virtual int GetStep() const = 0;
    virtual int GetPower() const = 0;
    virtual bool PowerHasTurns() const = 0;
    virtual int GetSkill() const = 0;
    // The current player is the computer; the game is a duel.
    virtual bool IsComputer() const = 0;
    virtual bool IsDuel() const = 0;
    virtual int GetMultiplier(int orangeLeft) const = 0;
    // The rules' pegs in their list order, and the number of orange pegs left in the real game.
    virtual const std::vector<PhysObj*>& GetAllPegs() const = 0;
    virtual int GetOrangeLeftCount() const = 0;
    virtual int GetShotRandomA() const = 0;
    // A ball split off another joins the search's balls, objects and broad phase.
    virtual void AddSplitBall(AIBall* ball) = 0;
    // The electric bolt's target, the lightning rod's aim point; false without a free-ball bucket.
    virtual bool GetBoltTarget(float& x, float& y) const = 0;
    // Where the balls' own copies of the logic objects meet them: the search's broad phase, and the place
    // in its add order of each logic object, in the order of a ball's own copies.
    virtual BroadPhase* GetBroadPhase() const { return nullptr; }
    virtual const std::vector<uint32_t>& GetOwnObjectSeqs() const
    {
        static const std::vector<uint32_t> none;
        return none;
    }
};

// The search in progress; null outside one. The game runs one search at a time.
AISearchContext* GetAISearch();
void SetAISearch(AISearchContext* context);

// The ball the computer's search fires for each candidate: it moves like the real one in a private copy
// of the level, and records and scores what it hits instead of playing the rules.
class AIBall : public Ball
{
public:
    enum State : uint8_t
    {
        FLYING = 0,
        FINISHED = 1,
        RETIRED = 2,  // finished and out of the broad phase
        DISCARDED = 3 // leaves the search at its next step
    };

    AIBall();
    ~AIBall() override;

    void Update() override;
    bool CanCollideWith(PhysObj* object) override;
    using Ball::OnBallHit;
    // The scoring of one contact with an object of the private level.
    void OnBallHit(PhysObj* object);

    // Reads this ball's own copies of the objects with a logic text; the chain movers are registered with
    // the reader in the order the writer registered them, so the copies follow the shared leaders.
    // Moving copies are set forward by the mover lead. A bad buffer leaves the ball without copies.
    void LoadOwnObjects(const std::vector<uint8_t>& buffer, const std::vector<Mover*>& chain, int moverLead);
    void SpawnSplitBall(PhysObj* peg);
    void SimulateSpaceBlast(PhysObj* peg);
    void SimulateFlowerPower(PhysObj* peg);
    void SimulateLightning(PhysObj* peg);
    void SampleBombScore();

    float mAngle = 0;
    int mOrangeLeft = 0;
    int mScore = 0;
    int mValueSum = 0;
    int mOrangeHits = 0;
    int mLastPurpleValue = 0;
    std::array<int, 2> mObjectHitTick{-1, -1};
    std::array<int, 3> mPegHitTick{-1, -1, -1};
    std::array<int, 2> mOrangeHitTick{-1, -1};
    int mGreenHitTick = -1;
    int mObjectHitCount = 0;
    int mPegHitCount = 0;
    int mOrangeHitCount = 0;
    int mHoleTick = -1;
    int mEarlyScore = -1;
    // For an ordinary peg the step of its first hit; for a crumbling one a hit counter (0, -1, -2) that
    // becomes the step of its third hit.
    std::map<PegInfo*, int> mHitPegs;
    uint8_t mState = FLYING;
    bool mPassedCover = false;
    int mSampledScore = -1;
    int mSampleTick = -1;
    int mSampledOrangeLeft = 100;
    bool mFirstHitMoving = false;
    bool mGreenTurnsOff = false;
    float mLaunchVX = 0;
    float mLaunchVY = 0;
    int mLaunchDelay = 0;
    int mStepsAlive = 0;
    std::list<RefPtr<PhysObj>> mOwnObjects;
    std::vector<bool> mOwnOverlap;
    AIBall* mPartner = nullptr;
    bool mIsSplitBall = false;

private:
    void UpdateOwnObjects();
    // Credits the value v of a scoring peg; n is the number of pegs hit.
    void Credit(int v, int n);
};

} // namespace Lumo

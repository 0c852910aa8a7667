/*
 * Adapts the rules object to the two narrow interfaces through which the computer opponent and the
 * debug manager reach it. Both views keep only a reference to the rules, so values are read afresh
 * on each call and setters change the live game at once. Peg lists are handed out as copies.
 * Questions about "the current player" follow whoever has the turn at the moment of the call.
 */
#include "game/board/RulesViews.h"
#include "game/data/PlayerInfo.h"
#include "game/board/AIMgr.h"
#include "game/board/Board.h"
#include "game/board/CharacterMgr.h"
#include "game/board/DebugMgr.h"
#include "game/board/LogicMgr.h"

namespace Lumo {

namespace {

// Copies a peg container into plain pointers that hold no reference. The caller can remove pegs
// from the rules while walking the result, but must not keep the pointers longer than something
// else keeps the pegs alive.
template <class Pegs> std::vector<PhysObj*> Listed(const Pegs& pegs)
{
    std::vector<PhysObj*> out;
    out.reserve(pegs.size());
    for (const RefPtr<PhysObj>& peg : pegs)
        out.push_back(peg.Get());
    return out;
}

class AIView : public AIRulesView
{
public:
    explicit AIView(LogicMgr& rules) : mRules(rules) {}

    int GetCurrentPlayer() override { return static_cast<int>(mRules.Cur()); }
    int GetPower() override { return mRules.CurrentPower(); }
    int GetPowerTurns(int power) override { return mRules.PowerTurns(power); }
    int GetSkill() override { return mRules.mComputerSkill[mRules.Cur()]; }
    bool IsComputer() override { return mRules.IsComputerTurn(); }
    bool IsDuel() override { return mRules.mTwoPlayers; }
    // Any number other than 1 reads player 0, so the index stays within the two scores.
    int GetScore(int player) override { return mRules.mScore[player == 1 ? 1 : 0]; }
    // The bounce mode reported here is the current player's super shot charge.
    int GetBounceMode() override { return mRules.mSuperShotCharge[mRules.Cur()]; }
    bool GetOrangeHitFlag() override { return mRules.mOrangeHitFlag; }
    bool IsClearMode() override { return mRules.mClearMode; }
    int GetMultiplier(int orangeLeft) override { return mRules.GetMultiplier(orangeLeft); }
    int GetShotRandomA() override { return mRules.mShotRandomA; }
    int GetState() override { return mRules.mState; }
    int GetBucketMoverTarget() override { return mRules.mBucketMoverTarget; }
    bool IsBeginner() override
    {
        // The two adventure counters a restart clears: the stage at its start, the level below 4.
        const PlayerInfo* profile = mRules.GetBoard().Services().GetProfile();
        // Without a profile the answer is false. Stage 0 at level 3 counts as a beginner, stage 0
        // at level 4 does not.
        return profile != nullptr && profile->mAdventureStage >= -1 && profile->mAdventureStage <= 0 &&
               profile->mAdventureLevel < 4;
    }
    std::vector<PhysObj*> GetAllPegs() override { return Listed(mRules.mAllPegs); }
    std::vector<PhysObj*> GetOrangeLeft() override { return Listed(mRules.mOrangeLeft); }
    std::vector<PhysObj*> GetOthersLeft() override { return Listed(mRules.mOthersLeft); }
    float GetAimAngle() override { return mRules.mAimAngle; }
    void SetAimAngle(float angle) override { mRules.mAimAngle = angle; }
    // Only raises the flag; no ball is launched within this call.
    void RequestFire() override { mRules.mFiring = true; }
    void SetComputerClickTick(int tick) override { mRules.mComputerClickTick = tick; }
    float GetGazeX() override { return mRules.GetBoard().Characters().mGazeX; }
    float GetGazeY() override { return mRules.GetBoard().Characters().mGazeY; }

private:
    LogicMgr& mRules;
};

class DebugView : public DebugRulesView
{
public:
    explicit DebugView(LogicMgr& rules) : mRules(rules) {}

    std::vector<PhysObj*> OthersLeft() override { return Listed(mRules.mOthersLeft); }
    std::vector<PhysObj*> OrangeLeft() override { return Listed(mRules.mOrangeLeft); }
    // The temporary RefPtr serves as the key to erase and holds the peg until the statement ends.
    // The list may have held the last other reference, so the caller should not rely on the
    // pointer afterwards.
    void RemoveFromOthers(PhysObj* peg) override { mRules.mOthersLeft.erase(RefPtr<PhysObj>(peg)); }
    void RemoveFromOranges(PhysObj* peg) override { mRules.mOrangeLeft.erase(RefPtr<PhysObj>(peg)); }
    void SetStateTicks(int ticks) override { mRules.mStateTicks = ticks; }
    void SetBucketBumpers(bool on) override { mRules.SetBucketBumpers(on); }
    int GetFlipperTurns() override { return mRules.PowerTurns(2); }
    // Index 2 is POWER_FLIPPERS. The count is overwritten, not added to, and only for the player
    // whose turn it is.
    void SetFlipperTurns(int turns) override { mRules.mPowerTurns[mRules.Cur()][2] = turns; }
    void ClearFlipperCorners() override
    {
        // The flag has to be reset before the call, so that the rules see the corners as not yet
        // cleared even if an earlier call had set it.
        mRules.mFlipperCornersCleared = false;
        mRules.ClearFlipperCorners();
    }
    void ApplyPowerSwitch(int power, bool on) override { mRules.ApplyPowerSwitch(power, on); }

private:
    LogicMgr& mRules;
};

} // namespace

std::unique_ptr<AIRulesView> MakeAIRulesView(LogicMgr& rules)
{
    // The view borrows the rules, so the caller owns the view but must destroy it, or stop using
    // it, before the rules go away.
    return std::make_unique<AIView>(rules);
}

std::unique_ptr<DebugRulesView> MakeDebugRulesView(LogicMgr& rules)
{
    // The same lifetime rule holds here, and several views may share one rules object because they
    // keep no state of their own.
    return std::make_unique<DebugView>(rules);
}

} // namespace Lumo

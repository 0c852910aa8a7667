#pragma once
#include "game/board/AIMgr.h"
#include <map>
#include <vector>

namespace Lumo {

// The rules' side of the computer opponent as plain values: for tools, benchmarks and tests that run a
// search without the turn machine. The multiplier follows the rules' table.
struct AIRulesValues : AIRulesView
{
    int player = 1, power = 0, skill = 10, state = 1, bounceMode = 0, shotRandomA = 0, bucketTarget = 0;
    std::map<int, int> turns;
    bool computer = true, duel = false, orangeHitFlag = false, clearMode = false, beginner = false;
    std::map<int, int> scores;
    float aim = 4.712389f, gazeX = 300, gazeY = 300;
    std::vector<PhysObj*> all, oranges, others;
    int fires = 0, clickTick = -1;

    int GetCurrentPlayer() override { return player; }
    int GetPower() override { return power; }
    int GetPowerTurns(int p) override { return turns.count(p) ? turns[p] : 0; }
    int GetSkill() override { return skill; }
    bool IsComputer() override { return computer; }
    bool IsDuel() override { return duel; }
    int GetScore(int p) override { return scores.count(p) ? scores[p] : 0; }
    int GetBounceMode() override { return bounceMode; }
    bool GetOrangeHitFlag() override { return orangeHitFlag; }
    bool IsClearMode() override { return clearMode; }
    int GetMultiplier(int a) override
    {
        return a <= 0 && !clearMode ? 100 : a <= 3 ? 10 : a <= 6 ? 5 : a <= 10 ? 3 : a <= 15 ? 2 : 1;
    }
    int GetShotRandomA() override { return shotRandomA; }
    int GetState() override { return state; }
    int GetBucketMoverTarget() override { return bucketTarget; }
    bool IsBeginner() override { return beginner; }
    std::vector<PhysObj*> GetAllPegs() override { return all; }
    std::vector<PhysObj*> GetOrangeLeft() override { return oranges; }
    std::vector<PhysObj*> GetOthersLeft() override { return others; }
    float GetAimAngle() override { return aim; }
    void SetAimAngle(float angle) override { aim = angle; }
    void RequestFire() override { ++fires; }
    void SetComputerClickTick(int tick) override { clickTick = tick; }
    float GetGazeX() override { return gazeX; }
    float GetGazeY() override { return gazeY; }

    // A peg of the Board's, listed as the rules would list it.
    void ListPeg(PhysObj* peg, int type)
    {
        all.push_back(peg), (type == 2 ? oranges : others).push_back(peg);
    }
};

} // namespace Lumo

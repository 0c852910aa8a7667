#pragma once
#include "game/physics/GameHost.h"

namespace Lumo {

class Board;

// What the level objects ask of the game while a Board runs, answered by that Board.
class BoardHost : public GameHost
{
public:
    explicit BoardHost(Board& board) : mBoard(board) {}

    bool HasBoard() const override { return true; }
    int GetLastMouseX() const override;
    int GetLastMouseY() const override;
    void AddPhysObj(PhysObj* object) override;
    BroadPhase* GetBroadPhase() override;
    int GetRulesState() const override;
    int GetRulesStateTimer() const override;
    bool IsSlowMotionStep() const override { return mSlowMotionStep; }

    // Set around the objects' updates of a slow-motion physics step.
    bool mSlowMotionStep = false;

private:
    Board& mBoard;
};

} // namespace Lumo

#include "game/board/BoardHost.h"
#include "game/board/Board.h"
#include "game/board/LogicMgr.h"

namespace Lumo {

int BoardHost::GetLastMouseX() const
{
    return mBoard.Services().GetMouseX();
}

int BoardHost::GetLastMouseY() const
{
    return mBoard.Services().GetMouseY();
}

void BoardHost::AddPhysObj(PhysObj* object)
{
    mBoard.AddPhysObj(object);
}

BroadPhase* BoardHost::GetBroadPhase()
{
    return &mBoard.Broad();
}

int BoardHost::GetRulesState() const
{
    return mBoard.Rules().mState;
}

int BoardHost::GetRulesStateTimer() const
{
    return mBoard.Rules().mStateTicks;
}

} // namespace Lumo

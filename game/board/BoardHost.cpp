/*
 * Answers level objects' questions from the Board handed to the constructor, reading its rules,
 * services, sounds and effects at the moment of the call. Questions about the application go on to
 * the outer host chosen at construction.
 */
#include "game/board/BoardHost.h"
#include "game/board/Board.h"
#include "game/board/LogicMgr.h"
#include "game/fx/EffectMgr.h"
#include "game/fx/SoundMgr.h"

namespace Lumo {

BoardHost::BoardHost(Board& board) : mBoard(board)
{
    // Never another Board's host: that one may go first.
    GameHost* current = &GetGameHost();
    // If another Board's host is current, its outer host is taken over instead of the host itself.
    // With application host G and Board host A over it, a new host gets G, so it does not depend
    // on A staying alive.
    auto* other = dynamic_cast<BoardHost*>(current);
    mOuter = other != nullptr ? other->mOuter : current;
}

int BoardHost::GetStepCounter() const
{
    return mBoard.mStepCounter;
}

bool BoardHost::IsFeverOn() const
{
    return mBoard.Rules().mFever;
}

bool BoardHost::AnyBallOnFire() const
{
    return mBoard.AnyBallOnFire();
}

float BoardHost::GetZoomAmount() const
{
    return mBoard.mZoom;
}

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

void BoardHost::PlayBoardSound(int soundId, int minGapSteps)
{
    // A negative id stands for no sound and is dropped here.
    if (soundId >= 0)
        mBoard.Sounds().PlaySound(soundId, minGapSteps);
}

void BoardHost::AddBubble(float x, float y, int age)
{
    mBoard.Effects().AddBubble(x, y).mAge = age;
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

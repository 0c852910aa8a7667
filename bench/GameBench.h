#pragma once
// The board set-up that the game benches share: a 100-peg box with five balls bouncing in it.
#include "foundation/RefPtr.h"
#include "game/board/Board.h"
#include "game/physics/Ball.h"
#include "game/physics/PegInfo.h"

namespace LumoBench {

// A peg of the given type in one of ten staggered rows of ten.
inline Lumo::RefPtr<Lumo::Ball> GridPeg(int row, int column, int type)
{
    Lumo::RefPtr<Lumo::Ball> peg(new Lumo::Ball(true));
    peg->SetPosition(40.0f + 56.0f * static_cast<float>(column) + static_cast<float>(row % 2) * 28.0f,
                     120.0f + 38.0f * static_cast<float>(row));
    peg->SetPeg(true);
    peg->GetPeg()->mType = type;
    peg->GetPeg()->mVariable = false;
    return peg;
}

// Balls across the top, each thrown at its own angle, so their paths part at once.
inline void LaunchBalls(Lumo::Board& board, int count)
{
    for (int i = 0; i < count; ++i) {
        Lumo::RefPtr<Lumo::Ball> ball(new Lumo::Ball(false));
        ball->PlaceAt(100.0f + 100.0f * static_cast<float>(i), 60.0f);
        ball->SetVelocity(1.5f - 0.7f * static_cast<float>(i), 0.5f);
        board.AddPhysObj(ball.Get());
    }
}

inline void LaunchFiveBalls(Lumo::Board& board)
{
    LaunchBalls(board, 5);
}

// Balls that come to rest leave no trail: kick them up again, so the load stays that of play.
inline void KickRestingBalls(Lumo::Board& board, int& kicks)
{
    for (auto& ball : board.Balls())
        if (ball->mVel.x * ball->mVel.x + ball->mVel.y * ball->mVel.y < 4.0f)
            ball->SetVelocity(++kicks % 2 == 0 ? 2.5f : -2.5f, 2.0f);
}

} // namespace LumoBench

#pragma once
// The board set-up that the game benches share: a 100-peg box with five balls bouncing in it.
#include "foundation/Random.h"
#include "foundation/RefPtr.h"
#include "game/board/Board.h"
#include "game/board/LogicMgr.h"
#include "game/fx/EffectMgr.h"
#include "game/look/DrawRandom.h"
#include "game/physics/Ball.h"
#include "game/physics/Line.h"
#include "game/physics/PegInfo.h"
#include "tests/game/StandIns.h"
#include <benchmark/benchmark.h>

#include <array>
#include <memory>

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

// A closed box of 100 pegs with the balls in flight and the fever on, run until the trails reach their
// steady population.
struct FeverGame
{
    std::unique_ptr<Lumo::Board> board;
    int kicks = 0;

    explicit FeverGame(int balls = 5)
    {
        Lumo::SeedRandom(1);
        Lumo::SeedDrawRandom(1);
        board = std::make_unique<Lumo::Board>(LumoTest::NoServices(), LumoTest::NoDialogs());
        for (const auto& [x1, y1, x2, y2] : {std::array{0.0f, 0.0f, 0.0f, 560.0f}, std::array{640.0f, 0.0f, 640.0f, 560.0f},
                                             std::array{0.0f, 540.0f, 640.0f, 540.0f}}) {
            Lumo::RefPtr<Lumo::Line> wall(new Lumo::Line());
            wall->Init(x1, y1, x2, y2);
            board->AddPhysObj(wall.Get());
        }
        for (int row = 0; row < 10; ++row)
            for (int column = 0; column < 10; ++column)
                board->AddPhysObj(GridPeg(row, column, column % 4 == 0 ? 2 : 1).Get());
        board->Rules().SetState(Lumo::LogicMgr::STATE_AIMING);
        LaunchBalls(*board, balls);
        board->Rules().mFever = true;
        for (int i = 0; i < 300; ++i) {
            Fly();
            board->Effects().Update(false);
        }
    }

    // The balls' step and their trails, without the effects' own update.
    void Fly()
    {
        board->StepPhysics(false);
        KickRestingBalls(*board, kicks);
        board->Rules().AddFlightEffects();
    }

    // Times the effects' own update, the flight and the new trails left outside the timing.
    void TimeEffectUpdates(benchmark::State& state)
    {
        Lumo::EffectMgr& effects = board->Effects();
        for (auto _ : state) {
            state.PauseTiming();
            Fly();
            state.ResumeTiming();
            effects.Update(false);
        }
        state.counters["effects"] = static_cast<double>(effects.Count());
    }
};

} // namespace LumoBench

// The computer opponent's whole shot search at the highest skill (copy of the level, about 40 simulated
// balls for 500 steps, the decision) on boards of 60 and 300 pegs, beside the physics of one real shot on
// the same board (one ball stepped 500 times through the board's broad phase). The search is spread over
// 50 updates in the game, so a fiftieth of its time is what one update pays. The electric search on 15
// pegs fires a ball per target and per launch delay over the bucket's period and keeps the best 13.
#include <benchmark/benchmark.h>

#include <map>
#include <random>
#include <vector>

#include "foundation/Random.h"
#include "tests/game/StandIns.h"
#include "game/board/AIMgr.h"
#include "game/board/AIRulesValues.h"
#include "game/board/Board.h"
#include "game/physics/Hole.h"
#include "game/physics/Line.h"
#include "game/physics/PegInfo.h"

namespace {

using namespace Lumo;

using Rules = AIRulesValues;

struct Level
{
    Board board{LumoTest::NoServices(), LumoTest::NoDialogs()};
    Rules rules;
};

std::unique_ptr<Level> MakeLevel(int pegs, bool bucket = false)
{
    auto level = std::make_unique<Level>();
    Board& board = level->board;
    level->rules.duel = true;
    board.GetGun().SetPosition(325, 30);
    board.LoadNewBall();
    for (float x : {0.0f, 650.0f}) {
        RefPtr<Line> wall(new Line());
        wall->SetPoints(x, 0, x, 600);
        board.AddPhysObj(wall.Get());
    }
    if (bucket) {
        RefPtr<Hole> hole(new Hole());
        hole->mId = "freeball";
        hole->mBaseObj = true;
        hole->SetPosition(325, 530);
        board.AddPhysObj(hole.Get());
    }
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int i = 0; i < pegs; ++i) {
        RefPtr<Ball> peg(new Ball(true));
        peg->SetRadius(10);
        peg->SetPosition(30 + 590 * unit(rng), 120 + 400 * unit(rng));
        peg->mPeg = new PegInfo();
        peg->mPeg->mType = i % 4 == 0 ? 2 : 1;
        board.AddPhysObj(peg.Get());
        level->rules.ListPeg(peg.Get(), peg->mPeg->mType);
    }
    return level;
}

// The whole search; electric, the shooter has the bolt's turns and every delay of the bucket is tried.
void RunSearch(benchmark::State& state, bool electric)
{
    auto level = MakeLevel(static_cast<int>(state.range(0)), electric);
    if (electric)
        level->rules.turns[14] = 2;
    AIMgr ai(level->board);
    ai.SetRulesView(&level->rules);
    size_t balls = 0;
    for (auto _ : state) {
        SeedRandom(3);
        ai.mWaitSteps = 100;
        ai.StartShotSearch(0, AIMgr::MODE_TURN, -1);
        balls = ai.mBalls.size();
        while (ai.mStepCount < ai.mHorizon)
            ai.Update();
        ai.Update(); // the decision
        benchmark::DoNotOptimize(ai.mChosenAngle);
        ai.Reset();
    }
    state.counters["balls"] = static_cast<double>(balls);
}

void BM_SearchAtHighestSkill(benchmark::State& state)
{
    RunSearch(state, false);
}
BENCHMARK(BM_SearchAtHighestSkill)->Arg(60)->Arg(300)->Unit(benchmark::kMillisecond);

void BM_ElectricSearchAtHighestSkill(benchmark::State& state)
{
    RunSearch(state, true);
}
BENCHMARK(BM_ElectricSearchAtHighestSkill)->Arg(15)->Unit(benchmark::kMillisecond);

void BM_OneRealShotsPhysics(benchmark::State& state)
{
    auto level = MakeLevel(static_cast<int>(state.range(0)));
    BroadPhase& broad = level->board.Broad();
    for (auto _ : state) {
        RefPtr<Ball> ball(new Ball(false));
        ball->PlaceAt(325, 90);
        ball->SetVelocity(0.3f, 4);
        broad.Add(ball.Get());
        for (int step = 0; step < 500; ++step) {
            ball->Update();
            broad.Update();
            if (!ball->mMovedThisStep)
                ball->MoveByVelocity();
        }
        benchmark::DoNotOptimize(ball->mPos);
        broad.Remove(ball.Get());
    }
}
BENCHMARK(BM_OneRealShotsPhysics)->Arg(60)->Arg(300)->Unit(benchmark::kMillisecond);

} // namespace

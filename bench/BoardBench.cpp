// One whole Board update (the managers in their order, the level objects, the broad phase, the contacts
// handed to the rules) with 5 balls bouncing on a 100-peg level, beside the Board's physics step alone.
// The update should stay under 0.1 ms on one core; the fever-trail variant shows what the trails add.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Random.h"
#include "game/board/Board.h"
#include "game/board/LogicMgr.h"
#include "game/fx/EffectMgr.h"
#include "game/physics/Ball.h"
#include "game/physics/LevelFile.h"
#include "game/physics/Line.h"
#include "game/physics/PegInfo.h"

namespace {

using namespace Lumo;

struct LevelServices : GameServices
{
    std::map<std::string, std::vector<uint8_t>> files;
    bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes) override
    {
        auto it = files.find(path);
        if (it == files.end())
            return false;
        bytes = it->second;
        return true;
    }
};

RefPtr<PhysObj> Wall(float x1, float y1, float x2, float y2)
{
    RefPtr<Line> line(new Line());
    line->Init(x1, y1, x2, y2);
    return RefPtr<PhysObj>(line.Get());
}

struct Game
{
    LevelServices services;
    std::unique_ptr<Board> board;

    Game()
    {
        // A closed box, so the balls bounce for as long as the benchmark runs.
        std::vector<RefPtr<PhysObj>> objects = {Wall(0, 0, 0, 560), Wall(640, 0, 640, 560), Wall(0, 540, 640, 540)};
        for (int i = 0; i < 100; ++i) {
            RefPtr<Ball> peg(new Ball(true));
            peg->SetPosition(40.0f + 56.0f * static_cast<float>(i % 10) + (i / 10 % 2) * 28.0f,
                             120.0f + 38.0f * static_cast<float>(i / 10));
            peg->SetPeg(true);
            peg->GetPeg()->mType = i % 4 == 0 ? 2 : 1;
            peg->GetPeg()->mVariable = false;
            objects.push_back(RefPtr<PhysObj>(peg.Get()));
        }
        services.files["levels/bench.dat"] = LevelFile::Write(objects);
        SeedRandom(1);
        board = std::make_unique<Board>(&services, nullptr);
        board->LoadLevel("levels/bench.dat");
        board->FinishIntroCurves();
        board->Rules().SetState(LogicMgr::STATE_AIMING);
        for (int i = 0; i < 5; ++i) {
            RefPtr<Ball> ball(new Ball(false));
            ball->PlaceAt(100.0f + 100.0f * static_cast<float>(i), 60.0f);
            ball->SetVelocity(1.5f - 0.7f * static_cast<float>(i), 0.5f);
            board->AddPhysObj(ball.Get());
        }
        // Settle into steady bouncing first.
        for (int i = 0; i < 200; ++i)
            board->Update();
    }
};

void BM_BoardUpdate(benchmark::State& state)
{
    Game game;
    for (auto _ : state)
        game.board->Update();
    state.counters["balls"] = static_cast<double>(game.board->Balls().size());
}
BENCHMARK(BM_BoardUpdate);

// The same update with every ball leaving a fever trail (marks, sparkles and smoke), the heaviest effect
// load of play; the effects reach their steady population before the timing starts.
void BM_BoardUpdateWithFeverTrails(benchmark::State& state)
{
    Game game;
    LogicMgr& rules = game.board->Rules();
    rules.mFever = true;
    int kicks = 0;
    auto update = [&] {
        game.board->Update();
        // Balls that come to rest leave no trail: kick them up again, so the load stays that of play.
        for (auto& ball : game.board->Balls())
            if (ball->mVel.x * ball->mVel.x + ball->mVel.y * ball->mVel.y < 4.0f)
                ball->SetVelocity(++kicks % 2 == 0 ? 2.5f : -2.5f, 2.0f);
        rules.AddFlightEffects();
    };
    for (int i = 0; i < 300; ++i)
        update();
    for (auto _ : state)
        update();
    size_t effects = 0;
    for (int layer = -1; layer <= 3; ++layer)
        effects += game.board->Effects().Layer(layer).size();
    state.counters["effects"] = static_cast<double>(effects);
    state.counters["balls"] = static_cast<double>(game.board->Balls().size());
}
BENCHMARK(BM_BoardUpdateWithFeverTrails);

void BM_BoardPhysicsStep(benchmark::State& state)
{
    Game game;
    for (auto _ : state)
        game.board->StepPhysics(false);
    state.counters["balls"] = static_cast<double>(game.board->Balls().size());
}
BENCHMARK(BM_BoardPhysicsStep);

} // namespace

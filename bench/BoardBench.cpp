// One whole Board update (the managers in their order, the level objects, the broad phase, the contacts
// handed to the rules) with 5 balls bouncing on a 100-peg level, beside the Board's physics step alone.
// The update should stay under 0.1 ms on one core; the fever-trail variant shows what the trails add.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Random.h"
#include "tests/game/StandIns.h"
#include "game/board/Board.h"
#include "game/board/LogicMgr.h"
#include "game/fx/EffectMgr.h"
#include "game/physics/Ball.h"
#include "game/physics/LevelFile.h"
#include "game/physics/Line.h"
#include "game/physics/PegInfo.h"

#include "GameBench.h"

namespace {

using namespace Lumo;

struct LevelServices : LumoTest::StandInServices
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
        for (int row = 0; row < 10; ++row)
            for (int column = 0; column < 10; ++column)
                objects.push_back(RefPtr<PhysObj>(
                    LumoBench::GridPeg(row, column, (row * 10 + column) % 4 == 0 ? 2 : 1).Get()));
        services.files["levels/bench.dat"] = LevelFile::Write(objects);
        SeedRandom(1);
        board = std::make_unique<Board>(services, LumoTest::NoDialogs());
        board->LoadLevel("levels/bench.dat");
        board->FinishIntroCurves();
        board->Rules().SetState(LogicMgr::STATE_AIMING);
        LumoBench::LaunchFiveBalls(*board);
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
        LumoBench::KickRestingBalls(*game.board, kicks);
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

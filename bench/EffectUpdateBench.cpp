// The effect manager's update under the heaviest load of play: five balls in fever, each leaving trail
// marks, sparkles and smoke, about 3.7k live effects. The manager's own update is timed alone (the balls
// move and lay their trails outside the timing), beside the same population walked as a plain linked
// list of effects, the manager's former storage, with each effect stepped through its public update.
// Then one 2D draw of that population into a field-sized memory image, and the step of a full-screen
// sparkle field.
#include <benchmark/benchmark.h>

#include <array>
#include <list>
#include <memory>
#include <tuple>
#include <vector>

#include "foundation/Random.h"
#include "game/board/Board.h"
#include "game/board/LogicMgr.h"
#include "game/data/ResourceBindings.h"
#include "game/fx/EffectMgr.h"
#include "game/fx/SparkleField.h"
#include "game/look/DrawRandom.h"
#include "game/physics/Ball.h"
#include "game/physics/Line.h"
#include "game/physics/PegInfo.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "tests/game/StandIns.h"

#include "BenchApp.h"
#include "GameBench.h"

namespace {

using namespace Lumo;

using LumoBench::FeverGame;

// A fixed number of updates, so that every run meets the same population.
void BM_FeverTrailUpdate(benchmark::State& state)
{
    FeverGame game;
    game.TimeEffectUpdates(state);
}
BENCHMARK(BM_FeverTrailUpdate)->Unit(benchmark::kMicrosecond)->Iterations(2000);

// The same population as a linked list of effects, each stepped through its public update: the walk of a
// list node by node with the type looked up per effect.
void BM_FeverTrailUpdateAsLinkedList(benchmark::State& state)
{
    FeverGame game;
    EffectMgr& effects = game.board->Effects();
    const EffectContext context = effects.Context();
    std::list<Effect> list;
    for (int layer = -1; layer <= 3; ++layer)
        for (const Effect& e : effects.Layer(layer))
            list.push_back(e);
    effects.Clear();
    for (auto _ : state) {
        state.PauseTiming();
        // The trails go on landing in the list, as they would in the manager's layers.
        game.Fly();
        for (int layer = -1; layer <= 3; ++layer)
            for (const Effect& e : effects.Layer(layer))
                list.push_back(e);
        effects.Clear();
        state.ResumeTiming();
        for (auto it = list.begin(); it != list.end();)
            it = it->Update(false, context) ? std::next(it) : list.erase(it);
    }
    state.counters["effects"] = static_cast<double>(list.size());
}
BENCHMARK(BM_FeverTrailUpdateAsLinkedList)->Unit(benchmark::kMicrosecond)->Iterations(2000);

// Slow motion at a quarter of the speed: a whole step (ages and per-type steps, no motion) every fourth
// update, the fractional step (motion, the sparkles' step) on every update. The balls fly and lay their
// trails once per whole step, so the population stays that of play; a figure is one update's average.
void BM_FeverTrailSlowMotionUpdate(benchmark::State& state)
{
    FeverGame game;
    EffectMgr& effects = game.board->Effects();
    int update = 0;
    for (auto _ : state) {
        if (++update % 4 == 0) {
            state.PauseTiming();
            game.Fly();
            state.ResumeTiming();
            effects.Update(true);
        }
        effects.UpdateScaled(0.25f);
    }
    state.counters["effects"] = static_cast<double>(effects.Count());
}
BENCHMARK(BM_FeverTrailSlowMotionUpdate)->Unit(benchmark::kMicrosecond)->Iterations(8000);

void BM_FeverTrailDraw2D(benchmark::State& state)
{
    std::vector<std::unique_ptr<MemoryImage>> images;
    for (auto [handle, cells, side] : {std::tuple{&IMAGE_FEVERTRAIL, 1, 32}, std::tuple{&IMAGE_SPACESTAR, 1, 16},
                                       std::tuple{&IMAGE_SMOKE, 20, 32}}) {
        images.push_back(LumoBench::Discs(cells, side));
        *handle = images.back().get();
    }
    FeverGame game;
    EffectMgr& effects = game.board->Effects();
    MemoryImage canvas(&LumoBench::App().mApp);
    canvas.Allocate(650, 560);
    for (auto _ : state) {
        Graphics g(&canvas);
        for (int layer = -1; layer <= 3; ++layer)
            effects.Draw(layer, g);
    }
    state.counters["effects"] = static_cast<double>(effects.Count());
    IMAGE_FEVERTRAIL = IMAGE_SPACESTAR = IMAGE_SMOKE = nullptr;
}
BENCHMARK(BM_FeverTrailDraw2D)->Unit(benchmark::kMicrosecond);

// A full-screen sparkle field in its steady state (about 2.3k sparkles), one step a figure: the menus' and
// lounges' largest sparkle load.
void BM_SparkleFieldFullScreenStep(benchmark::State& state)
{
    SeedDrawRandom(2);
    SparkleField field;
    field.mCenterX = 400;
    field.mCenterY = 300;
    field.mWidth = 800;
    field.mHeight = 600;
    field.mDuration = 1 << 30;
    field.mRate.SetConstant(1.0);
    for (int i = 0; i < 200; ++i)
        field.Update();
    for (auto _ : state)
        field.Update();
    state.counters["sparkles"] = static_cast<double>(field.mSparkles.size());
}
BENCHMARK(BM_SparkleFieldFullScreenStep)->Unit(benchmark::kMicrosecond);

} // namespace

// Physics steps of one board (object updates, broad phase with each ball's collisions, free moves) for 1 to
// 16 balls among 100 to 1000 round pegs, beside the same step with its pairs found by testing every ball
// against every object; and the launcher's guide look-ahead on such a board (up to 8 per update while the
// player fast-forwards, so it should stay well under a millisecond) with the drawing of the guide that it
// feeds once per frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "game/data/ResourceBindings.h"
#include "game/physics/Ball.h"
#include "game/physics/Brick.h"
#include "game/physics/GameHost.h"
#include "game/physics/Gun.h"
#include "game/physics/Line.h"
#include "game/physics/PhysicsHarness.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"

namespace {

using Lumo::Ball;
using Lumo::PhysObj;
using Lumo::RefPtr;

struct Field
{
    Lumo::PhysicsHarness physics;
    std::vector<RefPtr<Ball>> balls;
    std::mt19937 rng{42};
};

void AddLine(Field& f, float x1, float y1, float x2, float y2)
{
    RefPtr<Lumo::Line> line(new Lumo::Line());
    line->Init(x1, y1, x2, y2);
    f.physics.Add(line.Get());
}

// A closed 640 x 480 box with 50 short ramps and the pegs on a grid from pegTop down, either aligned (runs
// of equal box edges) or jittered.
std::unique_ptr<Field> MakeField(int balls, int pegs, bool jittered, float pegTop = 60.0f)
{
    auto f = std::make_unique<Field>();
    AddLine(*f, 0, 0, 640, 0);
    AddLine(*f, 640, 0, 640, 480);
    AddLine(*f, 640, 480, 0, 480);
    AddLine(*f, 0, 480, 0, 0);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int i = 0; i < 50; i++) {
        const float x = 20.0f + 600.0f * unit(f->rng);
        const float y = 60.0f + 400.0f * unit(f->rng);
        AddLine(*f, x, y, x + 30.0f, y + 8.0f);
    }
    const int columns = static_cast<int>(std::ceil(std::sqrt(pegs * 640.0 / 400.0)));
    const int rows = (pegs + columns - 1) / columns;
    const float dx = 640.0f / static_cast<float>(columns);
    const float dy = (460.0f - pegTop) / static_cast<float>(rows);
    const float radius = std::fmin(10.0f, 0.3f * std::fmin(dx, dy));
    for (int i = 0; i < pegs; i++) {
        float x = dx * (0.5f + static_cast<float>(i % columns));
        float y = pegTop + dy * (0.5f + static_cast<float>(i / columns));
        if (jittered) {
            x += 0.15f * dx * (unit(f->rng) - 0.5f);
            y += 0.15f * dy * (unit(f->rng) - 0.5f);
        }
        RefPtr<Ball> peg(new Ball(true));
        peg->SetRadius(radius);
        peg->SetPosition(x, y);
        f->physics.Add(peg.Get());
    }
    for (int i = 0; i < balls; i++) {
        RefPtr<Ball> ball(new Ball(false));
        ball->PlaceAt(20.0f + 600.0f * unit(f->rng), 20.0f + 20.0f * unit(f->rng));
        ball->SetVelocity(10.0f * (unit(f->rng) - 0.5f), 3.0f * unit(f->rng));
        f->balls.push_back(ball);
        f->physics.Add(ball.Get());
    }
    return f;
}

// Keeps the balls moving: settled balls would make the steps cheaper than a shot.
void Kick(Field& f, int64_t step)
{
    if (step % 300 != 0)
        return;
    std::uniform_real_distribution<float> speed(-8.0f, 8.0f);
    for (RefPtr<Ball>& ball : f.balls)
        ball->SetVelocity(speed(f.rng), speed(f.rng));
}

void Arguments(benchmark::internal::Benchmark* b)
{
    for (int jittered : {0, 1})
        for (int pegs : {100, 400, 1000})
            for (int balls : {1, 4, 16})
                b->Args({balls, pegs, jittered});
    b->Args({5, 400, 1});
    b->ArgNames({"balls", "pegs", "jitter"});
}

void BM_HarnessStep(benchmark::State& state)
{
    auto f =
        MakeField(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), state.range(2) != 0);
    int64_t step = 0;
    uint64_t pairs = 0;
    f->physics.GetBroadPhase().mSwapCount = 0;
    for (auto _ : state) {
        Kick(*f, step++);
        f->physics.Step();
        pairs += f->physics.GetBroadPhase().GetPairs().size();
    }
    state.SetItemsProcessed(step);
    state.counters["pairs/step"] = static_cast<double>(pairs) / static_cast<double>(step);
    state.counters["swaps/step"] =
        static_cast<double>(f->physics.GetBroadPhase().mSwapCount) / static_cast<double>(step);
}
BENCHMARK(BM_HarnessStep)->Apply(Arguments);

// The same step with the pairs found by brute force: every ball against every object, then each ball's
// collisions and the free moves, in the same order.
void BM_BruteForceStep(benchmark::State& state)
{
    auto f =
        MakeField(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), state.range(2) != 0);
    std::vector<PhysObj*> objects;
    for (const RefPtr<PhysObj>& o : f->physics.GetObjects())
        objects.push_back(o.Get());
    std::vector<PhysObj*> candidates;
    int64_t step = 0;
    for (auto _ : state) {
        Kick(*f, step++);
        for (PhysObj* o : objects)
            o->Update();
        for (RefPtr<Ball>& ball : f->balls) {
            candidates.clear();
            for (PhysObj* o : objects) {
                const int kind = o->GetShapeKind();
                if (o == ball.Get() || kind < Lumo::SHAPE_ROUND || kind > Lumo::SHAPE_POLY)
                    continue;
                if (PhysObj::BoundsOverlap(*ball, *o) && ball->CanCollideWith(o))
                    candidates.push_back(o);
            }
            Ball::CheckCollisions(ball.Get(), candidates, nullptr);
        }
        for (RefPtr<Ball>& ball : f->balls)
            if (!ball->mMovedThisStep)
                ball->MoveByVelocity();
        benchmark::DoNotOptimize(candidates.data());
    }
    state.SetItemsProcessed(step);
}
BENCHMARK(BM_BruteForceStep)->Apply(Arguments);

constexpr float GUIDE_PEG_TOP = 200.0f;

struct GuideHost : Lumo::GameHost
{
    explicit GuideHost(Lumo::PhysicsHarness& h) : harness(h) { Lumo::SetGameHost(this); }
    ~GuideHost() override { Lumo::SetGameHost(nullptr); }
    Lumo::BroadPhase* GetBroadPhase() override { return &harness.GetBroadPhase(); }
    Lumo::PhysicsHarness& harness;
};

// One guide computation per iteration on a 400-peg board with 20 bricks, swept across the aim range;
// arguments: extended guide (300 steps instead of 200), super guide (runs on past the first hit).
void BM_GuidePrediction(benchmark::State& state)
{
    // The pegs leave the launcher's first 150 units clear, so the guide flies before its first hit.
    auto f = MakeField(0, 400, true, GUIDE_PEG_TOP);
    for (int i = 0; i < 20; i++) {
        RefPtr<Lumo::Brick> brick(new Lumo::Brick());
        brick->BuildShape();
        brick->SetPosition(40.0f + 30.0f * static_cast<float>(i), 470.0f - 8.0f * static_cast<float>(i % 4));
        f->physics.Add(brick.Get());
    }
    GuideHost host(f->physics);
    RefPtr<Lumo::Gun> gun(new Lumo::Gun());
    gun->SetPosition(325.0f, 30.0f);
    gun->LoadBall(new Ball(false));
    gun->mExtendedGuide = state.range(0) != 0;
    gun->SetSuperGuide(state.range(1) != 0);
    int64_t calls = 0;
    uint64_t points = 0;
    for (auto _ : state) {
        // Aims swept up to 1.3 radians either side of straight down.
        gun->SetAngle(4.712389f + 1.3f * std::sin(0.37f * static_cast<float>(calls)), true);
        gun->ComputeGuide();
        points += gun->mGuidePoints.size();
        calls++;
    }
    state.SetItemsProcessed(calls);
    state.counters["points/call"] = static_cast<double>(points) / static_cast<double>(calls);
}
BENCHMARK(BM_GuidePrediction)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->ArgNames({"extended", "super"});

// A soft white dot of the given size, standing in for the guide's art.
std::unique_ptr<Lumo::MemoryImage> GuideArt(int size)
{
    auto image = std::make_unique<Lumo::MemoryImage>();
    image->Allocate(size, size);
    uint32_t* px = image->GetPixels();
    const float c = static_cast<float>(size - 1) / 2.0f;
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++) {
            const float d = std::hypot(static_cast<float>(x) - c, static_cast<float>(y) - c) / (c + 0.5f);
            const uint32_t a = d >= 1.0f ? 0u : static_cast<uint32_t>(255.0f * (1.0f - d));
            px[y * size + x] = (a << 24) | 0xFFFFFFu;
        }
    image->OnPixelsChanged();
    return image;
}

// One frame's guide drawing on the software target (the rotated segment images, the arrow and the hit
// marker), from a guide computed once on the 400-peg board; argument: super guide (80 steps and the trail).
void BM_GuideDrawing(benchmark::State& state)
{
    auto f = MakeField(0, 400, true, GUIDE_PEG_TOP);
    GuideHost host(f->physics);
    RefPtr<Lumo::Gun> gun(new Lumo::Gun());
    gun->SetPosition(325.0f, 30.0f);
    gun->LoadBall(new Ball(false));
    gun->SetSuperGuide(state.range(0) != 0);
    gun->SetAngle(4.712389f + 0.4f, true);
    gun->ComputeGuide();
    auto rect = GuideArt(16), arrow = GuideArt(24), hit = GuideArt(24), point = GuideArt(8),
         alpha = GuideArt(12);
    Lumo::IMAGE_GUIDERECT = rect.get();
    Lumo::IMAGE_GUIDEARROW = arrow.get();
    Lumo::IMAGE_GUIDEHIT = hit.get();
    Lumo::IMAGE_GUIDEPOINT = point.get();
    Lumo::IMAGE_ALPHABALL = alpha.get();
    Lumo::MemoryImage canvas;
    canvas.Allocate(650, 560);
    Lumo::Graphics g(&canvas);
    for (auto _ : state) {
        gun->DrawGuide(g, true);
        benchmark::ClobberMemory();
    }
    Lumo::IMAGE_GUIDERECT = Lumo::IMAGE_GUIDEARROW = Lumo::IMAGE_GUIDEHIT = nullptr;
    Lumo::IMAGE_GUIDEPOINT = Lumo::IMAGE_ALPHABALL = nullptr;
    state.SetItemsProcessed(state.iterations());
    state.counters["points"] = static_cast<double>(gun->mGuidePoints.size());
}
BENCHMARK(BM_GuideDrawing)->Arg(0)->Arg(1)->ArgName("super");

} // namespace

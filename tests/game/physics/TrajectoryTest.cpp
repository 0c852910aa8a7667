#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <list>
#include <vector>

#include "game/physics/Ball.h"
#include "game/physics/Line.h"
#include "game/physics/Mover.h"
#include "game/physics/PhysObjFactory.h"
#include "game/physics/PhysicsHarness.h"

namespace {

using Lumo::Ball;
using Lumo::RefPtr;

// One shot through pegs, a swinging bumper, a ramp and walls; a hash of the ball's position and velocity
// bits over 600 steps. It changes with any contraction into fused multiply-adds, any double constant
// slipped into float arithmetic or any reordered operation: regenerate it only for an intended change of
// the physics, and say why in the commit.
void BuildShot(Lumo::PhysicsHarness& physics)
{
    auto line = [&](float x1, float y1, float x2, float y2) {
        RefPtr<Lumo::Line> l(new Lumo::Line());
        l->Init(x1, y1, x2, y2);
        physics.Add(l.Get());
    };
    line(0.0f, 0.0f, 0.0f, 480.0f);
    line(640.0f, 480.0f, 640.0f, 0.0f);
    line(380.0f, 330.0f, 520.0f, 300.0f);
    line(0.0f, 440.0f, 640.0f, 470.0f);
    line(0.0f, 0.0f, 640.0f, 0.0f);
    for (float x : {300.0f, 327.0f, 352.0f}) {
        RefPtr<Ball> peg(new Ball(true));
        peg->SetRadius(10.0f);
        peg->SetPosition(x, 140.0f + 0.3f * x);
        physics.Add(peg.Get());
    }
    RefPtr<Ball> bumper(new Ball(true));
    bumper->SetRadius(18.0f);
    bumper->SetPosition(330.0f, 260.0f);
    bumper->EnsureMover();
    bumper->GetMover()->mType = 6;
    bumper->GetMover()->mRadius = 40;
    bumper->GetMover()->mTime = 150;
    physics.Add(bumper.Get());
    RefPtr<Ball> ball(new Ball(false));
    ball->PlaceAt(325.0f, 30.0f);
    ball->SetVelocity(0.8f, 6.5f);
    physics.Add(ball.Get());
}

uint64_t Hash(uint64_t hash, const Ball& ball)
{
    for (float v : {ball.mPos.x, ball.mPos.y, ball.mVel.x, ball.mVel.y}) {
        uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        hash = (hash ^ bits) * 1099511628211ull;
    }
    return hash;
}

constexpr uint64_t HASH_START = 1469598103934665603ull;

uint64_t ShotHash()
{
    Lumo::PhysicsHarness physics;
    BuildShot(physics);
    const RefPtr<Ball> ball = physics.GetBalls().front();
    uint64_t hash = HASH_START;
    for (int step = 0; step < 600; step++) {
        physics.Step();
        hash = Hash(hash, *ball);
    }
    // The shot stays on the field throughout.
    EXPECT_EQ(physics.GetBalls().size(), 1u);
    return hash;
}

// Every object written and read back through its record, added in the same order.
void CopyInto(const Lumo::PhysicsHarness& from, Lumo::PhysicsHarness& to, int purpose)
{
    const int old = Lumo::gSyncPurpose;
    Lumo::gSyncPurpose = purpose;
    std::list<RefPtr<Lumo::PhysObj>> objects(from.GetObjects().begin(), from.GetObjects().end());
    Lumo::DataSync writer;
    Lumo::DataWriter* out = writer.WriteToMemory(32);
    writer.SetVersion(82);
    writer.SyncRefPtrList<Lumo::PhysObjMaker>(objects);
    std::vector<uint8_t> bytes(out->GetDataPtr(), out->GetDataPtr() + out->GetDataLen());
    Lumo::DataSync reader;
    reader.ReadFromMemory(bytes.data(), bytes.size(), false);
    reader.SetVersion(82);
    std::list<RefPtr<Lumo::PhysObj>> copies;
    reader.SyncRefPtrList<Lumo::PhysObjMaker>(copies);
    Lumo::gSyncPurpose = old;
    for (RefPtr<Lumo::PhysObj>& o : copies)
        to.Add(o.Get());
}

TEST(TrajectoryTest, GoldenShot)
{
    EXPECT_EQ(ShotHash(), 15220908226004109419ull);
}

// A snapshot restored, and the computer opponent's copy, run on bit for bit like the live board.
TEST(TrajectoryTest, CopiesRunOnLikeTheLiveBoard)
{
    for (int purpose : {0, 3}) {
        Lumo::PhysicsHarness live;
        BuildShot(live);
        for (int step = 0; step < 90; step++)
            live.Step();
        Lumo::PhysicsHarness copy;
        CopyInto(live, copy, purpose);
        ASSERT_EQ(copy.GetBalls().size(), 1u);
        uint64_t a = HASH_START, b = HASH_START;
        for (int step = 0; step < 300; step++) {
            live.Step();
            copy.Step();
            if (!live.GetBalls().empty())
                a = Hash(a, *live.GetBalls().front());
            if (!copy.GetBalls().empty())
                b = Hash(b, *copy.GetBalls().front());
        }
        EXPECT_EQ(a, b) << "purpose " << purpose;
    }
}

} // namespace

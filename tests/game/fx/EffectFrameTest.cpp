#include "EffectFixture.h"
#include "game/StandIns.h"
#include "game/board/Board.h"
#include "game/board/LogicMgr.h"
#include "game/physics/Ball.h"
#include "game/physics/Line.h"
#include "game/physics/PegInfo.h"
#include "graphics/ImageLib.h"
#include <array>
#include <cstdlib>
#include <gtest/gtest.h>

using namespace Lumo;

namespace {

// Whole frames of a few busy scenes, with both generators seeded, hashed in 2D and through the rasterizer.
// A change of any effect's look or motion, or of the shared random sequence, changes a hash. When a change
// is meant, the failure prints the new value to put in the table; LUMO_FRAME_DUMP=folder writes the frames
// as PNG files to look at.
class EffectFrameTest : public LumoTest::EffectFixture
{
protected:
    void Run(int updates)
    {
        for (int i = 0; i < updates; ++i)
            mBoard.Effects().Update(false);
    }
    void Dump(const std::string& path)
    {
        ImageLib::Image out;
        out.mWidth = WIDTH;
        out.mHeight = HEIGHT;
        out.mBits = std::make_unique<uint32_t[]>(out.PixelCount());
        for (size_t i = 0; i < out.PixelCount(); ++i)
            out.mBits[i] = mCanvas.GetPixels()[i] | 0xFF000000u;
        ImageLib::WritePNG(path, out);
    }
    Board mBoard{LumoTest::NoServices(), LumoTest::NoDialogs()};
};

struct Scene
{
    const char* name;
    void (*build)(EffectMgr&);
    int updates;
    uint64_t hash2D;
    uint64_t hash3D;
};

void FeverTrail(EffectMgr& mgr)
{
    // A ball's fever trail: hue-cycling marks every 4 units and pulsing sparkles around them.
    for (int i = 0; i < 60; ++i) {
        float x = 100.0f + 4.0f * i, y = 200.0f + 2.0f * i;
        Effect& mark = mgr.AddEffect(EFFECT_FEVER_TRAIL, x, y, y < 150 ? 2 : 0, false);
        mark.mIParam3 = 1;
        mark.mEndTick = 150;
        mark.mAge = -i / 4;
        Effect& spark = mgr.AddEffect(EFFECT_CURVE_TRAIL, x + i % 5 - 2, y + i % 3 - 1, 0, false);
        spark.mIParam1 = 1 + i % 2;
        spark.mIParam2 = i * 7;
        spark.mEndTick = 175;
        spark.mVx = -0.2f;
    }
}

const Scene SCENES[] = {
    {"large burst", [](EffectMgr& m) { m.AddLargeBurst(325, 280); }, 20, 0xd77d9f595c043a8, 0xe10621dba2c15ce5},
    {"fever trail", FeverTrail, 30, 0x42c7fb8e5b39e003, 0x2f315091d3fda803},
    {"debris spray", [](EffectMgr& m) { m.AddDebrisSpray(300, 300, 0.3f); }, 15, 0x5b61dc2ddf270904,
     0xf6beb8e52469c2da},
};

TEST_F(EffectFrameTest, ScenesHashAsRecorded)
{
    for (const Scene& scene : SCENES) {
        for (bool threeD : {false, true}) {
            mBoard.Effects().Clear();
            SeedRandom(42);
            SeedDrawRandom(42);
            scene.build(mBoard.Effects());
            Run(scene.updates);
            // Drawing never touches the game's generator: replays depend on it.
            EXPECT_EQ(LumoTest::CountDraws([&] { DrawAll(mBoard.Effects(), threeD); }, 11), 0) << scene.name;
            EXPECT_GT(LitCount(), 100) << scene.name;
            if (const char* dir = std::getenv("LUMO_FRAME_DUMP"))
                Dump(std::string(dir) + "/" + scene.name + (threeD ? "-3d" : "-2d") + ".png");
            EXPECT_EQ(Hash(), threeD ? scene.hash3D : scene.hash2D)
                << scene.name << (threeD ? " 3D" : " 2D") << ": 0x" << std::hex << Hash();
        }
    }
}

// A board in the fever with five balls bouncing through a box of pegs and two style shots, played until the
// trails, sparkles, smoke, bursts and style stars have built up (some 1,500 effects), then drawn whole: the heaviest frame of
// play, over every kind of draw the trails make.
TEST_F(EffectFrameTest, FeverBoardHashesAsRecorded)
{
    SeedRandom(7);
    SeedDrawRandom(7);
    for (const auto& [x1, y1, x2, y2] : {std::array{0.0f, 0.0f, 0.0f, 560.0f}, std::array{640.0f, 0.0f, 640.0f, 560.0f},
                                         std::array{0.0f, 540.0f, 640.0f, 540.0f}}) {
        RefPtr<Line> wall(new Line());
        wall->Init(x1, y1, x2, y2);
        mBoard.AddPhysObj(wall.Get());
    }
    for (int row = 0; row < 6; ++row)
        for (int column = 0; column < 10; ++column) {
            RefPtr<Ball> peg(new Ball(true));
            peg->SetPosition(40.0f + 56.0f * column + (row % 2) * 28.0f, 160.0f + 50.0f * row);
            peg->SetPeg(true);
            peg->GetPeg()->mType = column % 4 == 0 ? 2 : 1;
            peg->GetPeg()->mVariable = false;
            mBoard.AddPhysObj(peg.Get());
        }
    mBoard.Rules().SetState(LogicMgr::STATE_AIMING);
    for (int i = 0; i < 5; ++i) {
        RefPtr<Ball> ball(new Ball(false));
        ball->PlaceAt(100.0f + 100.0f * i, 60.0f);
        ball->SetVelocity(1.5f - 0.7f * i, 0.5f);
        mBoard.AddPhysObj(ball.Get());
    }
    mBoard.Rules().mFever = true;
    for (int step = 0; step < 120; ++step) {
        mBoard.StepPhysics(false);
        mBoard.Rules().AddFlightEffects();
        // Style shots on the way, whose stars circle where they were made.
        if (step == 95 || step == 105)
            mBoard.Effects().AddStyleStars(200.0f + step, 300.0f);
        mBoard.Effects().Update(false);
    }
    EXPECT_GT(mBoard.Effects().Count(), 1000u);
    // Among them the kinds whose draws the frame's roads treat apart: style stars, bursts and smoke.
    for (int32_t type : {EFFECT_STYLE_STAR, EFFECT_BURST_STAR, EFFECT_SMOKE_PUFF, EFFECT_CURVE_TRAIL})
        EXPECT_NE(mBoard.Effects().FindEffect(type), nullptr) << type;
    for (bool threeD : {false, true}) {
        DrawAll(mBoard.Effects(), threeD);
        EXPECT_GT(LitCount(), 5000);
        if (const char* dir = std::getenv("LUMO_FRAME_DUMP"))
            Dump(std::string(dir) + (threeD ? "/fever-board-3d.png" : "/fever-board-2d.png"));
        EXPECT_EQ(Hash(), threeD ? 0xf54f034b32f59f23ull : 0xc8a25c834d520bceull) << (threeD ? "3D" : "2D") << ": 0x" << std::hex << Hash();
    }
}

} // namespace

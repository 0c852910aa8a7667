#include "EffectFixture.h"
#include "display/D3DInterface.h"
#include "display/DDImage.h"
#include "display/DDInterface.h"
#include "game/StandIns.h"
#include "game/board/Board.h"
#include "game/board/LogicMgr.h"
#include "game/physics/Ball.h"
#include "game/physics/Line.h"
#include "game/physics/PegInfo.h"
#include "graphics/ImageLib.h"
#include "platform/Direct3D.h"
#include "platform/DirectDraw.h"
#include <SDL.h>
#include <array>
#include <bit>
#include <cstdlib>
#include <random>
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

// The manager hands neighbouring trails that draw as one turned picture on in runs, one per picture, between
// the runs of squares and the other effects' draws; the picture must come out as each effect drawing itself
// in turn leaves it. Random trails of every kind (squares, streaks, curves, stars, with speeds that leave some
// unturned or unscaled, places off the field or not to be drawn) mixed with other effects, over pictures
// that tell each other apart, in 2D and 3D.
TEST_F(EffectFrameTest, TrailsDrawnInRunsDrawWhatEachEffectDrawingItselfDraws)
{
    std::mt19937 rng(54);
    auto texels = [&](int w, int h) {
        std::vector<uint32_t> pixels(static_cast<size_t>(w * h));
        for (uint32_t& p : pixels)
            p = rng() | 0x40000000u;
        auto image = std::make_unique<MemoryImage>(&mApp);
        Fill(*image, w, h, pixels);
        return image;
    };
    Bind(IMAGE_CURVE, texels(12, 6));
    Bind(IMAGE_STREAK, texels(5, 9));
    Bind(IMAGE_SPACESTAR, texels(7, 7));
    auto uniform = [&](float low, float high) { return std::uniform_real_distribution<float>(low, high)(rng); };
    const int32_t kinds[] = {0, 1, 2, 4, 5, 12, 13};
    for (int round = 0; round < 12; ++round) {
        EffectMgr& mgr = mBoard.Effects();
        mgr.Clear();
        std::vector<Effect*> order;
        for (int i = 0; i < 400; ++i) {
            const float x = uniform(-40.0f, 690.0f), y = uniform(-40.0f, 600.0f);
            const int pick = static_cast<int>(rng() % 16);
            Effect& e = mgr.AddEffect(pick == 0 ? EFFECT_FEVER_TRAIL : pick == 1 ? EFFECT_SPACE_STAR : EFFECT_CURVE_TRAIL,
                                      x, y, 0, false);
            e.mIParam1 = 1 + static_cast<int>(rng() % 4);
            e.mIParam2 = static_cast<int32_t>(rng() & 0xFFFFFF);
            e.mIParam3 = static_cast<int32_t>(rng() % 40);
            e.mIParam4 = kinds[rng() % std::size(kinds)];
            e.mAge = static_cast<int32_t>(rng() % 60);
            e.mEndTick = e.mAge + 1 + static_cast<int32_t>(rng() % 80);
            // Still trails are neither turned nor stretched; some lie on an axis.
            const int motion = static_cast<int>(rng() % 8);
            e.mVx = motion == 0 ? 0.0f : motion == 1 ? 1.0f : uniform(-5.0f, 5.0f);
            e.mVy = motion == 0 ? 0.0f : uniform(-5.0f, 5.0f);
            if (rng() % 50 == 0)
                e.mX = 1e30f;
            order.push_back(&e);
        }
        for (bool threeD : {false, true}) {
            DrawAll(mgr, threeD);
            const std::vector<uint32_t> inRuns(mCanvas.GetPixels(), mCanvas.GetPixels() + WIDTH * HEIGHT);
            ClearCanvas();
            Graphics g(&mCanvas);
            g.mIs3D = threeD;
            const EffectContext context = mgr.Context();
            for (Effect* e : order)
                e->Draw(g, context);
            const uint32_t* alone = mCanvas.GetPixels();
            for (int i = 0; i < WIDTH * HEIGHT; ++i)
                ASSERT_EQ(inRuns[static_cast<size_t>(i)], alone[i])
                    << "round " << round << (threeD ? " 3D" : " 2D") << ", pixel " << i % WIDTH << "," << i / WIDTH;
        }
    }
}

// On the 3D screen the manager also hands on in runs the fever trail's marks, streaks and smoke puffs, each
// puff its own cell of the smoke picture, through the device in calls of many quads; the screen must come out
// as each effect drawing itself in turn leaves it. Random effects of those kinds (some past their last cell
// or shrunk away, some off the screen or not to be drawn) mixed with curve trails and normal-mode smoke,
// over pictures wider than the device's largest texture, so that cells fall on either side of a seam;
// through kept frames and drawn at once.
TEST_F(EffectFrameTest, MarksStreaksAndPuffsDrawnInRunsOnThe3DScreenDrawWhatEachEffectDrawingItselfDraws)
{
    std::mt19937 rng(19);
    auto texels = [&](int columns, int w, int h) {
        std::vector<uint32_t> pixels(static_cast<size_t>(columns * w * h));
        for (uint32_t& p : pixels)
            p = rng() % 4 == 0 ? 0u : rng();
        auto image = std::make_unique<MemoryImage>(&mApp);
        Fill(*image, columns * w, h, pixels);
        image->mNumCols = columns;
        return image;
    };
    Bind(IMAGE_SMOKE, texels(20, 7, 6));
    Bind(IMAGE_FEVERTRAIL, texels(1, 9, 9));
    Bind(IMAGE_STREAK, texels(1, 5, 9));
    Bind(IMAGE_CURVE, texels(1, 12, 6));
    Bind(IMAGE_SPACESTAR, texels(1, 70, 7));
    Platform::ResetDirect3DFaults();
    Platform::GetDirect3DFaults().mMaxTextureSize = 64;
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Window* window = SDL_CreateWindow("effects", 0, 0, 320, 240, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    mApp.mWidth = 320;
    mApp.mHeight = 240;
    {
        DDInterface display(&mApp);
        display.mIs3D = true;
        ASSERT_EQ(display.Init(SDL_GetWindowID(window), true), RESULT_OK) << display.mErrorString;
        auto screen = [&] {
            display.mD3DInterface->Flush();
            Platform::DDSurfaceDesc desc;
            desc.mSize = Platform::DDSURFACEDESC2_SIZE;
            EXPECT_EQ(display.mDrawSurface->Lock(nullptr, &desc, Platform::DDLOCK_WAIT, nullptr), Platform::DD_OK);
            std::vector<uint32_t> pixels;
            for (uint32_t y = 0; y < desc.mHeight; ++y) {
                const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(desc.mSurface) +
                                                                    static_cast<ptrdiff_t>(y) * desc.mPitch);
                pixels.insert(pixels.end(), row, row + desc.mWidth);
            }
            display.mDrawSurface->Unlock(nullptr);
            return pixels;
        };
        auto uniform = [&](float low, float high) { return std::uniform_real_distribution<float>(low, high)(rng); };
        const int32_t types[] = {EFFECT_SMOKE_PUFF, EFFECT_SMOKE_PUFF, EFFECT_SMOKE_PUFF, EFFECT_FEVER_TRAIL,
                                 EFFECT_FEVER_TRAIL, EFFECT_STREAK, EFFECT_CURVE_TRAIL, EFFECT_SMOKE};
        for (int round = 0; round < 24; ++round) {
            Platform::GetDirect3DFaults().mDrawAtOnce = round % 3 == 0;
            EffectMgr& mgr = mBoard.Effects();
            mgr.Clear();
            std::vector<Effect*> order;
            for (int i = 0; i < 300; ++i) {
                const int32_t type = types[rng() % std::size(types)];
                Effect& e = mgr.AddEffect(type, uniform(-30.0f, 350.0f), uniform(-30.0f, 270.0f), 0, false);
                e.mIParam1 = 1 + static_cast<int>(rng() % 4);
                e.mIParam2 = static_cast<int32_t>(rng() & 0xFFFFFF);
                e.mIParam3 = static_cast<int32_t>(rng() % 8);
                e.mIParam4 = type == EFFECT_CURVE_TRAIL ? 4 : 0;
                // Puffs past their last cell, marks shrunk to nothing.
                e.mAge = static_cast<int32_t>(type == EFFECT_SMOKE_PUFF ? rng() % 24 : rng() % 300);
                e.mEndTick = e.mAge + 1 + static_cast<int32_t>(rng() % 40);
                e.mVx = uniform(-5.0f, 5.0f);
                e.mVy = uniform(-5.0f, 5.0f);
                if (rng() % 60 == 0)
                    e.mX = rng() % 2 == 0 ? 1e30f : NAN;
                order.push_back(&e);
            }
            std::vector<uint32_t> screens[2];
            for (int road = 0; road < 2; ++road) {
                Graphics g(display.GetScreenImage());
                g.SetColor(Color(20, 30, 40));
                g.FillRect(0, 0, 320, 240);
                g.mIs3D = true;
                g.SetSmoothFilter(round % 2 == 0);
                if (road == 0) {
                    mgr.Draw(0, g);
                } else {
                    const EffectContext context = mgr.Context();
                    for (Effect* e : order)
                        e->Draw(g, context);
                }
                screens[road] = screen();
            }
            for (size_t i = 0; i < screens[0].size(); ++i)
                ASSERT_EQ(screens[0][i], screens[1][i]) << "round " << round << ", pixel " << i % 320 << "," << i / 320;
        }
    }
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    Platform::ResetDirect3DFaults();
}

// A box of pegs with five balls thrown into it and the fever on.
void BuildFeverBoard(Board& board)
{
    for (const auto& [x1, y1, x2, y2] : {std::array{0.0f, 0.0f, 0.0f, 560.0f}, std::array{640.0f, 0.0f, 640.0f, 560.0f},
                                         std::array{0.0f, 540.0f, 640.0f, 540.0f}}) {
        RefPtr<Line> wall(new Line());
        wall->Init(x1, y1, x2, y2);
        board.AddPhysObj(wall.Get());
    }
    for (int row = 0; row < 6; ++row)
        for (int column = 0; column < 10; ++column) {
            RefPtr<Ball> peg(new Ball(true));
            peg->SetPosition(40.0f + 56.0f * column + (row % 2) * 28.0f, 160.0f + 50.0f * row);
            peg->SetPeg(true);
            peg->GetPeg()->mType = column % 4 == 0 ? 2 : 1;
            peg->GetPeg()->mVariable = false;
            board.AddPhysObj(peg.Get());
        }
    board.Rules().SetState(LogicMgr::STATE_AIMING);
    for (int i = 0; i < 5; ++i) {
        RefPtr<Ball> ball(new Ball(false));
        ball->PlaceAt(100.0f + 100.0f * i, 60.0f);
        ball->SetVelocity(1.5f - 0.7f * i, 0.5f);
        board.AddPhysObj(ball.Get());
    }
    board.Rules().mFever = true;
}

// A board in the fever with five balls bouncing through a box of pegs and two style shots, played until the
// trails, sparkles, smoke, bursts and style stars have built up (some 1,500 effects), then drawn whole: the
// heaviest frame of play, over every kind of draw the trails make.
TEST_F(EffectFrameTest, FeverBoardHashesAsRecorded)
{
    SeedRandom(7);
    SeedDrawRandom(7);
    BuildFeverBoard(mBoard);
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

// Every field of every effect, layer by layer in order, and the next value of each generator (drawn, so the
// play goes on from there alike in every build).
uint64_t StateHash(EffectMgr& mgr)
{
    uint64_t h = 0xcbf29ce484222325ull;
    auto mix = [&h](uint32_t v) {
        for (int i = 0; i < 4; ++i, v >>= 8)
            h = (h ^ (v & 0xFFu)) * 0x100000001b3ull;
    };
    auto bits = [](float f) { return std::bit_cast<uint32_t>(f); };
    for (int layer = -1; layer <= 3; ++layer) {
        mix(static_cast<uint32_t>(mgr.Layer(layer).size()));
        for (const Effect& e : mgr.Layer(layer))
            for (uint32_t v : {static_cast<uint32_t>(e.mType), static_cast<uint32_t>(e.mAge),
                               static_cast<uint32_t>(e.mEndTick), bits(e.mX), bits(e.mY), bits(e.mVx),
                               bits(e.mVy), bits(e.mGravity), bits(e.mFParam1), bits(e.mFParam2),
                               static_cast<uint32_t>(e.mIParam1), static_cast<uint32_t>(e.mIParam2),
                               static_cast<uint32_t>(e.mIParam3), static_cast<uint32_t>(e.mIParam4),
                               static_cast<uint32_t>(e.mFullSpeed), static_cast<uint32_t>(e.mLayer)})
                mix(v);
    }
    mix(static_cast<uint32_t>(NextRandom()));
    mix(static_cast<uint32_t>(DrawRandom()));
    return h;
}

// The effects' states along a fever board's play, hashed every 20 steps: the walk may take faster roads for
// its numerous kinds, never leave other states or draw otherwise. The play passes normal updates, slow
// motion with full-speed effects among the rest, a held step, trail sparkles on a ball's very place, seekers
// that add to the layer being walked, and sparkles of every kind that curl round the balls.
TEST_F(EffectFrameTest, FeverBoardStatesHashAsRecordedAlongThePlay)
{
    SeedRandom(11);
    SeedDrawRandom(11);
    BuildFeverBoard(mBoard);
    EffectMgr& fx = mBoard.Effects();
    // Recorded from the walk that stepped every effect through the type table.
    const uint64_t RECORDED[] = {0x19900e43f853721bull, 0xe16b19d82db2147aull, 0xf837c56fb90b8801ull,
                                 0x287d8291b7819dfaull, 0xccbd76b131c8837dull, 0xc36f04d68b758654ull,
                                 0x31671feb3c5b2a81ull, 0xae375926576f8997ull, 0x5d95a81c18c682b1ull,
                                 0x33988d41272cbae1ull};
    auto fly = [&] {
        mBoard.StepPhysics(false);
        mBoard.Rules().AddFlightEffects();
    };
    // Added after the balls' step and before the walk, so that the walk sees the balls where they were added.
    auto addKinds = [&] {
        const Ball& ball = *mBoard.Balls().front();
        for (int i = 0; i < 12; ++i) {
            // On the ball's place and moving: the pick of that ball finds it at no distance.
            Effect& onBall =
                fx.AddEffect(EFFECT_CURVE_TRAIL, ball.GetX(), ball.GetY(), i % 2 == 0 ? 0 : 2, false);
            onBall.mIParam4 = CURVE_TRAIL_DECOR | 4 | (i % 2);
            onBall.mVx = 0.5f;
            onBall.mVy = -0.25f;
            onBall.mEndTick = 40 + i;
            // The game's kinds: a plain trail, and sparkles that pick their ball from the game's generator.
            Effect& plain = fx.AddEffect(EFFECT_CURVE_TRAIL, 50.0f * i, 100.0f + 20.0f * i, 0, i % 3 == 0);
            plain.mIParam4 = i % 4 == 0 ? 0 : 4 | (i % 2);
            plain.mVx = 1.0f - 0.2f * i;
            plain.mEndTick = 30 + 5 * i;
            plain.mFullSpeed = i % 5 == 0;
            // Seekers leave dots in their layer, and near the top in a later one.
            Effect& seeker = fx.AddEffect(EFFECT_PEG_SPARKLE, 60.0f + 45.0f * i, 80.0f + 30.0f * i, 0, false);
            seeker.mIParam3 = i;
            seeker.mEndTick = 50;
            seeker.mAge = 10 * (i % 3);
        }
    };
    for (int step = 0; step < 200; ++step) {
        if (step < 80 || step >= 140) {
            fly();
            if (step == 30 || step == 150)
                addKinds();
            fx.Update(false);
        } else if (step < 120) {
            // Slow motion: the whole step every fourth update, the fraction on every one.
            if (step % 4 == 0) {
                fly();
                fx.Update(true);
            }
            fx.UpdateScaled(0.25f);
        } else {
            if (step == 130)
                addKinds();
            mBoard.mSkipStep = true;
            fx.Update(false);
            mBoard.mSkipStep = false;
        }
        if (step % 20 == 19) {
            const uint64_t hash = StateHash(fx);
            EXPECT_EQ(hash, RECORDED[step / 20])
                << "step " << step << ", " << fx.Count() << " effects: 0x" << std::hex << hash;
        }
    }
}

} // namespace

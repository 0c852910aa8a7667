#include <gtest/gtest.h>

#include "DrawTestUtil.h"
#include "PhysTestUtil.h"
#include "game/data/ResourceBindings.h"
#include "game/physics/Ball.h"
#include "game/physics/Brick.h"
#include "game/physics/Emitter.h"
#include "game/physics/GameHost.h"
#include "game/physics/Gun.h"
#include "game/physics/Hole.h"
#include "game/physics/Mover.h"
#include "game/physics/PegInfo.h"
#include "game/physics/Poly.h"

namespace {

using Lumo::Image;
using Lumo::RefPtr;
using PhysTest::Canvas;
using PhysTest::HandleScope;
using PhysTest::SolidSheet;

// The eight peg cells: blue, orange, purple, green; then their lit colours.
const std::vector<uint32_t> PEG_COLOURS = {0x0000C0, 0xC06000, 0x800080, 0x00A000,
                                           0x4040FF, 0xFF9900, 0xFF40FF, 0x40FF40};

struct DrawHost : Lumo::GameHost
{
    DrawHost() { Lumo::SetGameHost(this); }
    ~DrawHost() override { Lumo::SetGameHost(nullptr); }
    bool IsColorBlind() const override { return mColorBlind; }
    int GetGuideRevealCounter() const override { return mReveal; }
    int GetRulesState() const override { return mState; }
    int GetRulesStateTimer() const override { return mTimer; }
    bool mColorBlind = false;
    int mReveal = 0;
    int mState = 0;
    int mTimer = 0;
};

TEST(ObjectDrawTest, RoundPegCellsByTypeAndState)
{
    auto sheet = SolidSheet(20, 20, 8, 1, PEG_COLOURS);
    auto cbSheet = SolidSheet(20, 20, 8, 1, {0x123456});
    HandleScope<Image> pegs(Lumo::IMAGE_BALLPEG, sheet.get());
    HandleScope<Image> cb(Lumo::IMAGE_BALLPEGCB, cbSheet.get());
    DrawHost host;
    for (int type = 1; type <= 4; type++)
        for (bool hit : {false, true}) {
            SCOPED_TRACE(testing::Message() << "type " << type << " hit " << hit);
            RefPtr<Lumo::Ball> peg = PhysTest::Peg(30.0f, 30.0f);
            peg->SetPeg(true);
            peg->SetPegType(type);
            peg->GetPeg()->SetHit(hit);
            Canvas canvas(60, 60);
            peg->Draw(canvas.G());
            EXPECT_COLOUR(canvas.At(30, 30), PEG_COLOURS[static_cast<size_t>(type - 1 + (hit ? 4 : 0))]);
            // A still peg drops the cell's one-pixel border: its corner stays at (20, 20) .. (37, 37).
            EXPECT_EQ(canvas.At(19, 19), 0u);
            EXPECT_EQ(canvas.At(38, 38), 0u);
        }
    // A moving peg draws the whole cell one unit up and left; colour-blind mode takes the other sheet.
    RefPtr<Lumo::Ball> moving = PhysTest::Peg(30.0f, 30.0f);
    moving->SetPeg(true);
    moving->EnsureMover();
    host.mColorBlind = true;
    Canvas canvas(60, 60);
    moving->Draw(canvas.G());
    EXPECT_COLOUR(canvas.At(19, 19), 0x123456u);
    EXPECT_COLOUR(canvas.At(30, 30), 0x123456u);
    // A peg of type 0 has no cell.
    RefPtr<Lumo::Ball> none = PhysTest::Peg(30.0f, 30.0f);
    none->SetPeg(true);
    none->GetPeg()->mType = 0;
    Canvas empty(60, 60);
    none->Draw(empty.G());
    EXPECT_EQ(empty.At(30, 30), 0u);
}

TEST(ObjectDrawTest, HighlightAndCountdownPulseAddWhite)
{
    auto sheet = SolidSheet(20, 20, 8, 1, PEG_COLOURS);
    HandleScope<Image> pegs(Lumo::IMAGE_BALLPEG, sheet.get());
    RefPtr<Lumo::Ball> peg = PhysTest::Peg(30.0f, 30.0f);
    peg->SetPeg(true);
    peg->GetPeg()->mHighlight = 1.0f;
    Canvas lit(60, 60);
    peg->Draw(lit.G());
    EXPECT_COLOUR(lit.At(30, 30), 0x0000FFu); // the cell added once more saturates its blue
    // The countdown pulse of an unlit peg adds the lit cell, and nothing during its quiet steps.
    peg->GetPeg()->mHighlight = 0.0f;
    peg->GetPeg()->StartCountdownGlow(1); // counter 49: 0 .. 9 quiet, then a ramp
    peg->GetPeg()->mPulseCounter = 5;
    Canvas quiet(60, 60);
    peg->Draw(quiet.G());
    EXPECT_COLOUR(quiet.At(30, 30), PEG_COLOURS[0]);
    peg->GetPeg()->mPulseCounter = 30;
    Canvas pulse(60, 60);
    peg->Draw(pulse.G());
    EXPECT_GT(pulse.At(30, 30) & 0xFFu, 0xC0u);
}

TEST(ObjectDrawTest, FeverBucketBlinksThroughItsColumns)
{
    auto bucket = SolidSheet(10, 10, 1, 2, {0xFF0000, 0x00FF00});
    auto label = SolidSheet(10, 4, 1, 2, {0x0000FF, 0xFFFF00});
    auto art = SolidSheet(4, 4, 1, 1, {0x808080});
    HandleScope<Image> b(Lumo::IMAGE_BBUCKET, bucket.get());
    HandleScope<Image> l(Lumo::IMAGE_BONUS5000, label.get());
    RefPtr<Lumo::Hole> hole(new Lumo::Hole());
    hole->SetPosition(50.0f, 60.0f);
    hole->mId = "fever";
    hole->mSubId = 1; // d = 20: the bucket's top at 60 - 45, the label's at 60 - 55
    hole->mScore = 5000;
    hole->mLoadedImage = art.get();
    for (int countdown : {0, 100, 89, 60}) {
        SCOPED_TRACE(countdown);
        hole->mEnteredCountdown = countdown;
        Canvas canvas(100, 100);
        hole->Draw(canvas.G());
        const bool lit = hole->IsBlinking();
        EXPECT_EQ(lit, countdown == 100 || countdown == 60);
        EXPECT_COLOUR(canvas.At(45, 16), lit ? 0x00FF00u : 0xFF0000u);
        EXPECT_COLOUR(canvas.At(45, 6), lit ? 0xFFFF00u : 0x0000FFu);
        EXPECT_COLOUR(canvas.At(50, 62), 0x808080u); // the hole's own image, 2 below its centre
    }
    hole->mLoadedImage = nullptr;
}

TEST(ObjectDrawTest, HoleWithoutArtDrawsItsPlainShape)
{
    RefPtr<Lumo::Hole> hole(new Lumo::Hole());
    hole->SetPosition(50.0f, 20.0f);
    hole->SetSize(60, 20);
    hole->mOutlineColor = 0xFF0000;
    hole->mSolidColor = 0x0000FF;
    Canvas canvas(100, 40);
    hole->Draw(canvas.G());
    EXPECT_EQ(canvas.At(50, 20), 0x0000FFu);
    EXPECT_EQ(canvas.At(20, 20), 0xFF0000u);
}

// A guide along the x axis without gravity: every drawn segment sits on a guide point.
struct GuideFixture : testing::Test
{
    void SetUp() override
    {
        mGravity = Lumo::gGravity;
        Lumo::gGravity = 0.0f;
        mGun = new Lumo::Gun();
        mGun->mMuzzleX = 10.0f;
        mGun->mMuzzleY = 20.0f;
        mGun->mAngle = 0.0f;
        mGun->mLaunchSpeed = 1.0f;
        for (int i = 0; i < 100; i++)
            mGun->mGuidePoints.push_back({10.0f + static_cast<float>(i) + 1.0f, 20.0f});
    }
    void TearDown() override { Lumo::gGravity = mGravity; }
    // The guide's segments (image colour 0x0000FF under the tint), arrow (0x00FF00) and hit (0xFF0000).
    void Draw(Canvas& canvas, bool showAim = true)
    {
        HandleScope<Image> r(Lumo::IMAGE_GUIDERECT, mRect.get());
        HandleScope<Image> a(Lumo::IMAGE_GUIDEARROW, mArrow.get());
        HandleScope<Image> h(Lumo::IMAGE_GUIDEHIT, mHit.get());
        mGun->DrawGuide(canvas.G(), showAim);
    }
    // Which image was drawn at guide point i: 'r', 'a', 'h' or '.' for nothing.
    static char Mark(Canvas& canvas, float x)
    {
        const uint32_t c = canvas.At(static_cast<int>(x), 20);
        if (c == 0)
            return '.';
        if (c & 0xFF)
            return 'r';
        return (c & 0xFF00) ? 'a' : 'h';
    }
    // The marks of the segments t = 6, 10, .. up to last, each read on its guide point t - 3.
    std::string Marks(Canvas& canvas, int last)
    {
        std::string marks;
        for (int t = 6; t <= last; t += 4)
            marks += Mark(canvas, mGun->mGuidePoints[static_cast<size_t>(t - 3)].x);
        return marks;
    }
    float mGravity = 0.05f;
    RefPtr<Lumo::Gun> mGun;
    std::unique_ptr<Lumo::MemoryImage> mRect = SolidSheet(3, 3, 1, 1, {0x0000FF});
    std::unique_ptr<Lumo::MemoryImage> mArrow = SolidSheet(3, 3, 1, 1, {0x00FF00});
    std::unique_ptr<Lumo::MemoryImage> mHit = SolidSheet(3, 3, 1, 1, {0xFF0000});
};

TEST_F(GuideFixture, SegmentsEveryFourStepsEndingInTheArrow)
{
    DrawHost host;
    Canvas canvas(160, 40);
    Draw(canvas);
    // Segments at t = 6, 10, .. 38 on guide points t - 3, the arrow at t = 42 (the first past 40).
    EXPECT_EQ(Marks(canvas, 50), "rrrrrrrrra..");
    EXPECT_COLOUR(canvas.At(14, 20), 0x000090u); // tinted 0x109090, additive on black
    EXPECT_EQ(Mark(canvas, mGun->mGuidePoints[5].x), '.');
}

TEST_F(GuideFixture, TheFirstHitEndsTheGuideWithItsMarker)
{
    DrawHost host;
    mGun->mFirstHitStep = 20;
    mGun->mFirstHitX = 120.0f;
    mGun->mFirstHitY = 20.0f;
    Canvas canvas(160, 40);
    Draw(canvas);
    EXPECT_EQ(Marks(canvas, 26), "rrrr..");
    EXPECT_EQ(Mark(canvas, 120.0f), 'h');
}

TEST_F(GuideFixture, RevealCounterUnrollsTheGuide)
{
    DrawHost host;
    struct Case
    {
        int reveal;
        const char* marks;
    } cases[] = {{5, "......"}, {12, "rr...."}, {15, "rrrrr."}, {0, "rrrrrr"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reveal);
        host.mReveal = c.reveal;
        Canvas canvas(160, 40);
        Draw(canvas);
        EXPECT_EQ(Marks(canvas, 26), c.marks);
    }
    host.mReveal = 0;
    Canvas hidden(160, 40);
    Draw(hidden, false);
    EXPECT_EQ(Mark(hidden, mGun->mGuidePoints[3].x), '.');
}

TEST_F(GuideFixture, SuperGuideTrailShowsThePathBeyondTheFirstHit)
{
    auto dotArt = SolidSheet(1, 1, 1, 1, {0xFFFFFF});
    HandleScope<Image> dot(Lumo::IMAGE_GUIDEPOINT, dotArt.get());
    DrawHost host;
    mGun->mSuperGuide = true; // as computed: the points stay
    mGun->mFirstHitStep = 5;
    mGun->mGuideNotCaptured = true;
    mGun->mFiredSpeed = 4.0f;
    struct Case
    {
        int state, reveal, timer;
        int first, used; // the points drawn: first .. used - 1
    } cases[] = {
        {1, 0, 0, 5, 100},   // aiming: from the first hit on
        {1, 12, 0, 5, 10},   // while the guide unrolls: the first 5N - 50 points
        {1, 8, 0, 0, 0},     // not yet
        {2, 0, 30, 20, 100}, // in play: the trail shortens behind the ball
        {3, 0, 0, 0, 0},     // after the shot: none
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << c.state << " reveal " << c.reveal);
        host.mState = c.state;
        host.mReveal = c.reveal;
        host.mTimer = c.timer;
        Canvas canvas(160, 40);
        mGun->DrawSuperGuideTrail(canvas.G());
        for (int i : {4, 5, 9, 10, 19, 20, 99}) {
            // Each dot lies one unit up and left of its point.
            const int x = static_cast<int>(mGun->mGuidePoints[static_cast<size_t>(i)].x) - 1;
            const bool drawn = canvas.At(x, 19) != 0;
            EXPECT_EQ(drawn, i >= c.first && i < c.used) << "point " << i;
        }
    }
}

TEST(ObjectDrawTest, BrickLookFollowsThePegState)
{
    // The look is built before any canvas: the span table is filled as the application does when it starts.
    Lumo::TriRaster::InitSpanTable();
    const std::vector<uint32_t> rows = {0x202080, 0x804020, 0x602060, 0x206020,
                                        0x4040FF, 0xFF8040, 0xFF40FF, 0x40FF40};
    auto sheet = SolidSheet(40, 16, 8, 1, rows);
    HandleScope<Image> bricks(Lumo::IMAGE_BRICK, sheet.get());
    RefPtr<Lumo::Brick> brick(new Lumo::Brick());
    brick->mBrickRotation = 0.0f;
    brick->mBrickType = 5; // a straight slab: length 40, thickness 20
    brick->mRadius = 40.0f;
    brick->BuildShape();
    brick->SetPosition(60.0f, 60.0f);
    brick->SetPeg(true);
    brick->SetPegType(2);
    ASSERT_NE(brick->GetLook(1), nullptr);
    EXPECT_EQ(brick->GetLook(0), nullptr); // only the look in use is built
    Canvas canvas(120, 120);
    brick->Draw(canvas.G());
    const int cx = static_cast<int>(brick->GetX());
    const int cy = static_cast<int>(brick->GetY());
    EXPECT_COLOUR(canvas.At(cx, cy), rows[1]);
    brick->GetPeg()->SetHit(true);
    brick->OnPegChanged(true);
    Canvas lit(120, 120);
    brick->Draw(lit.G());
    EXPECT_COLOUR(lit.At(cx, cy), rows[5]);
    EXPECT_EQ(lit.At(2, 2), 0u);

    // Lit and coloured: the glow look (twice the size) shines behind it in the peg's colour.
    auto glowSheet = SolidSheet(48, 24, 8, 1, {0xFFFFFF});
    HandleScope<Image> glows(Lumo::IMAGE_BRICKGLOW, glowSheet.get());
    Canvas back(120, 120);
    brick->DrawBack(back.G());
    ASSERT_NE(brick->GetLook(Lumo::Brick::GLOW_LOOK), nullptr);
    EXPECT_EQ(brick->GetLook(Lumo::Brick::GLOW_LOOK)->GetHeight(), 2 * 40 + 4); // the slab's 40, doubled
    EXPECT_COLOUR(back.At(cx, cy), 0xFF8800u);
    EXPECT_EQ(back.At(cx, cy - 30) & 0xFFu, 0u); // the glow reaches beyond the brick, orange only
    EXPECT_NE(back.At(cx, cy - 30), 0u);

    // A brick far too large for a look gets none and draws nothing.
    RefPtr<Lumo::Brick> huge(new Lumo::Brick());
    huge->mRadius = 9000.0f;
    huge->mThickness = 9000.0f;
    huge->SetPeg(true);
    huge->BuildShape();
    EXPECT_EQ(huge->GetLook(0), nullptr);
    Canvas none(20, 20);
    huge->Draw(none.G());
}

// The span table is filled once, at start-up; drawing only reads it, so looks can be built on two threads
// at once. Run in a fresh process, where nothing has drawn yet.
TEST(ObjectDrawTest, BuildingALookNeverWritesTheSpanTable)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            auto sheet = SolidSheet(40, 16, 8, 1, {0x202080});
            HandleScope<Image> bricks(Lumo::IMAGE_BRICK, sheet.get());
            Lumo::TriRaster::ClearSpanTable(); // a table left as it is: nothing may fill it behind our back
            RefPtr<Lumo::Brick> brick(new Lumo::Brick());
            brick->mBrickRotation = 0.0f;
            brick->mBrickType = 5;
            brick->mRadius = 40.0f;
            brick->BuildShape();
            brick->SetPosition(60.0f, 60.0f);
            brick->SetPeg(true);
            brick->SetPegType(2);
            const bool built = brick->GetLook(1) != nullptr;
            bool untouched = true;
            for (int i = 0; i < Lumo::SPAN_TABLE_SIZE; ++i)
                untouched = untouched && Lumo::TriRaster::GetSpanEntry(i) == nullptr;
            std::exit(!built ? 2 : untouched ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(ObjectDrawTest, PolygonFlashScheduleAndPlainView)
{
    auto art = SolidSheet(10, 10, 1, 1, {0x404040});
    RefPtr<Lumo::Poly> poly(new Lumo::Poly(20.0f, 20.0f, 11.0f, 11.0f));
    poly->mLoadedImage = art.get();
    std::string lit;
    for (int flash = 100; flash >= 0; flash--) {
        poly->mFlashSteps = flash;
        Canvas canvas(50, 50);
        poly->Draw(canvas.G());
        lit += PhysTest::Near(canvas.At(25, 25), 0x404040u) ? '-' : 'F';
    }
    // Counts 99..80, 59..40 and 19..1 are highlighted.
    const std::string expected = "-" + std::string(20, 'F') + std::string(20, '-') + std::string(20, 'F') +
                                 std::string(20, '-') + std::string(19, 'F') + "-";
    EXPECT_EQ(lit, expected);

    poly->mFlashSteps = 0;
    poly->mSolidColor = 0x00FF00;
    poly->mOutlineColor = 0;
    Lumo::gEditorViewMode = Lumo::EDITOR_VIEW_PLAIN;
    Canvas plain(50, 50);
    poly->Draw(plain.G());
    Lumo::gEditorViewMode = Lumo::EDITOR_VIEW_OUTLINE;
    Canvas outlined(50, 50);
    poly->Draw(outlined.G());
    Lumo::gEditorViewMode = Lumo::EDITOR_VIEW_NORMAL;
    EXPECT_EQ(plain.At(25, 25), 0x00FF00u); // the fill, not the image
    EXPECT_COLOUR(outlined.At(25, 25), 0x404040u);
    EXPECT_EQ(outlined.At(20, 25), 0xFFFFFFu);
    poly->mLoadedImage = nullptr;
}

TEST(ObjectDrawTest, TiledRectangleCutsItsLastTiles)
{
    auto art = SolidSheet(10, 10, 1, 1, {0x505050});
    RefPtr<Lumo::Poly> poly(new Lumo::Poly(20.0f, 20.0f, 26.0f, 16.0f)); // R = (20, 20, 25, 15)
    poly->mLoadedImage = art.get();
    poly->mImageTile = true;
    Canvas canvas(80, 60);
    poly->Draw(canvas.G());
    for (int x : {20, 29, 30, 44})
        EXPECT_COLOUR(canvas.At(x, 34), 0x505050u) << x;
    EXPECT_EQ(canvas.At(45, 25), 0u);
    EXPECT_EQ(canvas.At(25, 35), 0u);
    poly->mLoadedImage = nullptr;
}

TEST(ObjectDrawTest, ImagesTurnAboutTheObjectsPoint)
{
    auto art = SolidSheet(4, 4, 1, 1, {0x606060});
    RefPtr<Lumo::Poly> poly(new Lumo::Poly(45.0f, 45.0f, 11.0f, 11.0f)); // the point at (50, 50)
    poly->mLoadedImage = art.get();
    poly->mImageDx = 10.0f;
    Canvas straight(100, 100);
    poly->Draw(straight.G());
    EXPECT_COLOUR(straight.At(60, 50), 0x606060u);
    EXPECT_EQ(straight.At(40, 50), 0u);
    // Half a turn swings the offset image round to the other side of the point.
    poly->mDrawRotation = 3.1415927f;
    Canvas turned(100, 100);
    poly->Draw(turned.G());
    EXPECT_COLOUR(turned.At(40, 50), 0x606060u);
    EXPECT_EQ(turned.At(60, 50), 0u);
    poly->mLoadedImage = nullptr;
}

TEST(ObjectDrawTest, FadeShowsAGrowingPartOfTheImage)
{
    auto art = SolidSheet(10, 10, 1, 1, {0x404040});
    RefPtr<Lumo::Poly> poly(new Lumo::Poly(20.0f, 20.0f, 11.0f, 11.0f));
    poly->mLoadedImage = art.get();
    poly->mGrowType = 4;   // the part grows from the right edge
    poly->mFadeSteps = 15; // a fade-in a quarter done: 2 columns of 10 shown
    Canvas canvas(50, 50);
    poly->Draw(canvas.G());
    EXPECT_COLOUR(canvas.At(29, 25), 0x404040u);
    EXPECT_EQ(canvas.At(27, 25), 0u);
    poly->mLoadedImage = nullptr;
}

TEST(ObjectDrawTest, EmitterDrawsItsParticlesOnlyWhenAllowed)
{
    auto dot = SolidSheet(2, 2, 1, 1, {0xFFFFFF});
    RefPtr<Lumo::Emitter> emitter(new Lumo::Emitter());
    emitter->SetMax(4);
    emitter->mParticleImage = dot.get();
    emitter->mOutlineColor = 0;
    emitter->mRandomStart = false;
    emitter->mAdditive = false;
    emitter->SetPosition(30.0f, 30.0f);
    Lumo::EmitterParticle* particle = emitter->SpawnParticle();
    ASSERT_NE(particle, nullptr);
    particle->mX = 30.0f;
    particle->mY = 30.0f;
    Canvas off(60, 60);
    emitter->Draw(off.G());
    EXPECT_EQ(off.At(30, 30), 0u); // no 3D, no software rate: nothing
    emitter->mForceDraw = true;
    Canvas on(60, 60);
    emitter->Draw(on.G());
    EXPECT_NE(on.At(30, 30), 0u);
    EXPECT_EQ(on.At(40, 40), 0u);
}

TEST(ObjectDrawTest, ParticlesFadeInAndOutOverTheirLife)
{
    auto dot = SolidSheet(2, 2, 1, 1, {0xFFFFFF});
    RefPtr<Lumo::Emitter> emitter(new Lumo::Emitter());
    emitter->SetMax(1);
    emitter->mParticleImage = dot.get();
    Lumo::EmitterParticle* p = emitter->SpawnParticle();
    ASSERT_NE(p, nullptr);
    p->mX = p->mY = 10.0f;
    // Drawn through the transform (the software stretch leaves tints out). Life 75; fade-in over 10 steps,
    // fade-out from step 50.
    p->mOrient = true;
    struct Case
    {
        int age;
        int grey;
    } cases[] = {{5, 127}, {10, 255}, {30, 255}, {60, 153}, {74, 10}};
    ASSERT_EQ(p->mLife, 75);
    ASSERT_EQ(p->mFadeIn, 10);
    ASSERT_EQ(p->mFadeOutStart, 50);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.age);
        p->mAge = c.age;
        Canvas canvas(20, 20);
        p->Draw(canvas.G(), 0.0f, 0.0f);
        const uint32_t g = static_cast<uint32_t>(c.grey);
        EXPECT_COLOUR(canvas.At(10, 10), (g << 16) | (g << 8) | g);
    }
    // Attached emitters draw their particles relative to their point.
    Canvas moved(40, 40);
    p->mAge = 30;
    p->Draw(moved.G(), 20.0f, 5.0f);
    EXPECT_NE(moved.At(30, 15), 0u);
}

TEST(ObjectDrawTest, LinesAndMoverPathsDrawInTheirColours)
{
    RefPtr<Lumo::Line> line = PhysTest::Segment(5.0f, 10.0f, 45.0f, 10.0f);
    line->mOutlineColor = 0x00FFFF;
    Canvas canvas(60, 60);
    line->Draw(canvas.G());
    EXPECT_EQ(canvas.At(25, 10), 0x00FFFFu);
    canvas.G().SetColor(Lumo::Color(255, 0, 0));
    line->DrawEditOutline(canvas.G());
    EXPECT_EQ(canvas.At(25, 13), 0xFF0000u);
    EXPECT_EQ(canvas.At(25, 7), 0xFF0000u);

    RefPtr<Lumo::Ball> peg = PhysTest::Peg(30.0f, 40.0f);
    peg->EnsureMover();
    peg->GetMover()->mType = 2; // side to side
    peg->GetMover()->mRadius = 10;
    const Lumo::Vector2 current = peg->GetMover()->mCurrent;
    canvas.G().SetColor(Lumo::Color(0, 255, 0));
    peg->DrawMoverPath(canvas.G());
    EXPECT_EQ(peg->GetMover()->mCurrent, current);
    int lit = 0;
    for (int x = 0; x < 60; x++)
        lit += canvas.At(x, 40) == 0x00FF00u ? 1 : 0;
    EXPECT_GE(lit, 15);
}

TEST(ObjectDrawTest, ColourBlindIconStaysUpright)
{
    const int cases[][2] = {{10, 280}, {190, 280}, {-90, 360}, {0, 270}, {-180, 270}, {725, 275}};
    for (const auto& c : cases)
        EXPECT_EQ(Lumo::Brick::IconTurnDegrees(static_cast<float>(c[0])), c[1]) << c[0];
}

TEST(ObjectDrawTest, MovingBallDrawsWhereItIsShown)
{
    auto ballArt = SolidSheet(12, 12, 1, 1, {0xE0E0E0});
    HandleScope<Image> ball(Lumo::IMAGE_BALL, ballArt.get());
    RefPtr<Lumo::Ball> b(new Lumo::Ball(false));
    b->PlaceAt(30.0f, 30.0f);
    b->mDrawPos = {60.0f, 30.0f}; // between two steps in slow motion
    Canvas canvas(100, 60);
    b->Draw(canvas.G());
    EXPECT_COLOUR(canvas.At(60, 30), 0xE0E0E0u);
    EXPECT_EQ(canvas.At(30, 30), 0u);
    b->mIsRound = true; // held in the launcher: drawn at its position
    Canvas held(100, 60);
    b->Draw(held.G());
    EXPECT_COLOUR(held.At(30, 30), 0xE0E0E0u);
    b->mIsCompanion = true;
    Canvas companion(100, 60);
    b->Draw(companion.G());
    EXPECT_EQ(companion.At(30, 30), 0u);
}

// Sparks draw over the peg at its centre and over the ball one unit down and right; the ball's overlay then
// takes the scale of its kind for the next frame.
TEST(ObjectDrawTest, SparkOverlaysDrawOverPegsAndBalls)
{
    auto sparkArt = SolidSheet(8, 8, 1, 2, {0xFFFFFF});
    auto pegArt = SolidSheet(20, 20, 1, 8, {0x000040});
    HandleScope<Image> sparks(Lumo::IMAGE_LIGHTNING_BALLSPARK, sparkArt.get());
    HandleScope<Image> pegs(Lumo::IMAGE_BALLPEG, pegArt.get());
    RefPtr<Lumo::Ball> peg = PhysTest::Peg(30.0f, 30.0f);
    peg->SetPeg(true);
    Canvas plain(60, 60);
    peg->Draw(plain.G());
    EXPECT_COLOUR(plain.At(30, 30), 0x000040u);
    peg->GetPeg()->mSparks = std::make_unique<Lumo::BallSparks>();
    peg->GetPeg()->mSparks->mSparks = {{0.0f, 30}};
    Canvas sparked(60, 60);
    peg->Draw(sparked.G());
    EXPECT_GT(sparked.At(30, 30) >> 16, 0x80u); // white added over the dark cell
    EXPECT_COLOUR(sparked.At(30, 20), 0x000040u);

    for (bool fireball : {false, true}) {
        RefPtr<Lumo::Ball> b(new Lumo::Ball(false));
        b->PlaceAt(40.0f, 30.0f);
        b->mDrawPos = b->mPos;
        b->mPassThrough = fireball;
        if (fireball)
            b->SetRadius(14.0f);
        b->mSparks = std::make_unique<Lumo::BallSparks>();
        b->mSparks->mSparks = {{0.0f, 30}};
        Canvas canvas(80, 60);
        b->Draw(canvas.G());
        EXPECT_GT(canvas.At(44, 34) >> 16, 0x80u) << fireball;
        EXPECT_EQ(canvas.At(36, 26), 0u) << fireball; // centred one unit down and right of (40, 30)
        EXPECT_FLOAT_EQ(b->mSparks->mScale, fireball ? 0.65f : 0.4f);
    }
}

TEST(ObjectDrawTest, GlowBehindLitColouredPegs)
{
    auto glowArt = SolidSheet(20, 20, 1, 1, {0xFFFFFF});
    HandleScope<Image> glow(Lumo::IMAGE_PEGGLOW, glowArt.get());
    struct Case
    {
        int type;
        bool hit;
        uint32_t colourMask; // the channels that light up
    } cases[] = {{2, true, 0xFFFF00}, {3, true, 0xFFFFFF}, {4, true, 0x00FF00}, {2, false, 0}, {1, true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " hit " << c.hit);
        RefPtr<Lumo::Ball> peg = PhysTest::Peg(30.0f, 30.0f);
        peg->SetPeg(true); // no shadow art bound: only the glow shows
        peg->SetPegType(c.type);
        peg->GetPeg()->SetHit(c.hit);
        Canvas canvas(60, 60);
        peg->DrawBack(canvas.G());
        const uint32_t at = canvas.At(30, 30);
        EXPECT_EQ(at != 0, c.colourMask != 0);
        EXPECT_EQ(at & ~c.colourMask, 0u);
    }
}

TEST(ObjectDrawTest, PulseCellsRunForwardOrBack)
{
    auto pulseArt = SolidSheet(10, 10, 1, 2, {0x400000, 0x004000});
    HandleScope<Image> pulse(Lumo::IMAGE_PULSE_NORMAL, pulseArt.get());
    struct Case
    {
        int kind, counter;
        uint32_t colour;
    } cases[] = {{0, 1, 0x400000}, {0, 3, 0x004000}, {0, 4, 0},
                 {2, 1, 0x004000}, {2, 3, 0x400000}, {10, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " counter " << c.counter);
        RefPtr<Lumo::Ball> peg = PhysTest::Peg(30.0f, 30.0f);
        peg->SetPeg(true);
        peg->GetPeg()->mPulseKind = c.kind;
        peg->GetPeg()->mPulseCounter = c.counter;
        Canvas canvas(60, 60);
        peg->DrawPegInfo(canvas.G());
        EXPECT_COLOUR(canvas.At(30, 30), c.colour);
    }
}

} // namespace

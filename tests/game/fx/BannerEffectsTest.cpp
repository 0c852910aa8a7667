/*
 * Checks the timing, poses and drawing of the large banner effects on a real Board whose EffectMgr
 * creates and updates them. A typical test adds an effect, overwrites its age, end tick or
 * parameters to reach the moment of interest, then either runs Update or asks a pose function or
 * DrawAlone directly. The meaning of the mIParam fields depends on the effect's type, so the
 * numbers set here are only valid for the type they are set on. Sound ids, the game host and the
 * backdrop source are globals; the tests that change the ids or the source put them back. The last
 * test pins whole frames by hash.
 */
#include "game/fx/BannerEffects.h"
#include "game/StandIns.h"
#include "EffectFixture.h"
#include "game/board/Board.h"
#include "game/fx/EffectMgr.h"
#include "game/fx/EffectTypes.h"
#include "game/fx/SoundMgr.h"
#include "game/physics/Ball.h"
#include <gtest/gtest.h>
#include <set>

using namespace Lumo;

namespace {

// Gives each test a fresh Board and with it a fresh EffectMgr. References returned by the Add
// calls point at effects held by that manager, so they must not be used after Clear or after the
// effect has ended.
class BannerEffectsTest : public LumoTest::EffectFixture
{
protected:
    BannerEffectsTest() : mBoard(LumoTest::NoServices(), LumoTest::NoDialogs()) {}
    EffectMgr& Effects() { return mBoard.Effects(); }
    // The only effect of the type, or null.
    Effect* Find(int32_t type) { return Effects().FindEffect(type); }
    // Must stay declared before mHostBack: members are initialised in order, and the Board's
    // constructor would otherwise put its own host over the test's.
    Board mBoard;
    // The Board installs its own host; the test's switches the acceleration.
    bool mHostBack = (SetGameHost(&mHost), true);
};

} // namespace

TEST_F(BannerEffectsTest, CoinNeverShowsItsEdgeAndLandsOnItsSideInItsLastTicks)
{
    for (bool heads : {true, false}) {
        SCOPED_TRACE(heads);
        Effects().Clear();
        Effect& coin = Effects().AddCoinToss(325, 300, heads);
        // Fixes the start so that the first steps are known. 80 + 9 = 89 falls within the skipped
        // 88 to 92 and becomes 93, and the next tick gives 102.
        coin.mIParam1 = 80;
        std::vector<int> angles;
        int landedAt = -1;
        // The limit of 250 ends the loop even if the coin never lands; landedAt then stays -1 and
        // the assertion after the loop fails.
        for (int tick = 0; tick < 250 && landedAt < 0; ++tick) {
            int before = coin.mIParam1;
            Effects().Update(false);
            // The field changes its meaning here: it holds the angle while the coin spins, and
            // minus the age of landing from then on. A negative value is therefore the sign that
            // it has landed.
            if (coin.mIParam1 < 0) {
                landedAt = coin.mAge;
                // It lands as it passes 360 (heads) or 180 (tails), the update that would show the new angle.
                int next = NextCoinAngle(before);
                // For heads, passing 360 shows as an angle smaller than the one before, as in 355
                // to 4. For tails, the step must start at or below 180 and reach or cross it.
                EXPECT_TRUE(heads ? next < before : (before <= 180 && next >= 180)) << before;
                break;
            }
            angles.push_back(coin.mIParam1);
        }
        ASSERT_GT(landedAt, 100) << "only in its last 150 ticks";
        EXPECT_EQ(Find(EFFECT_COIN_TOSS)->mIParam1, -landedAt);
        // 80 -> 93 (skips 89), then +9 a tick, 273 in place of 264 + 9 ... 268-272, around past 360.
        EXPECT_EQ(angles[0], 93);
        EXPECT_EQ(angles[1], 102);
        for (size_t i = 0; i < angles.size(); ++i) {
            int a = angles[i];
            EXPECT_FALSE((a >= 88 && a <= 92) || (a >= 268 && a <= 272)) << a;
            if (i > 0) {
                // Adding 360 before the remainder keeps the step positive across the wrap: 4 - 355
                // + 360 = 9.
                int step = (a - angles[i - 1] + 360) % 360;
                // A longer step is allowed only where an edge was skipped. The longest is 14, from
                // 79 to 93 or from 259 to 273.
                EXPECT_TRUE(step == 9 || (step > 9 && step <= 14 && (a == 93 || a == 273)))
                    << angles[i - 1] << " " << a;
            }
        }
    }
    // The table of the skipped edges.
    struct Row
    {
        int from, to;
    };
    // 79 and 83 are the first and last angles whose step would land in 88 to 92, and 84 already
    // reaches 93 by itself. 259, 263 and 264 are the same three cases for the other edge; 355
    // wraps and 350 stops just short of wrapping.
    for (const Row& r : {Row{79, 88 + 5}, Row{83, 93}, Row{84, 93}, Row{259, 268 + 5}, Row{263, 273},
                         Row{264, 273}, Row{355, 4}, Row{350, 359}})
        EXPECT_EQ(NextCoinAngle(r.from), r.to) << r.from;
}

TEST_F(BannerEffectsTest, AcedRibbonGivesWayToTheBlueOneAndBothLeaveForTheirCorners)
{
    Effect& aced = Effects().AddRibbon(0, 325, 320, 2);
    struct Pose
    {
        int age;
        bool threeD;
        float x, y, scale;
        // Cut down to a whole number, not rounded: halfway through the 20-tick fade, 255 * 10 / 20
        // is 127.5 and gives 127.
        int alpha;
    };
    auto check = [](Effect& e, const Pose& p) {
        // The pose is read at a borrowed age, which is put back afterwards, so checking poses does
        // not move the effect on in its real life.
        int saved = e.mAge;
        e.mAge = p.age;
        RibbonPose pose;
        ASSERT_TRUE(GetRibbonPose(e, p.threeD, pose)) << p.age;
        EXPECT_FLOAT_EQ(pose.x, p.x) << p.age;
        EXPECT_FLOAT_EQ(pose.y, p.y) << p.age;
        EXPECT_FLOAT_EQ(pose.scale, p.scale) << p.age;
        EXPECT_EQ(pose.alpha, p.alpha) << p.age;
        e.mAge = saved;
    };
    // Popping in: fading over 20 ticks, in 3D growing to 1.6 and settling at 1 by 30.
    for (const Pose& p : {Pose{10, false, 325, 320, 1.0f, 127}, Pose{10, true, 325, 320, 0.85f, 127},
                          Pose{20, true, 325, 320, 1.6f, 255}, Pose{25, true, 325, 320, 1.3f, 255},
                          Pose{40, true, 325, 320, 1.0f, 255}})
        check(aced, p);

    // The aced ribbon's age reads 0 right after this loop, which shows that the change to two
    // ribbons comes in its last update.
    for (int i = 0; i < 81; ++i)
        Effects().Update(false);
    std::vector<Effect*> ribbons;
    Effects().GetRibbons(ribbons);
    ASSERT_EQ(ribbons.size(), 2u);
    // The ribbons are listed with the older one first, so the second is the one that has just been
    // made.
    Effect& blue = *ribbons[1];
    EXPECT_EQ(aced.mIParam3, 1);
    EXPECT_EQ(aced.mIParam4, 20);
    // The slide is timed from this restart. At age 10, half of its 20 ticks, x is (325 + 175) / 2
    // = 250, y is (320 + 280) / 2 = 300 and the scale is (1 + 0.85) / 2 = 0.925.
    EXPECT_EQ(aced.mAge, 0);
    EXPECT_EQ(blue.mIParam3, 0);
    EXPECT_EQ(blue.mIParam4, 254);
    EXPECT_FLOAT_EQ(blue.mX, 465.0f);
    // Sliding to the left slot over 20 ticks in 3D; there at once in 2D.
    for (const Pose& p : {Pose{0, true, 325, 320, 1.0f, 255}, Pose{10, true, 250, 300, 0.925f, 255},
                          Pose{20, true, 175, 280, 0.85f, 255}, Pose{5, false, 175, 280, 0.85f, 255}})
        check(aced, p);
    check(blue, Pose{40, true, 465, 280, 0.85f, 255});

    // The rules give both an end: they fly to the top corners and set their markers on arrival.
    for (int i = 0; i < 40; ++i)
        Effects().Update(false);
    // The flight takes the last 20 ticks before the end tick, so setting the end 20 ahead starts
    // it now. Ten ticks in, the aced ribbon is halfway from its slot to the corner: x is (-50 +
    // 175) / 2 = 62.5 and y is (-16 + 280) / 2 = 132.
    aced.mEndTick = aced.mAge + 20;
    blue.mEndTick = blue.mAge + 20;
    check(aced, Pose{aced.mAge + 10, false, (-50 + 175) / 2.0f, (-16 + 280) / 2.0f, 0.475f, 255});
    check(blue, Pose{blue.mAge + 10, false, (685 + 465) / 2.0f, (-16 + 280) / 2.0f, 0.475f, 255});
    // Checked just before the flight, so that the markers seen after it can only have been set by
    // the arrival.
    EXPECT_FALSE(mBoard.mAcedMarker);
    for (int i = 0; i < 20; ++i)
        Effects().Update(false);
    EXPECT_TRUE(mBoard.mAcedMarker);
    EXPECT_TRUE(mBoard.mRibbonMarker);
    RibbonPose gone;
    // A false result is how the function reports that the ribbon has left and there is no pose to
    // draw.
    EXPECT_FALSE(GetRibbonPose(aced, true, gone));
}

TEST_F(BannerEffectsTest, FeverLetterParticlesLandOnOpaqueGlyphPixels)
{
    // Ten 20 x 20 glyph cells, clear but for their strokes (the neighbours' strokes must never count).
    const int CW = 20, CH = 20;
    std::vector<uint32_t> pixels(static_cast<size_t>(10 * CW * CH), 0);
    auto opaque = [&](int cell, int x, int y) {
        // Squared distances of 25 to 64 make a ring from radius 5 to 8 around (10, 10). It ends at
        // y 18, one row short of the bottom row that the markers are checked against, hence the
        // stem.
        int dx = x - 10, dy = y - 10, d2 = dx * dx + dy * dy;
        // Cell 3 is a ring on a stem that reaches the bottom row; the others a line at their left edge.
        return cell == 3 ? ((d2 >= 25 && d2 <= 64) || (x == 10 && y >= 15)) : (x == 0);
    };
    for (int cell = 0; cell < 10; ++cell)
        for (int y = 0; y < CH; ++y)
            for (int x = 0; x < CW; ++x)
                if (opaque(cell, x, y))
                    pixels[static_cast<size_t>(y * 10 * CW + cell * CW + x)] = 0xFFFFFFFF;
    auto glyphs = std::make_unique<MemoryImage>(&mApp);
    Fill(*glyphs, 10 * CW, CH, pixels);
    glyphs->mNumCols = 10;
    Bind(IMAGE_XFEVER, std::move(glyphs));

    Effect& letter = Effects().AddEffect(EFFECT_FEVER_LETTER, 300, 200, 3, false);
    // Selects glyph cell 3, the only one with a different shape, so that a particle taken from a
    // wrong cell would miss the ring and the stem.
    letter.mIParam3 = 3;
    const float px = 300, py = 200;
    for (int32_t type : {EFFECT_SMOKE, EFFECT_LETTER_EMBER, EFFECT_LETTER_MARKER})
        EmitFromLetter(letter, Effects(), 60, type, px, py, 100);
    int seen = 0;
    std::set<int32_t> types;
    for (const Effect& e : Effects().Layer(3)) {
        if (e.mType == EFFECT_FEVER_LETTER)
            continue;
        ++seen;
        types.insert(e.mType);
        // Turns a board position back into a pixel of the cell. The letter is centred on (300,
        // 200), so the cell starts at (290, 190), and a particle at (300, 209) belongs to pixel
        // (10, 19).
        int ox = static_cast<int>(e.mX) - static_cast<int>(px - CW / 2);
        int oy = static_cast<int>(e.mY) - static_cast<int>(py - CH / 2);
        EXPECT_TRUE(e.mFullSpeed);
        if (e.mType == EFFECT_LETTER_MARKER) {
            EXPECT_EQ(oy, CH - 1) << "markers stand on the cell's bottom row";
            continue;
        }
        ASSERT_TRUE(ox >= 0 && ox < CW && oy >= 0 && oy < CH) << ox << "," << oy;
        EXPECT_TRUE(opaque(3, ox, oy)) << ox << "," << oy;
    }
    EXPECT_EQ(types.size(), 3u);
    EXPECT_GT(seen, 120);
    // Smoke and markers go to the front of the layer, embers to the back.
    EXPECT_NE(Effects().Layer(3).front().mType, EFFECT_LETTER_EMBER);
    EXPECT_EQ(Effects().Layer(3).back().mType, EFFECT_LETTER_EMBER);

    // A glyph cell the image does not have emits nothing.
    Effects().Clear();
    Effect& bad = Effects().AddEffect(EFFECT_FEVER_LETTER, 300, 200, 3, false);
    // The image has cells 0 to 9. The count of 1 at the end is the letter itself.
    bad.mIParam3 = 12;
    EmitFromLetter(bad, Effects(), 10, EFFECT_SMOKE, px, py, 100);
    EXPECT_EQ(Effects().Count(), 1u);
}

TEST_F(BannerEffectsTest, FeverLetterFadesBehindABallAndPlaysItsSounds)
{
    // Saves the two global sound ids and puts them back in its destructor, so they are restored
    // however the test ends. The ids must differ, since the test tells the two sounds apart by
    // mLastPlayed growing from one entry to two.
    struct SoundIds
    {
        SoundIds() : whistle(SOUND_WHISTLE), hit(SOUND_FEVERHIT) { SOUND_WHISTLE = 1, SOUND_FEVERHIT = 2; }
        ~SoundIds() { SOUND_WHISTLE = whistle, SOUND_FEVERHIT = hit; }
        int whistle, hit;
    } ids;
    Effect& letter = Effects().AddEffect(EFFECT_FEVER_LETTER, 300, 200, 3, false);
    letter.mIParam3 = 0;
    // Marks the letter as part of the "ultra" word, which decides the fly-out checked at the end.
    letter.mIParam4 = 1;
    letter.mEndTick = 300;
    // One tick before the start, so the next update brings the letter to age 0, where the whistle
    // is due.
    letter.mAge = -1;
    Effects().Update(false);
    EXPECT_EQ(letter.mAge, 0);
    EXPECT_EQ(mBoard.Sounds().mLastPlayed.size(), 1u) << "the whistle at age 0";
    for (int i = 0; i < 15; ++i)
        Effects().Update(false);
    // Reached at age 15: the letter strikes, which shakes the board for 10 ticks and plays the
    // second sound.
    EXPECT_EQ(mBoard.mShakeTicks, 10);
    EXPECT_EQ(mBoard.Sounds().mLastPlayed.size(), 2u);
    while (letter.mAge < 50)
        Effects().Update(false);
    RefPtr<Ball> ball(new Ball(false));
    float px, py;
    GetLetterPos(letter, px, py);
    ball->mPos = {px + 10, py - 10};
    mBoard.AddPhysObj(ball.Get());
    std::vector<int> alphas;
    for (int i = 0; i < 40; ++i) {
        // Puts the ball back beside the letter before each update, so that the fade runs without a
        // break.
        ball->mPos = {px + 10, letter.mY - 10};
        Effects().Update(false);
        alphas.push_back(letter.mIParam2);
    }
    // The first update takes 5 off 255. Going on like that, 100 is reached after (255 - 100) / 5 =
    // 31 updates, so the remaining ones of the 40 test that it stops there.
    EXPECT_EQ(alphas[0], 250);
    EXPECT_EQ(alphas.back(), 100) << "not below 100";
    // With the ball far away the letter has to recover, and 40 updates are enough to get back from
    // 100 to 255.
    ball->mPos = {0, 0};
    for (int i = 0; i < 40; ++i)
        Effects().Update(false);
    EXPECT_EQ(letter.mIParam2, 255);
    // The fly-out: an "ultra" letter shoots up 200 over its last 10 ticks.
    letter.mAge = 295;
    GetLetterPos(letter, px, py);
    EXPECT_FLOAT_EQ(py, letter.mY - 100);
}

TEST_F(BannerEffectsTest, RayKeepsItsLowerEndAndObjectTypesNeedTheirObjects)
{
    auto ray = Solid(8, 64, 0xFFFFFFFF);
    Bind(IMAGE_FEVERRAY, std::move(ray));
    Effect& e = Effects().AddEffect(EFFECT_FEVER_RAY, 300, 400, 0, false);
    // For a ray this is its height. With the lower end at y 400 the top comes to 400 - 128 = 272,
    // so the rows at 398 and 274 must be lit and those at 403 and 268 dark.
    e.mIParam1 = 128;
    e.mEndTick = 200;
    e.mAge = 50;
    e.mFParam1 = 0.0f;
    // Straight up without 3D: the prepared image is 128 high and its bottom sits at y 400.
    DrawAlone(e, false);
    ASSERT_TRUE(e.mCache);
    EXPECT_EQ(e.mCache->GetHeight(), 128);
    EXPECT_NE(Pixel(300, 398) & 0xFFFFFF, 0u);
    EXPECT_NE(Pixel(300, 274) & 0xFFFFFF, 0u);
    EXPECT_EQ(Pixel(300, 268) & 0xFFFFFF, 0u);
    EXPECT_EQ(Pixel(300, 403) & 0xFFFFFF, 0u);
    // The same address after a second draw shows that the image was reused and not made again.
    MemoryImage* cache = e.mCache.get();
    DrawAlone(e, false);
    EXPECT_EQ(e.mCache.get(), cache) << "prepared once";
    // A record's absurd height is capped; nothing is made for a height of 0.
    e.mIParam1 = 1 << 30;
    DrawAlone(e, false);
    // The image of height 128 was still in the cache, so this also shows that a changed height
    // replaces it.
    EXPECT_EQ(e.mCache->GetHeight(), 1024);
    e.mIParam1 = 0;
    // Dropped by hand first; otherwise the image from the draw before could still be there and
    // hide the answer.
    e.mCache.reset();
    DrawAlone(e, false);
    EXPECT_FALSE(e.mCache);

    // Bumper flash and catcher glow without their objects, and a ball shrink whose object is no ball.
    for (int32_t type : {EFFECT_BUMPER_FLASH, EFFECT_CATCHER_GLOW, EFFECT_BALL_SHRINK}) {
        Effect& o = Effects().AddEffect(type, 100, 100, 0, false);
        DrawAlone(o, true);
        EXPECT_EQ(LitCount(), 0) << type;
    }
    Effect& shrink = Effects().AddEffect(EFFECT_BALL_SHRINK, 100, 100, 0, false);
    // A plain PhysObj in both places shows that the drawing checks the kind of object it is given
    // and not merely that there is one.
    RefPtr<PhysObj> notBall(new PhysObj());
    shrink.mObj1 = notBall;
    shrink.mObj2 = notBall;
    shrink.mEndTick = 30;
    DrawAlone(shrink, true);
    EXPECT_EQ(LitCount(), 0);

    // The hat ends once it has fallen out of the window.
    Effect& hat = Effects().AddEffect(EFFECT_MAGIC_HAT, 100, 629, 0, false);
    hat.mVy = 2.0f;
    // An end tick of 0 sets no end by age, so only the fall can remove the hat.
    hat.mEndTick = 0;
    for (int i = 0; i < 2; ++i)
        Effects().Update(false);
    EXPECT_NE(Find(EFFECT_MAGIC_HAT), nullptr);
    Effects().Update(false);
    EXPECT_EQ(Find(EFFECT_MAGIC_HAT), nullptr);
}

TEST_F(BannerEffectsTest, RainbowGrowsThenRetractsFromItsLeftEnd)
{
    Effect& rainbow = Effects().AddEffect(EFFECT_FEVER_RAINBOW, 325, 500, 0, false);
    rainbow.mEndTick = 0;
    struct Row
    {
        // tail and head are indices into the 126 points, so they run from 0 to 125. Fractions are
        // cut off: age 1 gives 1.5 and so 1, age 83 gives 124.5 and so 124, and age 84 would give
        // 126 and is held at 125.
        int age, endTick, tail, head;
    };
    // 1.5 points a tick up to the last of 126 points (fully grown at 84); over its last 40 ticks the tail
    // follows from the same end.
    for (const Row& r :
         {Row{-5, 0, 0, 0}, Row{1, 0, 0, 1}, Row{10, 0, 0, 15}, Row{83, 0, 0, 124}, Row{84, 0, 0, 125},
          Row{200, 0, 0, 125}, Row{200, 240, 0, 125}, Row{220, 240, 62, 125}, Row{240, 240, 125, 125}}) {
        // Each row sets both fields anew. With the end at 240 the tail starts moving at 200, and
        // at 220, half of the 40 ticks, it has covered half of 125, which is 62.5 and so 62. With
        // an end tick of 0 it stays at point 0.
        rainbow.mAge = r.age;
        rainbow.mEndTick = r.endTick;
        int tail = -1, head = -1;
        GetRainbowSpan(rainbow, tail, head);
        EXPECT_EQ(tail, r.tail) << r.age;
        EXPECT_EQ(head, r.head) << r.age;
    }
    // Drawn only in 3D; the star heads only while the head is at or below point 121.
    rainbow.mEndTick = 0;
    rainbow.mAge = 20;
    DrawAlone(rainbow, false);
    EXPECT_EQ(LitCount(), 0);
}

TEST_F(BannerEffectsTest, CheeringPairPlaysOnceAndRetreatsFromABallInItsCorner)
{
    struct SoundId
    {
        SoundId() : old(SOUND_POWERUP_MULTIBALL) { SOUND_POWERUP_MULTIBALL = 4; }
        ~SoundId() { SOUND_POWERUP_MULTIBALL = old; }
        int old;
    } id;
    Bind(IMAGE_RUFO, Solid(80, 100, 0xFFFFFFFF));
    // The character is made of two effects, one in layer -1 and one in layer 2. They are updated
    // separately but must stay at the same age to move as one.
    Effect& below = Effects().AddEffect(EFFECT_CHEER_CHARACTER, 0, 560, -1, false);
    Effect& above = Effects().AddEffect(EFFECT_CHEER_CHARACTER, 0, 560, 2, false);
    for (Effect* e : {&below, &above}) {
        e->mEndTick = 150;
        e->mAge = 0;
    }
    Effects().Update(false);
    ASSERT_EQ(below.mAge, 1);
    EXPECT_EQ(mBoard.Sounds().mLastPlayed.size(), 1u) << "the gap of 100 lets only the first play";
    // Brings both to age 5, so the update after the ball is added is the one that reaches age 6.
    for (int i = 0; i < 4; ++i)
        Effects().Update(false);
    RefPtr<Ball> ball(new Ball(false));
    ball->mPos = {50, 520};
    mBoard.AddPhysObj(ball.Get());
    Effects().Update(false);
    // 144 is as far from the end as 6 is from the start, so the slide out begins where the slide
    // in had got to.
    EXPECT_EQ(below.mAge, 150 - 6) << "seen at age 6, it jumps to endTick - 6 and slides back out";
    EXPECT_EQ(above.mAge, 150 - 6);
}

TEST_F(BannerEffectsTest, SpaceBurstNeedsTheBackdropAnd3D)
{
    Bind(IMAGE_SPACEBURST, Solid(200, 200, 0xFFFFFFFF));
    auto backdrop = Solid(650, 560, 0xFF3060A0);
    // Static so that the lambda below can use it without capturing anything. backdrop still owns
    // the image; this is only a view of it.
    static Image* sBackdrop = nullptr;
    sBackdrop = backdrop.get();
    Effect& burst = Effects().AddEffect(EFFECT_SPACE_BURST, 325, 280, -1, false);
    burst.mEndTick = 100;
    burst.mAge = 10;
    EffectContext context = Effects().Context();
    mBoard.mBackdropShown = true;
    // Each of the first three draws lacks exactly one condition: the source, then 3D, then the
    // shown backdrop. The fourth has all of them, which proves that the dark results were not due
    // to the set-up.
    DrawAlone(burst, true, context);
    EXPECT_EQ(LitCount(), 0) << "no backdrop source";
    SetBoardBackdropSource([](BoardView&) { return sBackdrop; });
    DrawAlone(burst, false, context);
    EXPECT_EQ(LitCount(), 0) << "2D";
    mBoard.mBackdropShown = false;
    DrawAlone(burst, true, context);
    EXPECT_EQ(LitCount(), 0) << "backdrop not shown";
    mBoard.mBackdropShown = true;
    DrawAlone(burst, true, context);
    EXPECT_GT(LitCount(), 1000);
    // The source is global while the image dies with this test, so it has to be unset before the
    // end.
    SetBoardBackdropSource(nullptr);
}

TEST_F(BannerEffectsTest, OneFrameHashOfTheBigTypesIn2DAnd3D)
{
    Bind(IMAGE_BLUERIBBON, Strip(1, 1, 30, 40));
    Bind(IMAGE_ACEDRIBBON, Strip(2, 1, 15, 40));
    Bind(IMAGE_COINHEADS, Strip(1, 2, 32, 16));
    Bind(IMAGE_COINTAILS, Strip(2, 2, 16, 16));
    Bind(IMAGE_COINHILIGHT, Strip(1, 2, 40, 10));
    Bind(IMAGE_SPACEHALO, Strip(2, 2, 20, 20));
    Bind(IMAGE_SPACEBURST, Strip(2, 2, 25, 25));
    Bind(IMAGE_SPACEBUBBLE, Strip(1, 1, 24, 24));
    Bind(IMAGE_FEVERRAY, Strip(1, 4, 8, 16));
    Bind(IMAGE_FEVERSCORE, Strip(3, 3, 30, 30));
    Bind(IMAGE_FEVERSCORETOP, Strip(1, 1, 60, 20));
    Bind(IMAGE_MASTERBADGE, Strip(2, 2, 16, 16));
    Bind(IMAGE_HAT, Strip(2, 1, 12, 20));
    Bind(IMAGE_XFEVER, Strip(10, 1, 20, 24));
    Bind(IMAGE_XFEVERGLOW, Strip(7, 1, 24, 28));
    Bind(IMAGE_FLAMETRAIL, Strip(2, 1, 16, 12));
    struct Made
    {
        int32_t type;
        float x, y;
        int age, endTick, i1, i2, i3, i4;
        float f1, f2;
    };
    // The columns follow the order of the fields in Made. The two coins show both meanings of i1:
    // 130 is the angle of a spinning coin, and -150 is one that landed at age 150 and is now at
    // 160.
    const Made scene[] = {
        {EFFECT_RIBBON, 120, 100, 25, 0, 0, 0, 1, 0, 0, 0},
        {EFFECT_COIN_TOSS, 320, 120, 40, 250, 130, 1, 0, 0, 0, 0},
        {EFFECT_COIN_TOSS, 420, 120, 160, 250, -150, 0, 0, 0, 0, 0},
        {EFFECT_SPACE_HALO, 100, 300, 12, 60, 0, 0, 0, 0, 0, 0},
        {EFFECT_SPACE_FLASH, 200, 300, 14, 60, 0, 0, 0, 0, 0, 0},
        {EFFECT_SPACE_BUBBLE, 300, 300, 20, 60, 0, 0, 0, 0, 0, 0},
        {EFFECT_FEVER_RAY, 450, 450, 30, 200, 120, 0, 2, 0, 0.4f, 0.01f},
        {EFFECT_FEVER_SCORE, 0, 0, 10, 200, 0, 0, 0, 0, 0, 0},
        {EFFECT_MASTER_BADGE, 550, 300, 25, 0, 0, 0, 0, 0, 0, 0},
        {EFFECT_MAGIC_HAT, 560, 420, 5, 0, 0, 0, 0, 0, 0, 0},
        {EFFECT_FEVER_LETTER, 250, 480, 30, 300, 500, 120, 4, 2, 20, 0},
        {EFFECT_FEVER_LETTER, 330, 480, 5, 300, 0, 0, 0, 1, 20, 0},
    };
    for (const Made& m : scene) {
        Effect& e = Effects().AddEffect(m.type, m.x, m.y, 0, false);
        e.mAge = m.age;
        e.mEndTick = m.endTick;
        e.mIParam1 = m.i1;
        e.mIParam2 = m.i2;
        e.mIParam3 = m.i3;
        e.mIParam4 = m.i4;
        e.mFParam1 = m.f1;
        e.mFParam2 = m.f2;
        // Goes to each effect alike, whether or not its drawing uses it. Changing it, a row or a
        // bound picture can change both hashes.
        e.mVx = 2.0f;
    }
    struct Case
    {
        bool threeD;
        uint64_t hash;
    };
    for (const Case& c : {Case{false, 0x144d778dd9df0d2b}, Case{true, 0xa0ac3d837448b115}}) {
        // Drawing may take random values, so each pass starts from the same seed; otherwise the
        // hash would depend on what was drawn before.
        SeedDrawRandom(5);
        DrawAll(Effects(), c.threeD);
        // Guards the hash: a frame that is nearly blank fails here with a clear reason.
        EXPECT_GT(LitCount(), 5000);
        // Prints the hash it got in hexadecimal, in the form used in the table, so the two can be
        // compared directly.
        EXPECT_EQ(Hash(), c.hash) << (c.threeD ? "3D" : "2D") << std::hex << " 0x" << Hash();
    }
}

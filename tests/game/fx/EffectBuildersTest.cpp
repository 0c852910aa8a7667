/*
 * Checks what each effect builder adds to the EffectMgr: how many effects of which type in which
 * layer, with what ages and end ticks, and how many values it takes from the game's random
 * sequence. That last count matters because game and effects share the sequence, so one extra draw
 * changes what follows. Tests clear the manager before building a new group, then read its layers,
 * -1 to 3, directly. The Board uses counting services in place of real sound, and the test's host
 * decides whether 3D counts as on. A negative age stands for a delay before an effect begins.
 */
#include "EffectFixture.h"
#include "game/StandIns.h"
#include "game/board/Board.h"
#include "game/board/LogicMgr.h"
#include "game/physics/Ball.h"
#include "game/physics/Hole.h"
#include "game/physics/Line.h"
#include <functional>
#include <gtest/gtest.h>
#include <map>

using namespace Lumo;
using LumoTest::CountDraws;

namespace {

using Census = std::map<std::pair<int, int>, int>;

// Counts the sound instances the board's sounds ask for.
struct SoundCountingServices : LumoTest::StandInServices
{
    // Returns null, so nothing is played, but the request has been counted by then.
    SoundInstance* GetSoundInstance(int) override
    {
        ++asked;
        return nullptr;
    }
    // The clock stands still until a test sets now.
    int GetUpdateCount() const override { return now; }
    int asked = 0;
    int now = 0;
};

// Puts a Board on the counting services and offers Tally, which turns the manager's whole content
// into a map that can be compared with an expected one in a single check.
class EffectBuildersTest : public LumoTest::EffectFixture
{
protected:
    EffectMgr& Mgr() { return mBoard.Effects(); }
    // (type, layer) -> how many.
    std::map<std::pair<int, int>, int> Tally()
    {
        std::map<std::pair<int, int>, int> census;
        // Covers the layers from lowest to highest. An effect in a layer outside this range would
        // be missed.
        for (int layer = -1; layer <= 3; ++layer)
            for (const Effect& e : Mgr().Layer(layer))
                ++census[{e.mType, layer}];
        return census;
    }

    // Declared before mBoard, which is constructed with it; members are destroyed in reverse
    // order, so the services also outlive the Board.
    SoundCountingServices mServices;
    Board mBoard{mServices, LumoTest::NoDialogs()};
    // The Board installs its own host; the test's switches the acceleration.
    bool mHostBack = (Lumo::SetGameHost(&mHost), true);
};

// Each builder's effects by type and layer, and how many NextRandom values it draws: a change that shifts
// the shared sequence (and every replay after it) fails here.
TEST_F(EffectBuildersTest, BuildersMakeTheirGroupsWithAFixedNumberOfDraws)
{
    struct Case
    {
        const char* name;
        std::function<void(EffectMgr&)> build;
        Census census;
        int draws;
    };
    // Each census entry reads {{type, layer}, count}, and draws is written as effects times draws
    // for each. The large burst makes 80 effects with 4 draws and 150 with 5, which is 320 + 750 =
    // 1070. The sums stay unreduced so that a failure can be traced to one kind of effect.
    const Case cases[] = {
        {"large burst", [](EffectMgr& m) { m.AddLargeBurst(100, 100); }, {{{6, 0}, 80}, {{20, 0}, 150}},
         80 * 4 + 150 * 5},
        {"small burst", [](EffectMgr& m) { m.AddSmallBurst(100, 100); }, {{{6, 0}, 20}, {{20, 0}, 20}},
         20 * 4 + 20 * 5},
        {"debris spray", [](EffectMgr& m) { m.AddDebrisSpray(100, 100, 0.5f); },
         {{{6, 2}, 40}, {{42, 2}, 35}, {{43, 3}, 35}}, 40 * 6 + 35 * 6 + 35 * 9},
        {"curve ring", [](EffectMgr& m) { m.AddCurveRing(300, 300); }, {{{18, 2}, 120}}, 120 * 4},
        {"space blast", [](EffectMgr& m) { m.AddSpaceBlast(300, 300, 5); },
         {{{10, -1}, 1}, {{12, 0}, 1}, {{13, 0}, 1}, {{11, 0}, 1}, {{14, 0}, 100}}, 100 * 3},
        {"style stars", [](EffectMgr& m) { m.AddStyleStars(300, 300); }, {{{48, 0}, 35}}, 35},
        {"cheer", [](EffectMgr& m) { m.AddCheerCharacter(4, true); }, {{{33, -1}, 1}, {{33, 2}, 1}}, 0},
        {"coin", [](EffectMgr& m) { m.AddCoinToss(1, 2, true); }, {{{8, 0}, 1}}, 1},
        {"fever ray", [](EffectMgr& m) { m.AddFeverRay(1, 2); }, {{{16, 1}, 1}}, 2},
        {"ribbon", [](EffectMgr& m) { m.AddRibbon(5, 1, 2, 2); }, {{{7, 0}, 1}}, 0},
        {"badge", [](EffectMgr& m) { m.AddMasterBadge(1, 2); }, {{{35, 0}, 1}}, 0},
        {"score", [](EffectMgr& m) { m.AddFeverScore(); }, {{{21, 0}, 1}}, 0},
        {"rainbow", [](EffectMgr& m) { m.AddFeverRainbow(); }, {{{26, 0}, 1}}, 0},
        {"banner", [](EffectMgr& m) { m.AddFeverBanner(325, 100, true, 0); },
         {{{31, 3}, 5 + 7 + 5}}, 0},
    };
    for (const Case& c : cases) {
        // Without this the census would also hold the groups of the cases before.
        Mgr().Clear();
        int draws = CountDraws([&] { c.build(Mgr()); });
        EXPECT_EQ(draws, c.draws) << c.name;
        EXPECT_EQ(Tally(), c.census) << c.name;
    }
}

TEST_F(EffectBuildersTest, WithoutABoardTheBoardBuildersAddNothing)
{
    // Made without a Board, unlike the fixture's manager. The builders that need one must notice
    // this and return without adding a thing.
    EffectMgr lone;
    lone.AddLargeBurst(1, 1);
    lone.AddSmallBurst(1, 1);
    lone.AddDebrisSpray(1, 1, 0);
    lone.AddCurveRing(1, 1);
    lone.AddCatcherGlow(0, false);
    lone.AddCheerCharacter(1, false);
    lone.AddStyleStars(1, 1);
    lone.AddFeverBanner(1, 1, true, 0);
    RefPtr<Line> bumper(new Line());
    EXPECT_EQ(lone.AddBumperFlash(bumper.Get()), nullptr);
    EXPECT_EQ(lone.Count(), 0u);
    lone.AddSpaceBlast(1, 1, 0); // needs no Board
    // The same group as in the table above: four single effects and 100 of type 14.
    EXPECT_EQ(lone.Count(), 104u);
}

TEST_F(EffectBuildersTest, BurstsSetTheShakeAndStarsKeepTheirDotPhase)
{
    mBoard.mShakeTicks = 7;
    Mgr().AddSmallBurst(50, 50);
    // A small burst stops a shake that is under way; it does not leave the 7 standing.
    EXPECT_EQ(mBoard.mShakeTicks, 0);
    Mgr().AddLargeBurst(50, 50);
    EXPECT_EQ(mBoard.mShakeTicks, 20);
    // Both bursts are still in the layer, 40 effects from the small one and 230 from the large
    // one, so these rules are checked for both.
    for (const Effect& e : Mgr().Layer(0)) {
        if (e.mType == EFFECT_BURST_STAR) {
            EXPECT_GE(e.mIParam4, 3);
            EXPECT_LE(e.mIParam4, 47);
            // A star lives 30 ticks past its own dot phase. With a phase of 3 to 47 that gives an
            // end between 33 and 77.
            EXPECT_EQ(e.mEndTick, e.mIParam4 + 30);
        } else {
            EXPECT_EQ(e.mEndTick, 45);
            EXPECT_EQ(e.mIParam3, 3);
        }
        EXPECT_FLOAT_EQ(e.mGravity, gGravity);
    }
}

// A burst star throws its five sparks at the end of its dot phase only once the board holds no peg at all,
// orange or other, and only with 3D acceleration.
TEST_F(EffectBuildersTest, BurstStarSparksOnlyOnAnEmptyBoard)
{
    RefPtr<PhysObj> blue(new PhysObj());
    RefPtr<PhysObj> orange(new PhysObj());
    // Makes this the orange peg; the other keeps the key it was built with.
    orange->mOrderKey = 1;
    const struct
    {
        bool accelerated, orangeLeft, othersLeft;
        size_t sparks;
    } rows[] = {{true, false, false, 5}, {true, false, true, 0}, {true, true, false, 0}, {false, false, false, 0}};
    for (const auto& row : rows) {
        mHost.mAccelerated = row.accelerated;
        mBoard.Rules().mOrangeLeft.clear();
        // Both sets are emptied for each row, as a peg left from the row before would hold back
        // the sparks.
        mBoard.Rules().mOthersLeft.clear();
        if (row.orangeLeft)
            mBoard.Rules().mOrangeLeft.insert(orange);
        if (row.othersLeft)
            mBoard.Rules().mOthersLeft.insert(blue);
        Mgr().Clear();
        Effect& star = Mgr().AddEffect(EFFECT_BURST_STAR, 300, 300, 0, false);
        star.mIParam4 = 5;
        // The dot phase ends at 5, so one update from age 4 reaches it exactly. The end tick of 40
        // keeps the star alive through that update.
        star.mAge = 4;
        star.mEndTick = 40;
        Mgr().Update(false);
        size_t sparks = 0;
        // Searches all layers, so the zeros mean no sparks anywhere.
        for (int layer = -1; layer <= 3; ++layer)
            for (const Effect& e : Mgr().Layer(layer))
                sparks += e.mType == EFFECT_FEVER_TRAIL;
        EXPECT_EQ(sparks, row.sparks) << row.accelerated << row.orangeLeft << row.othersLeft;
    }
    mBoard.Rules().mOrangeLeft.clear();
    mBoard.Rules().mOthersLeft.clear();
}

// Without "ultra" the word "extreme" starts after the delay and "fever" 15 ticks later one row down; with
// it the five letters come 20 ticks apart, end together, and push the other words back by 115 and 130.
TEST_F(EffectBuildersTest, FeverBannerTiming)
{
    for (bool ultra : {false, true}) {
        Mgr().Clear();
        Mgr().AddFeverBanner(325, 100, ultra, 10);
        std::vector<const Effect*> letters;
        for (const Effect& e : Mgr().Layer(3))
            letters.push_back(&e);
        ASSERT_EQ(letters.size(), ultra ? 17u : 12u);
        size_t i = 0;
        if (ultra) {
            for (int j = 0; j < 5; ++j, ++i) {
                EXPECT_EQ(letters[i]->mAge, -10 - 20 * j);
                // Each ends at the same absolute tick: delay + 300.
                EXPECT_EQ(letters[i]->mEndTick - letters[i]->mAge, 310);
                EXPECT_EQ(letters[i]->mIParam4, 1);
                EXPECT_FLOAT_EQ(letters[i]->mY, 120);
            }
        }
        // Without "ultra" the words wait 0 and 15 ticks beyond the delay of 10. With it they wait
        // 115 and 130, so the gap of 15 between them stays the same.
        const int extremeStart = ultra ? 115 : 0, feverStart = ultra ? 130 : 15;
        const float extremeRow = ultra ? 208 : 120;
        // The field numbers the words: 1 for "ultra", 2 for "extreme" and 3 for "fever".
        EXPECT_EQ(letters[i]->mIParam4, 2);
        for (int j = 0; j < 7; ++j, ++i) {
            EXPECT_EQ(letters[i]->mAge, -10 - extremeStart);
            EXPECT_EQ(letters[i]->mIParam1, -500);
            EXPECT_FLOAT_EQ(letters[i]->mY, extremeRow);
            EXPECT_TRUE(letters[i]->mFullSpeed);
        }
        for (int j = 0; j < 5; ++j, ++i) {
            EXPECT_EQ(letters[i]->mAge, -10 - feverStart);
            // The later start is taken off the end tick, 300 - 15 = 285 or 300 - 130 = 170, so
            // this word ends at the same moment as the "ultra" letters.
            EXPECT_EQ(letters[i]->mEndTick, 300 - feverStart);
            EXPECT_FLOAT_EQ(letters[i]->mY, extremeRow + 88);
        }
        EXPECT_EQ(letters.back()->mIParam4, 3);
        // "extreme": e x t r e m e as glyph cells 5 6 2 3 5 7 5, the first at (325 - 273 + 39) - 2.
        const Effect* e0 = letters[ultra ? 5 : 0];
        // With "ultra" its five letters come first in the layer, so "extreme" begins at index 5,
        // otherwise at 0.
        EXPECT_EQ(e0->mIParam3, 5);
        EXPECT_EQ(letters[(ultra ? 5 : 0) + 5]->mIParam3, 7);
        EXPECT_FLOAT_EQ(e0->mX, 325 - 273 + 39 - 2);
        // The first letter stands at 89 and the second at 325 - 273 + 39 + 78 - 4 = 165, so they
        // are 76 apart: a width of 78 less 2 that each further letter moves back.
        EXPECT_FLOAT_EQ(letters[(ultra ? 5 : 0) + 1]->mX, 325 - 273 + 39 + 78 - 4);
    }
}

TEST_F(EffectBuildersTest, FireworksDropShortLivedAttemptsAndScaleDownWithout3D)
{
    auto count = [&](int type) {
        int n = 0;
        for (const Effect& e : Mgr().Layer(1))
            n += e.mType == type;
        return n;
    };
    // The Board's own host does not say whether 3D is on; the test's host does.
    SetGameHost(&mHost);
    for (bool accelerated : {false, true}) {
        mHost.mAccelerated = accelerated;
        Mgr().Clear();
        LumoTest::CountDraws([&] { Mgr().AddFeverFireworks(300, 400, 2); });
        EXPECT_EQ(count(EFFECT_FEVER_RAY), accelerated ? 25 : 8);
        // The number of attempts: 250 * 1.1 = 275 with 3D, and three quarters of that, 206.25 and
        // so 206, without it. It is only an upper bound for the stars and streaks, as attempts
        // that would live 10 ticks or less are dropped.
        int n = static_cast<int>(250 * (accelerated ? 1.1 : 1.1 * 0.75));
        EXPECT_LE(count(EFFECT_FEVER_STAR), n);
        EXPECT_GT(count(EFFECT_FEVER_STAR), 0);
        EXPECT_LE(count(EFFECT_STREAK), n);
        for (const Effect& e : Mgr().Layer(1)) {
            if (e.mType == EFFECT_FEVER_STAR) {
                EXPECT_GT(e.mEndTick, 10);
                EXPECT_LE(e.mEndTick, 105);
                // A star is of kind 0 in any colour or of kind 1 in pure white.
                EXPECT_TRUE(e.mIParam3 == 0 || (e.mIParam3 == 1 && e.mIParam2 == 0xFFFFFF));
            } else if (e.mType == EFFECT_STREAK) {
                EXPECT_GT(e.mEndTick, 10);
                EXPECT_LE(e.mEndTick, 70);
            } else {
                EXPECT_EQ(e.mEndTick, 250);
                EXPECT_GE(e.mIParam1, 300);
                EXPECT_LT(e.mIParam1, 400);
            }
        }
    }
    // A level beyond the table builds exactly the top level, colours and star kinds included.
    auto snapshot = [&](int level) {
        Mgr().Clear();
        // The same seed before each build makes the lists comparable: any difference then comes
        // from the level and not from the random values.
        SeedRandom(5);
        Mgr().AddFeverFireworks(300, 400, level);
        std::vector<std::tuple<int, int, int, int>> out;
        for (const Effect& e : Mgr().Layer(1))
            out.emplace_back(e.mType, e.mIParam2, e.mIParam3 == 2 ? 2 : e.mIParam3, e.mEndTick);
        return out;
    };
    auto top = snapshot(2);
    // Both ends are covered, since a level above the table and a negative one each have to give
    // what level 2 gives.
    EXPECT_EQ(snapshot(7), top);
    EXPECT_EQ(snapshot(-1), top);
}

TEST_F(EffectBuildersTest, BumperFlashRestartsQuietlyWhileBrightAndWithASoundLater)
{
    RefPtr<Line> holder(new Line());
    // The flash finds this object on the board by its id and keeps it in mObj2. The bumper itself
    // is never added to the board.
    holder->mId = "lbump";
    holder->mImage = "images/bumper";
    mBoard.AddPhysObj(holder.Get());
    RefPtr<Line> bumper(new Line());
    Effect* flash = Mgr().AddBumperFlash(bumper.Get());
    ASSERT_NE(flash, nullptr);
    EXPECT_EQ(mServices.asked, 1);
    EXPECT_EQ(flash->mObj2.Get(), holder.Get());
    EXPECT_EQ(flash->mObj3.Get(), nullptr);
    EXPECT_EQ(flash->mEndTick, 40);
    // 35 is the last age that counts as still bright: the flash starts again from 0 with no second
    // sound. At 36 a sound is asked for again.
    flash->mAge = 35;
    EXPECT_EQ(Mgr().AddBumperFlash(bumper.Get()), flash);
    EXPECT_EQ(flash->mAge, 0);
    EXPECT_EQ(mServices.asked, 1);
    flash->mAge = 36;
    // Moves the clock on together with the flash's age, so the second sound is asked for at a
    // later tick than the first.
    mServices.now = 36;
    EXPECT_EQ(Mgr().AddBumperFlash(bumper.Get()), flash);
    EXPECT_EQ(mServices.asked, 2);
    // Restarting reuses the bumper's flash, so three calls leave a single effect.
    EXPECT_EQ(Mgr().Count(), 1u);
}

TEST_F(EffectBuildersTest, CatcherGlowNeedsTheFreeBallBucket)
{
    Mgr().AddCatcherGlow(5, true);
    EXPECT_EQ(Mgr().Count(), 0u);
    // A catcher with no matching id, added first, so that taking simply the first Hole on the
    // board would be caught by the mObj1 check below.
    RefPtr<Hole> other(new Hole());
    mBoard.AddPhysObj(other.Get());
    RefPtr<Hole> bucket(new Hole());
    bucket->mId = "freeball";
    mBoard.AddPhysObj(bucket.Get());
    // The 20 stars take 6 values each, 120 in all, and the glow itself takes none.
    EXPECT_EQ(CountDraws([&] { Mgr().AddCatcherGlow(5, true); }), 20 * 6);
    ASSERT_EQ(Tally(), (Census{{{28, 0}, 1}, {{29, 0}, 20}}));
    for (const Effect& e : Mgr().Layer(0)) {
        EXPECT_EQ(e.mObj1.Get(), bucket.Get());
        // The delay of 5 that was passed in becomes a negative age.
        EXPECT_EQ(e.mAge, -5);
        if (e.mType == EFFECT_CATCHER_STAR) {
            EXPECT_GE(e.mEndTick, 70);
            EXPECT_LT(e.mEndTick, 120);
        } else {
            EXPECT_EQ(e.mIParam3, 1);
        }
    }
}

TEST_F(EffectBuildersTest, EndFeverEffectsGivesTheFinaleItsEndTicks)
{
    Mgr().EndFeverEffects(); // nothing to end
    Effect& rainbow = Mgr().AddFeverRainbow();
    Effect& score = Mgr().AddFeverScore();
    Effect& dot = Mgr().AddEffect(EFFECT_FEVER_DOT, 0, 0, 3, false);
    Effect& other = Mgr().AddEffect(EFFECT_STREAK, 0, 0, 1, false);
    // Three different ages show that the new end is counted from each effect's own age: 400 + 100
    // = 500 for the rainbow, 10 + 60 = 70 for the score and 1 + 80 = 81 for the dot.
    rainbow.mAge = 400;
    score.mAge = 10;
    dot.mAge = 1;
    Mgr().EndFeverEffects();
    EXPECT_EQ(rainbow.mEndTick, 500);
    EXPECT_EQ(score.mEndTick, 70);
    EXPECT_EQ(dot.mEndTick, 81);
    // A streak is not part of the finale and keeps the end tick it had.
    EXPECT_EQ(other.mEndTick, 100);
}

// Bubbles draw only from the drawing-only source: the game's sequence never moves for them.
TEST_F(EffectBuildersTest, BubbleVariantThreeNeedsTwoDrawsInARow)
{
    int three = 0, drawsOfThree = 0;
    for (uint32_t seed = 1; seed < 400; ++seed) {
        Mgr().Clear();
        // The bubble is built twice from the same seed, once to count draws from the game's
        // sequence, which must be 0, and once to count those from the drawing-only source.
        EXPECT_EQ(CountDraws([&] { Mgr().AddBubble(10, 10); }, seed), 0);
        Mgr().Clear();
        int draws = LumoTest::CountDrawRandom([&] { Mgr().AddBubble(10, 10); }, seed);
        const Effect& b = Mgr().Layer(0).front();
        EXPECT_EQ(b.mEndTick, 0);
        EXPECT_LT(b.mVy, 0.0f);
        if (b.mIParam1 == 3)
            ++three;
        // Three draws mean that the first one gave variant 3 and a second was needed to confirm
        // it.
        if (draws == 3)
            ++drawsOfThree;
    }
    EXPECT_GT(three, 0);
    EXPECT_LT(three, drawsOfThree) << "a first 3 is kept only when the second draw is 3 too";
}

} // namespace

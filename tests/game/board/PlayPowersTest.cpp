#include "foundation/Random.h"
#include "game/board/AIMgr.h"
#include "game/board/DebugMgr.h"
#include "game/board/LightningRod.h"
#include "game/board/harness/PlayHarness.h"
#include "game/fx/FloatingTextMgr.h"
#include "game/fx/SoundMgr.h"
#include "game/physics/Gun.h"
#include "game/physics/PegInfo.h"
#include <algorithm>
#include <gtest/gtest.h>
#include <set>
#include <utility>

using namespace Lumo;
using namespace LumoTest;

namespace {

constexpr float STRAIGHT_DOWN = 3.14159265f * 1.5f;

bool InFlight(Board& b)
{
    return b.Rules().mState == LogicMgr::STATE_BALL_IN_PLAY;
}

bool ShotOver(Board& b)
{
    return b.Rules().mState != LogicMgr::STATE_BALL_IN_PLAY;
}

PhysObj* PegAt(LogicMgr& rules, float x, float y)
{
    for (auto& peg : rules.mAllPegs)
        if (peg->GetX() == x && peg->GetY() == y)
            return peg.Get();
    return nullptr;
}

const std::vector<FixtureObject> WALLS = {Wall(0), Wall(640)};

// A quick-play level of the given pegs on the given base, started under a seed.
void Start(PlayHarness& h, const std::vector<FixtureObject>& base, const std::vector<FixtureObject>& level, int seed)
{
    h.WriteBase(base);
    h.WriteLevel("q1", level);
    SeedRandom(seed);
    h.StartQuickPlay("q1");
}

std::set<std::pair<float, float>> Positions(const std::list<RefPtr<PhysObj>>& pegs)
{
    std::set<std::pair<float, float>> out;
    for (auto& peg : pegs)
        out.insert({peg->GetX(), peg->GetY()});
    return out;
}

struct DuelRun
{
    int searchTick = -1;
    int launchGap = -1;
    int chosenScore = -1;
    std::set<std::pair<float, float>> foreseen, lit;
    uint64_t trace = 0;
    std::string failure;
    bool electricSearch = false;
};

// A duel at the highest skill: the human (when first) misses, then the computer searches and shoots. An
// electric computer shoots over the free-ball bucket, whose rod its bolt strikes.
DuelRun RunDuel(int seed, bool electric = false)
{
    DuelRun run;
    PlayHarness h;
    if (electric)
        h.WriteBase({Wall(0), Wall(640), StaticHole(325, 530, "freeball")});
    else
        h.WriteBase(WALLS);
    std::vector<FixtureObject> pegs{FixedPeg(330, 200, 2), FixedPeg(150, 330, 2), FixedPeg(500, 420, 1)};
    if (electric) {
        // Blue pegs along the bolts from the orange ones to the rod at (325, 486).
        for (FixtureObject peg : {FixedPeg(328, 340, 1), FixedPeg(237, 408, 1), FixedPeg(415, 450, 1)})
            pegs.push_back(peg);
    }
    h.WriteLevel("d1", pegs);
    PlayerInfo profile;
    profile.mName = "Pinzo";
    SeedRandom(seed);
    h.StartDuel("d1", profile, 2);
    if (!h.RunUntil(PlayHarness::AimingReady, 3000))
        return run;
    if (!h.Rules().IsComputerTurn()) {
        h.Aim(0.1f);
        h.Click();
        h.RunUntil(InFlight, 100);
        h.RunUntil([](Board& b) { return PlayHarness::AimingReady(b) && b.Rules().IsComputerTurn(); }, 5000);
    }
    if (electric) {
        h.Rules().mPowerTurns[static_cast<size_t>(h.Rules().mCurrentPlayer)][14] = 2;
        if (h.GetBoard().GetGun().mLoadedBall)
            h.GetBoard().GetGun().mLoadedBall->SetSparkState(true);
    }
    AIMgr& ai = h.GetBoard().Opponent();
    if (!h.RunUntil([&ai](Board&) { return ai.mSearching; }, 400))
        return run;
    run.electricSearch = ai.mLightningActive;
    run.searchTick = h.Rules().mStateTicks;
    const int start = h.Updates();
    if (!h.RunUntil(InFlight, electric ? 3000 : 400))
        return run;
    run.launchGap = h.Updates() - start;
    if (ai.mChosenBall) {
        run.chosenScore = ai.mChosenBall->mScore;
        for (auto* list : {&ai.mStaticObjects, &ai.mSimObjects})
            for (auto& object : *list)
                if (object->GetPeg() != nullptr && ai.mChosenBall->mHitPegs.count(object->GetPeg()))
                    run.foreseen.insert({object->GetX(), object->GetY()});
    }
    h.RunUntil(ShotOver, 3000);
    run.lit = Positions(h.Rules().mLitPegs);
    run.trace = h.TraceHash();
    run.failure = h.Failure();
    return run;
}

} // namespace

TEST(PlayDuel, ComputerSearchesAtItsTurnLaunchesAfterTheSearchAndLightsWhatItForesaw)
{
    const DuelRun run = RunDuel(7);
    // The search starts 100 steps into the turn, 150 once a shot of the level is recorded, and the ball
    // leaves 150 updates later: 50 updates of ten simulated steps each, then the launch wait of 100.
    EXPECT_TRUE(run.searchTick == 100 || run.searchTick == 150) << run.searchTick;
    EXPECT_EQ(run.launchGap, 150);
    EXPECT_GT(run.chosenScore, 0);
    EXPECT_FALSE(run.foreseen.empty());
    EXPECT_EQ(run.lit, run.foreseen);
    EXPECT_TRUE(run.lit.count({330.0f, 200.0f}) || run.lit.count({150.0f, 330.0f}));
    EXPECT_EQ(run.failure, "");

    const DuelRun again = RunDuel(7);
    EXPECT_EQ(again.trace, run.trace);
    EXPECT_EQ(again.lit, run.lit);
}

// The bolt the computer foresaw is the bolt the game strikes: the electric shot lights what it foresaw.
TEST(PlayDuel, ElectricComputerShotLightsWhatItsSearchForesaw)
{
    const DuelRun run = RunDuel(7, true);
    EXPECT_TRUE(run.electricSearch);
    EXPECT_GT(run.chosenScore, 0);
    EXPECT_FALSE(run.foreseen.empty());
    EXPECT_EQ(run.lit, run.foreseen);
    EXPECT_EQ(run.failure, "");
}

TEST(PlayDuel, GameSavedDuringTheComputersSearchResumesAndTheComputerShoots)
{
    PlayHarness h;
    h.WriteBase(WALLS);
    h.WriteLevel("d2", {FixedPeg(330, 200, 2), FixedPeg(150, 330, 2)});
    PlayerInfo profile;
    SeedRandom(5);
    h.StartDuel("d2", profile, 2);
    ASSERT_TRUE(h.RunUntil(PlayHarness::AimingReady, 3000));
    h.Rules().mCurrentPlayer = 1; // the computer's turn
    ASSERT_TRUE(h.RunUntil([](Board& b) { return b.Opponent().mSearching; }, 400));
    h.RunUntil([](Board&) { return false; }, 20);
    const std::vector<uint8_t> saved = h.SaveState();

    PlayHarness resumed;
    resumed.Services().files = h.Services().files;
    resumed.Services().mode = 3;
    resumed.Services().profile = &profile;
    ASSERT_TRUE(resumed.GetBoard().LoadStateFromBuffer(saved));
    EXPECT_TRUE(resumed.RunUntil(InFlight, 400));
    EXPECT_EQ(resumed.Failure(), "");
}

TEST(PlaySim, SimulatedBallScoresAsTheRealShotOnThreePegs)
{
    PlayHarness h;
    Start(h, WALLS, {FixedPeg(330, 200, 1), FixedPeg(170, 227, 1), FixedPeg(82, 410, 1), FixedPeg(600, 500, 2)}, 2);
    ASSERT_TRUE(h.RunUntil(PlayHarness::AimingReady, 3000));
    const float angle = 4.70f;
    AIMgr& ai = h.GetBoard().Opponent();
    ai.mWaitSteps = 0;
    ai.mStepsPerUpdate = 10000;
    ai.StartShotSearch(angle, AIMgr::MODE_ZEN, -1);
    // Stepped by hand up to the horizon: the decision would zero a ball that is not the best.
    while (ai.mStepCount < ai.mHorizon)
        ai.StepBalls();
    ASSERT_TRUE(ai.mCentreBall);
    EXPECT_EQ(ai.mCentreBall->mAngle, angle);
    const int simulated = ai.mCentreBall->mScore;
    const size_t simulatedHits = ai.mCentreBall->mHitPegs.size();
    ai.Reset();

    // A launcher fires at the angle it held steady last, so the aim settles before the click.
    h.Aim(angle);
    h.RunUntil([](Board&) { return false; }, 40);
    h.Click();
    ASSERT_TRUE(h.RunUntil(InFlight, 100));
    ASSERT_TRUE(h.RunUntil([](Board& b) { return b.Balls().empty(); }, 2000));
    EXPECT_GE(simulatedHits, 2u);
    EXPECT_EQ(h.Rules().mLitPegs.size(), simulatedHits);
    EXPECT_EQ(h.Rules().mShotScore, simulated);
    EXPECT_EQ(simulated, 400); // 100, then 100 more with the sum of both
    EXPECT_EQ(h.Failure(), "");
}

TEST(PlayPowers, SpaceBlastNestsAtAGreenPegInItsReach)
{
    PlayHarness h;
    // The second green peg stands in the first blast's reach, the blue one only in the second's.
    Start(h, WALLS, {FixedPeg(330, 200, 4), FixedPeg(400, 230, 4), FixedPeg(480, 230, 1), FixedPeg(100, 450, 2)}, 1);
    h.Rules().mPower = {5, 5};
    ASSERT_TRUE(h.RunUntil(PlayHarness::AimingReady, 3000));
    // Away from the adventure's frontier the level's own green pegs start blue.
    PegAt(h.Rules(), 330, 200)->SetPegType(4);
    PegAt(h.Rules(), 400, 230)->SetPegType(4);
    PhysObj* blue = PegAt(h.Rules(), 480, 230);
    ASSERT_NE(blue, nullptr);
    h.Aim(STRAIGHT_DOWN);
    h.Click();
    ASSERT_TRUE(h.RunUntil(InFlight, 100));
    ASSERT_TRUE(h.RunUntil([&](Board&) { return blue->GetPeg()->mHit; }, 300));
    EXPECT_TRUE(PegAt(h.Rules(), 400, 230)->GetPeg()->mHit);
    EXPECT_EQ(h.Rules().mGreensHitThisShot, 2);
    EXPECT_EQ(h.Rules().mLitPegs.size(), 3u);
    // The nested blast shakes harder, and the depth is back to none once both are done.
    EXPECT_EQ(h.GetBoard().mShakeTicks, 50);
    EXPECT_EQ(LogicMgr::SpaceBlastDepth(), 0);
    EXPECT_EQ(h.Failure(), "");
}

TEST(PlayPowers, PermanentPowerIsKeptAfterEachTurn)
{
    PlayHarness h;
    Start(h, WALLS, {FixedPeg(330, 200, 1), FixedPeg(100, 450, 2), FixedPeg(560, 450, 2)}, 3);
    h.Rules().mPermanentPower[0] = 1;
    for (int shot = 0; shot < 2; ++shot) {
        ASSERT_TRUE(h.RunUntil(PlayHarness::AimingReady, 5000)) << shot;
        // Each turn start sets the permanent power to 1000 turns and takes the turn's own.
        EXPECT_EQ(h.Rules().PowerTurns(1), 999) << shot;
        EXPECT_TRUE(h.GetBoard().GetGun().mSuperGuide) << shot;
        h.Aim(STRAIGHT_DOWN);
        h.Click();
        ASSERT_TRUE(h.RunUntil(InFlight, 100));
        ASSERT_TRUE(h.RunUntil(ShotOver, 3000));
    }
    EXPECT_EQ(h.Failure(), "");
}

TEST(PlayRod, RisesForTheElectricBallHoversAndSinksAfterItsFirstPeg)
{
    PlayHarness h;
    Start(h, {Wall(0), Wall(640), StaticHole(325, 530, "freeball")}, {FixedPeg(330, 200, 1), FixedPeg(100, 400, 2)}, 6);
    h.Rules().mPowerTurns[0][14] = 2;
    std::vector<int> states;
    auto watch = [&](Board& b) {
        const int s = b.Rules().Rod().mState;
        if (states.empty() || states.back() != s)
            states.push_back(s);
    };
    ASSERT_TRUE(h.RunUntil(
        [&](Board& b) {
            watch(b);
            return PlayHarness::AimingReady(b) && b.Rules().Rod().mState == LightningRod::STATE_HOVERING;
        },
        3000));
    ASSERT_TRUE(h.GetBoard().GetGun().mLoadedBall);
    EXPECT_TRUE(h.GetBoard().GetGun().mLoadedBall->mSparkState);
    EXPECT_EQ(h.Rules().mStatusLabel, "Electrobolt");
    h.Aim(STRAIGHT_DOWN);
    h.Click();
    ASSERT_TRUE(h.RunUntil(
        [&](Board& b) {
            watch(b);
            return states.size() > 3 && b.Rules().Rod().mState == LightningRod::STATE_DOWN;
        },
        3000));
    EXPECT_EQ(states, (std::vector<int>{0, 1, 2, 7, 8, 0}));
    EXPECT_FLOAT_EQ(h.Rules().Rod().mY, 586);
    EXPECT_EQ(h.Failure(), "");
}

namespace {

// A board in its first aim with the given pegs, and a ball of the rules in play at (x, y).
RefPtr<Ball> AimingWithBall(PlayHarness& h, const std::vector<FixtureObject>& level, float x, float y)
{
    Start(h, WALLS, level, 11);
    h.RunUntil(PlayHarness::AimingReady, 3000);
    RefPtr<Ball> ball(new Ball(false));
    ball->PlaceAt(x, y);
    h.GetBoard().AddPhysObj(ball.Get());
    return ball;
}

} // namespace

TEST(RulesPowers, GuideTurnsSlotPrizesAndTheRandomPower)
{
    PlayHarness h;
    RefPtr<Ball> ball = AimingWithBall(h, {FixedPeg(330, 200, 4), FixedPeg(100, 450, 2)}, 300, 300);
    LogicMgr& r = h.Rules();
    PhysObj* green = PegAt(r, 330, 200);
    // None left: four turns; then three more.
    r.TriggerPower(ball.Get(), green, 1, false);
    EXPECT_EQ(r.PowerTurns(1), 4);
    r.TriggerPower(ball.Get(), green, 1, false);
    EXPECT_EQ(r.PowerTurns(1), 7);

    struct Case
    {
        int kind, greens, hats, triples, storedA, storedB;
    };
    // A second Magic Hat in the same turn counts twice; kind 3 is the hat and is stored as 1.
    for (const Case& c : {Case{3, 1, 1, 0, 1, -1}, Case{1, 1, 3, 0, 1, -1}, Case{2, 2, 3, 1, 1, 2}, Case{0, 2, 3, 1, 1, 0}}) {
        r.mGreensHitThisShot = c.greens;
        r.ApplySlotPrize(c.kind);
        EXPECT_EQ(r.mMagicHatCount[0], c.hats) << c.kind;
        EXPECT_EQ(r.mTripleScoreCount[0], c.triples) << c.kind;
        EXPECT_EQ(r.mPowerTimeA, c.storedA) << c.kind;
        EXPECT_EQ(r.mPowerTimeB, c.storedB) << c.kind;
        EXPECT_EQ(r.GetSlotPrize(), c.greens == 1 ? c.storedA : c.storedB) << c.kind;
    }
    EXPECT_EQ(r.mStatusLabel, "Triple Score");

    // The hat prize gives the ball its companion; prize 0 is a random power, the guide without a cast.
    r.mGreensHitThisShot = 1;
    r.ActivatePowerup(green, ball.Get());
    EXPECT_TRUE(ball->mCompanion);
    r.mPowerTimeA = 0;
    EXPECT_EQ(r.RandomPower(), 1);
    r.ActivatePowerup(green, ball.Get());
    EXPECT_EQ(r.PowerTurns(1), 10);
}

TEST(RulesPowers, MultiballSplitsAtTheGreenPegAndTheBombClearsItsReach)
{
    PlayHarness h;
    RefPtr<Ball> ball = AimingWithBall(
        h, {FixedPeg(320, 300, 4), FixedPeg(300, 360, 1), FixedPeg(300, 420, 1), FixedPeg(100, 450, 2)}, 300, 300);
    LogicMgr& r = h.Rules();
    Board& board = h.GetBoard();
    PhysObj* green = PegAt(r, 320, 300);
    r.SpawnMultiball(ball.Get(), green);
    ASSERT_EQ(board.Balls().size(), 2u);
    const Ball& split = *board.Balls().back();
    // Away from the ball, the peg being to its right.
    EXPECT_FLOAT_EQ(split.mVel.x, 0.75f);
    EXPECT_FLOAT_EQ(split.mVel.y, -3.5f);
    EXPECT_FLOAT_EQ(split.mPos.x, 320);
    EXPECT_FALSE(green->mVisible);

    // The bomb goes off at the first ball: pegs within 80 are lit, the farther one is not.
    r.mState = LogicMgr::STATE_BALL_IN_PLAY;
    r.DetonateBomb();
    EXPECT_TRUE(PegAt(r, 300, 360)->GetPeg()->mHit);
    EXPECT_FALSE(PegAt(r, 300, 420)->GetPeg()->mHit);
    EXPECT_EQ(board.Balls().size(), 1u);
    board.RemoveBalls();
    r.DetonateBomb(); // without a ball nothing happens
    EXPECT_FALSE(PegAt(r, 300, 420)->GetPeg()->mHit);
}

TEST(BoardWiring, DebugSwitchesActAtTheLevelStartAndTakeTheMouseFirst)
{
    PlayHarness h;
    h.GetBoard().Debug().mOrangePegTarget = 1;
    Start(h, WALLS, {FixedPeg(330, 200, 2), FixedPeg(100, 450, 2), FixedPeg(560, 450, 2)}, 4);
    EXPECT_EQ(h.Rules().OrangeLeftCount(), 1);
    EXPECT_TRUE(h.GetBoard().IsLevelAltered());
    ASSERT_TRUE(h.RunUntil(PlayHarness::AimingReady, 3000));
    // Dragging takes the press: the rules never hear of it, so nothing fires.
    h.GetBoard().Debug().mDragEnabled = true;
    h.Click();
    EXPECT_FALSE(h.Rules().mFireRequested);
    h.GetBoard().Debug().mDragEnabled = false;
    h.Click();
    EXPECT_TRUE(h.Rules().mFireRequested);
}

TEST(PlayPowers, ZenShotFiresTheDivinedAngleAndSaysHowMuchBetterItIs)
{
    PlayHarness h;
    Start(h, WALLS, {FixedPeg(330, 200, 1), FixedPeg(170, 227, 1), FixedPeg(82, 410, 2), FixedPeg(600, 500, 2)}, 8);
    h.Rules().mPowerTurns[0][7] = 2;
    ASSERT_TRUE(h.RunUntil(PlayHarness::AimingReady, 3000));
    // The player's own aim takes the two blue pegs; the zen search looks around it for more.
    const float own = 4.70f;
    h.Aim(own);
    h.RunUntil([](Board&) { return false; }, 40);
    h.Click();
    ASSERT_TRUE(h.RunUntil(PlayHarness::StateIs(LogicMgr::STATE_ZEN_SEARCH), 100));
    ASSERT_TRUE(h.RunUntil(InFlight, 300));
    const AIMgr& ai = h.GetBoard().Opponent();
    ASSERT_TRUE(ai.mCentreBall);
    EXPECT_EQ(h.GetBoard().GetGun().mFiredAngle, h.Rules().mAssistAngle);
    EXPECT_EQ(h.Rules().mAssistAngle, ai.mChosenAngle);
    EXPECT_EQ(h.Rules().mAimAngle, own);
    std::vector<std::string> said;
    for (const FloatingText& t : h.GetBoard().Texts().mTexts)
        if (!t.mLines.empty())
            said.push_back(t.mLines.front());
    EXPECT_EQ(ai.mCentreBall->mValueSum, 200);
    const bool better = ai.mChosenBall && ai.mChosenBall->mScore > ai.mCentreBall->mScore;
    auto verdict = [](const std::string& t) {
        return t == "MAXIMUM ZEN ACHIEVED!!" || (t.size() > 11 && t.substr(t.size() - 11) == "% More Zen!");
    };
    if (better)
        EXPECT_EQ(std::count_if(said.begin(), said.end(), verdict), 1);
    else
        EXPECT_EQ(std::count(said.begin(), said.end(), "No Improvement!"), 1);
    EXPECT_EQ(h.Failure(), "");
}

namespace {

struct SpinRun
{
    float angle = -1, speed = -1;
    int opened = 0;
};

// A lucky-spin shooter's ball falls onto a green peg; the wheel the Board opens, and the ball it waits for.
SpinRun SpinAtTheGreenPeg(PlayHarness& h, bool wheel)
{
    SpinRun run;
    FakeSlotMachine& slot = *h.Dialogs().slotMachine;
    slot.hasWheel = wheel;
    Start(h, WALLS, {FixedPeg(330, 200, 4), FixedPeg(100, 450, 2)}, 8);
    h.Rules().mPower = {13, 13};
    if (!h.RunUntil(PlayHarness::AimingReady, 3000))
        return run;
    // Away from the adventure's frontier the level's own green pegs start blue.
    PegAt(h.Rules(), 330, 200)->SetPegType(4);
    h.Aim(STRAIGHT_DOWN);
    h.Click();
    h.RunUntil([&](Board& b) { return b.Rules().mGreensHitThisShot > 0; }, 1000);
    run.angle = slot.angle;
    run.speed = slot.speed;
    run.opened = slot.opened;
    return run;
}

} // namespace

TEST(PlayPowers, LuckySpinOpensTheWheelAtTheGreenPegAndTheGameWaitsForIt)
{
    PlayHarness h;
    SpinRun run = SpinAtTheGreenPeg(h, true);
    ASSERT_EQ(run.opened, 1);
    Board& board = h.GetBoard();
    FakeSlotMachine& slot = *h.Dialogs().slotMachine;
    ASSERT_EQ(board.Balls().size(), 1u);
    EXPECT_EQ(slot.ball.Get(), board.Balls().front().Get());
    EXPECT_EQ(slot.peg.Get(), PegAt(h.Rules(), 330, 200));
    EXPECT_TRUE(slot.IsInManager());
    EXPECT_TRUE(board.Sounds().mMusicPaused);
    EXPECT_EQ(std::vector<int>({slot.x, slot.y, slot.width, slot.height}), std::vector<int>({250, 150, 300, 300}));
    // A spin that turns a few times round and stops by itself.
    EXPECT_GE(run.angle, 0.0f);
    EXPECT_LT(run.angle, 6.2831855f);
    EXPECT_GE(run.speed, 0.18f);
    EXPECT_LE(run.speed, 0.241f);

    // While the wheel turns the ball and the rules stand still.
    const Vector2 at = board.Balls().front()->mPos;
    const int ticks = h.Rules().mStateTicks;
    h.RunUntil([](Board&) { return false; }, 60);
    EXPECT_EQ(board.Balls().front()->mPos.x, at.x);
    EXPECT_EQ(board.Balls().front()->mPos.y, at.y);
    EXPECT_EQ(h.Rules().mStateTicks, ticks);

    // The wheel stops on the Score Tripler and goes away: the prize is the shot's, and play goes on.
    slot.Stop(board, 2);
    EXPECT_FALSE(slot.IsInManager());
    EXPECT_FALSE(board.Sounds().mMusicPaused);
    EXPECT_TRUE(h.Rules().mTripleScoreTurn);
    EXPECT_EQ(h.Rules().mPowerTimeA, 2);
    EXPECT_EQ(h.Rules().mStatusLabel, "Triple Score");
    ASSERT_TRUE(h.RunUntil(ShotOver, 3000));
    EXPECT_EQ(slot.opened, 1);
    EXPECT_EQ(h.Failure(), "");

    // The instant replay, under another seed, spins the wheel as the shot did, and so to the same prize.
    ASSERT_TRUE(h.RunUntil(PlayHarness::AimingReady, 3000));
    SeedRandom(77);
    board.StartInstantReplay(-1);
    ASSERT_TRUE(h.Rules().mReplaying);
    ASSERT_TRUE(h.RunUntil([&](Board&) { return slot.opened == 2; }, 3000));
    EXPECT_EQ(slot.angle, run.angle);
    EXPECT_EQ(slot.speed, run.speed);
    slot.Stop(board, 2);
    board.StopReplay();
    EXPECT_EQ(h.Failure(), "");
}

TEST(PlayPowers, LuckySpinWithoutAWheelGivesTheRandomPowerAtOnce)
{
    PlayHarness h;
    SpinRun run = SpinAtTheGreenPeg(h, false);
    EXPECT_EQ(run.opened, 0);
    EXPECT_FALSE(h.Dialogs().slotMachine->IsInManager());
    EXPECT_EQ(h.Rules().mPowerTimeA, 0);
    // Without a cast the random power is the guide: four turns, none having been left.
    EXPECT_EQ(h.Rules().PowerTurns(1), 4);
    EXPECT_TRUE(h.RunUntil(ShotOver, 3000));
    EXPECT_EQ(h.Failure(), "");
}

TEST(RulesPowers, ElectricBoltLightsThePreviewedPegsOnItsWayToTheRod)
{
    PlayHarness h;
    // The rod stands over the bucket at (325, 486); one peg lies halfway along the bolt, one far off it.
    Start(h, {Wall(0), Wall(640), StaticHole(325, 530, "freeball")},
          {FixedPeg(200, 200, 1), FixedPeg(262, 343, 1), FixedPeg(560, 150, 1), FixedPeg(100, 450, 2)}, 4);
    ASSERT_TRUE(h.RunUntil(PlayHarness::AimingReady, 3000));
    LogicMgr& r = h.Rules();
    PhysObj* first = PegAt(r, 200, 200);
    PhysObj* onTheWay = PegAt(r, 262, 343);
    PhysObj* aside = PegAt(r, 560, 150);
    ASSERT_TRUE(first && onTheWay && aside);
    std::vector<PhysObj*> previewed;
    std::vector<float> strengths;
    r.FindBoltPegs(first, previewed, strengths);
    EXPECT_NE(std::find(previewed.begin(), previewed.end(), onTheWay), previewed.end());

    RefPtr<Ball> ball(new Ball(false));
    ball->PlaceAt(190, 190);
    ball->SetSparkState(true);
    h.GetBoard().AddPhysObj(ball.Get());
    r.PegHit(ball.Get(), first, false);
    EXPECT_FALSE(ball->mSparkState);
    EXPECT_TRUE(first->GetPeg()->mHit);
    EXPECT_TRUE(onTheWay->GetPeg()->mHit);
    EXPECT_FALSE(aside->GetPeg()->mHit);
    EXPECT_FALSE(PegAt(r, 100, 450)->GetPeg()->mHit);

    EXPECT_EQ(h.Failure(), "");
}

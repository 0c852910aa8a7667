#include "foundation/DataSync.h"
#include "game/StandIns.h"
#include "foundation/Random.h"
#include "game/board/harness/PlayHarness.h"
#include "game/fx/FloatingTextMgr.h"
#include "game/physics/Ball.h"
#include "game/physics/Hole.h"
#include "game/physics/PegInfo.h"
#include <gtest/gtest.h>

using namespace Lumo;
using namespace LumoTest;

namespace {

// A board in its first aim, with the given pegs as the level.
void Aiming(PlayHarness& h, const std::vector<FixtureObject>& level)
{
    ASSERT_TRUE(h.StartAiming("r1", level, 21));
}

PhysObj* PegAt(LogicMgr& rules, size_t index)
{
    auto it = rules.mAllPegs.begin();
    std::advance(it, index);
    return it->Get();
}

} // namespace

TEST(RulesTest, MultiplierAndMusicLevelByOrangeLeft)
{
    Board board(LumoTest::NoServices(), LumoTest::NoDialogs());
    LogicMgr& rules = board.Rules();
    struct Case
    {
        int left;
        bool clear;
        int multiplier;
        int music;
    };
    for (const Case& c : {Case{0, false, 100, 6}, Case{0, true, 10, 6}, Case{3, false, 10, 6}, Case{4, false, 5, 5},
                          Case{6, false, 5, 5}, Case{7, false, 3, 4}, Case{10, false, 3, 4}, Case{11, false, 2, 3},
                          Case{15, false, 2, 3}, Case{16, false, 1, 2}, Case{20, false, 1, 2}, Case{21, false, 1, 1}}) {
        rules.mClearMode = c.clear;
        EXPECT_EQ(rules.GetMultiplier(c.left), c.multiplier) << c.left << " " << c.clear;
        EXPECT_EQ(LogicMgr::GetMusicLevel(c.left), c.music) << c.left;
    }
}

TEST(RulesTest, OrangeAttackThresholdByOrangeAtTheShotsStart)
{
    struct Case
    {
        int atStart, threshold;
    };
    for (const Case& c : {Case{31, 15}, Case{30, 10}, Case{21, 10}, Case{20, 9}, Case{16, 9}, Case{15, 8}, Case{11, 8},
                          Case{10, 8}, Case{7, 5}, Case{6, 5}, Case{5, 4}, Case{4, -1}})
        EXPECT_EQ(LogicMgr::OrangeAttackThreshold(c.atStart), c.threshold) << c.atStart;
}

// The assist's level rule: a later stage counts one try less and starts from 0, the first level of the
// first stage starts from 6; then the tries raise the threshold.
TEST(RulesTest, AssistThresholdByTriesStageAndLevel)
{
    struct Case
    {
        int tries, stage, level, balls;
    };
    for (const Case& c : {Case{0, 0, 0, 6}, Case{5, 0, 0, 6}, Case{0, 0, 1, 0}, Case{2, 0, 1, 1}, Case{3, 0, 1, 2},
                          Case{4, 0, 1, 3}, Case{2, 1, 0, 0}, Case{3, 1, 0, 1}, Case{4, 1, 0, 2}, Case{5, 1, 0, 3}})
        EXPECT_EQ(LogicMgr::AssistBallThreshold(c.tries, c.stage, c.level), c.balls)
            << c.tries << " " << c.stage << " " << c.level;
}

TEST(RulesTest, ShotScoreIsPegSumTimesPegsAndPurpleCapsAtTheTopMultiplier)
{
    PlayHarness h;
    Aiming(h, {FixedPeg(100, 200, 1), FixedPeg(200, 200, 1), FixedPeg(300, 200, 1), FixedPeg(400, 200, 2),
               FixedPeg(500, 300, 1)});
    LogicMgr& rules = h.Rules();
    RefPtr<Ball> ball(new Ball(false));
    rules.SetState(LogicMgr::STATE_BALL_IN_PLAY);
    // With one orange peg left every peg counts x10: blue pegs give 100, 400, 900 (their sum times hits).
    for (int i = 0; i < 3; ++i) {
        rules.PegHit(ball.Get(), PegAt(rules, static_cast<size_t>(i)), false);
        EXPECT_EQ(rules.mShotScore, (i + 1) * (i + 1) * 100) << i;
    }
    // The last orange peg leaves at x10 (taken before it leaves) and starts the fever.
    rules.PegHit(ball.Get(), PegAt(rules, 3), false);
    EXPECT_EQ(rules.mPegPointSum, 300 + 1000);
    EXPECT_TRUE(rules.mFever);
    // Now at x100 a purple peg is worth 100 x 100, not 500 x 100.
    PhysObj* purple = PegAt(rules, 4);
    purple->SetPegType(3);
    const int before = rules.mPegPointSum;
    rules.PegHit(ball.Get(), purple, false);
    EXPECT_EQ(rules.mPegPointSum - before, 10000);
    // A lit peg hit again counts only the extra hit.
    const int score = rules.mShotScore;
    rules.PegHit(ball.Get(), PegAt(rules, 0), false);
    EXPECT_EQ(rules.mShotScore, score);
}

TEST(RulesTest, ScoreThresholdsGiveBallsInSinglePlayAndMegaShotInADuel)
{
    for (bool duel : {false, true}) {
        PlayHarness h;
        Aiming(h, {FixedPeg(330, 200, 2), FixedPeg(200, 300, 2)});
        LogicMgr& rules = h.Rules();
        rules.mTwoPlayers = duel;
        const int balls = rules.mBalls[0];
        rules.AddScore(20000);
        rules.AddScore(60000); // crosses 25000 and 75000 at once
        EXPECT_EQ(rules.mBalls[0], duel ? balls : balls + 2) << duel;
        EXPECT_EQ(rules.mStats[0].StyleShot(19), duel ? 2 : 0);
        EXPECT_TRUE(rules.mScoreFreeBallFlag);
    }
}

TEST(RulesTest, NoOrangePenaltyTable)
{
    struct Case
    {
        int score, percent, delta;
    };
    for (const Case& c : {Case{4321, 0, -1080}, Case{4321, -50, -2160}, Case{4, 0, 0}, Case{1000, 20, 200},
                          Case{0, 0, 0}})
        EXPECT_EQ(LogicMgr::PenaltyDeduction(c.score, c.percent), c.delta) << c.score << " " << c.percent;
}

TEST(RulesTest, StyleAwardsStackPriceAndFallBack)
{
    PlayHarness h;
    Aiming(h, {FixedPeg(330, 200, 2)});
    LogicMgr& rules = h.Rules();
    LogicMgr::ResetStylePlacement();
    auto titleAt = [&](const std::string& title) {
        for (auto& t : h.GetBoard().Texts().mTexts)
            if (!t.mLines.empty() && t.mLines[0] == title)
                return std::pair{t.mX, t.mY};
        return std::pair{-1.0f, -1.0f};
    };
    rules.AwardStyleShot(0, 200.0f, 300.0f);
    rules.AwardStyleShot(9, 205.0f, 305.0f);
    rules.AwardStyleShot(12, 200.0f, 300.0f);
    EXPECT_EQ(titleAt("Long Shot!"), std::pair(200.0f, 300.0f));
    EXPECT_EQ(titleAt("Free Ball Skills!"), std::pair(255.0f, 255.0f));
    EXPECT_EQ(titleAt("Lucky Bounce!"), std::pair(300.0f, 200.0f));
    EXPECT_EQ(rules.mStylePoints, StyleShotPoints(0, false) + StyleShotPoints(9, false) + StyleShotPoints(12, false));

    // A Super Long Shot whose own requirement is used up counts for the Long Shot.
    rules.mStyleShotsRequired[0] = 2;
    rules.AwardStyleShot(15, 100.0f, 100.0f);
    EXPECT_EQ(rules.mStyleShotsRequired[0], 1);
    EXPECT_EQ(rules.mLevelStyleCounts[15], 1);
    // Indexes beyond the table award nothing and touch nothing.
    const int points = rules.mStylePoints;
    rules.AwardStyleShot(24, 0.0f, 0.0f);
    rules.AwardStyleShot(-1, 0.0f, 0.0f);
    EXPECT_EQ(rules.mStylePoints, points);

    // The duel's third Bucket Bonus: its own price plus twice that of style 18.
    rules.mTwoPlayers = true;
    rules.mStylePoints = 0;
    for (int i = 0; i < 3; ++i)
        rules.AwardStyleShot(17, 0.0f, 0.0f);
    const int bonus = StyleShotPoints(17, true), extra = StyleShotPoints(18, true);
    EXPECT_EQ(rules.mStylePoints, 3 * bonus + 3 * extra);
}

TEST(RulesTest, CoinTossDraws)
{
    Board board(LumoTest::NoServices(), LumoTest::NoDialogs());
    LogicMgr& rules = board.Rules();
    struct Case
    {
        int draw, balls;
        bool won;
    };
    for (const Case& c : {Case{1234560, 5, true}, Case{1234561, 5, false}, Case{1234561, 0, true},
                          Case{1234581, 0, false}}) {
        rules.mShotRandomB = c.draw;
        rules.mBalls[0] = c.balls;
        EXPECT_EQ(rules.CoinTossWon(), c.won) << c.draw << " " << c.balls;
    }
}

TEST(RulesTest, TurnsEndTheLevelWhenBallsRunOut)
{
    PlayHarness h;
    Aiming(h, {FixedPeg(330, 200, 2)});
    LogicMgr& rules = h.Rules();
    rules.mBalls[0] = 0;
    rules.NextTurn(true);
    EXPECT_EQ(rules.mState, LogicMgr::STATE_LEVEL_OVER);
    EXPECT_EQ(h.GetBoard().EndLevelResult(), 1);

    // A duel whose first player is out keeps giving the turn to the second.
    PlayHarness duel;
    Aiming(duel, {FixedPeg(330, 200, 2)});
    LogicMgr& d = duel.Rules();
    d.mTwoPlayers = true;
    d.mBalls = {0, 3};
    d.mCurrentPlayer = 1;
    for (int i = 0; i < 3; ++i) {
        d.NextTurn(true);
        EXPECT_EQ(d.mCurrentPlayer, 1);
        EXPECT_EQ(d.mState, LogicMgr::STATE_AIMING);
    }
    d.mBalls[1] = 0;
    d.NextTurn(true);
    EXPECT_EQ(d.mState, LogicMgr::STATE_LEVEL_OVER);
}

TEST(RulesTest, ChallengeResultsAreCountedOnceAndGoalTextsSeparateThousands)
{
    PlayHarness h;
    Aiming(h, {FixedPeg(330, 200, 2)});
    TrophyInfo trophy;
    trophy.mId = 9;
    trophy.mLevels = {"r1", "r1", "r1"};
    trophy.mScoreReset = true;
    trophy.mScoreReq = 200000;
    trophy.mScoreCeil = 200000;
    Board& board = h.GetBoard();
    board.mChallenge = &trophy;
    board.mMode = 4;
    board.mChallengeTries = 2;
    h.Rules().mScore[0] = 160000;
    const std::string goals = board.BuildGoalText();
    EXPECT_NE(goals.find("^ff3333^You must clear the orange pegs.^oldclr^"), std::string::npos) << goals;
    EXPECT_NE(goals.find("^ff3333^You still need 40,000 points.^oldclr^"), std::string::npos) << goals;
    EXPECT_NE(goals.find("^cc4400^You have 2 more levels to complete.^oldclr^"), std::string::npos) << goals;
    EXPECT_NE(goals.find("^888800^Watch out! You're only 40,000 points under the max!^oldclr^"), std::string::npos)
        << goals;

    // A lost challenge level with a try left gives 3 and uses the try once, however often the end is told.
    board.OnLevelEnd();
    board.OnLevelEnd();
    EXPECT_EQ(board.EndLevelResult(), 3);
    EXPECT_EQ(board.mChallengeTries, 1);
    board.mChallenge = nullptr;
}

TEST(RulesTest, ScoreResetClearGivesFourBeforeTheLastLevel)
{
    PlayHarness h;
    Aiming(h, {FixedPeg(330, 200, 2)});
    TrophyInfo trophy;
    trophy.mLevels = {"r1", "r1"};
    trophy.mScoreReset = false;
    Board& board = h.GetBoard();
    board.mChallenge = &trophy;
    board.mMode = 4;
    struct Case
    {
        int level;
        bool won;
        int result;
    };
    for (const Case& c : {Case{0, false, 4}, Case{1, true, 6}, Case{1, false, 2}}) {
        board.mChallengeLevel = c.level;
        board.mChallengeTries = 1;
        h.Rules().mOrangeLeft.clear();
        if (!c.won)
            h.Rules().mOrangeLeft.insert(h.Rules().mAllPegs.front());
        EXPECT_EQ(board.ComputeResultCode(), c.result) << c.level << " " << c.won;
    }
    board.mChallenge = nullptr;
}

TEST(RulesTest, ClicksInFlightAreRecordedAtTheirTicksAndTheReplayPartChecksItsCounts)
{
    PlayHarness h;
    Aiming(h, {FixedPeg(600, 100, 2)});
    LogicMgr& rules = h.Rules();
    h.Aim(3.14159265f * 1.5f);
    h.Click();
    ASSERT_TRUE(h.RunUntil(PlayHarness::StateIs(LogicMgr::STATE_BALL_IN_PLAY), 100));
    h.RunUntil([](Board&) { return false; }, 10);
    rules.mClickEvents.clear();
    const int tick = rules.mStateTicks;
    rules.MouseDown(0, 0, 1, false, false);
    rules.MouseUp(1, false);
    rules.MouseDown(0, 0, 1, true, true); // the computer's own click
    ASSERT_EQ(rules.mClickEvents.size(), 3u);
    auto it = rules.mClickEvents.begin();
    EXPECT_EQ(it->mTick, tick);
    EXPECT_FALSE(it->mReleased);
    EXPECT_TRUE((++it)->mReleased);
    EXPECT_EQ((++it)->mTick, tick - 1);

    // The replay part round-trips, and a group that claims more records than remain is refused.
    h.RunUntil([](Board&) { return false; }, 20);
    DataSync out;
    DataWriter* writer = out.WriteToMemory(64);
    out.SetVersion(Board::STATE_VERSION);
    rules.SyncReplayPart(out);
    writer->FlushBits();
    std::vector<uint8_t> part(writer->GetDataPtr(), writer->GetDataPtr() + writer->GetDataLen());
    const size_t records = rules.mBallTrack.size();
    ASSERT_GT(records, 0u);
    auto readPart = [&](const std::vector<uint8_t>& bytes) {
        DataSync in;
        in.ReadFromMemory(bytes.data(), bytes.size(), false);
        in.SetVersion(Board::STATE_VERSION);
        rules.SyncReplayPart(in);
    };
    readPart(part);
    EXPECT_EQ(rules.mBallTrack.size(), records);
    EXPECT_EQ(rules.mClickEvents.size(), 3u);
    // The first group's count follows the clicks (4 + 3 x 5 bytes) and the two power times (8 bytes).
    std::vector<uint8_t> damaged = part;
    const size_t groupCount = 4 + 3 * 5 + 8;
    damaged[groupCount + 3] = 0x10;
    EXPECT_THROW(readPart(damaged), DataReaderException);
    std::vector<uint8_t> clicks = part;
    clicks[3] = 0x7F;
    EXPECT_THROW(readPart(clicks), DataReaderException);
}

// A hole takes a ball in the middle of the step's contacts: that ball's later contacts are passed over (it
// is off the board, though still held by the list), and the other balls' contacts still count.
TEST(RulesTest, ContactsGoOnPastABallAHoleTook)
{
    PlayHarness h;
    Aiming(h, {FixedPeg(200, 300, 1), FixedPeg(400, 300, 1), StaticHole(300, 450, "plain")});
    Board& board = h.GetBoard();
    LogicMgr& rules = h.Rules();
    rules.SetState(LogicMgr::STATE_BALL_IN_PLAY);
    PhysObj* hole = nullptr;
    for (auto& object : board.Objects())
        if (object->GetShapeKind() == SHAPE_HOLE)
            hole = object.Get();
    ASSERT_NE(hole, nullptr);
    static_cast<Hole*>(hole)->mScore = 250;
    std::vector<RefPtr<Ball>> balls;
    for (float x : {290.0f, 310.0f}) {
        balls.emplace_back(new Ball(false));
        balls.back()->PlaceAt(x, 440.0f);
        board.AddPhysObj(balls.back().Get());
    }
    PhysObj* first = PegAt(rules, 0);
    PhysObj* second = PegAt(rules, 1);
    board.Broad().Update();
    board.Broad().ClearContacts();
    BroadPhase::OnContact(balls[0].Get(), hole);
    BroadPhase::OnContact(balls[0].Get(), first);
    BroadPhase::OnContact(balls[1].Get(), second);
    Ball* taken = balls[0].Get();
    balls[0].Release(); // the contact list holds the last reference now
    rules.ProcessContacts();
    EXPECT_TRUE(board.Broad().GetContacts().empty());
    EXPECT_EQ(board.FindPhysObj(taken, false), board.Objects().end());
    EXPECT_FALSE(first->GetPeg()->mHit) << "the taken ball's later contact is passed over";
    EXPECT_TRUE(second->GetPeg()->mHit);
    EXPECT_EQ(rules.mShotPegHits, 1);
    EXPECT_EQ(rules.mShotScore, 250 + rules.mPegPointSum); // the hole's value and the one peg
}

// The rules' line of the statistics: the balls left as each of the last three oranges fell are kept for a win
// and zeroed for a loss, which counts the pegs it left instead. A level played from the editor is marked so
// that it stays out of the player's own statistics.
TEST(RulesTest, TheLevelsLineCarriesTheLastOrangesBallsOrWhatALossLeft)
{
    struct Case
    {
        const char* name;
        int hits;
        bool editor;
        bool won;
        std::array<int, 4> marks;
        int remaining;
    } cases[] = {
        {"won", 5, false, true, {6, 7, 8, 9}, 0},
        {"lost", 2, false, false, {0, 0, 0, 0}, 3},
        {"from the editor", 5, true, true, {6, 7, 8, 9}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayHarness h;
        Aiming(h, {FixedPeg(100, 200, 2), FixedPeg(200, 200, 2), FixedPeg(300, 200, 2), FixedPeg(400, 200, 2),
                   FixedPeg(500, 200, 2)});
        LogicMgr& rules = h.Rules();
        h.GetBoard().mEditorTestMode = c.editor;
        RefPtr<Ball> ball(new Ball(false));
        rules.SetState(LogicMgr::STATE_BALL_IN_PLAY);
        for (int i = 0; i < c.hits; ++i) {
            rules.mBalls[0] = 10 - i;
            rules.PegHit(ball.Get(), PegAt(rules, static_cast<size_t>(i)), false);
        }
        rules.mScore[0] = 123456;
        rules.LevelOver();
        ASSERT_EQ(h.Services().levelStats.size(), 1u);
        const FakeGameServices::LevelStatsLine& line = h.Services().levelStats[0];
        EXPECT_EQ(line.key, "r1");
        EXPECT_EQ(line.mode, 2);
        EXPECT_EQ(line.cleared, c.won);
        EXPECT_EQ(line.altered, c.editor);
        EXPECT_EQ(line.bucket, rules.CurrentPowerOf(0));
        const LevelStats& r = line.record;
        EXPECT_EQ(r.mWins, c.won ? 1 : 0);
        EXPECT_EQ(r.mLosses, c.won ? 0 : 1);
        EXPECT_EQ(r.mWinScoreSum, c.won ? 123 : 0);
        EXPECT_EQ(r.mLossScoreSum, c.won ? 0 : 123);
        EXPECT_EQ(r.mBestScore, c.won ? 123456 : 0);
        for (size_t k = 0; k < 4; ++k)
            EXPECT_EQ(r.mOrangeMarks[k], c.marks[k]) << k;
        EXPECT_EQ(r.mRemainingTotal, c.remaining);
    }
}

// The rules' texts that name no colour of their own take the message colour: the texts' own default, black,
// vanished against the dark field. Messages cast no shadow.
TEST(RulesTest, PegValuesSummariesAndMessagesShowInTheMessageColour)
{
    PlayHarness h;
    Aiming(h, {FixedPeg(100, 200, 1), FixedPeg(200, 200, 2), FixedPeg(300, 200, 2)});
    LogicMgr& rules = h.Rules();
    FloatingTextMgr& texts = h.GetBoard().Texts();
    RefPtr<Ball> ball(new Ball(false));
    rules.SetState(LogicMgr::STATE_BALL_IN_PLAY);
    rules.PegHit(ball.Get(), PegAt(rules, 0), false);
    const FloatingText* value = texts.FindText(rules.mPegTextId);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->mLines, std::vector<std::string>{"100"});
    EXPECT_EQ(value->mColor, LogicMgr::MESSAGE_COLOR);

    rules.FinishShot();
    const FloatingText* summary = texts.FindText(rules.mPegTextId);
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(summary->mLines.at(0), "100 x Pegs");
    EXPECT_EQ(summary->mColor, LogicMgr::MESSAGE_COLOR);
    ASSERT_NE(texts.FindText(rules.mValueTextId), nullptr);
    EXPECT_EQ(texts.FindText(rules.mValueTextId)->mColor, LogicMgr::MESSAGE_COLOR);

    rules.ShowFeverScoreTexts();
    for (int32_t id : {rules.mPegTextId, rules.mValueTextId}) {
        ASSERT_NE(texts.FindText(id), nullptr);
        EXPECT_EQ(texts.FindText(id)->mColor, LogicMgr::MESSAGE_COLOR);
    }

    const FloatingText& message = rules.ShowMessage(-1, "Free Ball!", 300.0f, 300.0f);
    EXPECT_EQ(message.mColor, LogicMgr::MESSAGE_COLOR);
    EXPECT_EQ(message.mShadowColor, 0);
}

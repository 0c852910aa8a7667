/*
 * Checks that a board's state survives being written and read back: as a single record, as a list
 * of snapshots, and as a replay file. The usual pattern is to play a level to a known point, save
 * it, load the bytes into a second harness and compare fields, or save again and compare bytes.
 * Records can also be written at an older version, to show which fields fall back to a default
 * when that version is read. The replay tests go further and run the restored shots, which must
 * score the same and light the same pegs whatever the random seed.
 */
#include "foundation/DataSync.h"
#include "foundation/Random.h"
#include "game/board/harness/FakeReplayPlayback.h"
#include "game/board/harness/PlayHarness.h"
#include "game/physics/Ball.h"
#include "game/physics/PegInfo.h"
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

using namespace Lumo;
using namespace LumoTest;

namespace {

constexpr float STRAIGHT_DOWN = 3.14159265f * 1.5f;

// Copies the bytes out, so the result stays valid after the writer is destroyed.
std::vector<uint8_t> Bytes(const DataWriter& writer)
{
    return {writer.GetDataPtr(), writer.GetDataPtr() + writer.GetDataLen()};
}

// A quick-play level running to its first aim.
void StartAiming(PlayHarness& h, const std::vector<FixtureObject>& level)
{
    ASSERT_TRUE(h.StartAiming("s1", level, 11));
}

// The pegs by their place in the level, each with its lit state.
std::vector<std::pair<int32_t, bool>> PegStates(PlayHarness& h)
{
    // Other objects, such as walls, are skipped. The pairs keep the order of Objects(), so two
    // results are equal only if the pegs come in the same order too.
    std::vector<std::pair<int32_t, bool>> pegs;
    for (const auto& object : h.GetBoard().Objects())
        if (object->GetPeg() != nullptr)
            pegs.emplace_back(object->mOrderKey, object->GetPeg()->mHit);
    return pegs;
}

// Writes the record in the layout of the given version. The board's write version is set back
// afterwards, otherwise every later SaveState on this board would use the old layout too.
std::vector<uint8_t> WriteAt(Board& board, int version)
{
    board.mWriteVersion = version;
    std::unique_ptr<DataWriter> writer = board.SaveStateToWriter();
    board.mWriteVersion = Board::STATE_VERSION;
    return Bytes(*writer);
}

} // namespace

// Each row changes some fields, writes the record at its version and checks what a fresh board
// holds after reading it. Rows on both sides of a gate show where it lies: a stage of 5 comes back
// as 10 from version 35 but as 5 from version 36.
TEST(BoardStateTest, VersionGatesGiveTheirDefaults)
{
    struct Case
    {
        int version;
        std::function<void(Board&)> before;
        std::function<void(Board&)> check;
    };
    const Case cases[] = {
        // Below 14 the slow-motion clock restarts whatever the older fields held.
        {13, [](Board& b) { b.mTimeScale = 400, b.mTimeAccum = 300; },
         [](Board& b) { EXPECT_EQ(b.mTimeScale, 250); EXPECT_EQ(b.mTimeAccum, 0); }},
        {14, [](Board& b) { b.mTimeScale = 400, b.mTimeAccum = 300; },
         [](Board& b) { EXPECT_EQ(b.mTimeScale, 400); EXPECT_EQ(b.mTimeAccum, 300); }},
        {17, [](Board& b) { b.mTargetScale = 700; }, [](Board& b) { EXPECT_EQ(b.mTargetScale, 0); }},
        {19, [](Board& b) { b.Rules().mReadyFlag = false; }, [](Board& b) { EXPECT_TRUE(b.Rules().mReadyFlag); }},
        {35, [](Board& b) { b.Rules().mAdventureStage = 5; },
         [](Board& b) { EXPECT_EQ(b.Rules().mAdventureStage, 10); }},
        {36, [](Board& b) { b.Rules().mAdventureStage = 5; },
         [](Board& b) { EXPECT_EQ(b.Rules().mAdventureStage, 5); }},
        {45, [](Board& b) { b.Rules().mPowerTimeB = 7; }, [](Board& b) { EXPECT_EQ(b.Rules().mPowerTimeB, -1); }},
        {61, [](Board& b) { b.Rules().mLastStyleTick = 50; },
         [](Board& b) { EXPECT_EQ(b.Rules().mLastStyleTick, -1000); }},
        {70, [](Board& b) { b.Rules().mStyleShotsRequired[23] = 4, b.Rules().mStyleShotsRequired[3] = 2; },
         [](Board& b) { EXPECT_EQ(b.Rules().mStyleShotsRequired[23], 0); EXPECT_EQ(b.Rules().mStyleShotsRequired[3], 2); }},
        {82, [](Board& b) { b.Rules().mLastStyleTick = 50, b.mTargetScale = 700; },
         [](Board& b) { EXPECT_EQ(b.Rules().mLastStyleTick, 50); EXPECT_EQ(b.mTargetScale, 700); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        // Both harnesses are new for each row, so a value set for one version cannot make the
        // check of another pass.
        PlayHarness h;
        StartAiming(h, {FixedPeg(330, 200, 2)});
        c.before(h.GetBoard());
        const std::vector<uint8_t> record = WriteAt(h.GetBoard(), c.version);
        PlayHarness fresh;
        fresh.Services().files = h.Services().files;
        ASSERT_TRUE(fresh.GetBoard().LoadStateFromBuffer(record)) << fresh.GetBoard().mLastReadError;
        c.check(fresh.GetBoard());
    }
}

// A version 3 record leaves the clock and the launch speed alone. The reading board is given 333
// and 6.0 beforehand, and both must still be there after the load; the writer's 400 must not show
// up.
TEST(BoardStateTest, VersionThreeKeepsTheBoardsOwnLauncherAndClock)
{
    PlayHarness h;
    StartAiming(h, {FixedPeg(330, 200, 2)});
    h.GetBoard().mTimeScale = 400;
    const std::vector<uint8_t> record = WriteAt(h.GetBoard(), 3);
    PlayHarness fresh;
    fresh.Services().files = h.Services().files;
    fresh.GetBoard().mTimeScale = 333;
    fresh.GetBoard().GetGun().mLaunchSpeed = 6.0f;
    ASSERT_TRUE(fresh.GetBoard().LoadStateFromBuffer(record));
    EXPECT_EQ(fresh.GetBoard().mTimeScale, 333);
    EXPECT_EQ(fresh.GetBoard().GetGun().mLaunchSpeed, 6.0f);
}

TEST(BoardStateTest, ByteReversedPowerIsTakenAndOtherBadIndexesRefused)
{
    PlayHarness h;
    StartAiming(h, {FixedPeg(330, 200, 2)});
    // The bytes 0, 0, 0, 12 in memory order.
    h.Rules().mPower[0] = 0x0C000000;
    PlayHarness fresh;
    fresh.Services().files = h.Services().files;
    ASSERT_TRUE(fresh.GetBoard().LoadStateFromBuffer(WriteAt(h.GetBoard(), 82)));
    EXPECT_EQ(fresh.Rules().mPower[0], 12);
    // 40 is no valid index either as it stands or with its bytes reversed, so the whole record is
    // refused.
    h.Rules().mPower[0] = 40;
    EXPECT_FALSE(fresh.GetBoard().LoadStateFromBuffer(WriteAt(h.GetBoard(), 82)));
}

// A record taken with a ball in the air must give the same bytes when it is loaded and saved
// again. A field that is lost, rounded or rebuilt differently on loading would show up as a
// difference.
TEST(BoardStateTest, MidFlightRecordsReadBackByteForByte)
{
    PlayHarness h;
    StartAiming(h, {FixedPeg(330, 200, 2), FixedPeg(300, 300, 1), FixedPeg(360, 330, 2)});
    h.Aim(STRAIGHT_DOWN);
    h.Click();
    ASSERT_TRUE(h.RunUntil(PlayHarness::StateIs(LogicMgr::STATE_BALL_IN_PLAY), 100));
    // The counts add up: the records are taken 5, 65 and 105 updates after the ball came into
    // play.
    for (int steps : {5, 60, 40}) {
        h.RunUntil([](Board&) { return false; }, steps);
        const std::vector<uint8_t> saved = h.SaveState();
        PlayHarness fresh;
        fresh.Services().files = h.Services().files;
        ASSERT_TRUE(fresh.GetBoard().LoadStateFromBuffer(saved));
        const std::vector<uint8_t> again = fresh.SaveState();
        // Finds the first byte that differs, so that a failure tells where in the record to look.
        size_t at = 0;
        while (at < again.size() && at < saved.size() && again[at] == saved[at])
            ++at;
        EXPECT_EQ(at, saved.size()) << again.size() << " " << saved.size();
        EXPECT_EQ(again, saved) << "after " << h.Updates() << " updates, state " << h.Rules().mState;
    }
    // One shot was fired, so there is one snapshot; the saves in the loop added none.
    EXPECT_EQ(h.GetBoard().SnapshotCount(), 1u);
}

TEST(BoardStateTest, RefusedRecordsLeaveTheBoardAsItWas)
{
    PlayHarness h;
    StartAiming(h, {FixedPeg(330, 200, 2)});
    TrophyInfo trophy;
    trophy.mId = 77;
    trophy.mLevels = {"s1"};
    // The trophy is attached only while this one record is written. The reading board does not
    // know number 77, and the other two records must fail for their own reasons.
    h.GetBoard().mChallenge = &trophy;
    const std::vector<uint8_t> withTrophy = h.SaveState();
    h.GetBoard().mChallenge = nullptr;
    std::vector<uint8_t> tooNew = h.SaveState();
    // Cut before the version byte is changed below, so this record fails for its length and not
    // for its version.
    const std::vector<uint8_t> cut(tooNew.begin(), tooNew.begin() + static_cast<long>(tooNew.size() / 2));
    tooNew[0] = 83;

    PlayHarness other;
    StartAiming(other, {FixedPeg(200, 250, 2), FixedPeg(400, 250, 1)});
    const std::vector<uint8_t> before = other.SaveState();
    struct Case
    {
        const std::vector<uint8_t>* record;
        const char* message;
    };
    // The same board takes all three in turn and is compared with its first state after each, so a
    // read that fails halfway must leave nothing behind. The cut record is refused without a
    // message.
    for (const Case& c : {Case{&tooNew, "Save game version is too new."}, Case{&withTrophy, "Trophy not found: 77"},
                          Case{&cut, ""}}) {
        EXPECT_FALSE(other.GetBoard().LoadStateFromBuffer(*c.record));
        EXPECT_EQ(other.GetBoard().mLastReadError, c.message);
        EXPECT_EQ(other.SaveState(), before);
    }
}

// The step counter serves as a label for each snapshot. Fifty pushes carry the labels 0 to 49;
// only 49 snapshots are kept, so label 0 is dropped and index 0 then holds label 1.
TEST(BoardStateTest, SnapshotsKeepTheNewest49)
{
    PlayHarness h;
    StartAiming(h, {FixedPeg(330, 200, 2)});
    for (int i = 0; i < 50; ++i) {
        h.GetBoard().mStepCounter = i;
        h.GetBoard().PushSnapshot();
    }
    EXPECT_EQ(h.GetBoard().SnapshotCount(), 49u);
    // The oldest went: the first one left is the second pushed.
    h.GetBoard().StartInstantReplay(0);
    EXPECT_EQ(h.GetBoard().mStepCounter, 1);
    EXPECT_FALSE(h.GetBoard().RestoreSnapshot(nullptr, false));
}

TEST(BoardStateTest, ReplayContainerReadsWhatIsThereAndRefusesDamage)
{
    PlayHarness h;
    StartAiming(h, {FixedPeg(330, 200, 2)});
    h.GetBoard().PushSnapshot();
    h.GetBoard().PushSnapshot();
    h.GetBoard().mLastShotScore = 1234;
    std::vector<uint8_t> file = h.GetBoard().WriteReplayBuffer();

    // One reader takes every file in turn, so the counts also show that a read replaces the
    // earlier snapshots: the damaged size leaves 0, not the 2 from before.
    PlayHarness reader;
    ASSERT_TRUE(reader.GetBoard().ReadReplayBuffer(file));
    EXPECT_EQ(reader.GetBoard().SnapshotCount(), 2u);
    EXPECT_EQ(reader.GetBoard().mLastShotScore, 1234);

    // Three stated, two there: the two stay and the read fails.
    std::vector<uint8_t> three = file;
    three[8] = 3;
    EXPECT_FALSE(reader.GetBoard().ReadReplayBuffer(three));
    EXPECT_EQ(reader.GetBoard().SnapshotCount(), 2u);

    std::vector<uint8_t> negative = file;
    // Four bytes of 0xFF read as a signed 32-bit number give -1.
    negative[10] = negative[11] = negative[12] = negative[13] = 0xFF;
    EXPECT_FALSE(reader.GetBoard().ReadReplayBuffer(negative));
    EXPECT_EQ(reader.GetBoard().SnapshotCount(), 0u);

    std::vector<uint8_t> newer = file;
    newer[0] = 83;
    EXPECT_FALSE(reader.GetBoard().ReadReplayBuffer(newer));
}

// Plays one shot, saves the board as it stands afterwards, then replays the shot twice under
// different seeds. Each replay runs until the rules reach STATE_LEVEL_OVER, and StopReplay must
// then bring back the saved present byte for byte, so the second replay starts from the same board
// as the first.
TEST(BoardStateTest, InstantReplayOfTheShotEndsLikeTheShotAndRestoresThePresent)
{
    PlayHarness h;
    StartAiming(h, {FixedPeg(330, 200, 2), FixedPeg(300, 320, 1), FixedPeg(360, 330, 2)});
    h.Aim(STRAIGHT_DOWN);
    h.Click();
    // Waiting for the flight first matters: right after the click the board may still count as
    // ready to aim, and the next wait could end before the shot was played.
    ASSERT_TRUE(h.RunUntil(PlayHarness::StateIs(LogicMgr::STATE_BALL_IN_PLAY), 100));
    ASSERT_TRUE(h.RunUntil(PlayHarness::AimingReady, 5000));
    const int score = h.Rules().mScore[0];
    const std::vector<uint8_t> present = h.SaveState();
    EXPECT_FALSE(h.GetBoard().mReplayButtonDisabled);
    const auto pegs = PegStates(h);
    // Makes sure that the shot really lit a peg; otherwise the comparison with the replay would
    // prove little.
    EXPECT_EQ(std::count_if(pegs.begin(), pegs.end(), [](const auto& peg) { return peg.second; }), 1);

    for (uint32_t seed : {1u, 99u}) {
        SeedRandom(seed);
        h.GetBoard().StartInstantReplay(-1);
        ASSERT_TRUE(h.Rules().mReplaying);
        ASSERT_TRUE(h.RunUntil(PlayHarness::StateIs(LogicMgr::STATE_LEVEL_OVER), 5000));
        // The replayed shot books what the shot booked, whatever the generator says now.
        EXPECT_EQ(h.Rules().mScore[0], score) << seed;
        EXPECT_EQ(PegStates(h), pegs) << seed;
        h.GetBoard().StopReplay();
        EXPECT_FALSE(h.Rules().mReplaying);
        EXPECT_EQ(h.SaveState(), present);
    }
}

// The application's playback of a replay file, on a Board of its own: every shot books what it booked.
TEST(BoardStateTest, ReplayFilePlaysEachShotAsItWasPlayed)
{
    PlayHarness h;
    // The second shot, straight down again, passes where the first peg was and meets the one below it.
    StartAiming(h, {FixedPeg(330, 200, 2), FixedPeg(325, 420, 2), FixedPeg(200, 260, 2)});
    std::vector<int> scores;
    std::vector<std::vector<std::pair<int32_t, bool>>> pegs;
    // Score and pegs are noted after each shot, as the playback below stops at the same points.
    for (float angle : {STRAIGHT_DOWN, STRAIGHT_DOWN}) {
        h.Aim(angle);
        h.Click();
        ASSERT_TRUE(h.RunUntil(PlayHarness::StateIs(LogicMgr::STATE_BALL_IN_PLAY), 100));
        ASSERT_TRUE(h.RunUntil(PlayHarness::AimingReady, 5000));
        scores.push_back(h.Rules().mScore[0]);
        pegs.push_back(PegStates(h));
    }
    // The score carries over from shot to shot, so a higher second value shows that the second
    // shot scored as well.
    ASSERT_LT(scores[0], scores[1]);

    // This harness gets only the replay file, not the level, so what it plays comes from the
    // snapshots in the file.
    PlayHarness player;
    const std::string path = "userdata/replays/two.rplx";
    player.Services().files[path] = h.GetBoard().WriteReplayBuffer();
    FakeReplayPlayback playback(player);
    ASSERT_TRUE(playback.Open(path));
    EXPECT_TRUE(player.GetBoard().mReplayFileMode);
    ASSERT_EQ(player.GetBoard().SnapshotCount(), 2u);
    for (size_t shot = 0; shot < 2; ++shot) {
        // Seeds 500 and 501 put the generator in a state unrelated to the recorded game; the shots
        // must come out the same regardless.
        SeedRandom(500 + static_cast<uint32_t>(shot));
        ASSERT_TRUE(playback.PlayNext(5000)) << shot;
        EXPECT_EQ(player.Rules().mScore[0], scores[shot]) << shot;
        EXPECT_EQ(PegStates(player), pegs[shot]) << shot;
    }
    // Both recorded shots have been played, so there is no third one to start.
    EXPECT_FALSE(playback.PlayNext(10));
    playback.Close();
    EXPECT_TRUE(player.Rules().mReplaying); // a replay file keeps its replay mode to the end

    // A file the application would not take, and one that is cut: nothing plays.
    player.Services().files["short.rplx"] = std::vector<uint8_t>(20, 0);
    EXPECT_FALSE(FakeReplayPlayback(player).Open("short.rplx"));
}

// Every manager's record reads at each version exactly what its writer wrote at that version.
TEST(BoardStateTest, EveryVersionReadsWhatItsWriterWrote)
{
    PlayHarness h;
    StartAiming(h, {FixedPeg(330, 200, 2)});
    // Reader and writer must agree on every version gate: a field written but not read, or the
    // reverse, would shift all that follows it. Only the success of the load is checked here; the
    // values that older versions give are checked in VersionGatesGiveTheirDefaults.
    for (int v = 3; v <= Board::STATE_VERSION; ++v) {
        const std::vector<uint8_t> record = WriteAt(h.GetBoard(), v);
        PlayHarness fresh;
        fresh.Services().files = h.Services().files;
        EXPECT_TRUE(fresh.GetBoard().LoadStateFromBuffer(record)) << v << ": " << fresh.GetBoard().mLastReadError;
    }
}

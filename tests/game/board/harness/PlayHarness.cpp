/*
 * Builds small levels in memory and drives a real Board through them without a window. Fixture
 * objects become physics objects, are written through LevelFile into the fake services' file map,
 * and reach the Board when it asks those services for a level path. Level files therefore have to
 * be stored before a start method runs. RunUntil is the one place that advances the game: each
 * update is counted, checked against the invariants and mixed into the trace hash. A broken
 * invariant is kept as text and does not stop the run, so a test has to look at Failure() itself.
 */
#include "game/board/harness/PlayHarness.h"
#include "game/StandIns.h"
#include "foundation/DataWriter.h"
#include "foundation/Random.h"
#include "foundation/SystemHelpers.h"
#include "common/TestEnv.h"
#include "game/board/CharacterMgr.h"
#include "game/fx/InterfaceMgr.h"
#include "game/physics/Ball.h"
#include "game/physics/Hole.h"
#include "game/physics/LevelFile.h"
#include "game/physics/Line.h"
#include "game/physics/PegInfo.h"
#include <algorithm>
#include <bit>
#include <cstring>

using namespace Lumo;

namespace LumoTest {

// The prize goes in while the wheel is still open, and the powerup follows only once the dialog is
// closed. Both ball and peg come from OpenSpin, so a wheel that was never opened with them
// activates nothing.
void FakeSlotMachine::Stop(Lumo::Board& board, int prize)
{
    board.Rules().ApplySlotPrize(prize);
    board.CloseModalDialog();
    if (ball && peg)
        board.Rules().ActivatePowerup(peg.Get(), ball.Get());
}

namespace {

// Only the fields that belong to the kind are used: a wall takes x alone and always spans y 0 to
// 600, so a y given for it has no effect.
RefPtr<PhysObj> Make(const FixtureObject& f)
{
    switch (f.kind) {
    case FixtureObject::WALL: {
        RefPtr<Line> line(new Line());
        line->Init(f.x, 0.0f, f.x, 600.0f);
        line->mId = "wall";
        return RefPtr<PhysObj>(line.Get());
    }
    case FixtureObject::PEG: {
        RefPtr<Ball> peg(new Ball(true));
        peg->SetPosition(f.x, f.y);
        // GetPeg() is dereferenced right after this, so the ball has to be made a peg before its
        // type and variable flag are set.
        peg->SetPeg(true);
        peg->GetPeg()->mType = f.pegType;
        peg->GetPeg()->mVariable = f.variable;
        return RefPtr<PhysObj>(peg.Get());
    }
    case FixtureObject::HOLE: {
        RefPtr<Hole> hole(new Hole());
        hole->SetPosition(f.x, f.y);
        hole->mId = f.id;
        return RefPtr<PhysObj>(hole.Get());
    }
    }
    // Reached only by a kind outside the enum, which gives an empty pointer.
    return {};
}

// The list holds a reference to each object until the writer has returned the bytes. Objects are
// passed on in fixture order.
std::vector<uint8_t> WriteFixture(const std::vector<FixtureObject>& objects)
{
    std::vector<RefPtr<PhysObj>> made;
    for (const FixtureObject& f : objects)
        made.push_back(Make(f));
    return LevelFile::Write(made);
}

} // namespace

FixtureObject Wall(float x)
{
    return {FixtureObject::WALL, x, 0.0f, 1, false, ""};
}

FixtureObject FixedPeg(float x, float y, int pegType)
{
    return {FixtureObject::PEG, x, y, pegType, false, ""};
}

FixtureObject VariablePeg(float x, float y)
{
    return {FixtureObject::PEG, x, y, 1, true, ""};
}

FixtureObject StaticHole(float x, float y, const std::string& id)
{
    return {FixtureObject::HOLE, x, y, 1, false, id};
}

// A path has to match its key exactly, forward slashes included. For an unknown path the caller's
// bytes stay as they were; otherwise they are replaced by a copy, so the stored file can be read
// again.
bool FakeGameServices::ReadFile(const std::string& path, std::vector<uint8_t>& bytes)
{
    auto it = files.find(path);
    if (it == files.end())
        return false;
    bytes = it->second;
    return true;
}

PlayHarness::PlayHarness()
{
    // Process-wide memories that no record holds start from nothing in every test.
    LogicMgr::ResetDuelStarterMemory();
    LogicMgr::ResetStylePlacement();
    Board::ResetSongOrder();
    // Level thumbnails go into the data folder: a test's own, never the working folder.
    if (GetAppDataFolder().empty())
        SetAppDataFolder(LumoTest::ScratchDir() + "/harnessdata/");
    // The Board comes last, after the resets and the data folder, so that it never sees what an
    // earlier test left in them.
    mBoard = std::make_unique<Board>(mServices, mDialogs);
}

// Members go in reverse order of declaration, so the Board is destroyed before the services and
// dialogs it was given. Keep mBoard declared after both.
PlayHarness::~PlayHarness() = default;

void PlayHarness::WriteBase(const std::vector<FixtureObject>& objects)
{
    mServices.files["levels/_base.dat"] = WriteFixture(objects);
}

void PlayHarness::WriteLevel(const std::string& name, const std::vector<FixtureObject>& objects)
{
    mServices.files["levels/" + name + ".dat"] = WriteFixture(objects);
}

void PlayHarness::StartQuickPlay(const std::string& name)
{
    mServices.mode = 2;
    mServices.level = new LevelInfo();
    mServices.level->mFileName = name;
    mBoard->StartLevel(false);
}

// The services keep a plain pointer to the profile, so it has to outlive the play. The duel
// settings are written into the caller's own object before the level starts. Base and level files
// are not written here.
void PlayHarness::StartDuel(const std::string& name, PlayerInfo& profile, int difficulty)
{
    profile.mDuelOption = true;
    profile.mDuelDifficulty = difficulty;
    profile.mDuelRulesPending = false;
    mServices.profile = &profile;
    mServices.mode = 3;
    mServices.level = new LevelInfo();
    mServices.level->mFileName = name;
    mBoard->StartLevel(false);
}

bool PlayHarness::StartAiming(const std::string& name, const std::vector<FixtureObject>& level, uint32_t seed)
{
    WriteBase({Wall(0), Wall(640)});
    WriteLevel(name, level);
    // Seeded just before the start, so that the draws made while the level is set up already
    // follow from the seed.
    SeedRandom(seed);
    StartQuickPlay(name);
    return RunUntil(AimingReady, 3000);
}

std::vector<uint8_t> PlayHarness::SaveState()
{
    std::unique_ptr<DataWriter> writer = mBoard->SaveStateToWriter();
    // The bytes are copied out while the writer still owns them; the result stays valid after the
    // writer is gone.
    return {writer->GetDataPtr(), writer->GetDataPtr() + writer->GetDataLen()};
}

// The predicate is asked before each update and once more at the end. If it already holds, nothing
// is updated; with maxUpdates 3 it is asked up to four times around three updates. The update
// count and the hash run on across calls.
bool PlayHarness::RunUntil(const std::function<bool(Board&)>& done, int maxUpdates)
{
    for (int i = 0; i < maxUpdates; ++i) {
        if (done(*mBoard))
            return true;
        mBoard->Update();
        ++mUpdates;
        CheckInvariants();
        HashUpdate();
    }
    return done(*mBoard);
}

void PlayHarness::Aim(float angle)
{
    Rules().SetAimAngle(angle);
}

// Press and release come at the same point with no update between them, so the Board gets both
// within one tick.
void PlayHarness::Click()
{
    mBoard->MouseDown(mServices.mouseX, mServices.mouseY, 0, 1);
    mBoard->MouseUp(mServices.mouseX, mServices.mouseY, 0, 1);
}

// The aiming state alone is not enough: the reload countdown has to be at zero too.
bool PlayHarness::AimingReady(Board& board)
{
    return board.Rules().mState == LogicMgr::STATE_AIMING && board.Rules().mReloadTicks == 0;
}

// The state is captured by value, so the returned predicate can be kept after this call.
std::function<bool(Board&)> PlayHarness::StateIs(int state)
{
    return [state](Board& board) { return board.Rules().mState == state; };
}

// Keeps the first failure only, since later ones often follow from it. The update number counts
// from 1 over the whole life of the harness. As an example of the score rule, a shot with a peg
// sum of 300 and 3 hits has to stand at 900; scores from 25000 up are left out of that rule.
void PlayHarness::CheckInvariants()
{
    if (!mFailure.empty())
        return;
    LogicMgr& r = Rules();
    auto fail = [&](const std::string& what) { mFailure = what + " after update " + std::to_string(mUpdates); };
    if (r.mScore[0] < 0 || r.mScore[1] < 0 || r.mBalls[0] < 0 || r.mBalls[1] < 0)
        return fail("a negative score or ball count");
    for (auto& peg : r.mOrangeLeft) {
        if (r.mOthersLeft.count(peg))
            return fail("a peg in both sets");
        if (std::find(r.mAllPegs.begin(), r.mAllPegs.end(), peg) == r.mAllPegs.end())
            return fail("an orange peg outside the level's pegs");
    }
    for (auto& peg : r.mOthersLeft)
        if (std::find(r.mAllPegs.begin(), r.mAllPegs.end(), peg) == r.mAllPegs.end())
            return fail("a peg outside the level's pegs");
    if (mBoard->SnapshotCount() > Board::MAX_SNAPSHOTS)
        return fail("too many snapshots");
    for (auto& ball : mBoard->Balls())
        if (mBoard->FindPhysObj(ball.Get(), false) == mBoard->Objects().end())
            return fail("a ball in play that is not on the board");
    // Until a bonus is booked, the shot is its peg sum times its pegs.
    if (r.mState == LogicMgr::STATE_BALL_IN_PLAY && !r.mScoreFreeBallFlag && !r.mFever &&
        r.mShotScore < 25000 && r.mShotScore != r.mPegPointSum * r.mShotPegHits && r.mShotPegHits > 0 &&
        !r.mBucketCatchFlag)
        return fail("a shot score apart from its pegs");
}

void PlayHarness::HashUpdate()
{
    // Takes the value byte by byte, lowest first, with XOR before multiply as in FNV-1a. Order
    // matters: the same values mixed in another order give another hash, so adding or moving a mix
    // call changes every recorded trace.
    auto mix = [this](uint64_t v) {
        for (int i = 0; i < 8; ++i) {
            mTrace ^= (v >> (8 * i)) & 0xFF;
            mTrace *= 1099511628211ull;
        }
    };
    const LogicMgr& r = Rules();
    mix(static_cast<uint64_t>(r.mState));
    mix(static_cast<uint64_t>(r.mStateTicks));
    // Two 32-bit values share one word: scores 5 and 2 become 0x0000000200000005.
    mix(static_cast<uint64_t>(r.mScore[0]) | static_cast<uint64_t>(r.mScore[1]) << 32);
    mix(static_cast<uint64_t>(r.mBalls[0]) | static_cast<uint64_t>(r.mBalls[1]) << 32);
    mix(static_cast<uint64_t>(r.mShotScore));
    for (auto& ball : mBoard->Balls()) {
        // The exact float bits go in, so even the smallest drift in a ball's path changes the
        // hash.
        mix(std::bit_cast<uint32_t>(ball->mPos.x));
        mix(std::bit_cast<uint32_t>(ball->mPos.y));
    }
    // Lit pegs enter by their order key; an address would differ from run to run.
    for (auto& peg : r.mLitPegs)
        mix(static_cast<uint64_t>(peg->mOrderKey));
}

} // namespace LumoTest

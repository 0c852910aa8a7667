/*
 * Reads and writes the game logic's saved state through one set of functions, so the order of the
 * Sync calls is itself the record format. LogicMgr::Sync handles the state proper and hands over
 * to SyncPowers for each player and to SyncPegReferences for the peg collections. SyncReplayPart
 * handles clicks and ball positions separately, and SaveReplayState appends that part to the
 * board's newest snapshot. Version tests keep older records readable: a field newer than the
 * record takes no bytes and in many cases gets a fallback. Values that would break indexing or peg
 * access raise DataReaderException.
 */
#include "foundation/DataSync.h"
#include "game/board/Board.h"
#include "game/board/LightningRod.h"
#include "game/board/LogicMgr.h"
#include "game/physics/Ball.h"
#include "game/physics/PhysObjFactory.h"
#include <algorithm>

namespace Lumo {

namespace {

// A count of ints that must lie in 0..limit; anything else is damage.
int SyncBoundedCount(DataSync& sync, int count, int limit)
{
    // On writing, the passed count goes out and comes back unchanged; on reading, it is replaced
    // by the stored one. The range test applies to reading alone, and the limit itself is allowed.
    sync.SyncLong(count);
    if (sync.IsReading() && (count < 0 || count > limit))
        throw DataReaderException();
    return count;
}

} // namespace

void ClickEvent::Sync(DataSync& sync)
{
    // The tick precedes the two flags, and ResetBits closes their bit group so that the next event
    // starts on a fresh one.
    sync.SyncLong(mTick);
    sync.SyncBool(mReleased);
    sync.SyncBool(mRight);
    sync.ResetBits();
}

// Handles one player's half of the per-player arrays; p must be 0 or 1. Sync calls it for player 0
// and then player 1, and that order is part of the format.
void LogicMgr::SyncPowers(DataSync& sync, size_t p)
{
    const int v = sync.GetVersion();
    sync.SyncLong(mScore[p]);
    sync.SyncLong(mBalls[p]);
    sync.SyncString(mPlayerName[p]);
    sync.SyncLong(mPower[p]);
    sync.SyncLong(mPermanentPower[p]);
    // Records before version 68 hold one turn counter fewer. The fill below leaves that last
    // counter at 0 when such a record is read.
    const int n = v >= 68 ? POWER_COUNT : POWER_COUNT - 1;
    if (sync.IsReading()) {
        // Some old records hold the power index byte-reversed.
        const auto reversed = static_cast<int32_t>(__builtin_bswap32(static_cast<uint32_t>(mPower[p])));
        // A stored 3 in reversed order arrives as 0x03000000, or 50331648, which is above n;
        // swapping gives 3 and is accepted. A value already in 0..n is left alone, so good records
        // are not altered.
        if (mPower[p] > n && reversed >= 0 && reversed <= n)
            mPower[p] = reversed;
        // The indexes choose table rows: anything outside the table is damage, not a power.
        if (mPower[p] < 0 || mPower[p] >= POWER_COUNT || mPermanentPower[p] < 0 ||
            mPermanentPower[p] >= POWER_COUNT)
            throw DataReaderException();
        // Clearing comes before the loop because the loop may cover fewer entries than the array
        // has.
        mPowerTurns[p].fill(0);
    }
    for (int i = 0; i < n; ++i)
        sync.SyncLong(mPowerTurns[p][static_cast<size_t>(i)]);
}

void LogicMgr::SyncPegReferences(DataSync& sync)
{
    // Each reference must resolve to an object that has a peg. A null entry is refused too, so
    // code walking these collections can call GetPeg without testing.
    auto syncRef = [](DataSync& s, RefPtr<PhysObj>& peg) {
        s.SyncRefPtr<PhysObjMaker>(peg);
        if (s.IsReading() && (!peg || peg->GetPeg() == nullptr))
            throw DataReaderException();
    };
    sync.SyncList(mAllPegs, syncRef);
    sync.SyncList(mLitPegs, syncRef);
    sync.SyncSet(mOrangeLeft, syncRef);
    sync.SyncSet(mOthersLeft, syncRef);
}

void LogicMgr::Sync(DataSync& sync)
{
    const bool reading = sync.IsReading();
    const int v = sync.GetVersion();
    // Records before version 76 carry no lightning rod and those before 81 no gravity. Resetting
    // both first keeps values of the running game from leaking into a state loaded from such a
    // record.
    if (reading) {
        mLightningRod->Reset();
        gGravity = DEFAULT_GRAVITY;
    }
    sync.SyncLong(mState);
    sync.SyncLong(mStateTicks);
    sync.SyncLong(mClearCountdown);

    sync.SyncBool(mOrangeHitFlag);
    sync.SyncBool(mBucketCatchFlag);
    sync.SyncBool(mGreenHitFlag);
    sync.SyncBool(mTwoPlayers);
    sync.SyncBool(mFiring);
    sync.SyncBool(mFever);
    sync.SyncBool(mComputerPlayer[0]);
    sync.SyncBool(mComputerPlayer[1]);
    sync.ResetBits();
    // The flags go in groups of eight, each closed by ResetBits. A flag inserted into or moved
    // within a group shifts the meaning of the ones after it in existing records.
    sync.SyncBool(mFirstAimFlag);
    sync.SyncBool(mStuckClickFlag);
    sync.SyncBool(mFlippersUpFlag);
    sync.SyncBool(mShotExtenderPending);
    sync.SyncBool(mReadyFlag);
    sync.SyncBool(mClearMode);
    sync.SyncBool(mFlipHintFlag);
    sync.SyncBool(mFlipperCornersCleared);
    sync.ResetBits();

    if (v >= 38) {
        // These three numbers are stored only when positive, announced by a flag each. With a
        // shown score of 500 and the other two at 0, the flags are true, false, false and a single
        // long follows; the reader sets the other two to 0. On reading, the initial values here
        // are overwritten by the stored flags.
        bool hasShown = mShownShotScore > 0, hasStep = mCountUpStep > 0, hasAux = mCountUpAux > 0;
        sync.SyncBool(mAllPegsCleared);
        sync.SyncBool(hasShown);
        sync.SyncBool(hasStep);
        sync.SyncBool(hasAux);
        sync.SyncBool(mScoreFreeBallFlag);
        sync.SyncBool(mCoinTossFlag);
        sync.SyncBool(mTripleScoreTurn);
        sync.SyncBool(mMagicHatTurn);
        sync.ResetBits();
        // The pairs copy the flags, so this list has to be built after the SyncBool calls above.
        for (auto [present, value] : {std::pair{hasShown, &mShownShotScore}, std::pair{hasStep, &mCountUpStep},
                                      std::pair{hasAux, &mCountUpAux}}) {
            if (present)
                sync.SyncLong(*value);
            else if (reading)
                *value = 0;
        }
    } else if (reading) {
        mShownShotScore = mCountUpStep = mCountUpAux = 0;
    }
    if (v >= 81) {
        // Gravity is kept as a float but stored as a double. Widening is exact, so narrowing on
        // load restores the same float.
        double gravity = gGravity;
        sync.SyncDouble(gravity);
        if (reading)
            gGravity = static_cast<float>(gravity);
    }
    sync.SyncLong(mDuelGreenRespawns);
    sync.SyncFloat(mAimAngle);
    sync.SyncLong(mShotScore);
    sync.SyncLong(mPegPointSum);
    sync.SyncLong(mMultiplier);
    sync.SyncLong(mPegTextId);
    sync.SyncLong(mCurrentPlayer);
    sync.SyncLong(mShotPegHits);
    // Takes up a long that old records contain and the current state has no field for. Without
    // this read, everything after it would be shifted.
    int skipped = 0;
    if (v <= 13)
        sync.SyncLong(skipped);
    // Replaces the ready flag read from the flag group above, for records older than version 20.
    if (v < 20 && reading)
        mReadyFlag = true;
    sync.SyncLong(mOrangeRequired);
    sync.SyncLong(mBucketMoverTarget);
    if (v >= 3) {
        sync.SyncLong(mShotRandomA);
        sync.SyncLong(mShotRandomB);
        sync.SyncLong(mMessageTextId);
        sync.SyncLong(mFlightTicks);
    }
    if (v >= 5)
        sync.SyncLong(mReloadTicks);
    if (v >= 8) {
        sync.SyncLong(mCharacter[0]);
        sync.SyncLong(mCharacter[1]);
    }
    if (v >= 9) {
        sync.SyncLong(mValueTextId);
        if (v < 13)
            sync.SyncLong(skipped);
    }
    if (v >= 10) {
        sync.SyncLong(mComputerSkill[0]);
        sync.SyncLong(mComputerSkill[1]);
    }
    if (v >= 11) {
        sync.SyncLong(mComputerLastFlip);
        sync.SyncLong(mComputerFlipRelease);
        sync.SyncLong(mComputerClickTick);
        sync.SyncLong(mFloatTicks);
        sync.SyncLong(mPowerTimeA);
    }
    if (v >= 46)
        sync.SyncLong(mPowerTimeB);
    else if (reading)
        mPowerTimeB = -1;
    // Syncs a field that exists from version gate on. For instance, a version 35 record has no
    // mAdventureStage (gate 36), so reading consumes nothing and sets 10. Writing an older version
    // skips the field and leaves the member untouched.
    auto gated = [&](int gate, int32_t& value, int32_t fallback) {
        if (v >= gate)
            sync.SyncLong(value);
        else if (reading)
            value = fallback;
    };
    gated(13, mPendingClears, 0);
    gated(13, mClearedCount, 0);
    gated(17, mSpareCountdown, 0);
    gated(20, mTripleBannerTicks, 0);
    gated(67, mSuperBannerTicks, 0);
    if (v >= 23)
        sync.SyncString(mStatusLabel);
    else if (reading)
        mStatusLabel.clear();
    if (v >= 30) {
        sync.SyncLong(mFreeBallTextId);
        sync.SyncLong(mFlipperPegHits);
        sync.SyncVector(mMainBallHits, [](DataSync& s, MainBallHit& hit) {
            s.SyncLong(hit.mTick);
            s.SyncLong(hit.mPegType);
            s.SyncFloat(hit.mX);
            s.SyncFloat(hit.mY);
        });
    } else if (reading) {
        mFreeBallTextId = 0;
        mMainBallHits.clear();
    }
    if (v >= 76)
        mLightningRod->Sync(sync);
    gated(31, mOrangeHitsThisShot, 0);
    gated(36, mAdventureStage, 10);
    if (v >= 40) {
        for (size_t p = 0; p < 2; ++p) {
            sync.SyncByte(mTripleScoreCount[p]);
            sync.SyncByte(mMagicHatCount[p]);
        }
    } else if (reading) {
        mTripleScoreCount = {};
        mMagicHatCount = {};
    }
    // The second player's statistics are present only in a two-player game, so mTwoPlayers must
    // already have been synced, as it is in the first flag group.
    if (v >= 42) {
        sync.SyncLong(mLevelTries);
        mStats[0].Sync(sync);
        if (mTwoPlayers)
            mStats[1].Sync(sync);
    }
    if (v >= 43)
        sync.SyncShort(mLevelPegHits);
    else if (reading)
        mLevelPegHits = 0;
    // Older records lack the count, so it is estimated from the green-hit flag read earlier: 1 if
    // set, otherwise 0.
    if (v >= 46)
        sync.SyncByte(mGreensHitThisShot);
    else if (reading)
        mGreensHitThisShot = mGreenHitFlag ? 1 : 0;
    if (v >= 47) {
        // An angle of exactly 0 costs only its flag; any other value follows the group as a float.
        bool hasAssist = mAssistAngle != 0.0f;
        sync.SyncBool(hasAssist);
        sync.SyncBool(mSlowMoThisShot);
        sync.SyncBool(mZenTurnFlag);
        sync.SyncBool(mFirstContactDone);
        sync.SyncBool(mMissedAimPoint);
        sync.SyncBool(mGuideShownAtFire);
        sync.SyncBool(mEndBannerShown);
        sync.SyncBool(mCheerShown);
        sync.ResetBits();
        if (hasAssist)
            sync.SyncFloat(mAssistAngle);
        else if (reading)
            mAssistAngle = 0.0f;
    } else if (reading) {
        mSlowMoThisShot = mZenTurnFlag = mEndBannerShown = mCheerShown = false;
    }
    if (v >= 51) {
        sync.SyncLong(mFireMouseX);
        sync.SyncLong(mFireMouseY);
    }
    // Placeholder for longs that are written as 0 and dropped on reading, in records from versions
    // 55 and 56 on.
    int ignored = 0;
    if (v >= 55) {
        sync.SyncLong(ignored);
        ignored = 0;
        sync.SyncLong(mFreeBallStreak);
    } else if (reading) {
        mFreeBallStreak = 0;
    }
    if (v >= 56) {
        sync.SyncLong(ignored);
        ignored = 0;
    }
    if (v >= 59) {
        sync.SyncLong(mLevelStartScore[0]);
        sync.SyncLong(mLevelStartScore[1]);
    } else if (reading) {
        mLevelStartScore = {};
    }
    gated(60, mStylePointsTextId, 0);
    gated(60, mStylePoints, 0);
    gated(62, mLastStyleTick, -1000);
    if (v >= 64) {
        sync.SyncBool(mGreenEverHit);
        sync.SyncBool(mLongShotFlag);
        sync.SyncBool(mSuperShotTurn);
        sync.SyncBool(mUltraShotTurn);
        sync.ResetBits();
    }
    if (v >= 66)
        sync.SyncLong(mDuelBucketBonusCount);
    if (v >= 67) {
        sync.SyncByte(mSuperShotCharge[0]);
        sync.SyncByte(mSuperShotCharge[1]);
    } else if (reading) {
        mSuperShotCharge = {};
    }
    // Versions 69 and 70 store a fixed STYLE_COUNT - 1 values with no count in front; from 71 on a
    // count comes first. A shorter stored count is accepted, and the fill leaves the remaining
    // entries at 0.
    if (v >= 71 || v == 69 || v == 70) {
        const int count = v >= 71 ? SyncBoundedCount(sync, STYLE_COUNT, STYLE_COUNT) : STYLE_COUNT - 1;
        if (reading)
            mStyleShotsRequired.fill(0);
        for (int i = 0; i < count; ++i)
            sync.SyncLong(mStyleShotsRequired[static_cast<size_t>(i)]);
    }
    if (v >= 78) {
        // The style counters are indexed by style shot: more than the table holds is damage, fewer are
        // filled up so every index stays inside.
        if (reading) {
            // The count is checked before the vector is sized by it. A stored count of 3 reads
            // three values, and the resize then appends zeros up to STYLE_COUNT.
            const int count = SyncBoundedCount(sync, 0, STYLE_COUNT);
            mLevelStyleCounts.assign(static_cast<size_t>(count), 0);
            sync.SyncLongs(mLevelStyleCounts.data(), mLevelStyleCounts.size());
            mLevelStyleCounts.resize(STYLE_COUNT, 0);
        } else {
            sync.SyncVector(mLevelStyleCounts);
        }
        sync.SyncLong(mStyleTotal);
    }
    // Unlike the entries of the peg collections, this reference may be null; only an object
    // without a peg is refused.
    sync.SyncRefPtr<PhysObjMaker>(mPurplePeg);
    if (reading && mPurplePeg && mPurplePeg->GetPeg() == nullptr)
        throw DataReaderException();
    SyncPowers(sync, 0);
    SyncPowers(sync, 1);
    sync.SyncFloat(mLastClearX);
    sync.SyncFloat(mLastClearY);
    sync.SyncFloat(mLastBallX);
    sync.SyncFloat(mLastBallY);
    SyncPegReferences(sync);
    // During a replay the power times just read are discarded for -1. SyncReplayPart carries its
    // own copies of both.
    if (reading && mReplaying)
        mPowerTimeA = mPowerTimeB = -1;
}

// ---- The replay part of a snapshot ----

void LogicMgr::SyncReplayPart(DataSync& sync)
{
    // The writing half ignores the version and produces the layout that the reading half expects
    // from version 79 on, with both power times and with velocities. The click list is written
    // whole each time, the ball track only as far as it is not yet written.
    const int v = sync.GetVersion();
    if (!sync.IsReading()) {
        sync.SyncList(mClickEvents);
        sync.SyncLong(mPowerTimeA);
        sync.SyncLong(mPowerTimeB);
        DataWriter* writer = sync.GetWriter();
        // Gathers the track into one group per ball: count, ball id, first tick, then four floats
        // per record. Records (ball 7, tick 100), (9, 100), (7, 101), (9, 101) become a group of 2
        // for ball 7 and a group of 2 for ball 9, both starting at tick 100. Only the first tick
        // is stored, so a ball's unwritten records must follow each other in consecutive rising
        // ticks.
        for (size_t i = 0; i < mBallTrack.size(); ++i) {
            BallTrackRecord& first = mBallTrack[i];
            if (first.mWritten)
                continue;
            // The group's size is known only after the scan, so the offset is taken before a 0 is
            // written there, and the real count is patched in later.
            const DataOffset placeholder = writer->GetOffset();
            int count = 0, id = first.mBallId, tick = first.mTick;
            sync.SyncLong(count);
            sync.SyncLong(id);
            sync.SyncLong(tick);
            for (size_t j = i; j < mBallTrack.size(); ++j) {
                BallTrackRecord& r = mBallTrack[j];
                if (r.mWritten || r.mBallId != id)
                    continue;
                sync.SyncFloat(r.mX);
                sync.SyncFloat(r.mY);
                sync.SyncFloat(r.mVx);
                sync.SyncFloat(r.mVy);
                // Marks the record so that the outer loop does not start another group with it and
                // a later save does not repeat it.
                r.mWritten = true;
                ++count;
            }
            (void)writer->PatchLong(count, placeholder);
        }
        // A count of 0 ends the groups. No real group can look like this, since it contains at
        // least the record that opened it.
        int end = 0;
        sync.SyncLong(end);
        return;
    }
    // Each click takes at least its tick; the list reader refuses counts the data cannot hold.
    sync.SyncList(mClickEvents);
    // Cleared ahead of the early returns, so a record without track data leaves an empty track,
    // not the previous one.
    mBallTrack.clear();
    DataReader* reader = sync.GetReader();
    // The data may end after the clicks; the power times then keep their present values.
    if (!reader->HasBytes(1))
        return;
    sync.SyncLong(mPowerTimeA);
    if (v >= 46)
        sync.SyncLong(mPowerTimeB);
    if (v < 24)
        return;
    // Four floats per record with velocities, two without. The size lets the loop check that a
    // whole group is there before storing any of it.
    const size_t recordBytes = v >= 79 ? 16 : 8;
    for (int group = 0;; ++group) {
        int count = 0, id = 0, tick = 0;
        sync.SyncLong(count);
        if (count == 0)
            break;
        sync.SyncLong(id);
        sync.SyncLong(tick);
        // A group's records must be there and fit the track's limit.
        if (count < 0 || mBallTrack.size() + static_cast<size_t>(count) > MAX_BALL_TRACK ||
            !reader->HasBytes(static_cast<size_t>(count) * recordBytes))
            throw DataReaderException();
        // Up to version 28 the stored id is read but replaced by the group's position: 0, 1, 2 and
        // so on.
        if (v <= 28)
            id = group;
        for (int k = 0; k < count; ++k) {
            BallTrackRecord r;
            // Rebuilds the ticks from the group's first one: a start of 100 and three records give
            // 100, 101, 102.
            r.mTick = tick + k;
            r.mBallId = id;
            sync.SyncFloat(r.mX);
            sync.SyncFloat(r.mY);
            if (v >= 79) {
                sync.SyncFloat(r.mVx);
                sync.SyncFloat(r.mVy);
            }
            // These records came from a snapshot, so the next save must not write them again.
            r.mWritten = true;
            mBallTrack.push_back(r);
        }
    }
    // Turns the per-ball groups into one track with the newest tick first and, within a tick, the
    // higher ball id first. Ticks 100 and 101 of balls 7 and 9 end up as (101, 9), (101, 7), (100,
    // 9), (100, 7).
    std::stable_sort(mBallTrack.begin(), mBallTrack.end(), [](const BallTrackRecord& a, const BallTrackRecord& b) {
        return a.mTick != b.mTick ? a.mTick > b.mTick : a.mBallId > b.mBallId;
    });
}

void LogicMgr::SaveReplayState()
{
    // With no snapshot to append to, nothing is marked as written, so the pending ball records
    // stay available for a later call.
    DataWriter* newest = mBoard.NewestSnapshot();
    if (newest == nullptr)
        return;
    DataSync sync(*newest);
    sync.SetVersion(Board::STATE_VERSION);
    SyncReplayPart(sync);
    // Pushes out bits still held back by the writer, so the snapshot is complete once this
    // returns.
    newest->FlushBits();
}

} // namespace Lumo

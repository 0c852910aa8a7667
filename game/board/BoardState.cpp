/*
 * Turns a Board in play into a byte record and back, and builds saved games, snapshots and replay
 * files on that record. SyncState makes the same calls in both directions, so their order is the
 * format, and the version at the front decides which fields exist. ReadStateRecord wraps it with a
 * rollback; loading a saved game and restoring a snapshot both pass through there. Snapshots wait
 * in mSnapshots, while mPreReplayState holds the interrupted game from StartInstantReplay until
 * StopReplay puts it back.
 */
#include "foundation/DataSync.h"
#include "foundation/PathHelpers.h"
#include "game/data/PlayerInfo.h"
#include "game/data/TrophyInfo.h"
#include "game/board/Board.h"
#include "game/board/CharacterMgr.h"
#include "game/board/LogicMgr.h"
#include "game/fx/EffectMgr.h"
#include "game/fx/FloatingTextMgr.h"
#include "game/fx/InterfaceMgr.h"
#include "game/fx/SoundMgr.h"
#include "game/physics/GameHost.h"
#include "game/physics/LevelFile.h"
#include "game/physics/PhysObjFactory.h"
#include <algorithm>
#include <unordered_set>

namespace Lumo {

namespace {

// LoadStateFile compares the error text from LevelFile::Read with this string, so rewording it
// here alone would make that check fall through to the general message for a damaged file.
const char* const TOO_NEW = "Save game version is too new.";

std::vector<uint8_t> BytesOf(const DataWriter& writer)
{
    return {writer.GetDataPtr(), writer.GetDataPtr() + writer.GetDataLen()};
}

} // namespace

// Objects gather in a local vector first, so list gains either the whole file or nothing. A
// missing file is reported only through the return value, while a damaged one also resets the
// Board and shows a dialog.
bool Board::LoadStateFile(ObjectList& list, const std::string& path, bool isBase)
{
    std::vector<uint8_t> bytes;
    if (!mServices->ReadFile(path, bytes))
        return isBase; // a missing base level is allowed
    std::vector<RefPtr<PhysObj>> loaded;
    std::string error;
    if (!LevelFile::Read(bytes.data(), bytes.size(), loaded, &error)) {
        const std::string message =
            error == TOO_NEW ? error : (isBase ? "Invalid _base Level" : "Invalid Save Game");
        Reset(true);
        mServices->ShowDialog(LOAD_ERROR_DIALOG, false, "Load Error", message, "Ok", 3);
        Reset(true);
        return false;
    }
    list.insert(list.end(), loaded.begin(), loaded.end());
    return true;
}

// When reading, the level path is the only thing kept from here: the numbers, the two-player flag
// and the names land in locals and are dropped. They must still be read in full, because the next
// field starts where they end.
void Board::SyncHeader(DataSync& sync)
{
    const bool reading = sync.IsReading();
    const int v = sync.GetVersion();
    if (v >= 21) {
        int challengeLevel = mChallengeLevel, shots = mLogicMgr->mStats[0][GameStats::SHOTS];
        int score = mLogicMgr->mScore[0], balls = mLogicMgr->mBalls[0];
        int challengeId = mChallenge != nullptr ? mChallenge->mId : 0;
        std::string name = GetFileName(mLevelPath, true);
        for (int* value : {&challengeLevel, &shots, &score, &balls, &challengeId})
            sync.SyncLong(*value);
        sync.SyncString(name);
        // A stored name of "abc" becomes "levels/abc.dat". An empty name gives an empty path
        // instead of "levels/.dat".
        if (reading)
            mLevelPath = name.empty() ? std::string() : "levels/" + name + ".dat";
    }
    if (v >= 52) {
        bool twoPlayers = mLogicMgr->mTwoPlayers;
        sync.SyncBool(twoPlayers);
        sync.ResetBits();
        if (twoPlayers) {
            int score = mLogicMgr->mScore[1];
            std::string first = mLogicMgr->mPlayerName[0], second = mLogicMgr->mPlayerName[1];
            sync.SyncLong(score);
            sync.SyncString(first);
            sync.SyncString(second);
        }
    }
}

// Must run after the rules are read, because their peg sets are checked here against the new
// mObjects, and before SyncTail, because the zoom is zeroed at the end. A throw leaves the Board
// half changed; ReadStateRecord then puts its copy back.
void Board::ReadObjectsBack(ObjectList& read)
{
    mBroadPhase->Clear();
    mBalls.clear();
    mObjects.clear();
    // Numbering restarts at 0, the same start SyncState used when it keyed this list for the peg
    // sets.
    mNextOrderKey = 0;
    mBackdropImage = nullptr;
    // The balls keep the numbers they were saved with: their recorded tracks are keyed by them.
    mKeepBallNumbers = true;
    for (auto& object : read) {
        AddPhysObj(object.Get());
        // If several background objects carry an image, the last one in the list wins.
        if (object->mBackground && object->mLoadedImage != nullptr)
            mBackdropImage = object->mLoadedImage;
    }
    mKeepBallNumbers = false;
    read.clear();
    // Every peg the rules name must stand on this Board with its peg.
    std::unordered_set<const PhysObj*> onBoard;
    for (auto& object : mObjects)
        onBoard.insert(object.Get());
    // Pegs are compared by pointer, so one that came in as a separate object fails the record even
    // if its contents match.
    auto check = [&](const RefPtr<PhysObj>& peg) {
        if (!onBoard.count(peg.Get()))
            throw DataReaderException();
    };
    LogicMgr& rules = *mLogicMgr;
    std::for_each(rules.mAllPegs.begin(), rules.mAllPegs.end(), check);
    std::for_each(rules.mLitPegs.begin(), rules.mLitPegs.end(), check);
    std::for_each(rules.mOrangeLeft.begin(), rules.mOrangeLeft.end(), check);
    std::for_each(rules.mOthersLeft.begin(), rules.mOthersLeft.end(), check);
    // Having no purple peg is a valid state, so only a set one is checked.
    if (rules.mPurplePeg)
        check(rules.mPurplePeg);
    mCharacters->UpdateEyes(true);
    // The launcher's record keeps no aim history: it comes back as aimed steadily where it points, which
    // it is in the aiming state a game is saved in, so a resumed shot leaves as the unbroken one would.
    mGun->mAimChanges.clear();
    mGun->mLastAngle = mGun->mSteadyAngle = mGun->mAngle;
    mGun->mUnchangedCount = Gun::STEADY_CHECKS;
    mGun->mSteadyTick = mGun->mTick;
    // Comes after the objects are added and the angle is settled, so the guide is worked out from
    // the restored Board.
    if (mGun->mSuperGuide)
        mGun->ComputeGuide();
    // SyncTail fills the zoom only when the record says one was active. Clearing it here keeps the
    // zoom of the replaced state from surviving.
    mZoomOverlay = 0;
    mZoomRequest = false;
    mZoom = 0.0f;
}

// Two blocks below depend on values read earlier: the rules' state, filled by mLogicMgr->Sync, and
// mMode, filled in this method. Moving a block ahead of its source would make the reader expect
// other fields than the writer wrote.
void Board::SyncTail(DataSync& sync)
{
    const bool reading = sync.IsReading();
    const int v = sync.GetVersion();
    if (v >= 5)
        sync.SyncLong(mStepCounter);
    if (v >= 8) {
        sync.SyncLong(mChallengeTries);
        sync.SyncLong(mChallengeScore);
    }
    if (v >= 19) {
        sync.SyncLong(mLevelsStarted);
        sync.SyncLong(mChallengeLevel);
        sync.SyncLong(mMode);
        int challengeId = mChallenge != nullptr ? mChallenge->mId : 0;
        sync.SyncLong(challengeId);
        // Id 0 stands for no challenge. Any other id must be known to the services, or the whole
        // record is refused.
        if (reading) {
            mChallenge = challengeId == 0 ? nullptr : mServices->GetTrophy(challengeId);
            if (challengeId != 0 && mChallenge == nullptr)
                throw DataReaderException("Trophy not found: " + std::to_string(challengeId));
        }
    } else if (reading) {
        mMode = mServices->GetGameMode();
    }
    if (v >= 25) {
        // These two flags only hold their places in the record: they are written as false, and
        // what is read is thrown away. Dropping either would shift the markers that follow.
        bool unused = false;
        sync.SyncBool(unused);
        unused = false;
        sync.SyncBool(unused);
        sync.SyncBool(mRibbonMarker);
        sync.SyncBool(mAcedMarker);
        sync.ResetBits();
    }
    if (v >= 45) {
        // On reading, mZoom is 0 here and the stored flag replaces this value. The position,
        // factor and overlay follow only when the flag is true.
        bool zoomActive = mZoom != 0.0f;
        sync.SyncBool(mZoomRequest);
        sync.SyncBool(zoomActive);
        sync.ResetBits();
        if (zoomActive) {
            sync.SyncFloat(mZoom);
            sync.SyncFloat(mZoomCenterX);
            sync.SyncFloat(mZoomCenterY);
            sync.SyncLong(mZoomOverlay);
        }
    }
    if (v >= 21 && mLogicMgr->mState == LogicMgr::STATE_LEVEL_OVER) {
        int result = mEndLevelDialog->GetResultCode();
        sync.SyncLong(result);
        // Restoring the state from before an instant replay keeps the page that is up, with its count-up
        // and without counting the level's result into the profile a second time.
        if (reading && result != mEndLevelDialog->GetResultCode())
            mEndLevelDialog->ShowResults(result);
        if (mMode != 6) {
            bool shown = mEndLevelDialog->IsVisible();
            // Versions 21 to 52 have no flag for this, so their results page counts as shown. From
            // 53 on the record decides.
            if (v >= 53) {
                sync.SyncBool(shown);
                sync.ResetBits();
            } else if (reading) {
                shown = true;
            }
            if (reading && shown)
                mEndLevelDialog->AddToManager();
        }
    }
    if (v >= 61) {
        const bool wasShown = mSlotMachineDialog->IsInManager();
        bool shown = wasShown;
        sync.SyncBool(shown);
        sync.ResetBits();
        if (shown)
            mSlotMachineDialog->SyncState(sync);
        // Only a change of visibility acts, so reading a record that agrees with the screen
        // neither adds the dialog twice nor closes another one.
        if (reading && shown != wasShown) {
            if (shown) {
                mSlotMachineDialog->AddToManager();
                mSoundMgr->SetMusicPaused(true);
            } else {
                CloseModalDialog();
            }
        }
    }
}

// Throws DataReaderException for a record it refuses, possibly after some managers have already
// been overwritten. Reading therefore belongs inside ReadStateRecord, which can undo that.
void Board::SyncState(DataSync& sync)
{
    ActivateHost();
    const bool reading = sync.IsReading();
    SyncPurposeScope purpose(gSyncPurpose);
    int version = mWriteVersion;
    sync.SyncLong(version);
    // Every reader refuses a record newer than the game, not only the level files.
    if (reading && version > STATE_VERSION)
        throw DataReaderException(TOO_NEW);
    if (reading && version < 0)
        throw DataReaderException();
    // Must be set before SyncHeader and SyncTail run, since both ask the sync for the version to
    // choose their fields.
    sync.SetVersion(version);
    const int v = version;
    bool valid = true;
    sync.SyncBoolByte(valid);
    SyncHeader(sync);

    gSyncPurpose = 0;
    ObjectList read;
    if (reading) {
        // Reads into a separate list, so mObjects keeps the old objects until ReadObjectsBack
        // replaces them.
        sync.SyncRefPtrList<PhysObjMaker>(read);
        // The rules' peg sets read below are ordered by these keys.
        int32_t key = 0;
        for (auto& object : read) {
            if (!object)
                throw DataReaderException();
            object->mOrderKey = key++;
        }
    } else {
        sync.SyncRefPtrList<PhysObjMaker>(mObjects);
    }
    if (v >= 4) {
        mGun->SyncState(sync);
        sync.SyncBoolByte(mSlowMotion);
        sync.SyncLong(mTimeAccum);
        sync.SyncLong(mTimeScale);
        if (v >= 14) {
            sync.SyncBoolByte(mSkipStep);
            sync.SyncBoolByte(mRampUp);
            sync.ResetBits();
            sync.SyncLong(mRampDelay);
        } else if (reading) {
            // Reached by versions 4 to 13. The accumulator and scale read just above are
            // overwritten on purpose, so such records resume at normal speed.
            mSkipStep = mRampUp = false;
            mRampDelay = 0;
            mTimeAccum = 0;
            mTimeScale = NORMAL_TIME_SCALE;
        }
        if (v >= 18) {
            sync.SyncLong(mTargetScale);
            sync.SyncLong(mScaleStep);
        }
    }
    // The record has no markers between the managers, so each one starts where the one before
    // stopped. A new manager or field needs a version check to keep older records readable.
    mCharacters->Sync(sync);
    mEffectMgr->Sync(sync);
    mFloatingTextMgr->Sync(sync);
    mLogicMgr->Sync(sync);
    mSoundMgr->Sync(sync);
    mInterfaceMgr->Sync(sync);
    if (reading)
        ReadObjectsBack(read);
    SyncTail(sync);
    if (reading) {
        // These values are not in the record: the shake is dropped, and the emitters and backdrops
        // are rebuilt from the objects just read.
        mShakeTicks = 0;
        CollectEmitters();
        PrepareBackdrops();
        // The zoom read back moves the replay column with it.
        if (mReplayDialog->IsVisible())
            PlaceReplayDialog();
        if (mLogicMgr->mState != LogicMgr::STATE_LEVEL_INTRO)
            FinishIntroCurves();
    }
    mServices->ClearUpdateBacklog();
}

// Unlike SaveGame, this also resolves fixups before the last bits are flushed. RestoreSnapshot
// reads with fixups on to match, while LoadStateFromBuffer reads with them off.
std::unique_ptr<DataWriter> Board::SaveStateToWriter()
{
    auto writer = std::make_unique<DataWriter>();
    writer->OpenMemory(32);
    DataSync sync(*writer);
    SyncState(sync);
    sync.ResolveFixups();
    writer->FlushBits();
    return writer;
}

// Returns false with the reason in mLastReadError when the record is refused. Each call first
// writes out the complete current state, even when the read then succeeds.
bool Board::ReadStateRecord(const uint8_t* data, size_t size, bool withReplayPart, bool fixups)
{
    // A refused record must leave the Board as it was: the managers read in place, so the state before
    // the read is kept aside and put back.
    std::unique_ptr<DataWriter> before = SaveStateToWriter();
    mLastReadError.clear();
    try {
        DataSync sync;
        sync.ReadFromMemory(data, size, false);
        SyncState(sync);
        // The replay part is optional: it is read only from version 6 on and only if bytes remain
        // after the state.
        if (withReplayPart && sync.GetVersion() >= 6 && sync.GetReader()->HasBytes(1))
            mLogicMgr->SyncReplayPart(sync);
        if (fixups)
            sync.ResolveFixups();
        if (sync.GetVersion() < 29 && !mBalls.empty())
            mBalls.front()->mBallNumber = 0;
        return true;
    } catch (const DataReaderException& e) {
        mLastReadError = e.GetMessage();
    }
    // Puts the earlier state back. If even that cannot be read, the Board is reset; the caller
    // gets false either way.
    try {
        DataSync sync;
        sync.ReadFromMemory(before->GetDataPtr(), before->GetDataLen(), false);
        SyncState(sync);
    } catch (const DataReaderException&) {
        Reset(true);
    }
    return false;
}

bool Board::SaveGame()
{
    // Ends a running replay first, so the interrupted game is what gets saved and not the replayed
    // moment.
    StopReplay();
    mResultPending = false;
    PlayerInfo* profile = mServices->GetProfile();
    if (profile == nullptr)
        return false;
    const std::string path = profile->GetSaveGamePath(mServices->GetGameMode());
    if (path.empty())
        return false;
    auto writer = std::make_unique<DataWriter>();
    writer->OpenMemory(32);
    DataSync sync(*writer);
    SyncState(sync);
    writer->FlushBits();
    return mServices->WriteFile(path, BytesOf(*writer));
}

bool Board::LoadStateFromBuffer(const std::vector<uint8_t>& buffer)
{
    if (!ReadStateRecord(buffer.data(), buffer.size(), false, false))
        return false;
    // In mode 1, a level without a shot is started again on the loaded objects, with its intro,
    // instead of being resumed. The resets must come before SetupLoadedLevel so that nothing read
    // from the record lingers in them.
    if (mMode == 1 && !HasShotsTaken()) {
        mLevelsSinceResume = 1;
        mGun->Reset();
        mEffectMgr->Clear();
        mFloatingTextMgr->Clear();
        mInterfaceMgr->Reset();
        mSoundMgr->Reset();
        mLogicMgr->SetupLoadedLevel();
        StartIntroAnimation();
    } else if (mLogicMgr->mState == LogicMgr::STATE_INTRO_WAIT) {
        OpenCharacterDialog(false);
    }
    mInterfaceMgr->UpdateTopScore();
    PlayNextLevelSong();
    return true;
}

bool Board::RestoreSnapshot(DataWriter* writer, bool withReplayPart)
{
    if (writer == nullptr)
        return false;
    mServices->StopMusic(0);
    if (!ReadStateRecord(writer->GetDataPtr(), writer->GetDataLen(), withReplayPart, true))
        return false;
    MarkDirty();
    mServices->ClearUpdateBacklog();
    return true;
}

void Board::PushSnapshot()
{
    mSnapshots.push_back(SaveStateToWriter());
    // Drops the oldest entry once the limit is passed, which moves every remaining index down by
    // one.
    while (mSnapshots.size() > MAX_SNAPSHOTS)
        mSnapshots.pop_front();
}

// Pass true while a replay may be running: StopReplay needs mPreReplayState to get back to the
// game.
void Board::ClearSnapshots(bool keepPreReplayState)
{
    if (!keepPreReplayState)
        mPreReplayState.reset();
    mSnapshots.clear();
}

void Board::StartInstantReplay(int index)
{
    if (mSnapshots.empty())
        return;
    // A negative index means the newest snapshot. With three stored, -1 picks 2, while 3 is out of
    // range and does nothing.
    const size_t at = index < 0 ? mSnapshots.size() - 1 : static_cast<size_t>(index);
    if (at >= mSnapshots.size() || mSnapshots[at] == nullptr)
        return;
    // Saved only when none is held, so replaying again during a replay still returns to the real
    // game and not to a replayed state.
    if (mPreReplayState == nullptr) {
        mPreReplayState = SaveStateToWriter();
        if (mLogicMgr->mState == LogicMgr::STATE_BALL_IN_PLAY)
            mLogicMgr->SaveReplayState();
    }
    if (RestoreSnapshot(mSnapshots[at].get(), true)) {
        mReplayHold = 50;
        mEndLevelDialog->SetVisible(false);
        ShowReplayDialog();
        return;
    }
    // The snapshots are dropped, but the state from before the replay stays, so StopReplay can
    // still return to it.
    ClearSnapshots(true);
    Pause(true);
    mServices->ShowDialog(REPLAY_ERROR_DIALOG, false, "Replay Load Error", "There was an error loading the replay.",
                          "Ok", 3);
    if (mReplayFileMode)
        StopReplay();
}

void Board::ShowReplayDialog()
{
    mLogicMgr->mReplaying = true;
    mReplayDialog->StopFlashDone();
    if (mReplayDialog->IsInManager())
        return;
    PlaceReplayDialog();
    if (!mReplayFileMode)
        mReplayDialog->SlideUpFromTucked();
    mReplayDialog->AddToManager();
}

void Board::PlaceReplayDialog()
{
    constexpr int width = 72, x = 726, bottom = 600;
    // Integer division cuts towards zero. An overlay of 10 or less gives no shift; 20 gives (10 -
    // 20) * 16 / 10 = -16, so the left edge lies at 710 and the bottom at 584.
    const int height = mReplayDialog->PreferredHeight(width);
    // The camera zoom's overlay pushes the column out towards the corner on the 3D display.
    const int shift = mZoomOverlay > 10 && GetGameHost().Is3DAccelerated() ? ((10 - mZoomOverlay) * 16) / 10 : 0;
    mReplayDialog->Place(x + shift, bottom - height + shift, width, height);
}

// Can be called with no replay running, as SaveGame does: the rules then stay untouched and only
// the dialogs and the button cover are put in order.
void Board::StopReplay()
{
    if (mPreReplayState != nullptr) {
        // Moved out before the restore, so the member is already empty while the Board changes and
        // the next replay saves a fresh state.
        std::unique_ptr<DataWriter> state = std::move(mPreReplayState);
        RestoreSnapshot(state.get(), false);
        if (!mReplayFileMode)
            mLogicMgr->mReplaying = false;
    } else if (mLogicMgr->mReplaying) {
        // A replay without a saved state has no game to return to, so an idle Board moves on to
        // the next turn.
        mLogicMgr->mReplaying = false;
        if (mLogicMgr->mState == LogicMgr::STATE_IDLE)
            mLogicMgr->NextTurn(false);
    }
    if (!mReplayFileMode) {
        if (mReplayDialog->IsInManager())
            mReplayDialog->TuckDown();
        mInterfaceMgr->mButtonCover = 0;
        if (mEndLevelDialog->IsInManager())
            mEndLevelDialog->SetVisible(true);
    }
}

bool Board::LoadReplayFile(const std::string& path)
{
    std::vector<uint8_t> bytes;
    if (!mServices->ReadFile(path, bytes))
        return false;
    return ReadReplayBuffer(bytes);
}

// Only the framing is checked here. The contents of a snapshot are first examined when
// StartInstantReplay restores it, so true does not mean that every entry can be played.
bool Board::ReadReplayBuffer(const std::vector<uint8_t>& buffer)
{
    ClearSnapshots(true);
    try {
        DataSync sync;
        sync.ReadFromMemory(buffer.data(), buffer.size(), false);
        DataReader& reader = *sync.GetReader();
        int version = 0;
        sync.SyncLong(version);
        // A replay newer than the game is refused like every other record.
        if (version > STATE_VERSION)
            return false;
        mLastShotScore = 0;
        if (version >= 70)
            sync.SyncLong(mLastShotScore);
        // Before version 50 a replay was one bare state record, which also begins with its
        // version. The whole buffer, version included, therefore becomes the single snapshot.
        if (version < 50) {
            auto writer = std::make_unique<DataWriter>();
            writer->OpenMemory(buffer.size());
            writer->WriteBytes(buffer.data(), buffer.size());
            mSnapshots.push_back(std::move(writer));
            return true;
        }
        int count = 0;
        sync.SyncShort(count);
        for (int i = 0; i < count; ++i) {
            int length = 0;
            sync.SyncLong(length);
            // A negative length or one past the end is damage; the snapshots read so far stay.
            if (length < 0 || !reader.HasBytes(static_cast<size_t>(length)))
                return false;
            // No more are kept than play itself keeps.
            if (mSnapshots.size() >= MAX_SNAPSHOTS)
                return false;
            auto writer = std::make_unique<DataWriter>();
            // The extra byte keeps the requested size above zero for an entry of length 0.
            writer->OpenMemory(static_cast<size_t>(length) + 1);
            std::vector<uint8_t> bytes(static_cast<size_t>(length));
            sync.SyncBytes(bytes.data(), bytes.size());
            writer->WriteBytes(bytes.data(), bytes.size());
            mSnapshots.push_back(std::move(writer));
        }
        return true;
    } catch (const DataReaderException&) {
        return false;
    }
}

// Must mirror ReadReplayBuffer: version, last shot score, count, then each snapshot behind its
// length.
std::vector<uint8_t> Board::WriteReplayBuffer() const
{
    DataSync sync;
    DataWriter* writer = sync.WriteToMemory(64);
    int version = STATE_VERSION, lastShot = mLastShotScore, count = static_cast<int>(mSnapshots.size());
    sync.SyncLong(version);
    sync.SyncLong(lastShot);
    sync.SyncShort(count);
    for (const auto& snapshot : mSnapshots) {
        int length = static_cast<int>(snapshot->GetDataLen());
        sync.SyncLong(length);
        writer->WriteBytes(snapshot->GetDataPtr(), snapshot->GetDataLen());
    }
    writer->FlushBits();
    return BytesOf(*writer);
}

void Board::RecordPlayerStats()
{
    if (mStatsRecorded || mLogicMgr->mTwoPlayers || !HasShotsTaken() || mMode == 6)
        return;
    PlayerInfo* profile = mServices->GetProfile();
    if (profile == nullptr)
        return;
    // Set only once a profile is found, so a call without one can be repeated later, while a
    // second successful call adds nothing.
    mStatsRecorded = true;
    profile->AddGameTotals(mLogicMgr->mStats[0], mServices->GetGameMode());
}

} // namespace Lumo

/*
 * Keeps one player's profile in memory and carries it to and from a file named by the player's
 * number. SyncState handles both directions, so its field order is the file format. Load takes in
 * the whole file before parsing it and falls back to a fresh profile when that fails; Save builds
 * all bytes in memory before writing. Setters and recording methods raise mDirty, which
 * SaveIfDirty tests and Save clears. Saved games are separate files, derived from the same number
 * and the kind of game.
 */
#include "game/data/PlayerInfo.h"

#include "foundation/Buffer.h"
#include "foundation/DataSync.h"
#include "foundation/FolderHelpers.h"
#include "foundation/FormatString.h"
#include "foundation/SystemHelpers.h"
#include "game/data/GameFiles.h"
#include "game/data/ResourceBindings.h"
#include "game/data/StageMgr.h"
#include "game/data/TrophyMgr.h"

#include <algorithm>

namespace Lumo {

namespace {

// A stored count, refused when the bytes left could not hold that many elements of the given size, so a
// damaged file cannot make us allocate for it.
int ReadCount(DataSync& sync, uint64_t elementBytes)
{
    int count = 0;
    sync.SyncLong(count);
    // Dividing the bytes left, instead of multiplying the count, cannot overflow: with 10 bytes
    // left and 4-byte elements the limit is 2, so a count of 3 throws.
    if (count < 0 || static_cast<uint64_t>(count) > sync.GetReader()->RemainingBytes() / elementBytes)
        throw DataReaderException();
    return count;
}

// Stores a set as its count followed by the elements. elementBytes is the least an element takes
// in the file and serves only to check the count. Repeated elements in a file merge, so the set
// can end up smaller than its count.
template <class Set, class F> void SyncSetOf(DataSync& sync, Set& set, uint64_t elementBytes, F&& syncElement)
{
    if (!sync.IsReading()) {
        int count = static_cast<int>(set.size());
        sync.SyncLong(count);
        // Set elements are const, while syncElement takes a reference it may write to, so each is
        // copied first.
        for (typename Set::value_type value : set)
            syncElement(value);
        return;
    }
    set.clear();
    int count = ReadCount(sync, elementBytes);
    for (int i = 0; i < count; i++) {
        typename Set::value_type value{};
        syncElement(value);
        set.insert(std::move(value));
    }
}

void SyncIntSet(DataSync& sync, std::set<int>& set)
{
    SyncSetOf(sync, set, 4, [&](int& v) { sync.SyncLong(v); });
}

void SyncNameSet(DataSync& sync, PlayerInfo::NameSet& set)
{
    // Even an empty string takes the 2 bytes of its length, which makes 2 the smallest element
    // size.
    SyncSetOf(sync, set, 2, [&](std::string& v) { sync.SyncString(v); });
}

void SyncBests(DataSync& sync, std::map<int, int>& bests)
{
    if (!sync.IsReading()) {
        int count = static_cast<int>(bests.size());
        sync.SyncLong(count);
        for (auto& entry : bests) {
            int id = entry.first;
            sync.SyncLong(id);
            sync.SyncLong(entry.second);
        }
        return;
    }
    bests.clear();
    // Each entry is an id and a value of 4 bytes each. If an id is repeated, the later value wins.
    int count = ReadCount(sync, 8);
    for (int i = 0; i < count; i++) {
        int id = 0;
        int value = 0;
        sync.SyncLong(id);
        sync.SyncLong(value);
        bests[id] = value;
    }
}

// Every writer stores four flags; a list of another length keeps the flags it has room for.
void SyncMilestones(DataSync& sync, int (&flags)[PlayerInfo::MILESTONE_COUNT])
{
    int count = PlayerInfo::MILESTONE_COUNT;
    if (sync.IsReading())
        count = ReadCount(sync, 4);
    else
        sync.SyncLong(count);
    // Surplus values are read into a local and dropped so that the next field starts at the right
    // place: a count of 6 fills flags 0 to 3 and skips two, and a count of 2 leaves flags 2 and 3
    // to be zeroed below.
    for (int i = 0; i < count; i++) {
        int value = i < PlayerInfo::MILESTONE_COUNT ? flags[i] : 0;
        sync.SyncLong(value);
        if (i < PlayerInfo::MILESTONE_COUNT)
            flags[i] = value;
    }
    if (sync.IsReading())
        for (int i = count; i < PlayerInfo::MILESTONE_COUNT; i++)
            flags[i] = 0;
}

// Only the low 16 bits are stored, and the field itself is narrowed as well, also when writing:
// 65537 becomes 1 in memory and in the file.
void SyncLowShort(DataSync& sync, int& value)
{
    int stored = value & 0xFFFF;
    sync.SyncShort(stored);
    value = stored;
}

// The same for 8 bits: a counter at 300 is stored, and continues, as 44.
void SyncLowByte(DataSync& sync, int& value)
{
    int stored = value & 0xFF;
    sync.SyncByte(stored);
    value = stored;
}

} // namespace

PlayerInfo::PlayerInfo()
{
    Reset();
}

PlayerInfo::~PlayerInfo() = default;

// Restores the starting values of the profile but leaves name, use stamp and number alone. Load
// depends on this, since the number still names the file to set aside after a failed read.
void PlayerInfo::Reset()
{
    mDirty = true;
    mReservedFlag = true;
    mStoryPending = true;
    mDuelRulesPending = true;
    mDuelOption = true;
    mColorblind = false;
    mReplaysByDate = false;
    mReplaysByScore = false;
    mChallengeNoticeGiven = false;
    mAdventureStage = -1;
    mAdventureLevel = 0;
    mHighestStage = 0;
    mHighestLevel = 0;
    mCharacter = 0;
    mDuelCharacter = 1;
    mDuelDifficulty = -1;
    mFirstShotPrompts = 0;
    mLeaveWarnings = 0;
    mHintsShown = 0;
    mLoadingPops = 0;
    mTipsSeen = 0;
    mGeneralTipCounter = 0;
    std::fill(std::begin(mQuoteCounters), std::end(mQuoteCounters), 0);
    mAdventureCompletions = 0;
    mTrophyPage = 0;
    mLevelPage = 0;
    mMilestoneStage = 0;
    mReservedByte1 = 0;
    mReservedByte2 = 0;
    mAdventureScore = 0;
    mLevelRetries = 0;
    mAdventureRetries = 0;
    mReservedText.clear();
    mLastReplayName.clear();
    mDuelNames = {};
    mLoungeFinds.clear();
    mTopScores.clear();
    mPassedChallenges.clear();
    mChallengeBests.clear();
    mClearedLevels.clear();
    mAcedLevels.clear();
    mClearedBuiltInLevels.clear();
    mAcedBuiltInLevels.clear();
    mPassedBuiltInChallenges.clear();
    std::fill(std::begin(mMilestones), std::end(mMilestones), 0);
    std::fill(std::begin(mMilestonesAtLoad), std::end(mMilestonesAtLoad), 0);
    mAdventureTotals.Clear();
    mAllTimeTotals.Clear();
}

// Adding, removing or moving a field here changes the file format for reading and writing alike,
// and needs a new FILE_VERSION so that existing files are not misread.
void PlayerInfo::SyncState(DataSync& sync)
{
    const bool reading = sync.IsReading();
    if (reading)
        Reset();
    int version = FILE_VERSION;
    sync.SyncLong(version);
    // On reading, the profile is fresh at this point and nothing reports the mismatch; Load
    // detects it separately with HasVersion.
    if (version != FILE_VERSION)
        return;

    for (int* field : {&mHighestStage, &mHighestLevel, &mLevelPage, &mAdventureStage, &mAdventureLevel,
                       &mCharacter, &mDuelCharacter})
        sync.SyncLong(*field);
    sync.SyncString(mReservedText);
    sync.SyncLong(mTrophyPage);
    SyncIntSet(sync, mPassedChallenges);
    SyncIntSet(sync, mTopScores);
    SyncBests(sync, mChallengeBests);
    sync.SyncString(mLastReplayName);

    for (bool* flag : {&mReservedFlag, &mDuelOption, &mDuelRulesPending, &mColorblind, &mStoryPending,
                       &mReplaysByDate, &mReplaysByScore, &mChallengeNoticeGiven})
        sync.SyncBool(*flag);
    sync.ResetBits();

    sync.SyncLong(mDuelDifficulty);
    SyncLowByte(sync, mFirstShotPrompts);
    SyncLowByte(sync, mReservedByte1);
    SyncLowByte(sync, mReservedByte2);
    SyncNameSet(sync, mClearedLevels);
    sync.SyncLong(mAdventureCompletions);
    SyncLowByte(sync, mLeaveWarnings);
    for (int* field : {&mHintsShown, &mLoadingPops, &mAdventureScore, &mLevelRetries, &mAdventureRetries})
        sync.SyncLong(*field);
    mAdventureTotals.Sync(sync);
    mAllTimeTotals.Sync(sync);

    SyncLowShort(sync, mTipsSeen);
    for (int& counter : mQuoteCounters)
        SyncLowByte(sync, counter);
    SyncLowShort(sync, mGeneralTipCounter);
    // Written as 0 and ignored on reading, but it has to stay, or every field after it would shift
    // by two bytes.
    int reserved = 0;
    sync.SyncShort(reserved);

    SyncNameSet(sync, mAcedLevels);
    sync.SyncLong(mMilestoneStage);
    SyncMilestones(sync, mMilestones);
    SyncMilestones(sync, mMilestonesAtLoad);
    SyncNameSet(sync, mClearedBuiltInLevels);
    SyncNameSet(sync, mAcedBuiltInLevels);
    SyncIntSet(sync, mPassedBuiltInChallenges);
    if (reading) {
        // Unlike the sets, this list keeps its order and any repeated names.
        int count = ReadCount(sync, 2);
        mLoungeFinds.clear();
        mLoungeFinds.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; i++) {
            mLoungeFinds.emplace_back();
            sync.SyncString(mLoungeFinds.back());
        }
        // Replaces the stored values just read: the comparison base is the state at this load, so
        // that milestones and stages gained from here on can be told apart from earlier ones.
        std::copy(std::begin(mMilestones), std::end(mMilestones), std::begin(mMilestonesAtLoad));
        mMilestoneStage = mHighestStage;
    } else {
        int count = static_cast<int>(mLoungeFinds.size());
        sync.SyncLong(count);
        for (std::string& find : mLoungeFinds)
            sync.SyncString(find);
    }
}

// These three fields are not part of the player's own file. The number is what ties this entry to
// that file and to the saved games.
void PlayerInfo::SyncRosterEntry(DataSync& sync)
{
    sync.SyncString(mName);
    sync.SyncLong(mUseStamp);
    sync.SyncLong(mNumber);
}

std::string PlayerInfo::GetFilePath() const { return GetFilePath(mNumber); }

std::string PlayerInfo::GetFilePath(int number)
{
    // Named by the number alone, so no profile name ever reaches a path.
    return GetAppDataFolder() + FormatString("userdata/user%d.dat", number);
}

// False means the file could not be read at all, and the profile is then unchanged. A damaged file
// or one of another version returns true with a fresh profile.
bool PlayerInfo::Load()
{
    Buffer buffer;
    if (!GameFiles::Read(GetFilePath(), buffer))
        return false;
    // Checked here because SyncState returns without an exception when the version differs.
    bool read = GameFiles::HasVersion(buffer, FILE_VERSION);
    try {
        DataSync sync;
        sync.ReadFromMemory(buffer.GetDataPtr(), buffer.GetDataLen(), false);
        SyncState(sync);
    } catch (const DataReaderException&) {
        // The exception may come halfway through, with some fields already filled, so everything
        // goes back to the starting values.
        Reset();
        read = false;
    }
    // The profile goes on fresh; what the file held stays in the copy set aside.
    if (!read)
        GameFiles::SetAside(GetFilePath());
    return true;
}

// The result of the write is not needed here, as GameFiles::Write notes a failure for the player
// itself.
void PlayerInfo::Save()
{
    mDirty = false;
    DataSync sync;
    sync.WriteToMemory(32);
    SyncState(sync);
    CreateDirectoryPath(GetAppDataFolder() + "userdata");
    Buffer bytes;
    bytes.SetData(sync.GetWriter()->GetDataPtr(), sync.GetWriter()->GetDataLen());
    GameFiles::Write(GetFilePath(), bytes);
}

void PlayerInfo::SaveIfDirty()
{
    if (mDirty)
        Save();
}

// For player 3 an adventure gives "userdata/stage3.sav" under the data folder. An unknown kind
// gives an empty path, which DeleteSaveGame takes as nothing to erase.
std::string PlayerInfo::GetSaveGamePath(int gameKind) const
{
    const char* pattern = nullptr;
    switch (gameKind) {
    case GAME_ADVENTURE:
        pattern = "userdata/stage%d.sav";
        break;
    case GAME_QUICK_PLAY:
        pattern = "userdata/arcade%d.sav";
        break;
    case GAME_DUEL:
        pattern = "userdata/duel%d.sav";
        break;
    case GAME_CHALLENGE:
        pattern = "userdata/trophy%d.sav";
        break;
    default:
        return std::string();
    }
    return GetAppDataFolder() + FormatString(pattern, mNumber);
}

void PlayerInfo::DeleteSaveGame(int gameKind)
{
    std::string path = GetSaveGamePath(gameKind);
    if (!path.empty())
        GameFiles::Erase(path);
}

void PlayerInfo::DeleteAllSaveGames()
{
    for (int kind : {GAME_ADVENTURE, GAME_QUICK_PLAY, GAME_CHALLENGE, GAME_DUEL})
        DeleteSaveGame(kind);
}

void PlayerInfo::DeleteFiles()
{
    GameFiles::Erase(GetFilePath());
    DeleteAllSaveGames();
}

namespace {

// Setting a value it already has leaves the dirty flag alone, so confirming unchanged options
// causes no save.
template <class T> void SetIfChanged(T& field, T value, bool& dirty)
{
    if (field != value) {
        field = value;
        dirty = true;
    }
}

} // namespace

void PlayerInfo::SetColorblind(bool on)
{
    SetIfChanged(mColorblind, on, mDirty);
}

// The first duel character is kept in mCharacter, the same field SetCharacter changes.
void PlayerInfo::SetDuelCharacters(int first, int second)
{
    SetIfChanged(mCharacter, first, mDirty);
    SetIfChanged(mDuelCharacter, second, mDirty);
}

void PlayerInfo::SetDuelOption(bool on)
{
    SetIfChanged(mDuelOption, on, mDirty);
}

void PlayerInfo::SetDuelDifficulty(int difficulty)
{
    SetIfChanged(mDuelDifficulty, difficulty, mDirty);
}

void PlayerInfo::SetQuickPlayChoice(int page)
{
    SetIfChanged(mLevelPage, page, mDirty);
}

int PlayerInfo::SetCharacter(int character)
{
    int previous = mCharacter;
    // When the stored choice was random, even choosing random again marks the profile as changed.
    if (character != previous || previous == RANDOM_CHARACTER)
        mDirty = true;
    mCharacter = character;
    return previous;
}

// The highest level is exclusive: with stage 3 and level 2 stored, stages 0 to 2 are open in full
// and stage 3 has levels 0 and 1 open, but not 2.
bool PlayerInfo::IsLevelUnlocked(int stage, int level) const
{
    return mHighestStage >= ALL_STAGES_UNLOCKED || stage < mHighestStage || (stage == mHighestStage && level < mHighestLevel);
}

// Starts at 2000000 and loses 150000 per retry, with a floor of 100000: 3 retries give 1550000, 12
// give 200000, and 13 would give 50000 and are raised to the floor. The 64-bit product cannot
// overflow for any retry count.
int PlayerInfo::GetEfficiencyBonus() const
{
    int64_t bonus = 2000000 - 150000 * static_cast<int64_t>(mAdventureRetries);
    return static_cast<int>(std::clamp<int64_t>(bonus, 100000, 2000000));
}

bool PlayerInfo::ShouldResetAdventure() const
{
    return mAdventureCompletions > 0 && mAdventureStage == 2 && mAdventureLevel == 0 && mLevelRetries == 0;
}

// Starts the adventure over but keeps what was achieved: highest stage and level, completions and
// the all-time totals stay. The saved game is erased too, as it belongs to the run that is being
// dropped.
void PlayerInfo::ResetAdventure()
{
    mAdventureScore = 0;
    mLevelRetries = 0;
    mAdventureRetries = 0;
    mAdventureStage = 0;
    mAdventureLevel = 0;
    mStoryPending = true;
    DeleteSaveGame(GAME_ADVENTURE);
    mAdventureTotals.Clear();
    mDirty = true;
}

void PlayerInfo::AddAdventureRetry()
{
    mLevelRetries++;
    // The adventure's count, which lowers the efficiency bonus, rises only while the level's count
    // is above 0; from -1, the first retry would bring it to 0 and cost nothing.
    if (mLevelRetries > 0)
        mAdventureRetries++;
    mDirty = true;
}

// Adventure games count in both totals, other modes only in the all-time ones.
void PlayerInfo::AddGameTotals(const GameStats& stats, int gameMode)
{
    if (gameMode == GAME_ADVENTURE)
        stats.AddTo(mAdventureTotals);
    stats.AddTo(mAllTimeTotals);
    mDirty = true;
}

void PlayerInfo::CountTipSeen(int quoteIndex)
{
    mTipsSeen++;
    // As unsigned, a negative index becomes a huge number, so this one test sends both -1 and
    // indexes past the end to the general counter.
    if (static_cast<unsigned>(quoteIndex) < QUOTE_COUNTER_COUNT)
        mQuoteCounters[quoteIndex]++;
    else
        mGeneralTipCounter++;
    mDirty = true;
}

// Values of 0 or less are refused because GetBestValue answers 0 for a challenge without a record.
// When lower is better, a 9 replaces a 12, while another 12 changes nothing and leaves the dirty
// flag alone.
void PlayerInfo::RecordBestValue(int challengeId, int value, bool lowerIsBetter)
{
    if (value <= 0)
        return;
    auto [it, inserted] = mChallengeBests.try_emplace(challengeId, value);
    if (!inserted) {
        bool better = lowerIsBetter ? value < it->second : value > it->second;
        if (!better)
            return;
        it->second = value;
    }
    mDirty = true;
}

int PlayerInfo::GetBestValue(int challengeId) const
{
    auto it = mChallengeBests.find(challengeId);
    return it == mChallengeBests.end() ? 0 : it->second;
}

// mPassedChallenges takes challenges of either origin; the built-in set is kept apart because
// CheckMilestones compares its size with the number of built-in challenges.
void PlayerInfo::AddPassedChallenge(int challengeId, bool fromLevelPack)
{
    bool grew = false;
    if (!fromLevelPack)
        grew = mPassedBuiltInChallenges.insert(challengeId).second;
    // The insert stands before the "||" so that it runs even when grew is already true.
    grew = mPassedChallenges.insert(challengeId).second || grew;
    if (grew)
        mDirty = true;
}

// The set is sorted upwards, so its first element is the lowest score and goes when there are too
// many. If that is the score just added, the list is as it was: with a full list whose lowest is
// 500, a 400 goes in and straight out again, and nothing needs saving.
void PlayerInfo::AddTopScore(int score)
{
    mTopScores.insert(score);
    int removed = score;
    bool anyRemoved = false;
    while (mTopScores.size() > TOP_SCORE_COUNT) {
        removed = *mTopScores.begin();
        mTopScores.erase(mTopScores.begin());
        anyRemoved = true;
    }
    if (!anyRemoved || removed != score)
        mDirty = true;
}

// Returns true only the first time a hint's bit is set. There are 32 bits, so hint types 32 apart
// share one: type 33 counts as shown once type 1 was.
bool PlayerInfo::FlagHintShown(int hintType)
{
    int bit = 1 << (static_cast<unsigned>(hintType) % 32);
    if ((mHintsShown & bit) != 0)
        return false;
    mHintsShown |= bit;
    mDirty = true;
    return true;
}

// Awards each milestone once and returns how many were newly earned. New ones are saved
// immediately rather than left to SaveIfDirty; mMilestonesAtLoad stays as it was, so the gain
// since loading remains visible.
int PlayerInfo::CheckMilestones(const TrophyMgr& trophies, const StageMgr& stages)
{
    int count = 0;
    auto earn = [&](int kind, bool condition) {
        if (mMilestones[kind] == 0 && condition) {
            mMilestones[kind] = 1;
            count++;
        }
    };
    // Nothing to clear is no achievement: without definitions (a failed read) no trophy is handed out.
    const size_t builtInLevels = static_cast<size_t>(stages.CountLevels(true));
    const size_t builtInChallenges = static_cast<size_t>(trophies.CountTrophies(true));
    earn(MILESTONE_ADVENTURE, mAdventureCompletions > 0);
    // Only sizes are compared, not members, which is why these sets must take in nothing but
    // built-in entries.
    earn(MILESTONE_ALL_CHALLENGES,
         builtInChallenges > 0 && mPassedBuiltInChallenges.size() >= builtInChallenges);
    earn(MILESTONE_ALL_CLEAR, builtInLevels > 0 && mClearedBuiltInLevels.size() >= builtInLevels);
    earn(MILESTONE_ALL_ACE, builtInLevels > 0 && mAcedBuiltInLevels.size() >= builtInLevels);
    if (count > 0)
        Save();
    return count;
}

Image* GetTrophyKindImage(int kind)
{
    switch (kind) {
    case PlayerInfo::MILESTONE_ALL_CHALLENGES:
        return IMAGE_MM_TROPHY_ALL_CHALLENGE;
    case PlayerInfo::MILESTONE_ALL_ACE:
        return IMAGE_MM_TROPHY_ALL_ACE;
    // Covers the adventure and all-clear milestones, and any unknown kind as well.
    default:
        return IMAGE_MM_TROPHY_ALL_CLEAR;
    }
}

} // namespace Lumo

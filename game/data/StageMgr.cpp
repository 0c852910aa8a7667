/*
 * Parses stage definitions into stages, levels, tips and credit pages, adds level packs to them
 * and picks random levels from the result. Load either starts afresh from the built-in file or
 * adds a pack's file; both go through ReadGroups, which sends keys inside a Stage group to
 * ParseStageKey, other keys to ParsePageKey and Page groups to a TrophyMgr. The built-in load must
 * come before the packs, because it clears the lists. A level object is shared between its stage
 * and mLevelsByName, so a flag set through one is seen through the other, and the random pick
 * reads it.
 */
#include "game/data/StageMgr.h"

#include "foundation/ConfigParser.h"
#include "foundation/FormatString.h"
#include "foundation/PakInterface.h"
#include "foundation/ParserException.h"
#include "foundation/PathHelpers.h"
#include "foundation/Random.h"
#include "foundation/StringHelpers.h"
#include "foundation/ValueLists.h"
#include "game/data/DefinitionErrors.h"
#include "game/data/GameDataHost.h"
#include "game/data/PlayerInfo.h"
#include "game/data/TrophyMgr.h"
#include "platform/FileSystem.h"

#include <algorithm>
#include <climits>
#include <optional>
#include <utility>

namespace Lumo {

namespace {

// Keys in the definition files match in any letter case.
bool Is(const std::string& key, const char* name)
{
    return StrEqualsNoCase(key, name);
}

// The int after a comma that must be there; the message names what is missing.
int RequiredInt(ConfigParser& parser, ConfigValueParser& value, const char* missing)
{
    if (!value.TryChar(','))
        parser.Error(missing, true, true);
    return value.GetInt();
}

// The values are positional. Image, layer, emit rate and position are required; the hover
// rectangle, the text and the curves may be left off from the end. A list that stops early keeps
// the defaults of StageDecal for the rest.
void ParseDecal(ConfigParser& parser, ConfigValueParser& value, StageDecal& decal)
{
    decal.mImage = value.GetString(false, true);
    decal.mLayer = RequiredInt(parser, value, "No layer specified for decal.");
    if (!value.TryChar(','))
        parser.Error("No emit rate mod specified for decal.", true, true);
    // Read up to the next comma first, so a value that is not a number leaves the ones after it in place.
    decal.mEmitRateMod = ConfigValueParser(value.GetString(false, true)).GetFloatOr(1.0f);
    decal.mX = RequiredInt(parser, value, "No x pos specified for decal.");
    decal.mY = RequiredInt(parser, value, "No y pos specified for decal.");
    // Once a hover x is given, the other three hover values must follow.
    if (!value.TryChar(','))
        return;
    decal.mHoverX = value.GetInt();
    decal.mHoverY = RequiredInt(parser, value, "No hover y specified for decal.");
    decal.mHoverWidth = RequiredInt(parser, value, "No hover width specified for decal.");
    decal.mHoverHeight = RequiredInt(parser, value, "No hover height specified for decal.");
    if (!value.TryChar(','))
        return;
    decal.mText = value.GetString(false, true);
    // Takes as many curves as the array holds; those not given stay empty.
    for (std::string& curve : decal.mCurves) {
        if (!value.TryChar(','))
            return;
        curve = value.GetString(false, true);
    }
}

} // namespace

// Both pointers may be null. Without a host, errors are only kept in mLastError and packs are
// sought under the current folder; without a TrophyMgr, pages are parsed and then dropped.
StageMgr::StageMgr(GameDataHost* host, TrophyMgr* trophies) : mHost(host), mTrophies(trophies) {}

StageMgr::~StageMgr() = default;

// The trophies, the pick counter and the lists of packs already tried are not touched.
void StageMgr::Clear()
{
    mStages.clear();
    mLevelsByName.clear();
    mTips.clear();
    mCreditPages.clear();
}

// A null name means the built-in file, which replaces the present contents; any other name is read
// as a level pack on top of them.
bool StageMgr::Load(const std::string* packFileName)
{
    if (packFileName)
        return ReadGroups(*packFileName, true);
    Clear();
    return ReadGroups("levels/stages.cfg", false);
}

bool StageMgr::ReadGroups(const std::string& fileName, bool fromLevelPack)
{
    // A level pack only adds to what is there: a pack that fails is taken out again whole, leaving the
    // built-in stages and challenges as they were.
    struct Snapshot
    {
        // Copying these lists copies references, not the stages and levels themselves. Putting
        // them back undoes additions, but not changes made inside an object that was there before.
        std::vector<RefPtr<StageInfo>> mStages;
        std::map<std::string, RefPtr<LevelInfo>, NoCaseLess> mLevels;
        std::vector<std::string> mTips;
        std::vector<CreditPage> mCredits;
        // A pack's ExcludeRand and IncludeRand keys can change the flag of a level that was
        // already loaded, so the old values are kept beside the references.
        std::vector<std::pair<RefPtr<LevelInfo>, bool>> mExcluded;
        TrophyMgr::Contents mTrophies;
    };
    // Stays empty for the built-in file, and the error path uses that to tell the two cases apart.
    std::optional<Snapshot> before;
    if (fromLevelPack) {
        before.emplace(Snapshot{mStages, mLevelsByName, mTips, mCreditPages, {}, {}});
        for (auto& entry : mLevelsByName)
            before->mExcluded.emplace_back(entry.second, entry.second->mExcludedFromRandom);
        if (mTrophies)
            before->mTrophies = mTrophies->GetContents();
    }
    // Gives Page groups a reader when there is no TrophyMgr, so the file is still parsed to its
    // end; what it collects goes away with this call.
    TrophyMgr scratchTrophies(mHost);
    TrophyMgr& pageReader = mTrophies ? *mTrophies : scratchTrophies;

    mLastError.clear();
    ConfigParser parser(true);
    try {
        parser.OpenFile(fileName);
        StageInfo* stage = nullptr;
        while (parser.NextItem()) {
            switch (parser.GetItemKind()) {
            case ConfigParser::ItemGroupStart:
                // Groups do not nest inside a stage.
                if (stage)
                    parser.ErrorUnexpectedGroup();
                if (parser.IsGroup("Stage", 1)) {
                    mStages.push_back(new StageInfo());
                    // This pointer stays good when mStages grows, since the vector moves the
                    // references and not the stage.
                    stage = mStages.back().Get();
                } else if (parser.IsGroup("Page", 1)) {
                    pageReader.ParsePage(parser, fromLevelPack);
                } else {
                    parser.ErrorUnexpectedGroup();
                }
                break;
            case ConfigParser::ItemKeyValue:
                if (stage)
                    ParseStageKey(parser, *stage, fromLevelPack);
                else
                    ParsePageKey(parser);
                break;
            case ConfigParser::ItemGroupEnd:
                stage = nullptr;
                break;
            default:
                break;
            }
        }
    } catch (const ParserException& error) {
        mLastError = DefinitionErrorText(parser, error);
        if (mHost)
            mHost->ShowDefinitionError("Stage error: " + mLastError);
        // A failed built-in load leaves the lists empty rather than half filled.
        if (!before) {
            Clear();
            return false;
        }
        mStages = std::move(before->mStages);
        mLevelsByName = std::move(before->mLevels);
        mTips = std::move(before->mTips);
        mCreditPages = std::move(before->mCredits);
        // The snapshot holds its own references to these levels, so they are still valid after the
        // lists above were moved out.
        for (auto& [level, flag] : before->mExcluded)
            level->mExcludedFromRandom = flag;
        if (mTrophies)
            mTrophies->SetContents(std::move(before->mTrophies));
        return false;
    }
    return true;
}

void StageMgr::ParseStageKey(ConfigParser& parser, StageInfo& stage, bool fromLevelPack)
{
    if (fromLevelPack)
        stage.mFromLevelPack = true;
    const std::string key = parser.GetKey();
    ConfigValueParser& value = parser.GetValueParser();

    if (Is(key, "Name")) {
        stage.mName = value.GetString(false, true);
    } else if (Is(key, "Desc")) {
        stage.mDesc = value.GetString(false, true);
    } else if (Is(key, "Level")) {
        RefPtr<LevelInfo> level = new LevelInfo();
        // Taken before the level is added, so the count is its zero-based index. The stage was
        // already added by ReadGroups, which makes it the last one: with 12 stages loaded, a
        // pack's first stage has index 12.
        level->mLevelIndex = stage.GetLevelCount();
        level->mStageIndex = static_cast<int>(mStages.size()) - 1;
        level->mFileName = value.GetString(false, true);
        if (!IsPlainLevelName(level->mFileName))
            parser.Error("Invalid level name: " + level->mFileName, true, true);
        // The file name serves as display name unless a second value follows.
        level->mDisplayName = level->mFileName;
        if (value.TryChar(',')) {
            level->mDisplayName = value.GetString(false, true);
            if (value.TryChar(','))
                level->mAceScore = value.GetInt();
        }
        // Only a pack's level has the unlock stage as a fourth value.
        if (fromLevelPack) {
            level->mFromLevelPack = true;
            if (value.TryChar(','))
                level->mUnlockStage = value.GetInt();
        }
        stage.mLevels.push_back(level);
        // A file name seen before, in any letter case, now leads to the new level; the earlier one
        // remains in its stage's list but can no longer be found by name.
        mLevelsByName[level->mFileName] = level;
    } else if (Is(key, "Dialog")) {
        // The number counts from one and can only name a level already read, so a Dialog line must
        // come after its Level line.
        int number = value.GetInt();
        if (number < 1 || number > stage.GetLevelCount())
            parser.Error("Invalid level num.", true, true);
        LevelInfo& level = *stage.GetLevel(number - 1);
        value.TryChar(',');
        value.GetText(level.mDialogText);
        if (value.TryChar(',')) {
            level.mDialogTitle = value.GetString(false, true);
            // Counted from one in the file and from zero in memory: 3 is stored as 2.
            if (value.TryChar(','))
                level.mSpeakerStage = value.GetInt() - 1;
        }
    } else if (Is(key, "Decal")) {
        StageDecal decal;
        ParseDecal(parser, value, decal);
        stage.mDecals.push_back(std::move(decal));
    } else if (Is(key, "StageDialog")) {
        int number = value.GetInt();
        // A stage has five story slots; a number past them would have nowhere to go.
        if (number < 1 || number > StageInfo::STORY_SLOT_COUNT)
            parser.Error("Invalid text num.", true, true);
        StoryLine line;
        value.TryChar(',');
        value.GetText(line.mText);
        if (value.TryChar(','))
            line.mSpeaker = value.GetInt();
        // Repeating a number adds another line to the same slot, in file order. Number 1 goes to
        // mStory[0].
        stage.mStory[number - 1].mLines.push_back(std::move(line));
    } else {
        // Page keys are therefore accepted inside a stage as well.
        ParsePageKey(parser);
    }
}

// Keys take effect as they are read, so the stages and levels they name must be defined earlier in
// the file or by an earlier load.
void StageMgr::ParsePageKey(ConfigParser& parser)
{
    const std::string key = parser.GetKey();
    ConfigValueParser& value = parser.GetValueParser();
    if (Is(key, "ExcludeRandStages")) {
        std::vector<int> numbers;
        if (!ReadIntList(numbers, value))
            parser.Error(value.GetError(), true, true);
        for (int number : numbers) {
            StageInfo* stage = GetStage(number - 1);
            // The loop below uses the pointer unchecked, so it counts on Error not returning.
            if (!stage)
                parser.Error(FormatString("Stage not found: %d", number - 1), true, true);
            for (auto& level : stage->mLevels)
                level->mExcludedFromRandom = true;
        }
    } else if (Is(key, "ExcludeRandLevels") || Is(key, "IncludeRandLevels")) {
        // The last key that names a level decides, so a stage can be excluded whole and single
        // levels of it let back in afterwards.
        const bool exclude = Is(key, "ExcludeRandLevels");
        std::vector<std::string> names;
        ReadStringList(names, value);
        for (const std::string& name : names) {
            LevelInfo* level = FindLevel(name);
            if (!level)
                parser.Error("Level not found: " + name, true, true);
            level->mExcludedFromRandom = exclude;
        }
    } else if (Is(key, "Tip")) {
        mTips.push_back(value.GetString(false, true));
    } else if (Is(key, "Credit")) {
        std::string line = value.GetString(false, true);
        // Lines before the first "newPage" open a page of their own.
        if (line == "newPage" || mCreditPages.empty())
            mCreditPages.emplace_back();
        // The marker is stored too, as the first line of its page: "A", "newPage", "B" gives one
        // page with "A" and a second with "newPage" and "B".
        mCreditPages.back().push_back(std::move(line));
    } else {
        parser.ErrorUnexpectedKey();
    }
}

void StageMgr::LoadLevelPacks()
{
    std::string folder = mHost ? mHost->GetProgramFolder() : GetCurrentDir();
    folder = RemoveTrailingSlash(folder);
    Platform::FileFind find;
    Platform::FindData data;
    std::vector<std::string> names;
    // Names are gathered first, so the folder search is over before a pack is mounted.
    for (bool found = find.First(folder + "\\levelpacks\\*.pak", data); found; found = find.Next(data))
        if ((data.mAttributes & Platform::FILE_ATTRIBUTE_DIRECTORY) == 0)
            names.push_back(data.mName);
    for (std::string name : names) {
        // The program folder keeps its own separators: a POSIX folder starts with one.
        std::replace(name.begin(), name.end(), '/', '\\');
        LoadLevelPack(folder + "\\levelpacks\\" + name);
    }
}

bool StageMgr::LoadLevelPack(const std::string& path)
{
    auto known = [&path](const std::vector<std::string>& list) {
        return std::find(list.begin(), list.end(), path) != list.end();
    };
    // The length check leaves at least one character once the four of the extension are cut off
    // below. A pack whose definitions were read, well or badly, is not tried again.
    if (path.size() <= 4 || known(mLoadedPacks) || known(mFailedPacks))
        return false;
    // One that does not mount is tried again next time.
    if (!gPakInterface.AddPakFile(path))
        return false;
    // "fun.pak" is described by "fun.cfg" under the same path.
    std::string definitions = path.substr(0, path.size() - 4) + ".cfg";
    if (Load(&definitions)) {
        mLoadedPacks.push_back(path);
        return true;
    }
    mFailedPacks.push_back(path);
    if (mHost)
        mHost->ReportBrokenLevelPack(path);
    return false;
}

StageInfo* StageMgr::GetStage(int index) const
{
    if (index < 0 || index >= static_cast<int>(mStages.size()))
        return nullptr;
    return mStages[static_cast<size_t>(index)].Get();
}

int StageMgr::CountStages(bool builtInOnly) const
{
    if (!builtInOnly)
        return static_cast<int>(mStages.size());
    return static_cast<int>(
        std::count_if(mStages.begin(), mStages.end(), [](const auto& s) { return !s->mFromLevelPack; }));
}

// Counts distinct file names, so levels that share a name count once, unlike in the stages' own
// lists.
int StageMgr::CountLevels(bool builtInOnly) const
{
    if (!builtInOnly)
        return static_cast<int>(mLevelsByName.size());
    return static_cast<int>(std::count_if(mLevelsByName.begin(), mLevelsByName.end(),
                                          [](const auto& entry) { return !entry.second->mFromLevelPack; }));
}

LevelInfo* StageMgr::FindLevel(const std::string& fileName) const
{
    auto it = mLevelsByName.find(fileName);
    return it == mLevelsByName.end() ? nullptr : it->second.Get();
}

std::string StageMgr::GetCyclicString(int counter) const
{
    if (mTips.empty())
        return std::string();
    // The cast keeps the index in range for a negative counter. With 5 tips, counter 7 gives index
    // 2.
    return mTips[static_cast<unsigned>(counter) % mTips.size()];
}

void StageMgr::ResetLevelOrder()
{
    for (auto& stage : mStages)
        for (auto& level : stage->mLevels)
            level->mPickStamp = LevelInfo::UNPICKED;
    mPickCounter = 0;
}

// The counter goes up first, so the first pick after a reset is stamped 1.
void StageMgr::StampLevelPick(LevelInfo& level)
{
    mPickCounter++;
    level.mPickStamp = mPickCounter;
}

// On entry stage and level hold the current level, which is not picked again; on return they hold
// the new one, or the old values if nothing qualified.
void StageMgr::PickRandomLevel(int maxStage, int maxLevel, int& stage, int& level, bool exclude, int gap,
                               bool retry)
{
    std::vector<LevelInfo*> candidates;
    for (auto& s : mStages) {
        for (auto& l : s->mLevels) {
            const bool current = l->mStageIndex == stage && l->mLevelIndex == level;
            // With maxStage 2 and maxLevel 3 this admits stages 0 and 1 whole and levels 0 to 3 of
            // stage 2.
            const bool inRange =
                l->mStageIndex < maxStage || (l->mStageIndex == maxStage && l->mLevelIndex <= maxLevel);
            // With a gap of 10, a level stamped 5 qualifies again when the counter reaches 15, ten
            // picks later. The difference is taken in 64 bits so that a stamp far from the counter
            // cannot overflow it.
            const bool rested = gap <= 0 || static_cast<int64_t>(mPickCounter) - l->mPickStamp >= gap;
            if (!current && inRange && !(exclude && l->mExcludedFromRandom) && rested)
                candidates.push_back(l.Get());
        }
    }
    if (candidates.empty()) {
        // Clearing the stamps can only help levels held back by the gap; the range, the exclusions
        // and the current level still apply. Passing false for retry stops the recursion after one
        // more attempt.
        if (retry) {
            ResetLevelOrder();
            PickRandomLevel(maxStage, maxLevel, stage, level, exclude, gap, false);
        }
        return;
    }
    LevelInfo* picked = candidates[static_cast<size_t>(NextRandom()) % candidates.size()];
    // Picks made without a gap leave the counter and the stamps as they are.
    if (gap > 0)
        StampLevelPick(*picked);
    stage = picked->mStageIndex;
    level = picked->mLevelIndex;
}

// The levels the player has passed, as level selection shows them unlocked: the level the adventure has
// reached is not among them until it is won, and a finished adventure opens every stage.
void StageMgr::PickUnlockedLevel(const PlayerInfo& profile, int gap, bool exclude, int& stage, int& level)
{
    // A player at stage 3, level 4 gets levels up to index 3 of that stage. At stage 3, level 0
    // nothing there is passed yet, so the limit falls back to the whole of stage 2. At stage 0,
    // level 0 it becomes stage -1, which admits no level.
    int maxStage = profile.mHighestStage;
    int maxLevel = profile.mHighestLevel - 1;
    if (profile.mHighestStage >= PlayerInfo::ALL_STAGES_UNLOCKED) {
        maxStage = INT_MAX;
        maxLevel = INT_MAX;
    } else if (maxLevel < 0) {
        maxStage = profile.mHighestStage - 1;
        maxLevel = INT_MAX;
    }
    PickRandomLevel(maxStage, maxLevel, stage, level, exclude, gap, true);
}

LevelInfo* StageMgr::PickRandomLevelInfo(bool exclude, const PlayerInfo& profile)
{
    // No level has these indices, so none is skipped as the current one. If nothing is picked they
    // stay at -1, GetStage returns null and so does this method.
    int stage = -1;
    int level = -1;
    PickUnlockedLevel(profile, 10, exclude, stage, level);
    StageInfo* picked = GetStage(stage);
    return picked ? picked->GetLevel(level) : nullptr;
}

} // namespace Lumo

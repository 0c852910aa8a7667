/*
 * Reads challenge pages from a definition file and keeps them twice: by page in file order and by
 * id for lookup, both sharing the same reference-counted objects. ReadFile walks the top level,
 * ParsePage handles one Page group with its nested Trophy groups, and ParseTrophyKey fills one
 * challenge from a key. Parser errors travel as exceptions up to ReadFile, which records the text,
 * reports it to the host and empties the manager. Lookups then work on whatever the last read
 * left.
 */
#include "game/data/TrophyMgr.h"

#include "foundation/ConfigParser.h"
#include "foundation/FormatString.h"
#include "foundation/ParserException.h"
#include "foundation/StringHelpers.h"
#include "foundation/ValueLists.h"
#include "game/data/DefinitionErrors.h"
#include "game/data/GameDataHost.h"
#include "game/data/StageInfo.h"

#include <cstdlib>

namespace Lumo {

namespace {

// The count after '=' in a Powerups entry, hexadecimal; 1 when absent or unreadable.
int PowerupCount(const std::string& text)
{
    // Eight hexadecimal digits are the most that fit 32 bits, so longer text falls back to 1
    // before conversion.
    if (text.empty() || text.size() > 8)
        return 1;
    char* end = nullptr;
    unsigned long value = std::strtoul(text.c_str(), &end, 16);
    // The whole text must be a number: "10" gives 16, while "10x" gives 1.
    if (end == text.c_str() || *end != 0)
        return 1;
    // The mask clears the top bit so the count can't turn negative: "FFFFFFFF" becomes 0x7FFFFFFF.
    return static_cast<int>(value & 0x7FFFFFFF);
}

// Names accepted here skip both the plain-name test and the file test in ParseTrophyKey.
bool IsSpecialLevel(const std::string& name)
{
    return StrPrefixNoCase("rand", name.c_str()) || StrEqualsNoCase(name, "pick");
}

bool Is(const std::string& key, const char* name)
{
    return StrEqualsNoCase(key, name);
}

} // namespace

TrophyMgr::TrophyMgr(GameDataHost* host) : mHost(host) {}

TrophyMgr::~TrophyMgr() = default;

// Leaves mLastError alone, so ReadFile can clear the contents after a failure and still keep the
// error text.
void TrophyMgr::Clear()
{
    mContents.mPages.clear();
    mContents.mTrophies.clear();
}

bool TrophyMgr::Load()
{
    return ReadFile("levels/trophy.cfg");
}

bool TrophyMgr::ReadFile(const std::string& fileName)
{
    Clear();
    mLastError.clear();
    // Declared outside the try block because the handler still needs the parser to build the error
    // text.
    ConfigParser parser(true);
    try {
        parser.OpenFile(fileName);
        while (parser.NextItem()) {
            if (parser.GetItemKind() != ConfigParser::ItemGroupStart)
                parser.Error("Unexpected stuff", true, true);
            if (!parser.IsGroup("Page", 1))
                parser.ErrorUnexpectedGroup();
            ParsePage(parser, false);
        }
    } catch (const ParserException& error) {
        mLastError = DefinitionErrorText(parser, error);
        if (mHost)
            mHost->ShowDefinitionError("Trophy error: " + mLastError);
        // Pages read before the error are dropped too, so a failed read leaves the manager empty
        // instead of half filled.
        Clear();
        return false;
    }
    return true;
}

void TrophyMgr::ParsePage(ConfigParser& parser, bool fromLevelPack)
{
    // The page joins the contents before it is read, so an exception leaves it there partly
    // filled. The caller has to discard or restore the contents.
    mContents.mPages.emplace_back();
    mContents.mPages.back().mName = TrimValueBlanks(parser.GetGroupName());
    // Also serves as the nesting state: null while directly inside the page, set while inside a
    // Trophy group.
    RefPtr<TrophyInfo> trophy;
    while (parser.NextItem()) {
        // Appending trophies below may move the pages; take the page afresh each time.
        TrophyPage& page = mContents.mPages.back();
        switch (parser.GetItemKind()) {
        case ConfigParser::ItemGroupStart:
            // A Trophy group may not contain another group, and a page accepts no group but
            // Trophy.
            if (trophy || !parser.IsGroup("Trophy", 2))
                parser.ErrorUnexpectedGroup();
            trophy = new TrophyInfo();
            trophy->mName = TrimValueBlanks(parser.GetGroupName());
            trophy->mFromLevelPack = fromLevelPack;
            page.mTrophies.push_back(trophy);
            break;
        case ConfigParser::ItemKeyValue:
            if (trophy) {
                ParseTrophyKey(parser, *trophy);
            } else if (Is(parser.GetKey(), "Desc")) {
                page.mDesc = parser.GetValueParser().GetString(false, true);
            } else if (Is(parser.GetKey(), "SmallDesc")) {
                page.mSmallDesc = parser.GetValueParser().GetString(false, true);
            } else {
                parser.ErrorUnexpectedKey();
            }
            break;
        case ConfigParser::ItemGroupEnd:
            // The end of a group with no open challenge is the end of the page itself.
            if (!trophy)
                return;
            // Zero is the default of mId, so it stands for a missing Id key, and an explicit 0 is
            // refused as well.
            if (trophy->mId == 0)
                parser.Error("Must specifty trophy id.", false, true);
            // The map spans all pages, so an id must be unique across the whole contents and not
            // just within its page.
            if (mContents.mTrophies.count(trophy->mId) != 0)
                parser.Error(FormatString("Id already exists: %d", trophy->mId), false, true);
            mContents.mTrophies[trophy->mId] = trophy;
            // Filled in at the group's end because the challenge's own SmallDesc may come anywhere
            // inside it. The page's SmallDesc must stand before the challenge to be inherited.
            if (trophy->mSmallDesc.empty())
                trophy->mSmallDesc = page.mSmallDesc;
            // Back to page level; the next group end then returns from the method.
            trophy = nullptr;
            break;
        default:
            break;
        }
    }
}

int TrophyMgr::ReadCharacter(ConfigParser& parser, const std::string& name)
{
    if (Is(name, "None"))
        return TrophyInfo::NO_CHARACTER;
    if (Is(name, "Rand"))
        return TrophyInfo::RANDOM_SLOT;
    // Stored as the slot that shows the character: everything that reads the lists maps slots to
    // characters through the unlock order.
    int character = mHost ? mHost->FindCharacter(name) : -1;
    int slot = character >= 0 ? TrophyInfo::SlotOfCharacter(character) : -1;
    // Without a host the lookup gives -1, so names other than "None" and "Rand" end here.
    if (slot < 0)
        parser.Error("Character not found: " + name, true, true);
    return slot;
}

// Keys are applied in file order and compared without regard to case. Lists are appended to, so a
// repeated Levels, Characters or Opponents key extends the earlier one. Checks that call Error
// depend on it throwing, since the lines after them use the checked value, as with the style-shot
// index.
void TrophyMgr::ParseTrophyKey(ConfigParser& parser, TrophyInfo& trophy)
{
    const std::string key = parser.GetKey();
    ConfigValueParser& value = parser.GetValueParser();
    std::vector<std::string> names;

    if (Is(key, "Id")) {
        trophy.mId = value.GetInt();
    } else if (Is(key, "Levels")) {
        ReadStringList(names, value);
        for (const std::string& name : names) {
            if (!IsSpecialLevel(name) && !IsPlainLevelName(name))
                parser.Error("Invalid level name: " + name, true, true);
            // A level is accepted when its file exists in either folder; the error needs both
            // tests to fail.
            if (mHost && !IsSpecialLevel(name) && !mHost->LevelFileExists("levels\\" + name + ".dat") &&
                !mHost->LevelFileExists("levelpacks\\" + name + ".dat"))
                parser.Error("Level file not found: " + name, true, true);
            trophy.mLevels.push_back(name);
        }
    } else if (Is(key, "StyleShots")) {
        ReadStringList(names, value);
        for (const std::string& name : names) {
            int index = TrophyInfo::FindStyleShot(name);
            if (index < 0)
                parser.Error("Style Shot not found: " + name, true, true);
            // Each mention adds one to the requirement, so naming LongShot twice asks for two of
            // them.
            trophy.mStyleShotReqs[index]++;
        }
    } else if (Is(key, "Powerups")) {
        ReadStringList(names, value);
        for (const std::string& entry : names) {
            size_t equals = entry.find('=');
            // Without '=' the position is npos and substr takes the whole entry as the name.
            std::string name = entry.substr(0, equals);
            int count = equals == std::string::npos ? 1 : PowerupCount(entry.substr(equals + 1));
            if (Is(name, "MagicHat")) {
                trophy.mMagicHatCount = count;
            } else if (Is(name, "TripleScore")) {
                trophy.mTripleScoreCount = count;
            } else {
                int index = TrophyInfo::FindPowerup(name);
                if (index < 0)
                    parser.Error("Powerup not found: " + name, true, true);
                trophy.mPowerupCounts[index] += count + 1;
            }
        }
    } else if (Is(key, "Characters")) {
        ReadStringList(names, value);
        for (const std::string& name : names)
            trophy.mCharacters.push_back(ReadCharacter(parser, name));
    } else if (Is(key, "Opponents")) {
        ReadStringList(names, value);
        for (const std::string& name : names)
            trophy.mOpponents.push_back({ReadCharacter(parser, name), 0});
    } else if (Is(key, "OpponentDifficulty")) {
        std::vector<int> levels;
        ReadIntList(levels, value);
        // Difficulties pair with opponents by position, so Opponents has to be read first;
        // otherwise the sizes differ and the read fails.
        if (levels.size() != trophy.mOpponents.size())
            parser.Error("OpponentDifficulty must have same number of entries as the number of opponents.  "
                         "And be specified second.",
                         true, true);
        for (size_t i = 0; i < levels.size(); i++)
            trophy.mOpponents[i].mDifficulty = levels[i];
    } else if (Is(key, "ScoreReq") || Is(key, "ScoreCeil")) {
        int amount = value.GetInt();
        (Is(key, "ScoreReq") ? trophy.mScoreReq : trophy.mScoreCeil) = amount;
        // A positive amount turns mScoreReset off. A ScoreReset key placed later in the group
        // still overrides this, while one placed earlier is overwritten.
        if (amount > 0)
            trophy.mScoreReset = false;
    } else if (Is(key, "GravityMod")) {
        trophy.mGravityMod = value.GetFloatOr(1.0f);
    } else if (Is(key, "ProjSpeedMod")) {
        trophy.mProjSpeedMod = value.GetFloatOr(1.0f);
    } else {
        struct IntKey
        {
            const char* mKey;
            int TrophyInfo::*mField;
        };
        // These tables pair a key with a pointer to the member it sets, so a plain value key needs
        // just one more row here. Keys that need checks or have side effects are handled in the
        // chain above.
        static const IntKey INT_KEYS[] = {
            {"Balls", &TrophyInfo::mBalls},
            {"NumOrange", &TrophyInfo::mNumOrange},
            {"Lives", &TrophyInfo::mLives},
            {"ScorePenaltyForNoOrange", &TrophyInfo::mScorePenaltyForNoOrange},
            {"StyleScoreReq", &TrophyInfo::mStyleScoreReq},
            {"UniqueStyleShotsReq", &TrophyInfo::mUniqueStyleShotsReq},
        };
        struct BoolKey
        {
            const char* mKey;
            bool TrophyInfo::*mField;
        };
        static const BoolKey BOOL_KEYS[] = {
            {"ScoreReset", &TrophyInfo::mScoreReset},   {"ClearLevel", &TrophyInfo::mClearLevel},
            {"NoGreens", &TrophyInfo::mNoGreens},       {"FreeballCovered", &TrophyInfo::mFreeballCovered},
            {"NoFreeballs", &TrophyInfo::mNoFreeballs}, {"NoForceWin", &TrophyInfo::mNoForceWin},
            {"NoEndOnWin", &TrophyInfo::mNoEndOnWin},
        };
        struct TextKey
        {
            const char* mKey;
            std::string TrophyInfo::*mField;
        };
        static const TextKey TEXT_KEYS[] = {
            {"Desc", &TrophyInfo::mDesc},
            {"InGameDesc", &TrophyInfo::mInGameDesc},
            {"SmallDesc", &TrophyInfo::mSmallDesc},
            {"ThumbnailOverride", &TrophyInfo::mThumbnailOverride},
            {"BackgroundOverride", &TrophyInfo::mBackgroundOverride},
        };
        for (const IntKey& k : INT_KEYS)
            if (Is(key, k.mKey)) {
                trophy.*k.mField = value.GetInt();
                return;
            }
        for (const BoolKey& k : BOOL_KEYS)
            if (Is(key, k.mKey)) {
                trophy.*k.mField = value.GetBool();
                return;
            }
        for (const TextKey& k : TEXT_KEYS)
            if (Is(key, k.mKey)) {
                trophy.*k.mField = value.GetString(false, true);
                return;
            }
        // Reached when neither the chain above nor a table knows the key.
        parser.ErrorUnexpectedKey();
    }
}

const TrophyPage* TrophyMgr::GetPage(int index) const
{
    if (index < 0 || index >= GetPageCount())
        return nullptr;
    return &mContents.mPages[static_cast<size_t>(index)];
}

// The returned pointer is borrowed: it adds no reference, so a caller that keeps it past a Clear
// or SetContents needs its own.
TrophyInfo* TrophyMgr::GetTrophy(int id) const
{
    auto it = mContents.mTrophies.find(id);
    return it == mContents.mTrophies.end() ? nullptr : it->second.Get();
}

int TrophyMgr::CountTrophies(bool builtInOnly) const
{
    int count = 0;
    // Counts the id map, which holds challenges whose group was read to its end.
    for (const auto& entry : mContents.mTrophies)
        if (!builtInOnly || !entry.second->mFromLevelPack)
            count++;
    return count;
}

} // namespace Lumo

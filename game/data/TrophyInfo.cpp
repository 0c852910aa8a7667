/*
 * Maps style-shot and powerup names to table indexes and back, and answers queries about one
 * challenge's opponents and style-shot totals. The definition reader stores counts under the
 * indexes found here, so a key's position in its table is also its position in mStyleShotReqs or
 * mPowerupCounts. Reordering a table therefore changes which counter a name reaches.
 */
#include "game/data/TrophyInfo.h"

#include "foundation/StringHelpers.h"
#include "game/data/CharacterOrder.h"

namespace Lumo {

namespace {

const char* const STYLE_SHOT_KEYS[TrophyInfo::STYLE_SHOT_COUNT] = {
    "LongShot",      "FlipperManiac", "ExtremeSlide",   "OrangeAttack",   "CoolClear",     "MultiballMadness",
    "HatTrick",      "HotStuff",      "FreeballFrenzy", "SkillShot",      "DoublePowerup", "BucketFever",
    "LuckyBounce",   "MadSkills",     "CrazyMadSkills", "ExtraLongShot",  "PyramidShot",   "DuelShot",
    "DuelShotBonus", "MegaShot",      "PyramidEyeShot", "DoubleLongShot", "WallShot",      "ShockItToMe",
};

const char* const POWERUP_KEYS[TrophyInfo::POWERUP_COUNT] = {
    "None",       "Guide",      "Flippers", "Multiball",    "Pyramid",
    "SpaceBlast", "SpookyBall", "ZenBall",  "ShotExtender", "FlowerPower",
    "Nudge",      "TimeBomb",   "Fireball", "LuckySpin",    "ChainLightning",
};

// N comes from the table itself, so the search bound follows the array size. The first match wins.
template <size_t N> int FindName(const char* const (&table)[N], const std::string& name)
{
    for (size_t i = 0; i < N; i++)
        if (StrEqualsNoCase(name, table[i]))
            return static_cast<int>(i);
    return -1;
}

} // namespace

TrophyInfo::TrophyInfo() = default;

const TrophyInfo::Opponent* TrophyInfo::GetOpponent(int index) const
{
    if (mOpponents.empty() || index < 0)
        return nullptr;
    // An index past the end repeats the last opponent: with two opponents, index 5 gives the
    // second.
    if (static_cast<size_t>(index) >= mOpponents.size())
        return &mOpponents.back();
    return &mOpponents[static_cast<size_t>(index)];
}

int TrophyInfo::GetRequirementTotal() const
{
    // Repeats count: two LongShot and one HatTrick make 3.
    int total = 0;
    for (int count : mStyleShotReqs)
        total += count;
    return total;
}

int TrophyInfo::FindStyleShot(const std::string& name)
{
    return FindName(STYLE_SHOT_KEYS, name);
}

int TrophyInfo::FindPowerup(const std::string& name)
{
    return FindName(POWERUP_KEYS, name);
}

const char* TrophyInfo::GetStyleShotKey(int index)
{
    // An index outside the table gives an empty string, so callers get a valid pointer.
    return index >= 0 && index < STYLE_SHOT_COUNT ? STYLE_SHOT_KEYS[index] : "";
}

const char* TrophyInfo::GetPowerupKey(int index)
{
    return index >= 0 && index < POWERUP_COUNT ? POWERUP_KEYS[index] : "";
}

int TrophyInfo::SlotOfCharacter(int character)
{
    return CharacterOrder::SlotOf(character);
}

} // namespace Lumo

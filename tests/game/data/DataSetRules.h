#pragma once
#include "foundation/StringHelpers.h"
#include "game/data/StageMgr.h"
#include "game/data/TrophyMgr.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

// What the game's own definition files must hold for this edition: the adventure, its story, the first
// challenge page and level files for every level named. Used on fixtures here and on the data set itself.
namespace DataSetRules {

constexpr int STAGE_COUNT = 2;
constexpr int LEVELS_PER_STAGE = 5;
constexpr int FIRST_PAGE_CHALLENGES = 5;
// The characters of the two open slots; portraits exist for characters 0 to 3 only.
const std::set<int> STAGE_CHARACTERS = {0, 3};
constexpr int LAST_PORTRAIT = 3;

inline int CharacterOfSlot(int slot)
{
    static const int ORDER[12] = {0, 3, 1, 5, 2, 4, 6, 8, 7, 9, 10, 11};
    return slot >= 0 && slot < 12 ? ORDER[slot] : 0;
}

inline bool IsSpecialLevel(const std::string& name)
{
    return Lumo::StrPrefixNoCase("rand", name.c_str()) || Lumo::StrEqualsNoCase(name, "pick");
}

// One line per broken rule; empty when the definitions meet them all. Level files are tested by path
// ("levels\<name>.dat", or for challenges also "levelpacks\<name>.dat").
inline std::vector<std::string> Check(const Lumo::StageMgr& stages, const Lumo::TrophyMgr& trophies,
                                      const std::function<bool(const std::string&)>& levelExists)
{
    std::vector<std::string> faults;
    auto fault = [&faults](std::string text) { faults.push_back(std::move(text)); };

    if (stages.CountStages(true) != STAGE_COUNT)
        fault("built-in stages: " + std::to_string(stages.CountStages(true)));
    std::set<int> characters;
    for (int i = 0; i < stages.CountStages(false); i++) {
        const Lumo::StageInfo& stage = *stages.GetStage(i);
        if (stage.mFromLevelPack)
            continue;
        const std::string where = "stage " + std::to_string(i + 1);
        if (stage.GetLevelCount() != LEVELS_PER_STAGE)
            fault(where + " levels: " + std::to_string(stage.GetLevelCount()));
        characters.insert(CharacterOfSlot(i));
        for (int slot = 0; slot < Lumo::StageInfo::STORY_SLOT_COUNT; slot++) {
            if (stage.mStory[slot].IsEmpty())
                fault(where + " story slot " + std::to_string(slot + 1) + " empty");
            for (const Lumo::StoryLine& line : stage.mStory[slot].mLines)
                if (line.mSpeaker >= 0)
                    characters.insert(CharacterOfSlot(line.mSpeaker));
        }
        for (const auto& level : stage.mLevels)
            if (!levelExists("levels\\" + level->mFileName + ".dat"))
                fault(where + " level file missing: " + level->mFileName);
    }
    for (int character : STAGE_CHARACTERS)
        if (characters.count(character) == 0)
            fault("no stage presented by character " + std::to_string(character));
    for (int character : characters)
        if (character > LAST_PORTRAIT)
            fault("stage character without a portrait: " + std::to_string(character));

    const Lumo::TrophyPage* first = trophies.GetPage(0);
    if (!first || first->mTrophies.size() != FIRST_PAGE_CHALLENGES)
        fault("challenges on page 1: " + std::to_string(first ? first->mTrophies.size() : 0));
    for (int p = 0; p < trophies.GetPageCount(); p++)
        for (const auto& trophy : trophies.GetPage(p)->mTrophies)
            for (const std::string& name : trophy->mLevels)
                if (!IsSpecialLevel(name) && !levelExists("levels\\" + name + ".dat") &&
                    !levelExists("levelpacks\\" + name + ".dat"))
                    fault("challenge " + std::to_string(trophy->mId) + " level file missing: " + name);
    return faults;
}

} // namespace DataSetRules

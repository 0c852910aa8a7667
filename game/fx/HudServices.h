#pragma once
#include <string>

namespace Lumo {

// What the heads-up display asks of the game application beyond the Board and the rules: high scores,
// the profile, the level's information and the characters. Every answer defaults to "none".
class HudServices
{
public:
    virtual ~HudServices() = default;

    // The first entry of the level's high-score list; false when the level has none.
    virtual bool GetTopScore(const std::string& /*levelName*/, int& /*score*/, std::string& /*name*/)
    {
        return false;
    }
    // The current profile's adventure total; 0 without a profile.
    virtual int GetAdventureTotal() { return 0; }
    // The application's current stage and level indexes (0-based).
    virtual void GetCurrentStageLevel(int& stage, int& level)
    {
        stage = 0;
        level = 0;
    }
    // The ace score of the level being played; -1 without its level information.
    virtual int GetAceScore() { return -1; }
    virtual std::string GetCharacterName(int /*character*/) { return {}; }
    // The character manager rebuilds its portrait for the frame's cell number once the frame is built.
    virtual void RebuildPortrait(int /*frameCell*/) {}
};

} // namespace Lumo

#pragma once
#include <string>

namespace Lumo {

// The characters' powers by index, as a character's power, the rules' current power and their turn
// counters store them.
enum PowerIndex : int
{
    POWER_NONE = 0,
    POWER_GUIDE = 1,
    POWER_FLIPPERS = 2,
    POWER_MULTIBALL = 3,
    POWER_PYRAMID = 4,
    POWER_SPACEBLAST = 5,
    POWER_SPOOKYBALL = 6,
    POWER_ZENBALL = 7,
    POWER_SHOTEXTENDER = 8,
    POWER_FLOWERPOWER = 9,
    POWER_NUDGE = 10,
    POWER_TIMEBOMB = 11,
    POWER_FIREBALL = 12,
    POWER_LUCKYSPIN = 13,
    POWER_CHAINLIGHTNING = 14,
    POWER_COUNT = 15
};

struct PowerInfo
{
    const char* mName;  // as the character definitions name it
    const char* mShout; // shown when a prize grants it; empty for none
    int mTurnsAdded;    // turns one activation adds; 0 when the power acts at once
};

// The entry of a power index; null outside 0 to 14.
const PowerInfo* GetPowerInfo(int power);
// The index of a power name compared ignoring case; -1 when there is none.
int FindPowerByName(const std::string& name);
// Turns one activation adds, given whether none were left (the guide gives one more then).
int PowerTurnsAdded(int power, bool noneLeft);
// "name\nNext Turn", "name\nNext n Turns" or "name\nn Turns"; empty for a count of 0 or less. A count of
// 1000 or more stands for a permanent power.
std::string TurnsText(int count, const std::string& name, bool next);

} // namespace Lumo

#include "game/board/Powers.h"
#include "foundation/StringHelpers.h"

namespace Lumo {

namespace {

const PowerInfo POWERS[POWER_COUNT] = {
    {"None", "", 2},
    {"Guide", "SuperGuide!", 3},
    {"Flippers", "Flippers!", 2},
    {"Multiball", "Multiball!", 0},
    {"Pyramid", "Pyramid!", 2},
    {"SpaceBlast", "SpaceBlast!", 0},
    {"SpookyBall", "SpookyBall!", 2},
    {"ZenBall", "ZenShot!", 2},
    {"ShotExtender", "ShotExtender!", 0},
    {"FlowerPower", "FlowerPower!", 0},
    {"Nudge", "Nudge!", 1},
    {"TimeBomb", "TimeBomb!", 1},
    {"Fireball", "Fireball!", 2},
    {"LuckySpin", "", 0},
    {"ChainLightning", "Electrobolt!", 2},
};

} // namespace

const PowerInfo* GetPowerInfo(int power)
{
    return power >= 0 && power < POWER_COUNT ? &POWERS[power] : nullptr;
}

int FindPowerByName(const std::string& name)
{
    for (int i = 0; i < POWER_COUNT; ++i)
        if (StrEqualsNoCase(name, POWERS[i].mName))
            return i;
    return -1;
}

int PowerTurnsAdded(int power, bool noneLeft)
{
    const PowerInfo* info = GetPowerInfo(power);
    if (info == nullptr)
        return 0;
    return power == POWER_GUIDE && noneLeft ? info->mTurnsAdded + 1 : info->mTurnsAdded;
}

std::string TurnsText(int count, const std::string& name, bool next)
{
    // The name is joined, never used as a format: a player may type "%" into it.
    if (count <= 0)
        return {};
    if (count == 1 || count >= 1000)
        return name + "\nNext Turn";
    return name + (next ? "\nNext " : "\n") + std::to_string(count) + " Turns";
}

} // namespace Lumo

/*
 * Looks up a level by index, giving null outside the list.
 */
#include "game/app/StageInfo.h"

namespace Lumo {

LevelInfo* StageInfo::GetLevel(int index) const
{
    if (index < 0 || index >= GetLevelCount())
        return nullptr;
    return mLevels[static_cast<size_t>(index)].Get();
}

} // namespace Lumo

/*
 * Looks up a stage's levels by index, with null outside the range, and checks level names before
 * they are used as paths.
 */
#include "game/data/StageInfo.h"

namespace Lumo {

LevelInfo* StageInfo::GetLevel(int index) const
{
    if (index < 0 || index >= GetLevelCount())
        return nullptr;
    return mLevels[static_cast<size_t>(index)].Get();
}

bool IsPlainLevelName(const std::string& name)
{
    if (name.empty() || name.size() > 200)
        return false;
    size_t start = 0;
    // Running one step past the end checks the last component too: "a/b" tests "a" at i = 1 and
    // "b" at i = 3, while "a/" ends in an empty part and is refused.
    for (size_t i = 0; i <= name.size(); ++i) {
        const bool end = i == name.size() || name[i] == '/' || name[i] == '\\';
        if (!end) {
            const auto c = static_cast<unsigned char>(name[i]);
            if (c < 0x20 || c == 0x7F || c == ':')
                return false;
            continue;
        }
        const std::string part = name.substr(start, i - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        start = i + 1;
    }
    return true;
}

} // namespace Lumo

#pragma once
#include <string>

namespace DefinitionTest {

// A stages file of two stages of five levels each, named s<stage>l<level>, as the game ships them.
inline std::string TwoStagesOfFiveLevels()
{
    std::string stages;
    for (int s = 0; s < 2; ++s) {
        stages += "Stage {\n";
        for (int l = 0; l < 5; ++l)
            stages += " Level: s" + std::to_string(s) + "l" + std::to_string(l) + "\n";
        stages += "}\n";
    }
    return stages;
}

} // namespace DefinitionTest

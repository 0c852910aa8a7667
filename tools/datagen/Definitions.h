#pragma once
#include <string>
#include <vector>

// The game's definition files: the adventure's two stages with their stories, tips and credits, and the
// challenge pages. Read back through the game's own readers before they are written.
namespace Lumo::DataGen {

struct Definitions
{
    std::string mStages;   // levels/stages.cfg
    std::string mTrophies; // levels/trophy.cfg
};

Definitions BuildDefinitions();
// The file names of the adventure's levels, in stage order.
const std::vector<std::string>& AdventureLevels();

// Reads both texts with the game's stage and challenge readers from folder/levels; "" when they read,
// else the reader's error.
std::string CheckDefinitions(const std::string& folder);

} // namespace Lumo::DataGen

#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Lumo::DataGen {

// The base level (the side walls every level stands between) and the adventure's ten levels, keyed by
// their paths in the data set ("levels/<name>.dat"), written through the game's own level-file writer.
std::map<std::string, std::vector<uint8_t>> BuildLevelFiles();

} // namespace Lumo::DataGen

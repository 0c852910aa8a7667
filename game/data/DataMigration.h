#pragma once
#include <string>

namespace Lumo {

// Moves the "userdata" folder of older versions, kept beside the program, into the data folder on the
// first start that has none there. Returns whether it moved. Both folder arguments end in a separator.
bool MigrateOldPlayerFolder(const std::string& programFolder, const std::string& dataFolder);

} // namespace Lumo

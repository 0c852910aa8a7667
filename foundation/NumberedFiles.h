#pragma once
#include <set>
#include <string>

namespace Lumo {

// Files named prefix + number + suffix, such as the level editor's autosaves. The prefix is a folder
// and the start of a file name. True when at least one numbered file exists; the set, when given, is
// replaced by their numbers.
bool ListNumberedFiles(const std::string& prefix, const std::string& suffix, std::set<int>* numbers);

// With deleteOldest set and at least `keep` numbered files present, deletes the lowest-numbered one.
// Returns the highest number found, or 0 when there is none.
int DeleteNumberedFiles(const std::string& prefix, const std::string& suffix, int keep, bool deleteOldest);

} // namespace Lumo

#pragma once
#include <string>

namespace Lumo {

// Both '\' and '/' separate path components.

// The part after the last separator; with stripExtension, without the last '.' and what follows it.
std::string GetFileName(const std::string& path, bool stripExtension = false);
// The part before the last separator (with it when keepSeparator); empty without a separator.
std::string GetFileDir(const std::string& path, bool keepSeparator = false);

std::string RemoveTrailingSlash(const std::string& path);
// Appends '\' unless the path is empty or already ends in a separator.
std::string AddTrailingSlash(const std::string& path);

// The working folder.
std::string GetCurrentDir();
// The path made absolute against the base folder; drive paths are returned as they are.
std::string ResolvePath(const std::string& path, const std::string& baseFolder);
std::string GetFullPath(const std::string& path);

// Removes each "/../" with the component before it (a/b/../c becomes a/c); only '/' counts.
void CollapseParentDirs(std::string& path);

} // namespace Lumo

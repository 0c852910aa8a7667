#pragma once
#include <string>

namespace Lumo {

// Creates every folder along the path; failures (the folder exists, a bare drive name) are ignored.
void CreateDirectoryPath(const std::string& path);

// Deletes the folder with all its files and subfolders; true only when every deletion succeeded.
// Symbolic links inside are removed as links, never followed, and a folder path that is itself a
// link is refused, so nothing outside the tree is touched.
bool DeleteFolderTree(const std::string& folder);

} // namespace Lumo

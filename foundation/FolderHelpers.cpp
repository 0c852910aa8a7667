/*
 * Creates a chain of folders from the outermost inwards, and deletes a folder tree from the
 * innermost outwards by recursion.
 */
#include "foundation/FolderHelpers.h"

#include "platform/FileSystem.h"

namespace Lumo {

void CreateDirectoryPath(const std::string& path)
{
    // For "a/b/c" this creates "a" and then "a/b"; the call after the loop creates the full path.
    for (size_t i = 0; i < path.size(); ++i) {
        if (path[i] == '\\' || path[i] == '/')
            Platform::CreateFolder(path.substr(0, i));
    }
    Platform::CreateFolder(path);
}

bool DeleteFolderTree(const std::string& folder)
{
    // Refuses an empty path and single characters such as "/".
    if (folder.size() < 2)
        return false;
    // A trailing separator would make the look-up follow a link; the link itself must be seen.
    std::string itself = folder;
    // Stops at one character, so a path made only of separators does not become empty.
    while (itself.size() > 1 && (itself.back() == '\\' || itself.back() == '/'))
        itself.pop_back();
    const uint32_t attributes = Platform::GetFileAttributes(itself);
    if (attributes == Platform::INVALID_FILE_ATTRIBUTES ||
        (attributes & Platform::FILE_ATTRIBUTE_REPARSE_POINT))
        return false;

    std::string searchFolder = folder;
    if (searchFolder.back() != '\\' && searchFolder.back() != '/')
        searchFolder += '\\';

    Platform::FileFind find;
    Platform::FindData entry;
    if (!find.First(searchFolder + "*.*", entry))
        return false;

    bool ok = true;
    // A failed deletion is remembered in ok but does not stop the loop, so as much as possible is
    // removed.
    do {
        if (entry.mName == "." || entry.mName == "..")
            continue;
        const std::string path = searchFolder + entry.mName;
        const bool isLink = (entry.mAttributes & Platform::FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        const bool isFolder = (entry.mAttributes & Platform::FILE_ATTRIBUTE_DIRECTORY) != 0;
        if (isFolder && !isLink) {
            if (!DeleteFolderTree(path))
                ok = false;
        } else if (!Platform::DeleteFile(path)) { // a link goes, its target stays
            ok = false;
        }
    } while (find.Next(entry));
    find.Close();

    // Comes last because a folder has to be empty before it can be removed.
    if (!Platform::RemoveFolder(folder))
        ok = false;
    return ok;
}

} // namespace Lumo

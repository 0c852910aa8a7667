#include "game/data/DataMigration.h"
#include "foundation/FolderHelpers.h"
#include "platform/FileSystem.h"

namespace Lumo {

bool MigrateOldPlayerFolder(const std::string& programFolder, const std::string& dataFolder)
{
    const std::string target = dataFolder + "userdata";
    if(Platform::GetFileAttributes(target) != Platform::INVALID_FILE_ATTRIBUTES)
        return false;
    // Only a real folder moves: a link would carry the player files of wherever it points into our data
    // folder, or let a planted link redirect them.
    const std::string source = programFolder + "userdata";
    const uint32_t attributes = Platform::GetFileAttributes(source);
    if(attributes == Platform::INVALID_FILE_ATTRIBUTES || (attributes & Platform::FILE_ATTRIBUTE_REPARSE_POINT) ||
       !(attributes & Platform::FILE_ATTRIBUTE_DIRECTORY))
        return false;
    // The data folder is made private to its owner; nothing widens its access for other users.
    CreateDirectoryPath(dataFolder.substr(0, dataFolder.size() - (dataFolder.empty() ? 0 : 1)));
    return Platform::MoveFile(source, target);
}

} // namespace Lumo

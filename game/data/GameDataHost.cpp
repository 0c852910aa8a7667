/*
 * Default answers for a host: level files are tested through GameFiles, the program folder is the
 * current directory.
 */
#include "game/data/GameDataHost.h"

#include "foundation/PathHelpers.h"
#include "game/data/GameFiles.h"

namespace Lumo {

bool GameDataHost::LevelFileExists(const std::string& path)
{
    return GameFiles::Exists(path);
}

std::string GameDataHost::GetProgramFolder()
{
    return GetCurrentDir();
}

} // namespace Lumo

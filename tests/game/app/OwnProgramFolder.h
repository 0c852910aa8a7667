#pragma once
// A program folder of a test's own that reads the build's data set. The game writes beside its data (the
// level editor's files, the statistics of levels altered for testing), so a run started in the build's
// folder would leave its files there, for every later run to find.
#include <filesystem>
#include <string>
#include <system_error>

namespace GameRun {

// The data set of the build's program folder bin, offered in folder: the archive hard linked (or copied),
// the data folders linked, the editor's panel file copied so the editor can write its own files beside it.
inline void MakeOwnProgramFolder(const std::filesystem::path& bin, const std::string& folder)
{
    namespace fs = std::filesystem;
    fs::create_directories(folder + "/LevelEditor");
    std::error_code linked;
    fs::create_hard_link(bin / "main.pak", folder + "/main.pak", linked);
    if (linked)
        fs::copy_file(bin / "main.pak", folder + "/main.pak");
    fs::copy_file(bin / "LevelEditor/panels.cfg", folder + "/LevelEditor/panels.cfg");
    for (const char* data : {"characters", "fonts", "images", "levels", "music"})
        fs::create_directory_symlink(bin / data, folder + "/" + data);
}

} // namespace GameRun

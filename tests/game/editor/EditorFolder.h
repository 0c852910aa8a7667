#pragma once
#include <filesystem>
#include <string>

#include "common/TestEnv.h"
#include "foundation/PathHelpers.h"
#include "platform/FileSystem.h"

namespace LumoTest {

// The editor writes its autosaves, buffers and settings relative to the working folder: each test works in
// a fresh folder of its own under the scratch folder, which goes with everything in it when the test ends.
class EditorFolder
{
public:
    EditorFolder()
    {
        static int sFolders = 0;
        mPath = ScratchDir() + "/editor" + std::to_string(++sFolders);
        std::filesystem::remove_all(mPath);
        Platform::CreateFolderPath(mPath + "/levels");
        mOldFolder = Lumo::GetCurrentDir();
        Platform::SetCurrentFolder(mPath);
    }
    ~EditorFolder()
    {
        Platform::SetCurrentFolder(mOldFolder);
        std::error_code ignored;
        std::filesystem::remove_all(mPath, ignored);
    }
    EditorFolder(const EditorFolder&) = delete;
    EditorFolder& operator=(const EditorFolder&) = delete;

    const std::string& Path() const { return mPath; }

private:
    std::string mPath;
    std::string mOldFolder;
};

} // namespace LumoTest

#pragma once
#include <string>
#include <vector>

#include "game/screens/FileBrowserDialog.h"

namespace Lumo {

// One custom level file found in the level-pack folder.
struct LevelEntry
{
    std::string mName;
    bool mIsFolder = false;
};

// "Load Level": the custom level files of the level-pack folder; plays the chosen one.
class LevelFileDialog : public FileBrowserDialog
{
public:
    static constexpr int LEVEL_FILE_DIALOG_ID = 35;
    static constexpr int OPEN_FOLDER_ID = 0;

    LevelFileDialog(ScreenHost& app, BoardScreenHost& board);
    ~LevelFileDialog() override;

    using FileBrowserDialog::Resize;

    void Resize(int x, int y, int width, int height) override;
    void ButtonReleased(int id) override;
    void DialogButtonReleased(int dialogId, int buttonId) override;

    void ScanFolder() override;
    void FillList() override;
    void Accept() override { AcceptLevel(); }
    bool AcceptLevel();
    std::string GetFolder() const override;
    // Empty for an empty name and for one that would leave the folder.
    std::string GetLevelPath(const std::string& name) const;

    std::vector<LevelEntry> mEntries;
};

} // namespace Lumo

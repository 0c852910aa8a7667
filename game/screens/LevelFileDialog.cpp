/*
 * Turns the level files on disk into a list the player can choose from and loads the chosen one
 * onto the board. Construction scans the folder into mEntries and then copies those entries into
 * the list widget, so a scan has to come before a fill. On acceptance the name text, not the list
 * line, is turned back into a path.
 */
#include "game/screens/LevelFileDialog.h"

#include <algorithm>
#include <filesystem>

#include "game/fx/VexilButton.h"
#include "game/screens/BoardScreenHost.h"
#include "game/screens/ScreenHost.h"
#include "widgets/DialogButton.h"
#include "widgets/ListWidget.h"

namespace fs = std::filesystem;

namespace Lumo {

LevelFileDialog::LevelFileDialog(ScreenHost& app, BoardScreenHost& board)
    : FileBrowserDialog(app, board, LEVEL_FILE_DIALOG_ID, "Load Level")
{
    // ButtonReleased tells this button from Yes and No by this id alone.
    mOpenFolderButton->mId = OPEN_FOLDER_ID;
    ScanFolder();
    FillList();
    if (mYesButton != nullptr)
        mYesButton->mLabel = "Play";
    mApp.ClearUpdateBacklog();
}

LevelFileDialog::~LevelFileDialog() = default;

std::string LevelFileDialog::GetFolder() const
{
    return mApp.GetDataFolder() + "levelpacks/";
}

std::string LevelFileDialog::GetLevelPath(const std::string& name) const
{
    if (!IsSafeName(name))
        return {};
    return ResolvePath(GetFolder(), name, ".dat");
}

void LevelFileDialog::ScanFolder()
{
    mEntries.clear();
    // The system's own order, made the same on every run: by the bytes of the names.
    std::vector<fs::directory_entry> found;
    // With an error code the iteration does not throw: a missing folder gives an empty list, and a
    // failure midway keeps what was found so far.
    std::error_code error;
    for (fs::directory_iterator it(GetFolder(), error), end; !error && it != end; it.increment(error))
        if (it->path().filename().string().find(".dat") != std::string::npos)
            found.push_back(*it);
    std::sort(found.begin(), found.end(),
              [](const fs::directory_entry& a, const fs::directory_entry& b) { return a.path() < b.path(); });
    for (const fs::directory_entry& file : found) {
        std::string name = file.path().filename().string();
        // Only the part after the last dot goes, so "my.map.dat" is listed as "my.map".
        name = name.substr(0, name.rfind('.'));
        std::error_code kindError;
        mEntries.push_back({Capitalised(name), file.is_directory(kindError)});
    }
}

void LevelFileDialog::FillList()
{
    mApp.ClearFilesChanged();
    mList->RemoveAll();
    for (const LevelEntry& entry : mEntries) {
        const int line = mList->AddLine(entry.mName, false);
        if (entry.mIsFolder)
            mList->SetLineColor(line, Color(FOLDER_COLOR, 255));
    }
}

void LevelFileDialog::Resize(int x, int y, int width, int height)
{
    FileBrowserDialog::Resize(x, y, width, height);
    LayoutBrowser(nullptr, nullptr);
}

// True lets ButtonReleased close the dialog. With the board already visible nothing is loaded, yet
// the result is still true.
bool LevelFileDialog::AcceptLevel()
{
    const std::string name = GetNameText();
    if (name.empty())
        return false;
    const std::string path = GetLevelPath(name);
    if (path.empty())
        return false;
    if (!mBoard.IsBoardVisible()) {
        mApp.RevealBoard();
        mBoard.LoadCustomLevel(path);
    }
    return true;
}

void LevelFileDialog::ButtonReleased(int id)
{
    if (IsAnimating())
        return;
    if (id == OPEN_FOLDER_ID) {
        OpenFolder();
    } else if (id == ID_YES) {
        if (AcceptLevel())
            Close();
    } else if (id == ID_NO) {
        mApp.CloseDialog(mId);
        mApp.ShowMainMenu();
    }
}

void LevelFileDialog::DialogButtonReleased(int dialogId, int)
{
    mApp.CloseDialog(dialogId);
}

} // namespace Lumo

#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "game/screens/FileBrowserDialog.h"

namespace Lumo {

// One replay file found in the folder.
struct ReplayEntry
{
    std::string mName;
    int64_t mWriteTime = 0;
    bool mIsFolder = false;
    std::string mLineText;
};

// "Save Replay" / "Show Replay": the replay files of the player's replay folder; saves the watched shot (or
// all stored shots) under a name, or opens one and plays it; renames and deletes files.
class ReplayFileDialog : public FileBrowserDialog
{
public:
    static constexpr int REPLAY_FILE_DIALOG_ID = 28;
    static constexpr int DELETE_QUESTION_ID = 29;
    static constexpr int RENAME_DIALOG_ID = 30;
    static constexpr int MESSAGE_ID = NOTICE_ID;
    static constexpr int OVERWRITE_QUESTION_ID = 32;
    static constexpr int SAVE_ALL_QUESTION_ID = 33;
    static constexpr int REPLAY_VERSION = 82;
    static constexpr int ALL_SHOTS = -2;
    enum
    {
        RENAME_ID = 0,
        DELETE_ID = 1,
        OPEN_FOLDER_ID = 2,
    };

    ReplayFileDialog(ScreenHost& app, BoardScreenHost& board, bool saveMode, int shotIndex, bool browsing);
    ~ReplayFileDialog() override;

    using FileBrowserDialog::Resize;

    void Resize(int x, int y, int width, int height) override;
    void AddedToManager(WidgetManager* manager) override;
    void ButtonReleased(int id) override;
    void DialogButtonReleased(int dialogId, int buttonId) override;

    void ScanFolder() override;
    void FillList() override;
    void SyncNameToList() override;
    void Accept() override { AcceptWithConsent(false); }
    std::string GetFolder() const override;
    // Empty for an empty name and for one that would leave the folder.
    std::string GetReplayPath(const std::string& name) const;
    std::string GetSelectedName() const;
    bool AcceptWithConsent(bool consent);
    bool WriteReplayFile(const std::string& path);
    bool Rename();
    void DeleteReplay();

    // The replay file of the given snapshots: version, score, count, then each with its length.
    static std::vector<uint8_t> BuildReplayFile(int score, const std::vector<std::vector<uint8_t>>& snapshots);

    std::vector<ReplayEntry> mEntries;
    int mHighestNumber = 0;
    bool mSaveMode;
    bool mAskSaveAll;
    bool mPromptSaveAll = false;
    int mShotIndex;
    std::unique_ptr<VexilButton> mRenameButton;
    std::unique_ptr<VexilButton> mDeleteButton;
    std::string mDeleteLine;

private:
    void PlaceQuestion(VexilDialog* question);
    void ShowMessage(const std::string& header, const std::string& text);
};

} // namespace Lumo

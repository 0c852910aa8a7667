/*
 * Lets the player save, play, rename or delete a replay chosen by name. ScanFolder reads the
 * folder into mEntries and FillList turns them into list lines; the actions then take their name
 * from the name box, through GetSelectedName and GetReplayPath. Questions are not waited for:
 * AcceptWithConsent puts one up and returns false, and DialogButtonReleased calls it again after
 * the answer. What must survive between those calls is kept in mPromptSaveAll, mShotIndex and
 * mDeleteLine.
 */
#include "game/screens/ReplayFileDialog.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "app/LumoAppBase.h"
#include "foundation/DataWriter.h"
#include "foundation/FolderHelpers.h"
#include "foundation/FormatString.h"
#include "foundation/StringHelpers.h"
#include "game/data/PlayerInfo.h"
#include "game/fx/VexilButton.h"
#include "game/screens/BoardScreenHost.h"
#include "game/screens/EditDialog.h"
#include "game/screens/ScreenDialogs.h"
#include "game/screens/ScreenHost.h"
#include "game/screens/SkinFactories.h"
#include "widgets/DialogButton.h"
#include "widgets/ListWidget.h"
#include "widgets/WidgetManager.h"

namespace fs = std::filesystem;

namespace Lumo {

namespace {

constexpr const char* kExtension = ".rplx";

// Taking an error_code makes a failed lookup count as "not there" instead of throwing. The empty
// path GetReplayPath returns for a refused name is false as well.
bool PathExists(const std::string& path)
{
    std::error_code error;
    return !path.empty() && fs::exists(path, error);
}

} // namespace

ReplayFileDialog::ReplayFileDialog(ScreenHost& app, BoardScreenHost& board, bool saveMode, int shotIndex,
                                   bool browsing)
    : FileBrowserDialog(app, board, REPLAY_FILE_DIALOG_ID, saveMode ? "Save Replay" : "Show Replay"),
      mSaveMode(saveMode), mAskSaveAll(browsing), mShotIndex(shotIndex),
      mRenameButton(CreateButton(RENAME_ID, this, "Rename")), mDeleteButton(CreateButton(DELETE_ID, this, "Delete"))
{
    mScrollToFollowing = true;
    // The base's button gets an id of this dialog, which ButtonReleased then recognises.
    mOpenFolderButton->mId = OPEN_FOLDER_ID;
    AddWidget(mRenameButton.get());
    AddWidget(mDeleteButton.get());
    // The scan comes first: FillList shows the entries it finds, and the offered name below needs
    // mHighestNumber.
    ScanFolder();
    FillList();
    if (mYesButton != nullptr)
        mYesButton->mLabel = saveMode ? "Save" : "Play";
    if (saveMode) {
        // If the highest number found is 7, the box offers Replay8.
        mNameEdit->SetText(FormatString("Replay%d", mHighestNumber + 1));
    } else if (const PlayerInfo* profile = mApp.GetProfile()) {
        // Opening starts at the replay last saved or played, compared without regard to case. If
        // it is no longer listed, nothing is selected here.
        for (int i = 0; i < mList->GetLineCount(); ++i) {
            if (!StrEqualsNoCase(mList->GetStringAt(i), profile->mLastReplayName))
                continue;
            mNameEdit->SetText(Capitalised(profile->mLastReplayName));
            ScrollLineIntoView(i);
            mList->SetSelect(i);
            break;
        }
    }
    if (mNoButton != nullptr)
        mNoButton->mLabel = !saveMode && mBoard.IsBoardVisible() && mBoard.IsReplayMode() ? "Main Menu" : "Cancel";
    mApp.ClearUpdateBacklog();
}

ReplayFileDialog::~ReplayFileDialog()
{
    RemoveAllWidgets(false, false);
}

std::string ReplayFileDialog::GetFolder() const
{
    return mApp.GetDataFolder() + "userdata/replays/";
}

// An empty result means the name was refused; callers must test for it before they use the path.
std::string ReplayFileDialog::GetReplayPath(const std::string& name) const
{
    if (!IsSafeName(name))
        return {};
    return ResolvePath(GetFolder(), name, kExtension);
}

void ReplayFileDialog::ScanFolder()
{
    mEntries.clear();
    std::error_code error;
    // A folder that is missing or cannot be read ends the loop without an exception, and the
    // entries found so far are kept.
    for (fs::directory_iterator it(GetFolder(), error), end; !error && it != end; it.increment(error)) {
        const fs::path& path = it->path();
        if (!StrEqualsNoCase(path.extension().string(), kExtension))
            continue;
        ReplayEntry entry;
        entry.mName = Capitalised(path.stem().string());
        // The number is whatever follows the first six letters: "Replay12" gives 12, while
        // "Replay" and "ReplayFinal" give 0. A rescan can raise mHighestNumber but does not lower
        // it.
        if (entry.mName.size() >= 6 && StrEqualsNoCase(entry.mName.substr(0, 6), "replay"))
            mHighestNumber = std::max(mHighestNumber, std::atoi(entry.mName.c_str() + 6));
        // A separate error object, because the loop stops on the other one: a file whose time
        // cannot be read must not cut the scan short.
        std::error_code timeError;
        entry.mWriteTime = static_cast<int64_t>(fs::last_write_time(path, timeError).time_since_epoch().count());
        entry.mIsFolder = it->is_directory(timeError);
        entry.mLineText = entry.mName;
        mEntries.push_back(std::move(entry));
    }
}

void ReplayFileDialog::FillList()
{
    mApp.ClearFilesChanged();
    mList->RemoveAll();
    // Names that differ just in case compare as equal and keep the order in which the scan found
    // them.
    std::stable_sort(mEntries.begin(), mEntries.end(), [](const ReplayEntry& a, const ReplayEntry& b) {
        return StringToLower(a.mName) < StringToLower(b.mName);
    });
    for (const ReplayEntry& entry : mEntries) {
        const int line = mList->AddLine(entry.mLineText, false);
        if (entry.mIsFolder)
            mList->SetLineColor(line, Color(FOLDER_COLOR, 255));
    }
}

void ReplayFileDialog::SyncNameToList()
{
    const int index = mList->mSelectIdx;
    // Cleared first, so that without a valid selection the box ends up empty.
    mNameEdit->SetText("");
    if (index < 0 || index >= mList->GetLineCount())
        return;
    const std::string line = mList->GetStringAt(index);
    // Matched by text and not by index, since mEntries and the list can stand in different orders
    // after DeleteReplay, which rescans without refilling the list.
    for (const ReplayEntry& entry : mEntries)
        if (entry.mLineText == line) {
            mNameEdit->SetText(entry.mName);
            break;
        }
}

std::string ReplayFileDialog::GetSelectedName() const
{
    const std::string text = GetNameText();
    for (const ReplayEntry& entry : mEntries)
        if (entry.mLineText == text)
            return entry.mName;
    // Text that matches no entry is taken as typed, which is how a new replay gets its name.
    return text;
}

void ReplayFileDialog::Resize(int x, int y, int width, int height)
{
    FileBrowserDialog::Resize(x, y, width, height);
    LayoutBrowser(mRenameButton.get(), mDeleteButton.get());
}

void ReplayFileDialog::AddedToManager(WidgetManager* manager)
{
    FileBrowserDialog::AddedToManager(manager);
    // Saving starts at the offered name, opening at the list.
    if (mSaveMode)
        manager->SetFocus(mNameEdit.get());
}

void ReplayFileDialog::PlaceQuestion(VexilDialog* question)
{
    // The question sits just above the Rename button, but no higher than 10 or this dialog's top.
    // With mY 50 and the button at 400, a question 200 high goes to 250; one 430 high would go to
    // 20 and is held at 50.
    const int top = std::max({mY + mRenameButton->mY - question->mHeight, 10, mY});
    question->Resize(question->mX, top, question->mWidth, question->mHeight);
    question->SlideIn(1);
}

void ReplayFileDialog::ShowMessage(const std::string& header, const std::string& text)
{
    PlaceQuestion(ShowScreenDialog(MESSAGE_ID, header, text, "Ok", BUTTONS_FOOTER, this, -1));
}

void ReplayFileDialog::ButtonReleased(int id)
{
    if (IsAnimating())
        return;
    const std::string text = GetNameText();
    switch (id) {
    case RENAME_ID: {
        // Without an existing file behind the name there is nothing to rename, and the press is
        // ignored.
        if (text.empty() || !PathExists(GetReplayPath(GetSelectedName())))
            return;
        auto* rename = new EditDialog(RENAME_DIALOG_ID, "Rename Replay", false);
        rename->SetText(text);
        rename->mDialogListener = this;
        // LayoutDialog has to run before PlaceQuestion, which works from the dialog's height.
        LayoutDialog(rename, 350, false, -1);
        if (gLumoAppBase != nullptr)
            gLumoAppBase->AddDialog(RENAME_DIALOG_ID, rename);
        PlaceQuestion(rename);
        break;
    }
    case DELETE_ID: {
        if (text.empty() || !PathExists(GetReplayPath(GetSelectedName())))
            return;
        VexilDialog* question = ShowScreenDialog(DELETE_QUESTION_ID, "Delete Replay?",
                                                 "Are you sure you want to delete " + text + "?", "",
                                                 BUTTONS_YES_NO, this, -1);
        LabelQuestion(question, "Delete", "Cancel");
        PlaceQuestion(question);
        // The line is remembered by its text, because its index may no longer fit by the time the
        // question is answered. DeleteReplay looks it up again.
        const int line = mList->mSelectIdx;
        mDeleteLine = line >= 0 && line < mList->GetLineCount() ? mList->GetStringAt(line) : "";
        break;
    }
    case OPEN_FOLDER_ID:
        OpenFolder();
        break;
    case ID_YES:
        // Set anew at each press, as AcceptWithConsent clears it once it has asked.
        mPromptSaveAll = mAskSaveAll;
        if (AcceptWithConsent(false))
            Close();
        break;
    case ID_NO:
        Close();
        if (!mSaveMode && mBoard.IsReplayMode())
            mApp.ShowMainMenu();
        break;
    default:
        break;
    }
}

// Returns true when the replay was saved or started and the dialog may close. consent skips the
// overwrite question and nothing else. Saving over an existing file while browsing takes three
// calls: the first asks about overwriting, the second, with consent, asks about saving all, and
// the third writes the file.
bool ReplayFileDialog::AcceptWithConsent(bool consent)
{
    const std::string name = GetSelectedName();
    if (name.empty())
        return false;
    const std::string path = GetReplayPath(name);
    if (mSaveMode) {
        if (mBoard.SnapshotCount() == 0)
            return false;
        if (path.empty()) {
            ShowMessage("File Error", "That name cannot be used for a replay.");
            return false;
        }
        if (!consent && PathExists(path)) {
            PlaceQuestion(ShowScreenDialog(OVERWRITE_QUESTION_ID, "Overwrite Replay?",
                                           Capitalised(GetNameText()) +
                                               " already exists.  Do you want to overwrite it?",
                                           "", BUTTONS_YES_NO, this, -1));
            return false;
        }
        if (mPromptSaveAll) {
            // Cleared before asking, so the call that follows the answer goes on to the writing.
            mPromptSaveAll = false;
            VexilDialog* question = ShowScreenDialog(
                SAVE_ALL_QUESTION_ID, "Save All?",
                "Would you like to save all the shots in the replay or just this individual shot?", "",
                BUTTONS_YES_NO, this, -1);
            LabelQuestion(question, "Save All", "Save Single");
            PlaceQuestion(question);
            return false;
        }
        // WriteReplayFile also refuses while a recording is being played; that case gets no
        // message.
        if (!WriteReplayFile(path)) {
            // The file is written whole or not at all, so a replay of that name is still as it was.
            if (!mApp.IsPlayingRecording())
                ShowMessage("File Error", "Unable to save replay file.");
            return false;
        }
    } else {
        // The board is asked to load the file only if it exists; both failures give the same
        // message.
        if (!PathExists(path) || !mBoard.LoadReplayFile(path)) {
            ShowMessage("File Error", "Unable to open replay file.");
            return false;
        }
        // The replay now comes from the player's own folder. ReplayDialog::SetMode reads this mark
        // when it decides whether to show Save.
        mBoard.ClearLoadedFromOutside();
        mBoard.StartLoadedReplay();
        if (!mBoard.IsBoardVisible())
            mApp.RevealBoard();
    }
    if (PlayerInfo* profile = mApp.GetProfile()) {
        // Kept after saving as well as after playing; the constructor uses it to preselect a
        // replay.
        profile->mLastReplayName = GetNameText();
        profile->mDirty = true;
    }
    return true;
}

// The layout is the version, the score, a 16-bit count of snapshots, and then each snapshot as its
// length followed by its bytes. Whatever reads the file depends on this order, so a change here
// must be matched there.
std::vector<uint8_t> ReplayFileDialog::BuildReplayFile(int score, const std::vector<std::vector<uint8_t>>& snapshots)
{
    DataWriter writer;
    writer.OpenMemory(64);
    writer.WriteLong(REPLAY_VERSION);
    writer.WriteLong(score);
    writer.WriteShort(static_cast<uint16_t>(snapshots.size()));
    for (const std::vector<uint8_t>& snapshot : snapshots) {
        writer.WriteLong(static_cast<int32_t>(snapshot.size()));
        writer.WriteBytes(snapshot.data(), snapshot.size());
    }
    return std::vector<uint8_t>(writer.GetDataPtr(), writer.GetDataPtr() + writer.GetDataLen());
}

bool ReplayFileDialog::WriteReplayFile(const std::string& path)
{
    // Playing back a recording must not change the player's files, so this comes before the folder
    // is touched.
    if (mApp.IsPlayingRecording())
        return false;
    // A replay holds the player's name and play: the folder and the file are the player's alone, as the
    // rest of their data. A folder an older version made open to others is closed again.
    std::error_code error;
    CreateDirectoryPath(GetFolder());
    fs::permissions(GetFolder(), fs::perms::owner_all, error);
    const size_t count = mBoard.SnapshotCount();
    if (count == 0)
        return false;
    std::vector<size_t> chosen;
    // Asking for all shots when just one is stored takes the other branch, which picks that one.
    if (mShotIndex == ALL_SHOTS && count > 1) {
        for (size_t i = 0; i < count; ++i)
            chosen.push_back(i);
    } else {
        // An index out of range stands for the newest snapshot: with 3 stored, 7 becomes 2.
        const bool valid = mShotIndex >= 0 && static_cast<size_t>(mShotIndex) < count;
        mBoard.StoreReplayPart();
        chosen.push_back(valid ? static_cast<size_t>(mShotIndex) : count - 1);
    }
    std::vector<std::vector<uint8_t>> snapshots;
    for (size_t index : chosen) {
        size_t size = 0;
        const uint8_t* data = mBoard.SnapshotData(index, size);
        // Null data adds an empty snapshot, so the number of snapshots written still equals the
        // number chosen.
        snapshots.emplace_back(data, data + (data != nullptr ? size : 0));
    }
    const std::vector<uint8_t> bytes = BuildReplayFile(mBoard.GetLastShotScore(), snapshots);
    DataWriter file;
    if (!file.OpenFile(path))
        return false;
    file.WriteBytes(bytes.data(), bytes.size());
    // The save counts as done only once Close succeeds. The permissions are set afterwards, when
    // the file is in place under its name.
    if (!file.Close())
        return false;
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write, error);
    return true;
}

// Returns whether the rename box may close. False goes with a message and leaves the box open for
// another name; true covers success and also the cases that quietly do nothing.
bool ReplayFileDialog::Rename()
{
    if (mManager != nullptr)
        mManager->SetFocus(mList.get());
    auto* rename = gLumoAppBase != nullptr ? dynamic_cast<EditDialog*>(gLumoAppBase->GetDialog(RENAME_DIALOG_ID))
                                           : nullptr;
    if (rename == nullptr)
        return true;
    const std::string oldName = GetSelectedName();
    std::string newName = rename->GetText();
    // A name that differs just in case counts as unchanged, so "replay3" to "Replay3" does
    // nothing.
    if (oldName.empty() || newName.empty() || StrEqualsNoCase(oldName, newName))
        return true;
    newName = Capitalised(newName);
    const std::string oldPath = GetReplayPath(oldName);
    const std::string newPath = GetReplayPath(newName);
    if (newPath.empty()) {
        ShowMessage("Rename Error", "That name cannot be used for a replay.");
        return false;
    }
    if (PathExists(newPath)) {
        ShowMessage("Rename Error", "There is already another replay with that name.");
        return false;
    }
    if (oldPath.empty() || mApp.IsPlayingRecording())
        return true;
    // A link refuses an existing target, so a file that appeared meanwhile is never replaced.
    if (::link(oldPath.c_str(), newPath.c_str()) != 0)
        return true;
    ::unlink(oldPath.c_str());
    // Reached only when the link to the new name was made. The old name is removed after that, so
    // the replay has a name on disk throughout.
    mNameEdit->SetText(newName);
    Refresh();
    return true;
}

void ReplayFileDialog::DeleteReplay()
{
    const std::string path = GetReplayPath(GetSelectedName());
    if (PathExists(path) && !mApp.IsPlayingRecording()) {
        std::error_code error;
        fs::remove(path, error);
    }
    for (int i = 0; i < mList->GetLineCount(); ++i) {
        if (!StrEqualsNoCase(mList->GetStringAt(i), mDeleteLine))
            continue;
        const bool selected = mList->mSelectIdx == i;
        mList->RemoveLine(i);
        if (selected)
            mList->SetSelect(mList->GetLineCount() == 0 ? -1 : std::max(0, i - 1));
        break;
    }
    // The name box must follow the new selection, or it would still name the deleted replay.
    SyncNameToList();
    ScanFolder();
}

void ReplayFileDialog::DialogButtonReleased(int dialogId, int buttonId)
{
    const bool yes = buttonId == ID_YES;
    switch (dialogId) {
    case DELETE_QUESTION_ID:
        if (yes)
            DeleteReplay();
        mApp.CloseDialog(dialogId);
        break;
    case RENAME_DIALOG_ID:
        // Rename returns false after showing an error, and the box then stays open with the typed
        // name.
        if (!yes || Rename())
            mApp.CloseDialog(dialogId);
        break;
    case OVERWRITE_QUESTION_ID:
    case SAVE_ALL_QUESTION_ID:
        // Yes means all shots; No keeps the single shot in mShotIndex.
        if (dialogId == SAVE_ALL_QUESTION_ID && yes)
            mShotIndex = ALL_SHOTS;
        // Both answers to the Save All question lead on to saving, while No to overwriting stops
        // here. Consent is given because the overwrite question, if needed, has been answered by
        // now.
        if ((yes || dialogId == SAVE_ALL_QUESTION_ID) && AcceptWithConsent(true)) {
            mApp.CloseDialog(dialogId);
            Close();
        } else {
            mApp.CloseDialog(dialogId);
        }
        break;
    default:
        mApp.CloseDialog(dialogId);
        break;
    }
}

} // namespace Lumo

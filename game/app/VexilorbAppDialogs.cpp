/*
 * Runs the application's questions, notices and name forms from opening to answer. A Show, Do or
 * Confirm method opens a dialog under a fixed id, and DialogButtonReleased later receives that id
 * with the button and hands the answer to the matching Finish or Close method. Those methods find
 * their dialog again by id, so a form's contents are read only once it is answered. They share the
 * current profile, the board and the game mode, and the profile pointer must be moved whenever its
 * profile is created, renamed, deleted or swapped. The last two methods offer a saved game and
 * then load or discard it.
 */
#include "foundation/Buffer.h"
#include "foundation/FormatString.h"
#include "game/fx/VexilButton.h"
#include "game/screens/GameScreenFactory.h"
#include "game/data/LevelInfo.h"
#include "game/data/PlayerInfo.h"
#include "game/data/PlayerStats.h"
#include "game/data/ProfileMgr.h"
#include "game/data/SavedGameHeader.h"
#include "game/data/StageMgr.h"
#include "game/data/TrophyMgr.h"
#include "game/app/VexilorbApp.h"
#include "game/board/Board.h"
#include "game/board/LogicMgr.h"
#include "game/screens/ContinueDialog.h"
#include "game/screens/EditDialog.h"
#include "game/screens/MainMenu.h"
#include "game/screens/NewUserDialog.h"
#include "game/screens/OptionsDialog.h"
#include "game/screens/SkinFactories.h"
#include "game/screens/UserDialog.h"
#include "widgets/DialogButton.h"
#include "widgets/EditWidget.h"
#include "widgets/WidgetManager.h"

namespace Lumo {

namespace {

// These values travel as plain ints through DialogButtonReleased, so an id must stay unique among
// dialogs that can be open together. OPTIONS has to match kOptionsId in VexilorbAppDialogHost.cpp.
enum DialogId
{
    DELETE_USER = 2,
    LEAVE_GAME = 4,
    QUIT = 5,
    RESTART_LEVEL = 6,
    NEW_CHALLENGE = 7,
    RESTART_ADVENTURE = 8,
    NEW_USER = 10,
    NAME_NOTICE = 11,
    END_LEVEL = 12,
    DUEL_RULES = 13,
    HINT = 14,
    HIGH_SCORE_NAME = 16,
    OPTIONS = 19,
    RENAME_USER = 20,
    RENAME_NOTICE = 21,
    USER_PICKER = 24,
    CONTINUE = 25,
    SAVE_ERROR = 26,
    REPLAY_BROWSER = 28,
    REPLAY_LOAD_ERROR = 34,
};

constexpr const char* NAME_CONFLICT = "The name you entered is already being used.  Please enter a unique player name.";

// Relabels the affirmative button. Both null tests matter, because a dialog may have been built
// without that button.
void SetOkLabel(Dialog* dialog, const char* label)
{
    if(dialog && dialog->mYesButton)
        dialog->mYesButton->mLabel = label;
}

VexilDialog* Skinned(Dialog* dialog) { return dynamic_cast<VexilDialog*>(dialog); }

void SlideInFromAbove(Dialog* dialog)
{
    if(VexilDialog* skinned = Skinned(dialog))
        skinned->SlideIn(1);
}

} // namespace

void VexilorbApp::DialogButtonReleased(int dialogId, int buttonId)
{
    // Anything but ID_YES counts as a refusal, so Cancel and No take the same path in the Finish
    // methods.
    const bool yes = buttonId == Dialog::ID_YES;
    switch(dialogId)
    {
    case DELETE_USER:
        FinishDeleteUser(yes);
        break;
    case LEAVE_GAME:
        FinishLeaveGame(yes);
        break;
    case QUIT:
        FinishQuit(yes);
        break;
    case RESTART_LEVEL:
        FinishRestartOrNewLevel(yes);
        break;
    case NEW_CHALLENGE:
        FinishNewChallenge(yes);
        break;
    case RESTART_ADVENTURE:
        FinishRestartAdventure(yes);
        break;
    case NEW_USER:
        FinishNewUserDialog(yes);
        break;
    case NAME_NOTICE:
    case RENAME_NOTICE:
        ReturnToNameEntry(dialogId);
        break;
    case DUEL_RULES:
        CloseDialog(DUEL_RULES);
        // The board keeps its own flag for the rules dialog, and closing the dialog alone would
        // leave it set.
        if(mBoard)
            mBoard->mDialogOpen = false;
        break;
    case HINT:
        CloseHintDialog();
        break;
    case HIGH_SCORE_NAME:
        FinishNameEntry(yes);
        break;
    case OPTIONS:
        ApplyOptionsDialog(yes);
        break;
    case RENAME_USER:
        FinishRenameUser(yes);
        break;
    case USER_PICKER:
        CloseUserDialog(yes);
        break;
    case REPLAY_LOAD_ERROR:
        // Dropped without a slide, because the replay browser or the main menu may take its place
        // straight away. The board is resumed and focused first; in replay file mode the browser
        // is then tried, and the main menu is the fallback if it doesn't open.
        KillDialog(REPLAY_LOAD_ERROR);
        if(mBoard)
        {
            mBoard->Pause(false);
            mWidgetManager->SetFocus(mBoard);
            if(mBoard->mReplayFileMode && !Screens().OpenReplayBrowser(*mBoard))
                ShowMainMenu();
        }
        break;
    // Plain notices such as SAVE_ERROR need no follow-up, so closing them is the whole answer.
    default:
        CloseDialog(dialogId);
        break;
    }
}

void VexilorbApp::DoQuitDialog()
{
    // It rises into place from below.
    if(VexilDialog* dialog =
           Skinned(ShowDialog(QUIT, "Quit?", "Are you sure you want to\nquit the game?", "", Dialog::BUTTONS_YES_NO)))
    {
        // ShowDialog has already started a slide from above. The new position is set before
        // SlideIn(-1) starts the slide again in the other direction.
        dialog->Move(235, 280);
        dialog->SlideIn(-1);
    }
}

void VexilorbApp::FinishQuit(bool yes)
{
    if(!yes)
    {
        CloseDialog(QUIT);
        return;
    }
    KillDialog(QUIT);
    // The promotion is the last screen; leaving it ends the program.
    ShowAdDialog(false, false);
}

namespace {

// A question opened from the game menu sits with its bottom edge on the menu's "Main Menu" button.
void AlignWithGameMenu(Dialog* question, Dialog* options)
{
    auto* menu = dynamic_cast<OptionsDialog*>(options);
    if(!question || !menu || !menu->mMainMenuButton)
        return;
    // The menu's controls stand in the widget manager itself, at screen positions.
    Widget& button = *menu->mMainMenuButton;
    const int bottom = button.GetAbsPos().mY + button.mHeight;
    question->Move(question->mX, bottom - question->mHeight);
}

} // namespace

// Asks only when there is a game to lose and the player hasn't confirmed the warning often enough.
// FinishLeaveGame counts confirmations, so counts 0, 1 and 2 still ask and 3 goes straight to the
// menu. A level with no shots taken also leaves without asking.
void VexilorbApp::DoLeaveGameDialog()
{
    if(!mBoard || !mBoard->IsGameInProgress() || !mProfile || mProfile->mLeaveWarnings >= 3 ||
       !mBoard->HasShotsTaken())
    {
        LeaveToMainMenu();
        return;
    }
    Dialog* dialog = DoDialog(LEAVE_GAME, true, "Leave Game?",
                              "Your game session will be saved upon leaving.  Do you want to continue?", "",
                              Dialog::BUTTONS_OK_CANCEL);
    SetOkLabel(dialog, "Leave");
    AlignWithGameMenu(dialog, GetDialog(OPTIONS));
    SlideInFromAbove(dialog);
}

void VexilorbApp::FinishLeaveGame(bool yes)
{
    CloseDialog(LEAVE_GAME);
    if(!yes)
        return;
    // Cancelled questions returned above and don't count towards the limit of three. The count
    // stops at 255, and mDirty marks the profile for the next SaveIfDirty.
    if(mProfile && mProfile->mLeaveWarnings < 255)
    {
        ++mProfile->mLeaveWarnings;
        mProfile->mDirty = true;
    }
    LeaveToMainMenu();
}

void VexilorbApp::LeaveToMainMenu()
{
    // The rules dialog belongs to the board being left, so it must not stay up over the main menu.
    KillDialog(DUEL_RULES);
    ShowMainMenu();
}

// Words the question by game mode. Modes 1 and 4 ask even when no game is in progress; in the
// other modes a finished game has nothing to lose, so the answer is taken as yes and no dialog
// appears. A positive y places the question there, and zero or less lines it up with the options
// menu.
void VexilorbApp::ConfirmRestartOrNewLevel(int y)
{
    const char* header = "New Level?";
    const char* text = "Are you sure that you want to pick a new level?";
    const char* label = "New Level";
    if(mGameMode == 4)
    {
        header = "Restart Challenge?";
        text = "Are you sure that you want to restart the challenge?";
        label = "Restart";
    }
    else if(mGameMode == 1)
    {
        header = "Restart Level?";
        text = "Are you sure that you want to restart the level?";
        label = "Restart";
    }
    else if(mBoard && !mBoard->IsGameInProgress())
    {
        FinishRestartOrNewLevel(true);
        return;
    }
    Dialog* dialog = ShowDialog(RESTART_LEVEL, header, text, "", Dialog::BUTTONS_OK_CANCEL);
    SetOkLabel(dialog, label);
    if(dialog && y > 0)
        dialog->Move(dialog->mX, y);
    else
        AlignWithGameMenu(dialog, GetDialog(OPTIONS));
    SlideInFromAbove(dialog);
}

void VexilorbApp::FinishRestartOrNewLevel(bool yes)
{
    // Null when ConfirmRestartOrNewLevel skipped the question and called here directly, so it is
    // tested before each use.
    Dialog* question = GetDialog(RESTART_LEVEL);
    if(question)
        CloseDialog(RESTART_LEVEL);
    if(!yes || !mBoard)
        return;
    // Accepting the restart also accepts what is set in the options menu, then closes it and
    // resumes the board. If the menu isn't open, this does nothing.
    ApplyOptionsDialog(true);
    if(mGameMode == 2 || mGameMode == 3)
    {
        // The abandoned level is not saved by the switch that follows.
        mBoard->mGameInProgress = false;
        mBoard->RecordPlayerStats();
        ShowLevelScreen();
        return;
    }
    // A challenge restarts from its beginning, so both counters go back to zero before StartLevel.
    // Mode 1 skips this and only starts its level again.
    if(mGameMode == 4)
    {
        mBoard->mChallengeLevel = 0;
        mBoard->mLevelsStarted = 0;
    }
    // The question still slides away; its buttons must not answer twice.
    if(question)
        for(DialogButton* button : {question->mYesButton.get(), question->mNoButton.get()})
            if(button)
                button->SetDisabled(true);
    mBoard->StartLevel(true);
}

void VexilorbApp::ConfirmNewChallenge()
{
    Dialog* dialog = DoDialog(NEW_CHALLENGE, true, "New Challenge?",
                              "Are you sure that you want to choose a new challenge? Your progress on this "
                              "challenge will be lost.",
                              "", Dialog::BUTTONS_OK_CANCEL);
    // The longer label is set before LayoutDialog, so the layout is done with the final text in
    // place.
    SetOkLabel(dialog, "New Challenge");
    if(VexilDialog* skinned = Skinned(dialog))
    {
        LayoutDialog(skinned, 400, false, -1);
        skinned->SlideIn(1);
    }
}

void VexilorbApp::FinishNewChallenge(bool yes)
{
    CloseDialog(NEW_CHALLENGE);
    if(!yes)
        return;
    // Cleared before the trophy screen replaces the board, so that the abandoned challenge no
    // longer counts as a game in progress.
    if(mBoard)
        mBoard->mGameInProgress = false;
    ApplyOptionsDialog(true);
    ShowTrophyScreen();
}

void VexilorbApp::ConfirmRestartAdventure()
{
    Dialog* dialog = DoDialog(RESTART_ADVENTURE, true, "Restart Adventure?",
                              "Are you sure that you want to ^00FF00^RESTART ADVENTURE?^oldclr^\n\nThis will put "
                              "you all the way back to the first level and reset your score to zero.",
                              "", Dialog::BUTTONS_OK_CANCEL);
    SetOkLabel(dialog, "Restart Adventure");
    if(VexilDialog* skinned = Skinned(dialog))
    {
        LayoutDialog(skinned, 460, false, -1);
        skinned->SlideIn(1);
    }
}

void VexilorbApp::FinishRestartAdventure(bool yes)
{
    CloseDialog(RESTART_ADVENTURE);
    if(!yes || !mProfile)
        return;
    // The reset has to come before the menu starts the mode, or play would begin from the old
    // progress.
    mProfile->ResetAdventure();
    if(mMainMenu)
        mMainMenu->StartSelectedMode();
}

void VexilorbApp::ShowHintDialog(int hintType)
{
    if(!mProfile)
        return;
    // For hint 9 a player without saved replays gets the dialog on each visit, not just the first,
    // because there is nothing else to look at yet.
    const bool noReplays = hintType == 9 && !HasSavedReplays();
    // FlagHintShown stands first so that it runs even when noReplays is true. The hint is then
    // marked as shown, and once a replay exists it doesn't come up again.
    if(!mProfile->FlagHintShown(hintType) && !noReplays)
        return;
    KillDialog(HINT);
    Dialog* dialog = nullptr;
    if(hintType == 9)
    {
        std::string text = "When you make a good shot you can save it using the ^00FF00^Instant Replay^oldclr^ "
                           "button. You can then view them here or share them with a friend!";
        if(noReplays)
            text += "\n\nYou don't have any saved replays, save one while playing the game!";
        dialog = ShowDialog(HINT, "Replays", text, "Ok", Dialog::BUTTONS_FOOTER);
    }
    else if(hintType == 10)
    {
        dialog = ShowDialog(HINT, "Demo",
                            "Watch how a Pinzo Master might play a level. It's more entertaining than a cup of "
                            "cocoa and a fishtank on a cold winter's day!",
                            "Ok", Dialog::BUTTONS_FOOTER);
    }
    if(VexilDialog* skinned = Skinned(dialog))
    {
        skinned->mConnectors = true;
        // The caller goes on once the player has read it.
        skinned->WaitForResult(false);
    }
}

void VexilorbApp::CloseHintDialog()
{
    if(GetDialog(HINT))
        CloseDialog(HINT);
}

// Called after the current profile changes or is renamed, since the menu shows progress and hints
// that depend on it. The old hint text and state are cleared before UpdateMenuHint works out the
// new hint.
void VexilorbApp::RefreshMainMenu()
{
    if(!mMainMenu)
        return;
    mMainMenu->RefreshProgress();
    mMainMenu->UpdateHintText(0, "", 0, false);
    mMainMenu->ClearHintState();
    mMainMenu->UpdateMenuHint(true);
}

void VexilorbApp::ShowUserDialog()
{
    // Removes a picker that is still open, so that two dialogs never share the id.
    KillDialog(USER_PICKER);
    auto* dialog = new UserDialog(this, mProfileMgr.get(), mProfile ? mProfile->mName : std::string());
    LayoutDialog(dialog, 400, false, -1);
    dialog->Move(150, 60);
    dialog->SlideIn(1);
    AddDialog(USER_PICKER, dialog);
}

void VexilorbApp::CloseUserDialog(bool accepted)
{
    auto* picker = dynamic_cast<UserDialog*>(GetDialog(USER_PICKER));
    if(!picker)
        return;
    if(accepted)
    {
        // The outgoing profile is saved while mProfile still points to it. If the selected name
        // isn't found, the current profile stays in place and the picker simply closes.
        if(mProfile)
            mProfile->SaveIfDirty();
        if(PlayerInfo* chosen = mProfileMgr->FindProfile(picker->GetSelectedName()))
        {
            mProfile = chosen;
            mWidgetManager->MarkAllDirty();
            RefreshMainMenu();
            UpdateMaxProgress();
        }
    }
    FocusMainMenu();
    CloseDialog(USER_PICKER);
}

// Returns false for an empty name or when the manager refuses to create the profile, leaving the
// current profile untouched. FinishNewUserDialog reports that failure as a name conflict.
bool VexilorbApp::CreateCurrentProfile(const std::string& name)
{
    if(name.empty())
        return false;
    PlayerInfo* created = mProfileMgr->CreateProfile(name);
    if(!created)
        return false;
    mProfileMgr->Save();
    // Pending changes of the previous profile are written before the pointer moves to the new one.
    if(mProfile)
        mProfile->SaveIfDirty();
    mProfile = created;
    // Pops made on the loading screen are credited to the new profile. With 5 pending, its total
    // grows by 5 and the counter returns to 0, so a profile created later doesn't receive them
    // again.
    if(mLoadingScreenPops > 0)
    {
        mProfile->mLoadingPops += mLoadingScreenPops;
        mLoadingScreenPops = 0;
        mProfile->Save();
    }
    // Only an unnamed stats record takes the new name; one that already has a name keeps it.
    if(mStats->GetName().empty())
        mStats->SetName(mProfile->mName);
    mWidgetManager->MarkAllDirty();
    return true;
}

void VexilorbApp::FinishNewUserDialog(bool accepted)
{
    auto* dialog = dynamic_cast<NewUserDialog*>(GetDialog(NEW_USER));
    if(!dialog)
        return;
    const std::string name = dialog->GetCleanName();
    // An accepted form needs a name, and a cancel is refused while there is no profile, because
    // the game needs one to store progress. The form stays open under the notice, and
    // ReturnToNameEntry puts the focus back in it.
    if((accepted && name.empty()) || (!accepted && !mProfile))
    {
        ShowDialog(NAME_NOTICE, "Enter Your Name",
                   "Please enter your name to create a new user profile for storing high score data and game "
                   "progress.",
                   "OK", Dialog::BUTTONS_FOOTER);
        return;
    }
    if(!accepted)
    {
        CloseDialog(NEW_USER);
        return;
    }
    if(!CreateCurrentProfile(name))
    {
        ShowDialog(NAME_NOTICE, "Name Conflict", NAME_CONFLICT, "OK", Dialog::BUTTONS_FOOTER);
        return;
    }
    // The certificate takes its stamp and closes itself.
    if(dialog->IsCertificate())
        dialog->Finish();
    else
    {
        // The picker may have opened this form, so it is closed as well; the new profile is
        // already the current one.
        CloseDialog(USER_PICKER);
        CloseDialog(NEW_USER);
    }
    if(mMainMenu)
    {
        RefreshMainMenu();
        mWidgetManager->SetFocus(mMainMenu);
    }
}

void VexilorbApp::ShowRenameUserDialog(const std::string& name)
{
    KillDialog(RENAME_USER);
    auto* dialog = new NewUserDialog(true, this, false, true);
    LayoutDialog(dialog, dialog->mWidth, false, -1);
    dialog->SetName(name);
    dialog->SlideIn(1);
    AddDialog(RENAME_USER, dialog);
}

void VexilorbApp::FinishRenameUser(bool accepted)
{
    // Cancelling needs neither the picker nor the text, so it is handled before both dialogs are
    // looked up.
    if(!accepted)
    {
        CloseDialog(RENAME_USER);
        return;
    }
    auto* picker = dynamic_cast<UserDialog*>(GetDialog(USER_PICKER));
    auto* dialog = dynamic_cast<NewUserDialog*>(GetDialog(RENAME_USER));
    if(!picker || !dialog)
        return;
    // The old name comes from the picker's selection, not from the form, so the picker must stay
    // open while the form is up.
    const std::string oldName = picker->GetSelectedName();
    const std::string newName = dialog->GetCleanName();
    // An empty name is ignored without a notice and the form stays open.
    if(newName.empty())
        return;
    if(mProfile)
        mProfile->SaveIfDirty();
    // Worked out before the rename, while the old name can still be found. Afterwards the lookup
    // would fail and the current profile couldn't be recognised.
    const bool wasCurrent = mProfile && mProfileMgr->FindProfile(oldName) == mProfile;
    if(!mProfileMgr->RenameProfile(oldName, newName))
    {
        ShowDialog(RENAME_NOTICE, "Name Conflict", NAME_CONFLICT, "OK", Dialog::BUTTONS_FOOTER);
        return;
    }
    mProfileMgr->Save();
    // Looked up again under the new name so that mProfile refers to the manager's entry after the
    // rename.
    if(wasCurrent)
        mProfile = mProfileMgr->FindProfile(newName);
    // The picker must follow the rename, because selecting, deleting and renaming all read the
    // name from it.
    picker->SetSelectedName(newName);
    mWidgetManager->MarkAllDirty();
    RefreshMainMenu();
    CloseDialog(RENAME_USER);
}

void VexilorbApp::ConfirmDeleteUser(const std::string& name)
{
    // Clears an earlier question, so that the name shown belongs to this request. FinishDeleteUser
    // later takes the name from the picker's selection.
    KillDialog(DELETE_USER);
    Dialog* dialog = DoDialog(DELETE_USER, true, "Delete User?",
                              FormatString("This will permanently remove '%s' from the player roster!", name.c_str()),
                              "", Dialog::BUTTONS_YES_NO);
    SlideInFromAbove(dialog);
    SetOkLabel(dialog, "Delete");
    if(dialog && dialog->mNoButton)
        dialog->mNoButton->mLabel = "Cancel";
}

void VexilorbApp::FinishDeleteUser(bool yes)
{
    CloseDialog(DELETE_USER);
    auto* picker = dynamic_cast<UserDialog*>(GetDialog(USER_PICKER));
    if(!yes || !picker)
        return;
    const std::string name = picker->GetSelectedName();
    // The name is copied and the pointer dropped before DeleteProfile, so that mProfile isn't left
    // pointing at a removed profile.
    if((mProfile ? mProfile->mName : std::string()) == name)
        mProfile = nullptr;
    mProfileMgr->DeleteProfile(name);
    picker->RemoveSelected();
    // Deleting another user keeps the current profile. If the current one was deleted, the name
    // now selected in the picker is tried, then the first profile that loads. When both fail the
    // roster has nobody to play as, and the new user form opens below.
    if(!mProfile)
    {
        mProfile = mProfileMgr->FindProfile(picker->GetSelectedName());
        if(!mProfile)
            mProfile = mProfileMgr->LoadFirstProfile();
    }
    mProfileMgr->Save();
    if(!mProfile)
        ShowNewUserDialog();
    mWidgetManager->MarkAllDirty();
    if(mMainMenu)
        mMainMenu->RefreshProgress();
}

void VexilorbApp::ReturnToNameEntry(int noticeId)
{
    CloseDialog(noticeId);
    // Each notice leads back to the form that raised it: 11 to NEW_USER (10), and otherwise
    // RENAME_NOTICE (21) to RENAME_USER (20).
    if(auto* nameDialog = dynamic_cast<NewUserDialog*>(GetDialog(noticeId == NAME_NOTICE ? NEW_USER : RENAME_USER)))
        if(nameDialog->mEditWidget)
            mWidgetManager->SetFocus(nameDialog->mEditWidget.get());
}

void VexilorbApp::FinishNameEntry(bool accepted)
{
    auto* dialog = dynamic_cast<EditDialog*>(GetDialog(HIGH_SCORE_NAME));
    if(!dialog)
        return;
    const std::string text = dialog->GetText();
    // With " Ann", OK leaves the dialog open and Cancel closes it, and neither passes the name on.
    // Empty text skips this branch and closes the dialog without setting a name.
    if(!text.empty() && text[0] == ' ')
    {
        // A name that starts with a blank is not taken; the player types again or cancels.
        if(!accepted)
            CloseDialog(HIGH_SCORE_NAME);
        return;
    }
    if(!text.empty() && accepted && mBoard)
        Screens().SetEndLevelPlayerName(*mBoard, text);
    CloseDialog(HIGH_SCORE_NAME);
}

// Returns true when a saved game was resumed or the player is being asked about it, and false when
// the caller has no usable save to continue. A missing file, an unreadable header, or a challenge
// or level that no longer exists all give false.
bool VexilorbApp::DoContinueDialog(bool ask)
{
    if(!mProfile)
        return false;
    const std::string path = mProfile->GetSaveGamePath(mGameMode);
    Buffer buffer;
    if(path.empty() || !ReadBufferFromFile(path, &buffer))
        return false;
    // The whole file is kept in memory, because ResumeSavedGame deletes it from disk before
    // loading the state.
    mSavedGame.assign(buffer.GetDataPtr(), buffer.GetDataPtr() + buffer.GetDataLen());
    SavedGameHeader header;
    if(!ReadSavedGameHeader(mSavedGame.data(), mSavedGame.size(), header))
        return false;
    const TrophyInfo* challenge = nullptr;
    const LevelInfo* level = nullptr;
    if(mGameMode == 4)
    {
        challenge = mTrophyMgr->GetTrophy(header.mChallengeId);
        if(!challenge)
            return false;
        mChallengeId = header.mChallengeId;
    }
    else if(mGameMode == 2 || mGameMode == 3)
    {
        level = mStageMgr->FindLevel(header.mLevelName);
        if(!level)
            return false;
        // The saved level becomes the selected one here, before the player answers.
        mStageIndex = level->mStageIndex;
        mLevelIndex = level->mLevelIndex;
    }
    else if(mGameMode == 1)
    {
        const LevelInfo* current = GetCurrentLevelInfo();
        // An adventure save counts only for the level the player is now on; one from another level
        // is passed over.
        if(!current || current->mFileName != header.mLevelName)
            return false;
        // With no shots taken there is nothing to decide, so the game resumes without a question.
        // The ask flag has this effect only in mode 1; the other modes still show the dialog.
        if(header.mShotsTaken == 0 || !ask)
        {
            ResumeSavedGame(true);
            return true;
        }
    }
    const std::string text = BuildContinueText(mGameMode, header, challenge, level);
    if(text.empty())
        return false;
    auto* dialog = new ContinueDialog(this, text, mGameMode, mProfile->mAdventureCompletions);
    LayoutDialog(dialog, 375, false, -1);
    dialog->SlideIn(1);
    AddDialog(CONTINUE, dialog);
    return true;
}

// Uses up the save whichever way the player answers. mSavedGame must already hold its bytes, as
// DoContinueDialog arranges.
void VexilorbApp::ResumeSavedGame(bool resume)
{
    // Deleted before loading, so a save that fails to load isn't offered again next time.
    if(mProfile)
        EraseFile(mProfile->GetSaveGamePath(mGameMode));
    if(!resume)
    {
        // Turning down the save is recorded in the profile as a retry before the selected mode
        // starts afresh.
        if(mProfile)
            mProfile->AddAdventureRetry();
        if(mMainMenu)
            mMainMenu->StartSelectedMode();
        return;
    }
    StartGame(false);
    // The state is loaded over the game that StartGame has just set up, so the order matters. If
    // loading fails, that game is abandoned for the main menu, and the notice is opened last so
    // that it appears there.
    if(!mBoard->LoadStateFromBuffer(mSavedGame))
    {
        ShowMainMenu();
        ShowDialog(SAVE_ERROR, "Save Game Error", "The save game file was corrupt.", "OK", Dialog::BUTTONS_FOOTER);
    }
}

} // namespace Lumo

/*
 * Takes a replay path from the command line, a second copy of the game, a handed-over command line
 * or a dropped file, and plays it. Each way stores the path in mReplayPath; the command line only
 * stores it, while the others go straight on to PlayReplayFile. That method checks the game's
 * state, then the file, and only then brings a Board into mode 5 and starts the playback.
 */
#include "foundation/StringHelpers.h"
#include "foundation/SystemHelpers.h"
#include "game/look/ImageMgr.h"
#include "game/screens/GameScreenFactory.h"
#include "game/data/PlayerInfo.h"
#include "game/data/ReplayHandOff.h"
#include "game/app/VexilorbApp.h"
#include "game/board/Board.h"
#include "game/screens/LoadingScreen.h"
#include "game/screens/MainMenu.h"
#include "platform/Window.h"
#include "widgets/WidgetManager.h"
#include <filesystem>
#include <system_error>

namespace Lumo {

namespace {

constexpr int REPLAY_BROWSER_ID = 28;

} // namespace

void VexilorbApp::HandleCmdLineParam(const std::string& name, const std::string& value)
{
    std::string path = ReplayHandOff::PathOfParam(name, value);
    if(path.empty())
    {
        LumoApp::HandleCmdLineParam(name, value);
        return;
    }
    mReplayPath = std::move(path);
}

std::string VexilorbApp::GetHandOffFilePath() const { return GetAppDataFolder() + ReplayHandOff::HANDOFF_FILE; }

void VexilorbApp::HandleGameAlreadyRunning()
{
    // Only a second copy that has a replay and runs under the single instance rule hands it over;
    // the base deals with the rest.
    if(mReplayPath.empty() || !mSingleInstance)
    {
        LumoApp::HandleGameAlreadyRunning();
        return;
    }
    if(mNotifyMessage != 0)
    {
        // The running copy has a working folder of its own, so it gets the whole path.
        std::error_code error;
        // Relative to this copy's folder: started in /games, "runs/../a.rplx" becomes
        // "/games/a.rplx". If the folder can't be found out, the path goes over as it was given.
        const std::filesystem::path whole = std::filesystem::absolute(mReplayPath, error).lexically_normal();
        ReplayHandOff::WriteHandOffFile(GetHandOffFilePath(), error ? mReplayPath : whole.string());
        // Sent after the file is written, because the running copy reads the file when this
        // message arrives.
        NotifyRunningInstance(ReplayHandOff::HANDOFF_NOTIFY, 0);
    }
    DoExit(0);
}

void VexilorbApp::HandleNotifyMessage(uintptr_t code, intptr_t param)
{
    if(code != ReplayHandOff::HANDOFF_NOTIFY)
    {
        LumoApp::HandleNotifyMessage(code, param);
        return;
    }
    std::string path;
    if(ReplayHandOff::TakeHandOffFile(GetHandOffFilePath(), path))
    {
        mReplayPath = path;
        if(!mReplayPath.empty())
            PlayReplayFile(true);
    }
    LumoApp::HandleNotifyMessage(0, 0);
}

void VexilorbApp::HandleCommandLineHandover(const std::wstring& commandLine)
{
    OpenReplayPath(WStringToString(commandLine));
}

void VexilorbApp::OpenReplayPath(const std::string& commandLine)
{
    // Only the replay is taken from another process's command line; its other options are not ours to run.
    std::string path = ReplayHandOff::PathOfHandedCommandLine(commandLine);
    if(path.empty())
        return;
    mReplayPath = std::move(path);
    PlayReplayFile(true);
}

bool VexilorbApp::HookWindowMessage(Platform::WindowId window, uint32_t message, uintptr_t wParam, intptr_t lParam,
                                    intptr_t& result)
{
    if(message != Platform::WM_DROPFILES)
        return LumoApp::HookWindowMessage(window, message, wParam, lParam, result);
    OnFileDrop(Platform::TakeDroppedFiles(window));
    // Result 0 with a return of true marks the message as handled, so the base does not get it.
    result = 0;
    return true;
}

void VexilorbApp::OnFileDrop(const std::vector<std::string>& files)
{
    std::string path = ReplayHandOff::PathOfDrop(files);
    if(path.empty())
        return;
    mReplayPath = std::move(path);
    PlayReplayFile(true);
}

// Needs a Board. The menu's pointer is cleared once its slide has begun, so KillScreens no longer
// meets it, and the false keeps the Board that is about to be shown.
void VexilorbApp::RevealHiddenBoard()
{
    StartWidgetTransition(1, mMainMenu);
    mMainMenu = nullptr;
    KillScreens(false);
    mBoard->SetVisible(true);
    mBoard->PlayNextLevelSong();
}

void VexilorbApp::PlayReplayFile(bool fromOutside)
{
    // Until a profile exists and loading has been handled, or while help is open, the request is
    // dropped; the path stays in mReplayPath but nothing here tries it again.
    if(!mProfile || mHelpScreen || (mLoadingScreen && mLoadingScreen->mShownProgress < 1.0f) || !mLoadingHandled)
        return;
    // A replay plays while no dialog is open, or over the replay browser alone.
    const size_t dialogs = mDialogMap.size();
    // The browser together with a second dialog counts 2, so the replay is refused.
    const bool overBrowser = dialogs == 1 && GetDialog(REPLAY_BROWSER_ID);
    if(dialogs > 0 && !overBrowser)
        return;
    if(!fromOutside && !mMainMenu && !mLoadingScreen && !mBoard && !mLevelScreen && !mTrophyScreen)
        return;

    // The file is checked before anything changes: a file that is no replay leaves the game as it is.
    std::vector<uint8_t> bytes;
    // On a bad file, a request from outside leaves a present Board or menu alone; a request from
    // inside the game, or one with neither of them, ends at the main menu.
    if(!ReplayHandOff::ReadReplayFile(mReplayPath, bytes))
    {
        if(!fromOutside || (!mBoard && !mMainMenu))
            ShowMainMenu();
        return;
    }
    if(overBrowser)
    {
        KillDialog(REPLAY_BROWSER_ID);
        if(mBoard)
        {
            PauseBoard(false);
            if(!mBoard->mVisible)
                RevealHiddenBoard();
        }
    }

    if(!mBoard)
    {
        // The sheets are chosen before the Board is made, so it starts with the right images.
        SetColorblindMode(mProfile->mColorblind);
        mGameMode = 5;
        mBoard = MakeBoard(false);
        mWidgetManager->SetFocus(mBoard);
        mBoard->StartLevel(false);
    }
    else if(mGameMode != 5)
    {
        // Saved while mGameMode still holds the old mode; the switch to 5 comes after it.
        if(mBoard->IsGameInProgress())
            mBoard->SaveGame();
        mBoard->mLevelPath.clear();
        mGameMode = 5;
        mBoard->StartLevel(false);
    }
    // The mode and level have changed by now, so there is no earlier game to fall back to and the
    // menu takes over.
    if(!mBoard->ReadReplayBuffer(bytes))
    {
        ShowMainMenu();
        return;
    }
    mImageMgr->Clear();
    mBoard->mReplayFromFile = true;
    Screens().ShowReplayControls(*mBoard, mBoard->SnapshotCount() > 1, mBoard->mReplayFileMode);
    mMusic->StopOtherTracks(-1);
    mBoard->PlayNextLevelSong();
    mBoard->StartInstantReplay(0);
    // The false spares the Board that is now playing; whatever other screens are left go.
    KillScreens(false);
}

} // namespace Lumo

/*
 * Two fakes share one recording scheme: each inherits CallLog, answers queries from public fields
 * and turns most requests into short texts that a test collects with Take. The logs are separate,
 * so a test can check the order of calls within the screen host or within the board host, but not
 * between the two. Sounds go to their own lists and leave no text in the log. Closing a dialog is
 * the one request passed on to the real application object, so that the dialog goes away as it
 * would in play.
 */
#pragma once
// Stand in for the game application and the board under the result panel, the file browsers and the
// full-screen pages: they answer from their fields and write down what they are asked to do.
#include <string>
#include <vector>

#include "app/LumoAppBase.h"
#include "game/screens/BoardScreenHost.h"
#include "game/screens/ScreenHost.h"

namespace ScreenTest {

using namespace Lumo;

struct CallLog
{
    std::vector<std::string> mCalls;
    void Add(const std::string& call) { mCalls.push_back(call); }
    // Swapping with an empty vector returns the calls and clears the log in one step, so the next
    // Take shows only what happened since this one. Tests also call it just to drop entries they
    // don't care about.
    std::vector<std::string> Take()
    {
        std::vector<std::string> out;
        out.swap(mCalls);
        return out;
    }
};

struct FakeScreenHost : ScreenHost, CallLog
{
    PlayerInfo* GetProfile() override { return mProfile; }
    StageMgr* GetStages() override { return mStages; }
    TrophyMgr* GetTrophies() override { return mTrophies; }
    HighScoreMgr* GetHighScores() override { return mHighScores; }
    int GetGameMode() override { return mMode; }
    int GetCurrentStage() override { return mStage; }
    int GetCurrentLevel() override { return mLevel; }
    // Only logged: mStage and mLevel keep their values, so GetCurrentStage and GetCurrentLevel
    // don't follow the choice.
    void SetChosenLevel(int stage, int level) override
    {
        Add("chosen " + std::to_string(stage) + "," + std::to_string(level));
    }
    TrophyInfo* GetCurrentChallenge() override { return mChallenge; }
    void SetCurrentChallengeId(int id) override { Add("challenge " + std::to_string(id)); }
    bool IsSliding() override { return mSliding; }
    bool IsPlayingRecording() override { return mPlayingRecording; }
    std::string GetDataFolder() override { return mDataFolder; }
    bool FilesMayHaveChanged() override { return mFilesChanged; }
    // Really lowers the flag, so a screen that polls FilesMayHaveChanged sees one change once, and
    // a second screen sharing this host finds nothing until a test raises the flag again.
    void ClearFilesChanged() override { mFilesChanged = false; }
    void PlaySound(int id) override { mSounds.push_back(id); }
    void PlaySong(int song, bool) override { Add("song " + std::to_string(song)); }
    void StopAllMusic() override {}
    void ShowMainMenu() override { Add("main menu"); }
    void ShowLevelScreen() override { Add("level screen"); }
    void ShowTrophyScreen() override { Add("trophy screen"); }
    void ShowStoryScreen() override { Add("story"); }
    void ShowAdDialog() override { Add("ad"); }
    void CloseHelpScreen() override { Add("close help"); }
    void StartGame(bool startLevel) override { Add(startLevel ? "start game" : "start game no level"); }
    void RevealBoard() override { Add("reveal board"); }
    void CloseDialog(int id) override
    {
        Add("close " + std::to_string(id));
        // Without an application object the request is only logged. With one, the dialog is killed
        // here, and a test that closed its dialog this way has only the safe-delete list left to
        // run.
        if (gLumoAppBase != nullptr)
            gLumoAppBase->KillDialog(id);
    }
    void ConfirmRestartOrNewLevel(int y) override { Add("confirm restart " + std::to_string(y)); }

    PlayerInfo* mProfile = nullptr;
    StageMgr* mStages = nullptr;
    TrophyMgr* mTrophies = nullptr;
    HighScoreMgr* mHighScores = nullptr;
    TrophyInfo* mChallenge = nullptr;
    int mMode = 2;
    int mStage = 0;
    int mLevel = 0;
    bool mSliding = false;
    bool mPlayingRecording = false;
    bool mFilesChanged = false;
    std::string mDataFolder;
    std::vector<int> mSounds;
};

struct FakeBoardHost : BoardScreenHost, CallLog
{
    LevelResults GetResults() override { return mResults; }
    TrophyInfo* GetChallenge() override { return mChallenge; }
    void StartLevel() override { Add("start level"); }
    void SetChallengeLevel(int level) override { Add("challenge level " + std::to_string(level)); }
    void RestartChallenge() override { Add("restart challenge"); }
    // A null name and an empty one give the same entry, "name entry " with nothing after it.
    void OpenNameEntryDialog(std::string* name) override { Add("name entry " + (name != nullptr ? *name : "")); }
    void SetHudScore(int score) override { mHudScore = score; }
    void RequestSound(int id, float pitch, int minGap) override
    {
        // Joins id, pitch and gap with spaces. The cast drops the fraction of the pitch, so id 5,
        // pitch 1.9 and gap 10 give "5 1 10".
        mSoundRequests.push_back(std::to_string(id) + " " + std::to_string(static_cast<int>(pitch)) + " " +
                                 std::to_string(minGap));
    }
    std::string GetCharacterQuote(int character, int) override { return "quote " + std::to_string(character); }

    bool IsBoardVisible() override { return mVisible; }
    bool IsReplayMode() override { return mReplayMode; }
    bool IsDemoMode() override { return mDemo; }
    // Stays false even after Pause(true); pausing shows up only in the log.
    bool IsPaused() override { return false; }
    void Pause(bool on) override { Add(on ? "pause" : "unpause"); }
    size_t SnapshotCount() override { return mSnapshots.size(); }
    const uint8_t* SnapshotData(size_t index, size_t& size) override
    {
        // An index past the end gives size 0 and a null pointer. Otherwise the pointer leads into
        // mSnapshots itself and is good only until a test changes that vector.
        size = index < mSnapshots.size() ? mSnapshots[index].size() : 0;
        return index < mSnapshots.size() ? mSnapshots[index].data() : nullptr;
    }
    int GetLastShotScore() override { return mLastShotScore; }
    void StoreReplayPart() override { Add("store replay part"); }
    bool IsComputerShot(int) override { return mComputerShot; }
    bool IsLoadedFromOutside() override { return mLoadedFromOutside; }
    void ClearLoadedFromOutside() override { mLoadedFromOutside = false; }
    bool LoadReplayFile(const std::string& path) override
    {
        // Keeps just the file name, so expected texts don't depend on the scratch folder:
        // "x/replays/Best.rplx" gives "load replay Best.rplx". A path without a slash is kept
        // whole, because npos + 1 wraps to 0. The entry is made before the result is known, so
        // failed loads are logged too.
        Add("load replay " + path.substr(path.rfind('/') + 1));
        return mLoadSucceeds;
    }
    void StartLoadedReplay() override { Add("start loaded replay"); }
    void PlayShotReplay(int index) override { Add("play shot " + std::to_string(index)); }
    void StopReplay() override { Add("stop replay"); }
    void PlaceReplayDialog() override { Add("place replay dialog"); }
    void SetSlowMotion(bool on, int scale) override
    {
        Add(std::string(on ? "slow on " : "slow off ") + std::to_string(scale));
    }
    bool IsMouseOverField() override { return mOverField; }
    bool IsLeftButtonDown() override { return mLeftDown; }
    bool IsRightButtonDown() override { return mRightDown; }
    void OpenReplayFileDialog(bool save, int shot, bool browsing) override
    {
        Add(std::string(save ? "save browser " : "open browser ") + std::to_string(shot) + (browsing ? " browsing" : ""));
    }
    // Unlike LoadReplayFile, logs the full path, so a test must put its folder into the expected
    // text.
    void LoadCustomLevel(const std::string& path) override { Add("custom level " + path); }

    LevelResults mResults;
    TrophyInfo* mChallenge = nullptr;
    // Starts at -1 so that a score of 0 set by the panel differs from no score set.
    int mHudScore = -1;
    std::vector<std::string> mSoundRequests;
    bool mVisible = true;
    bool mReplayMode = false;
    bool mDemo = false;
    bool mComputerShot = false;
    bool mLoadedFromOutside = false;
    // Loading succeeds unless a test clears this; the file itself is never looked at.
    bool mLoadSucceeds = true;
    bool mOverField = false;
    bool mLeftDown = false;
    bool mRightDown = false;
    int mLastShotScore = 0;
    std::vector<std::vector<uint8_t>> mSnapshots;
};

} // namespace ScreenTest

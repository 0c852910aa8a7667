/*
 * Gives lounge screens a LoungeHost that opens nothing: queries are answered from public fields a
 * test sets beforehand, and most requests end up as short texts in mCalls, in call order. Songs
 * and loop volumes go to lists of their own, so their order relative to mCalls is not kept.
 * MakeProfile builds a player record that a test can put behind mProfile.
 */
#pragma once
// Stands in for the game application under the lounge's screens: records what they ask it to do.
#include "game/data/PlayerInfo.h"
#include "game/data/StageMgr.h"
#include "game/data/TrophyMgr.h"
#include "game/screens/LoungeHost.h"
#include <memory>
#include <string>
#include <vector>

namespace LoungeTest {

using namespace Lumo;

struct FakeLoungeHost : LoungeHost
{
    PlayerInfo* GetProfile() override { return mProfile; }
    StageMgr* GetStages() override { return mStages; }
    TrophyMgr* GetTrophies() override { return &mTrophies; }
    bool Is3D() override { return m3D; }
    bool HasInputFocus() override { return true; }
    int GetDialogCount() override { return mDialogs; }
    bool IsSliding() override { return mSliding; }
    void PlaySound(int) override {}
    void PlaySong(int song, bool) override { mSongs.push_back(song); }
    int StartSoundLoop(int id) override
    {
        mCalls.push_back("loop " + std::to_string(id));
        // A fixed handle, which StopSoundLoop writes out again: "stop loop 7" in mCalls shows that
        // the screen gave back the handle it received here.
        return 7;
    }
    void SetSoundLoopVolume(int, double volume) override { mLoopVolumes.push_back(volume); }
    void StopSoundLoop(int loop) override { mCalls.push_back("stop loop " + std::to_string(loop)); }
    int GetGameMode() override { return mMode; }
    // Leaves no entry in mCalls; the new mode is read from mMode, and GetGameMode answers with it
    // from then on.
    void SetGameMode(int mode) override { mMode = mode; }
    void SetAdventurePosition(int stage, int level) override { mCalls.push_back("position " + std::to_string(stage) + "," + std::to_string(level)); }
    void ShowUserDialog() override { mCalls.push_back("users"); }
    // Logs up to nine characters from offset 8. A text shorter than eight characters makes substr
    // throw std::out_of_range.
    void ShowLockedDialog(const std::string& text) override { mCalls.push_back("locked " + text.substr(8, 9)); }
    bool DoContinueDialog(bool) override { return false; }
    void StartAdventure() override { mCalls.push_back("adventure"); }
    void StartRandomLevel() override { mCalls.push_back("random"); }
    void StartGame(bool) override { mCalls.push_back("game"); }
    void StartQuickPlay(int) override { mCalls.push_back("quickplay"); }
    void ShowLevelScreen() override { mCalls.push_back("levels"); }
    void ShowTrophyScreen() override { mCalls.push_back("trophies"); }
    void ShowAdventureScreen() override { mCalls.push_back("stats"); }
    void StartReplayBrowsing() override { mCalls.push_back("replays"); }
    void DoOptionsDialog() override { mCalls.push_back("options"); }
    void DoQuitDialog() override { mCalls.push_back("quit"); }
    void ShowAdDialog(bool, bool second) override { mCalls.push_back(second ? "ad 2" : "ad"); }
    void ShowMainMenu() override { mCalls.push_back("menu"); }
    void QuitProgram() override { mCalls.push_back("quit program"); }
    void OpenDownloadPage(const std::string& property) override { mCalls.push_back("open " + property); }

    // Borrowed pointers: whoever sets them keeps the objects alive while the host is in use. Both
    // start null, whereas GetTrophies hands out the address of a member and so is never null.
    PlayerInfo* mProfile = nullptr;
    StageMgr* mStages = nullptr;
    TrophyMgr mTrophies;
    int mDialogs = 0;
    bool mSliding = false;
    bool m3D = false;
    int mMode = 0;
    std::vector<double> mLoopVolumes;
    std::vector<int> mSongs;
    std::vector<std::string> mCalls;
};

inline std::unique_ptr<PlayerInfo> MakeProfile(const char* name, int highestStage)
{
    auto profile = std::make_unique<PlayerInfo>();
    profile->mName = name;
    profile->mHighestStage = highestStage;
    return profile;
}

} // namespace LoungeTest

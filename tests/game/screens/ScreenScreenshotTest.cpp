// Every screen and board dialog of the level's end, the replays and the menus' pages, drawn with the data
// set's own art in a window of an X server and saved under "screenshots/screens/".
#include <fstream>

#include "FakeScreenHosts.h"
#include "game/fx/VexilButton.h"
#include "ScreenshotHarness.h"
#include "game/data/HighScoreMgr.h"
#include "game/data/PlayerInfo.h"
#include "game/data/StageMgr.h"
#include "game/data/TrophyMgr.h"
#include "game/screens/AdventureScreen.h"
#include "game/screens/EndLevelDialog.h"
#include "game/screens/HelpScreen.h"
#include "game/screens/LevelFileDialog.h"
#include "game/screens/LevelScreen.h"
#include "game/screens/ReplayDialog.h"
#include "game/screens/ReplayFileDialog.h"
#include "game/screens/StoryScreen.h"
#include "game/screens/TrophyScreen.h"

using namespace Lumo;
using namespace LumoTest;
using namespace ScreenTest;

namespace {

// ShotStudio::Open packs these groups and then loads and binds them one by one; a group that fails
// ends the run with SHOT_RESOURCES.
const std::vector<std::string> kGroups = {"Init",        "LoadingThread", "Dialog", "Character", "MainMenu",
                                          "LevelSelect", "Game",          "Help",   "Adventure"};

// These must match the names passed to the shots in RunShots. The parent process looks for one PNG
// under each name once the child has ended.
const std::vector<std::string> kShots = {
    "end_level_adventure_first_run", "end_level_adventure_complete", "end_level_quick_play_top_ten",
    "end_level_duel",                "end_level_challenge_failed",   "replay_controls",
    "replay_controls_browsing",      "replay_browser_save",          "replay_browser_open",
    "level_browser",                 "level_screen",                 "level_screen_locked_panel",
    "trophy_screen_celebration",     "stats_screen",                 "story_screen",
    "help_controls",                 "help_game_modes",              "help_style_shots"};

// Writes a small stage file of two stages with five levels each, reads it through StageMgr, then
// fills in the names, scores and story text that the file does not give.
void ReadStages(StageMgr& stages, const std::string& folder)
{
    const std::string path = folder + "/shot-stages.cfg";
    {
        // The stream lives in its own block, so it is closed and flushed before ReadGroups opens
        // the file.
        std::ofstream out(path);
        for (int s = 0; s < 2; ++s) {
            out << "Stage \"Stage " << s + 1 << "\" {\n";
            // The stage and level digits form the name, level00 to level04 and level10 to level14.
            // The trophies and the high score below refer to levels by these names.
            for (int l = 0; l < 5; ++l)
                out << "  Level: \"level" << s << l << "\";\n";
            out << "}\n";
        }
    }
    stages.ReadGroups(path, false);
    for (int s = 0; s < stages.CountStages(false); ++s)
        for (int l = 0; l < 5; ++l)
            if (LevelInfo* level = stages.GetStage(s)->GetLevel(l)) {
                // Numbers run on across stages: stage 1, level 0 becomes "Level 6".
                level->mDisplayName = "Level " + std::to_string(s * 5 + l + 1);
                level->mAceScore = 120000;
            }
    StageInfo& first = *stages.GetStage(0);
    first.mDesc = "The first steps of the tour.";
    first.mStory[0].mLines = {{"The Institute's doors open.", 0}};
    first.mStory[1].mLines = {{"Welcome, traveller! The orbs are waiting, and so are the pegs.", 0},
                              {"Aim well.", 0}};
    first.mStory[2].mLines = {{"I will be watching every shot you take.", 1}};
}

// Runs in the forked child, where the return value becomes the exit code. That number is how the
// parent learns which step failed, so failures are returned and not asserted.
int RunShots(const std::string& folder)
{
    ShotStudio studio(folder);
    // Comes before any screen or dialog is built, since it loads their art and opens the window.
    if (int opened = studio.Open(kGroups, "screen-shots"); opened != SHOT_OK)
        return opened;

    StageMgr stages;
    ReadStages(stages, LumoTest::ScratchDir());
    TrophyMgr trophies;
    TrophyMgr::Contents contents;
    // Only the first of the two pages gets trophies.
    contents.mPages.resize(2);
    contents.mPages[0].mName = "Apprentice";
    contents.mPages[0].mDesc = "Five challenges to warm up.";
    // One list for each trophy, picked by its index, so there must be as many lists as the loop
    // below has turns.
    const std::vector<std::vector<std::string>> levelLists = {
        {"level00"}, {"rand", "rand", "rand"}, {"level00", "level01", "level02"}, {"pick"}, {"level03"}};
    for (int i = 0; i < 5; ++i) {
        RefPtr<TrophyInfo> trophy(new TrophyInfo());
        trophy->mId = i + 1;
        trophy->mName = "Challenge " + std::to_string(i + 1);
        trophy->mDesc = "Clear the level without a free ball.";
        trophy->mLevels = levelLists[static_cast<size_t>(i)];
        // Index 2 has id 3, which is also among the profile's passed challenges.
        trophy->mJustPassed = i == 2 ? 1 : 0;
        // The page and the map by id share one trophy object through the RefPtr.
        contents.mPages[0].mTrophies.push_back(trophy);
        contents.mTrophies[i + 1] = trophy;
    }
    trophies.SetContents(contents);
    HighScoreMgr highScores;
    highScores.SeedNames(7);

    PlayerInfo profile;
    profile.mName = "Ada";
    profile.mHighestStage = 1;
    profile.mHighestLevel = 2;
    profile.mPassedChallenges = {1, 3};
    profile.mTopScores = {250000, 180500, 92000};
    profile.mAdventureScore = 522500;
    profile.mAllTimeTotals[GameStats::SHOTS] = 1234;
    // Host and board are given plain pointers to locals of this function, which outlive the
    // dialogs and screens made in the shots.
    FakeScreenHost host;
    host.mProfile = &profile;
    host.mStages = &stages;
    host.mTrophies = &trophies;
    host.mHighScores = &highScores;
    // Ends in a slash because the folder names are appended to it directly.
    host.mDataFolder = LumoTest::ScratchDir() + "/screen-shots-data/";
    std::filesystem::create_directories(host.mDataFolder + "userdata/replays");
    std::filesystem::create_directories(host.mDataFolder + "levelpacks");
    // The files hold one letter each: the browser shots need names to list, and no entry is
    // opened.
    for (const char* name : {"Replay1.rplx", "Replay2.rplx", "Best shot.rplx"})
        std::ofstream(host.mDataFolder + "userdata/replays/" + name) << "x";
    for (const char* name : {"castle.dat", "Arena.dat"})
        std::ofstream(host.mDataFolder + "levelpacks/" + name) << "x";
    FakeBoardHost board;

    // Builds an end-of-level dialog for the given mode and result type and takes its picture. The
    // studio kills the dialog after the shot, so it is made with new and not deleted here.
    auto endLevel = [&](const std::string& name, int mode, int type, const std::function<void(EndLevelDialog&)>& tweak) {
        host.mMode = mode;
        auto* dialog = new EndLevelDialog(host, board);
        // Only type 1 in mode 2 gets a score list. The duel is also type 1, but in mode 3, and
        // gets none.
        dialog->BuildResults(type == 1 && mode == 2 ? highScores.GetScoreList("level00", false, -1) : nullptr, type);
        if (tweak)
            tweak(*dialog);
        const int width = dialog->mWidth;
        // Centres the dialog on the 800 wide screen: a width of 300 puts its left edge at 250. The
        // height is asked for after the results are built.
        dialog->Resize(400 - width / 2, 40, width, dialog->GetPreferredHeight(width));
        // Run after the dialog is registered and just before drawing: 400 steps of counting up, so
        // the picture does not show the dialog's first moment.
        return studio.DialogShot(name, dialog, [dialog] {
            for (int i = 0; i < 400; ++i) {
                dialog->StepCountUp();
                ++dialog->mTick;
            }
        });
    };

    // The order matters, because the shots share profile, host and board. The results set by the
    // first one stay in place for the end-of-level shots after it, which change single fields.
    std::vector<std::function<int()>> shots = {
        [&] {
            host.mStage = 0;
            host.mLevel = 3;
            board.mResults = LevelResults();
            board.mResults.mWon = true;
            board.mResults.mScore = 58200;
            board.mResults.mFeverPoints = 20000;
            board.mResults.mStylePoints = 5000;
            board.mResults.mTryBonus = 100000;
            board.mResults.mShots = 9;
            board.mResults.mPegsCleared = 60;
            board.mResults.mPegCount = 80;
            profile.mAdventureCompletions = 0;
            return endLevel("end_level_adventure_first_run", 1, 0, nullptr);
        },
        [&] {
            profile.mAdventureCompletions = 1;
            // The stages are numbered 0 and 1, so stage 2, level 0 stands just past the last
            // level.
            profile.mAdventureStage = 2;
            profile.mAdventureLevel = 0;
            profile.mAdventureRetries = 3;
            host.mStage = 0;
            host.mLevel = 0;
            const int result = endLevel("end_level_adventure_complete", 1, 0, nullptr);
            // Put back so that later shots do not draw a completed adventure.
            profile.mAdventureCompletions = 0;
            profile.mAdventureStage = 0;
            return result;
        },
        [&] {
            // Submitted before the dialog is built, because endLevel fetches the list for level00
            // at that point.
            highScores.SubmitScore("level00", "Ada", 300000, false, -1);
            board.mResults.mWon = false;
            return endLevel("end_level_quick_play_top_ten", 2, 1, nullptr);
        },
        [&] {
            board.mResults.mTwoPlayers = true;
            board.mResults.mPlayerNames[0] = "Ada";
            board.mResults.mPlayerNames[1] = "Bo";
            board.mResults.mPlayerScores[0] = 84000;
            board.mResults.mPlayerScores[1] = 61500;
            const int result = endLevel("end_level_duel", 3, 1, nullptr);
            // Cleared again, or the challenge shot would still carry two players.
            board.mResults.mTwoPlayers = false;
            return result;
        },
        [&] {
            TrophyInfo challenge;
            challenge.mLevels = {"level00"};
            // Well above the score of 58200 left from the first shot, so the requirement is
            // missed.
            challenge.mScoreReq = 150000;
            board.mChallenge = &challenge;
            const int result = endLevel("end_level_challenge_failed", 4, 2, nullptr);
            // The challenge is a local of this shot, so the board must let go of it before
            // returning.
            board.mChallenge = nullptr;
            return result;
        },
        [&] {
            board.mSnapshots = {{1}};
            auto* dialog = new ReplayDialog(board);
            // Stands on the bottom edge of the screen: a height of 200 gives a top of 400. With a
            // size already set, DialogShot does not lay it out again.
            dialog->Resize(726, 600 - dialog->GetPreferredHeight(72), 72, dialog->GetPreferredHeight(72));
            return studio.DialogShot("replay_controls", dialog, nullptr);
        },
        [&] {
            board.mSnapshots = {{1}, {2}, {3}};
            auto* dialog = new ReplayDialog(board);
            // Set before Resize, because browsing makes the preferred height larger.
            dialog->SetMode(true, false, true);
            dialog->Resize(726, 600 - dialog->GetPreferredHeight(72), 72, dialog->GetPreferredHeight(72));
            return studio.DialogShot("replay_controls_browsing", dialog, nullptr);
        },
        [&] {
            auto* dialog = new ReplayFileDialog(host, board, true, -1, false);
            LayoutDialog(dialog, 400, false, 60);
            return studio.DialogShot("replay_browser_save", dialog, nullptr);
        },
        [&] {
            // Names one of the replay files written above. It is set only now, so the save browser
            // is drawn without it.
            profile.mLastReplayName = "Replay2";
            auto* dialog = new ReplayFileDialog(host, board, false, -1, false);
            LayoutDialog(dialog, 400, false, 60);
            return studio.DialogShot("replay_browser_open", dialog, nullptr);
        },
        [&] {
            auto* dialog = new LevelFileDialog(host, board);
            LayoutDialog(dialog, 400, false, 60);
            return studio.DialogShot("level_browser", dialog, nullptr);
        },
        [&] {
            host.mMode = 2;
            // Screens live on the stack; ScreenShot takes them out of the widget manager before
            // they go.
            LevelScreen screen(host);
            screen.ButtonMouseEnter(0);
            return studio.ScreenShot("level_screen", &screen);
        },
        [&] {
            host.mMode = 2;
            LevelScreen screen(host);
            // The button number is all that differs from the shot before.
            screen.ButtonMouseEnter(4);
            return studio.ScreenShot("level_screen_locked_panel", &screen);
        },
        [&] {
            TrophyScreen screen(host);
            screen.ButtonMouseEnter(2);
            // Seventy updates carry the animation forward before the single frame is drawn.
            for (int i = 0; i < 70; ++i)
                screen.Update();
            return studio.ScreenShot("trophy_screen_celebration", &screen);
        },
        [&] {
            AdventureScreen screen(host);
            return studio.ScreenShot("stats_screen", &screen);
        },
        [&] {
            StoryScreen screen(host);
            // The click goes in before the updates, so they run on the state it leaves.
            screen.MouseDown(10, 10, 1);
            for (int i = 0; i < 30; ++i)
                screen.Update();
            return studio.ScreenShot("story_screen", &screen);
        },
        [&] {
            HelpScreen screen(host, true);
            screen.Update();
            return studio.ScreenShot("help_controls", &screen);
        },
        [&] {
            HelpScreen screen(host, true);
            // The first help shot keeps the opening page; this one and the next choose theirs
            // before the update.
            screen.SetPage(5);
            screen.Update();
            return studio.ScreenShot("help_game_modes", &screen);
        },
        [&] {
            HelpScreen screen(host, true);
            screen.SetPage(9);
            screen.Update();
            return studio.ScreenShot("help_style_shots", &screen);
        },
    };
    // Stops at the first failure, so the pictures after it are not made.
    for (auto& take : shots)
        if (int result = take(); result != SHOT_OK)
            return result;
    return SHOT_OK;
}

TEST(ScreenScreenshots, EveryScreenIsPresentedInAnXWindowAndSaved)
{
    // Skips the test where no Xvfb can be started.
    RunShotsInXServer("screens", RunShots, kShots);
}

} // namespace

#include "AppFlowFixture.h"
#include "game/data/HighScoreMgr.h"
#include "game/data/PlayerInfo.h"
#include "game/data/PlayerStats.h"
#include "game/data/TrophyInfo.h"
#include "game/app/VexilorbBoardServices.h"
#include "game/board/CharacterMgr.h"
#include "game/board/LogicMgr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

using namespace Lumo;

namespace {

// The game application's records of a finished level: the profile, the high scores, the statistics file and
// the duel tallies, over two stages of five levels in a scratch data and working folder.
class LevelEndRecordsTest : public AppFlowTest::AppFlowFixture
{
protected:
    void SetUp() override
    {
        MakeApp();
        mOldDir = std::filesystem::current_path();
        std::filesystem::current_path(mFolder);
    }
    void TearDown() override
    {
        AppFlowFixture::TearDown();
        std::filesystem::current_path(mOldDir);
    }
    // A game of the mode on a new Board, on the level named; the level has no orange peg left.
    Board& NewGame(int mode, const std::string& level)
    {
        mApp->mGameMode = mode;
        mApp->StartGame(false);
        Board& board = *mApp->mBoard;
        board.mMode = mode;
        board.mLevelPath = "levels/" + level + ".dat";
        return board;
    }
    // The game ended by its rules with player 0's score: won, as no orange peg is left.
    Board& EndLevel(int mode, const std::string& level, int score)
    {
        Board& board = NewGame(mode, level);
        board.Rules().mScore[0] = score;
        board.Rules().LevelOver();
        return board;
    }
    VexilorbBoardServices& Services() { return *mApp->mBoardServices; }
    const HighScoreEntry* FindScore(const char* key, const std::string& name)
    {
        HighScoreMgr::ScoreList* list = mApp->mHighScoreMgr->GetScoreList(key, false, -1);
        auto it = std::find_if(list->begin(), list->end(), [&](const HighScoreEntry& e) { return e.mName == name; });
        return it == list->end() ? nullptr : &*it;
    }

    std::filesystem::path mOldDir;
};

// The last adventure level won ends the run: the run's efficiency bonus on top of the level's score and try
// bonus, and the total into the adventure's high scores and the profile's best runs, both kept on disk.
TEST_F(LevelEndRecordsTest, WinningTheLastAdventureLevelAddsTheBonusAndEntersTheRunInTheAdventureLists)
{
    struct Case
    {
        const char* name;
        int stage, level;
        int total;
        bool complete;
    } cases[] = {
        {"a level within the run", 0, 2, 10000000 + 250000 + 100000, false},
        {"the last level", 1, 4, 10000000 + 250000 + 100000 + (2000000 - 3 * 150000), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerInfo* p = MakeProfile(std::string("Ada") + std::to_string(c.stage));
        p->mAdventureStage = p->mHighestStage = mApp->mStageIndex = c.stage;
        p->mAdventureLevel = p->mHighestLevel = mApp->mLevelIndex = c.level;
        p->mAdventureScore = 10000000;
        p->mAdventureRetries = 3;
        EndLevel(1, "s1l4", 250000);
        EXPECT_EQ(p->mAdventureCompletions, c.complete ? 1 : 0);
        EXPECT_EQ(p->mAdventureScore, c.total);
        const HighScoreEntry* entry = FindScore(HighScoreMgr::ADVENTURE_KEY, p->mName);
        EXPECT_EQ(entry != nullptr, c.complete);
        EXPECT_EQ(p->mTopScores.count(c.total), c.complete ? 1u : 0u);
        if (!c.complete)
            continue;
        EXPECT_EQ(entry->mScore, c.total);
        HighScoreMgr reloaded;
        ASSERT_TRUE(reloaded.Load());
        const HighScoreMgr::ScoreList* kept = reloaded.GetScoreList(HighScoreMgr::ADVENTURE_KEY, false, -1);
        EXPECT_TRUE(std::any_of(kept->begin(), kept->end(), [&](const HighScoreEntry& e) {
            return e.mName == p->mName && e.mScore == c.total;
        }));
        PlayerInfo fromFile;
        fromFile.mNumber = p->mNumber;
        ASSERT_TRUE(fromFile.Load());
        EXPECT_EQ(fromFile.mAdventureScore, c.total);
        EXPECT_EQ(fromFile.mTopScores, std::set<int>{c.total});
    }
}

// A won and a lost quick-play level into the statistics file named after the player: the level's line, the
// result histograms, the character played and the count of levels, read back from the file.
TEST_F(LevelEndRecordsTest, WonAndLostLevelsGoIntoTheStatisticsFile)
{
    PlayerInfo* p = MakeProfile("Top Player 2");
    p->mHighestStage = 3;
    p->mCharacter = 4;
    mApp->mStats->SetName(p->mName);
    Board& board = EndLevel(2, "s0l1", 123456);
    const int bucket = board.Rules().CurrentPowerOf(0);

    // The lost one: an orange peg is still up.
    LevelStats lost;
    lost.mLosses = 1;
    lost.mLossScoreSum = 45;
    lost.mRemainingTotal = 2;
    Services().WriteLevelStats("s0l1", 2, false, 5, lost, false);

    PlayerStats file;
    ASSERT_TRUE(file.Load());
    EXPECT_EQ(file.GetDefaultFilePath(), mApp->mStats->GetDefaultFilePath());
    const LevelStats& line = file.GetLevelStats("s0l1");
    EXPECT_EQ(line.mWins, 1);
    EXPECT_EQ(line.mLosses, 1);
    EXPECT_EQ(line.mWinScoreSum, 123);
    EXPECT_EQ(line.mLossScoreSum, 45);
    EXPECT_EQ(line.mBestScore, 123456);
    EXPECT_EQ(line.mRemainingTotal, 2);
    EXPECT_EQ(file.GetCounter(PlayerStats::WON_BUCKETS + bucket), 1);
    EXPECT_EQ(file.GetCounter(PlayerStats::LOST_BUCKETS + 5), 1);
    EXPECT_EQ(file.GetCounter(PlayerStats::CHARACTER_PLAYS + 4), 2);
    EXPECT_EQ(file.GetCounter(PlayerStats::LEVELS_RECORDED), 2);
    EXPECT_TRUE(file.GetAdventureLevels().empty());
}

// Which entry, histogram and file a level's line goes to: the first adventure run keeps its own, the
// character counts only past the early stages of the adventure, and a level altered for testing writes the
// editor's file and leaves the player's alone.
TEST_F(LevelEndRecordsTest, TheLevelsLineGoesToTheEntryAndFileOfItsKindOfPlay)
{
    struct Case
    {
        const char* name;
        int mode;
        int highestStage;
        int completions;
        bool altered;
        bool firstRun;
        bool characterCounted;
    } cases[] = {
        {"first adventure run", 1, 3, 0, false, true, false},
        {"first run, late stage", 1, 11, 0, false, true, true},
        {"adventure done before", 1, 3, 1, false, false, false},
        {"quick play, beginner", 2, 0, 0, false, false, false},
        {"altered level", 2, 3, 0, true, false, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerInfo* p = MakeProfile("Player " + std::to_string(++n));
        ASSERT_NE(p, nullptr);
        p->mHighestStage = c.highestStage;
        p->mAdventureCompletions = c.completions;
        p->mCharacter = 1;
        mApp->mStats = std::make_unique<PlayerStats>();
        mApp->mStats->SetName(p->mName);
        mApp->mEditorStats = std::make_unique<PlayerStats>();
        std::filesystem::remove(PlayerStats::EDITOR_FILE);
        LevelStats won;
        won.mWins = 1;
        won.mBestScore = 90000;
        won.mBestBucket = 3;
        Services().WriteLevelStats("s1l1", c.mode, true, 3, won, c.altered);

        PlayerStats& written = c.altered ? *mApp->mEditorStats : *mApp->mStats;
        const PlayerStats::LevelMap& levels = c.firstRun ? written.GetAdventureLevels() : written.GetLevels();
        ASSERT_EQ(levels.count("S1L1"), 1u) << "level names match whatever their case";
        EXPECT_EQ(levels.at("s1l1").mBestScore, 90000);
        EXPECT_EQ((c.firstRun ? written.GetLevels() : written.GetAdventureLevels()).size(), 0u);
        EXPECT_EQ(written.GetCounter(c.firstRun ? PlayerStats::ADVENTURE_WON_BUCKETS + 3 : PlayerStats::WON_BUCKETS + 3),
                  1);
        EXPECT_EQ(written.GetCounter(PlayerStats::CHARACTER_PLAYS + 1), c.characterCounted ? 1 : 0);
        EXPECT_EQ(std::filesystem::exists(PlayerStats::EDITOR_FILE), c.altered);
        EXPECT_EQ(std::filesystem::exists(mApp->mStats->GetDefaultFilePath()), !c.altered);
        if (c.altered) {
            PlayerStats editor;
            ASSERT_TRUE(editor.Load(PlayerStats::EDITOR_FILE));
            EXPECT_EQ(editor.GetLevelStats("s1l1").mWins, 1);
        }
    }
}

// The duel's running tallies: wins, the streak a tie breaks, the games' statistics and the score totals,
// which start again before they could pass a billion; fevers count per player.
TEST_F(LevelEndRecordsTest, DuelsTallyWinsStreaksStatisticsAndPoints)
{
    struct Game
    {
        int score0, score1;
        std::array<int, 2> wins;
        int holder, streak;
    } games[] = {
        {100, 50, {1, 0}, 0, 1},
        {200, 100, {2, 0}, 0, 2},
        {70, 70, {2, 0}, -1, 1},
        {0, 5, {2, 1}, 1, 1},
    };
    GameStats stats0, stats1;
    stats0[GameStats::SHOTS] = 3;
    stats0[GameStats::BEST_SHOT] = 40000;
    stats1[GameStats::BEST_SHOT] = 10000;
    VexilorbApp::DuelTallies& duel = mApp->mDuel;
    for (const Game& g : games) {
        Services().TallyDuel(g.score0, g.score1, stats0, stats1);
        EXPECT_EQ(duel.wins, g.wins) << g.score0 << ":" << g.score1;
        EXPECT_EQ(duel.streakHolder, g.holder);
        EXPECT_EQ(duel.streakLength, g.streak);
    }
    EXPECT_EQ(duel.points, (std::array<int, 2>{370, 225}));
    EXPECT_EQ(duel.totals[0][GameStats::SHOTS], 12);
    EXPECT_EQ(duel.totals[0][GameStats::BEST_SHOT], 40000);
    EXPECT_EQ(duel.totals[1][GameStats::BEST_SHOT], 10000);

    duel.points = {1000000000, 7};
    Services().TallyDuel(30, 40, stats0, stats1);
    EXPECT_EQ(duel.points, (std::array<int, 2>{30, 40}));

    Services().CountFever(1);
    Services().CountFever(1);
    Services().CountFever(2);
    Services().CountFever(-1);
    EXPECT_EQ(duel.fevers, (std::array<int, 2>{0, 2}));
}

// A duel's level end reaches the tallies; a challenge's end goes into its pass and fail counts on disk, and
// a pass is marked for the trophy screen to celebrate.
TEST_F(LevelEndRecordsTest, ADuelsEndIsTalliedAndAChallengesEndIsCountedInTheStatistics)
{
    MakeProfile("Ada");
    mApp->mStats->SetName("Ada");
    Board& duel = NewGame(3, "s0l0");
    duel.Rules().mTwoPlayers = true;
    duel.Rules().mScore = {30000, 80000};
    duel.Rules().LevelOver();
    EXPECT_EQ(mApp->mDuel.wins, (std::array<int, 2>{0, 1}));
    EXPECT_EQ(mApp->mDuel.points, (std::array<int, 2>{30000, 80000}));

    TrophyInfo challenge;
    challenge.mId = 7;
    challenge.mLevels = {"s0l0"};
    // Passed, then failed on its last try by a score goal missed.
    for (int scoreGoal : {0, 999999}) {
        Board& board = NewGame(4, "s0l0");
        challenge.mScoreReq = scoreGoal;
        board.mChallenge = &challenge;
        board.mChallengeTries = 1;
        board.Rules().mScore[0] = 50000;
        board.Rules().LevelOver();
        EXPECT_EQ(board.EndLevelResult(), scoreGoal == 0 ? 6 : 2);
        EXPECT_EQ(challenge.mJustPassed, 1) << "the pass is marked for the trophy screen, and stays";
        board.mChallenge = nullptr;
    }
    PlayerStats file;
    ASSERT_TRUE(file.Load());
    ASSERT_EQ(file.GetChallengeTallies().count(7), 1u);
    EXPECT_EQ(file.GetChallengeTallies().at(7).mPassed, 1);
    EXPECT_EQ(file.GetChallengeTallies().at(7).mFailed, 1);
}

// Every Board of the game plays with the application's one cast, the one start-up loads.
TEST_F(LevelEndRecordsTest, BoardsShareTheApplicationsCast)
{
    Board& board = NewGame(2, "s0l0");
    EXPECT_EQ(&board.Characters(), mApp->mCharacterMgr.get());
}

// The heads-up display names a duel's waiting player by their character, read from the application's cast.
TEST_F(LevelEndRecordsTest, TheDisplayNamesCharactersFromTheApplicationsCast)
{
    Board& board = NewGame(3, "s0l0");
    // A cast of four, each named by its number.
    board.Characters().ResetToDefault();
    std::vector<Character>& cast = board.Characters().mCharacters;
    cast.resize(4, cast.front());
    for (size_t i = 0; i < cast.size(); ++i)
        cast[i].mName = "C" + std::to_string(i);
    HudServices& hud = Services();
    EXPECT_EQ(hud.GetCharacterName(0), "C0");
    EXPECT_EQ(hud.GetCharacterName(3), "C3");
    EXPECT_EQ(hud.GetCharacterName(4), "") << "no such character";
}

} // namespace

/*
 * Checks the high score manager against hand-built bytes and literal score lists. The fixture
 * points the application data folder at an empty folder and makes a new manager, so a score file
 * is there only once a test or the manager has written it. Tests either build the expected bytes
 * and compare them with what Sync writes, or put bytes on disk and look at the lists after Load.
 * The later ones go through SubmitScore, which can reload the file, place an entry and save in a
 * single call.
 */
#include "game/data/HighScoreMgr.h"

#include "foundation/DataSync.h"
#include "foundation/StringHelpers.h"
#include "game/data/PlayerFileFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

namespace {

using namespace Lumo;
using namespace PlayerFileTest;
namespace fs = std::filesystem;

// Lays out one list as key, entry count, then name and score per entry. The new mark has no place
// in the layout, so it cannot survive a save.
void PutList(Bytes& b, const std::string& key, const std::vector<std::pair<std::string, int>>& entries)
{
    PutString(b, key);
    PutLong(b, static_cast<int32_t>(entries.size()));
    for (const auto& [name, score] : entries) {
        PutString(b, name);
        PutLong(b, score);
    }
}

std::vector<int> Scores(const HighScoreMgr::ScoreList& list)
{
    std::vector<int> scores;
    for (const HighScoreEntry& e : list)
        scores.push_back(e.mScore);
    return scores;
}

class HighScoreMgrTest : public DataFolderTest
{
protected:
    void SetUp() override
    {
        // The base has to run first: until then mFolder is empty and the application data folder
        // is not yet set.
        DataFolderTest::SetUp();
        mMgr.SeedNames(1);
    }

    void WriteScoreFile(const Bytes& bytes)
    {
        // An output stream does not create missing folders, so the folder comes first. Repeating
        // the call is harmless, which lets a test write one file after another.
        fs::create_directories(mFolder + "userdata");
        WriteBytes(UserFile("highscores.dat"), bytes);
    }

    // A full list of 1000, 900, ... 100 under the key.
    HighScoreMgr::ScoreList& FullList(const std::string& key)
    {
        HighScoreMgr::ScoreList* list = mMgr.GetScoreList(key, false, 1000);
        // A list asked for the first time comes back filled with defaults, so these go before the
        // ten known entries. The reference returned is the manager's own list, and later submits
        // show through it.
        list->clear();
        for (int i = 0; i < 10; i++)
            list->push_back({"n", 1000 - 100 * i, false});
        return *list;
    }

    HighScoreMgr mMgr;
};

// The cases pin the spacing. With a start score the first gap varies (100000 from 999999, 75000
// from 350000, 50000 from 120000), then the steps are 25000 and stop at 50000: 120000, 70000, then
// 45000 raised to 50000. Adventure drops 3000000 once and then 1500000 a step; a level without a
// start score goes down from 300000 by 10000.
TEST_F(HighScoreMgrTest, DefaultLists)
{
    struct Case
    {
        const char* name;
        const char* key;
        int start;
        std::vector<int> scores;
    } cases[] = {
        {"high ace score",
         "lvl",
         999999,
         {999999, 899999, 874999, 849999, 824999, 799999, 774999, 749999, 724999, 699999}},
        {"middle ace score",
         "lvl",
         350000,
         {350000, 275000, 250000, 225000, 200000, 175000, 150000, 125000, 100000, 75000}},
        {"low ace score stops at the floor",
         "lvl",
         120000,
         {120000, 70000, 50000, 50000, 50000, 50000, 50000, 50000, 50000, 50000}},
        {"adventure",
         "_adventure",
         -1,
         {20000000, 17000000, 15500000, 14000000, 12500000, 11000000, 9500000, 8000000, 6500000, 5000000}},
        {"level without a start score",
         "lvl",
         -1,
         {300000, 290000, 280000, 270000, 260000, 250000, 240000, 230000, 220000, 210000}},
        {"adventure key matched exactly",
         "_ADVENTURE",
         -1,
         {300000, 290000, 280000, 270000, 260000, 250000, 240000, 230000, 220000, 210000}},
    };
    // The set drops duplicates, so its size counts the distinct default names. It also serves
    // below to check that filled-in names come from the same table.
    std::set<std::string> names;
    for (int i = 0; i < HighScoreMgr::DEFAULT_NAME_COUNT; i++)
        names.insert(HighScoreMgr::GetDefaultName(i));
    EXPECT_EQ(names.size(), 36u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting with an old entry that is marked new shows that filling replaces the contents
        // instead of adding to them.
        HighScoreMgr::ScoreList list{{"old", 5, true}};
        mMgr.FillDefaults(c.key, list, c.start);
        EXPECT_EQ(Scores(list), c.scores);
        for (const HighScoreEntry& e : list) {
            EXPECT_TRUE(names.count(e.mName)) << e.mName;
            EXPECT_FALSE(e.mNew);
        }
    }
}

// The keys are created out of order and in mixed case. Plain byte order would put "C" first, since
// 'C' is 67, '_' is 95 and 'b' is 98; the expected order compares them as lower case.
TEST_F(HighScoreMgrTest, WritesListsInKeyOrder)
{
    mMgr.GetScoreList("b", false, 1000)->assign({{"Bo", 7, true}});
    mMgr.GetScoreList("_adventure", false, -1)->assign({{"Al", 9, false}, {"Cy", 8, false}});
    mMgr.GetScoreList("C", false, 1000)->clear();

    Bytes expected;
    // The version comes first, then the number of lists. The empty list "C" is counted and written
    // too.
    PutLong(expected, 3);
    PutLong(expected, 3);
    PutList(expected, "_adventure", {{"Al", 9}, {"Cy", 8}});
    PutList(expected, "b", {{"Bo", 7}});
    PutList(expected, "C", {});

    DataSync sync;
    DataWriter* writer = sync.WriteToMemory(64);
    mMgr.Sync(sync);
    EXPECT_EQ(Bytes(writer->GetDataPtr(), writer->GetDataPtr() + writer->GetDataLen()), expected);

    ASSERT_TRUE(mMgr.Save());
    HighScoreMgr back;
    ASSERT_TRUE(back.Load());
    ASSERT_EQ(back.GetLists().size(), 3u);
    // Lookup ignores case, so "B" finds the list saved as "b". Its entry was marked new before
    // saving and comes back unmarked.
    EXPECT_EQ(back.GetLists().at("B")[0].mName, "Bo");
    EXPECT_FALSE(back.GetLists().at("B")[0].mNew);
    EXPECT_EQ(Scores(back.GetLists().at("_adventure")), (std::vector<int>{9, 8}));
}

// A damaged file makes Load return false but keeps what was read up to the damage. A version that
// is too old is not a failure: Load returns true with no lists.
TEST_F(HighScoreMgrTest, ReadingFiles)
{
    Bytes twice;
    PutLong(twice, 4);
    PutLong(twice, 2);
    PutList(twice, "Lvl", {{"a", 5}});
    PutList(twice, "lvl", {{"b", 3}});

    Bytes old;
    PutLong(old, 2);
    PutLong(old, 1);
    PutList(old, "lvl", {{"a", 5}});

    Bytes shortFile;
    PutLong(shortFile, 3);
    PutLong(shortFile, 2);
    PutList(shortFile, "one", {{"a", 5}});
    PutList(shortFile, "two", {{"b", 3}});
    // Cuts the last score in half. The key "two" and its count were already read, so that list
    // exists but stays empty.
    shortFile.resize(shortFile.size() - 2);

    Bytes hugeLists;
    PutLong(hugeLists, 3);
    PutLong(hugeLists, 0x7fffffff);

    Bytes hugeEntries;
    PutLong(hugeEntries, 3);
    PutLong(hugeEntries, 1);
    // Here the key is complete and just the entry count is impossible, so the list is expected to
    // exist without entries.
    PutString(hugeEntries, "lvl");
    PutLong(hugeEntries, 100000000);

    Bytes negative;
    PutLong(negative, 3);
    PutLong(negative, -1);

    struct Case
    {
        const char* name;
        Bytes bytes;
        bool loaded;
        std::map<std::string, std::vector<int>> lists;
    } cases[] = {
        {"later version, key met twice", twice, true, {{"lvl", {5, 3}}}},
        {"version too old", old, true, {}},
        {"short file keeps the lists before", shortFile, false, {{"one", {5}}, {"two", {}}}},
        {"list count beyond the data", hugeLists, false, {}},
        {"entry count beyond the data", hugeEntries, false, {{"lvl", {}}}},
        {"negative count", negative, false, {}},
    };
    // One manager loads the files in turn, so the cases also show that a load drops the lists
    // before it: the second case expects nothing although the first left "lvl".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteScoreFile(c.bytes);
        EXPECT_EQ(mMgr.Load(), c.loaded);
        std::map<std::string, std::vector<int>> lists;
        for (const auto& [key, list] : mMgr.GetLists())
            lists[StringToLower(key)] = Scores(list);
        EXPECT_EQ(lists, c.lists);
    }
}

// A failed load leaves no lists behind; defaults appear when a key is first asked for. An empty
// key gets null instead of a list.
TEST_F(HighScoreMgrTest, NoFileGivesDefaultsOnFirstUse)
{
    EXPECT_FALSE(mMgr.Load());
    EXPECT_TRUE(mMgr.GetLists().empty());
    HighScoreMgr::ScoreList* list = mMgr.GetScoreList("lvl", false, 500000);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->front().mScore, 500000);
    EXPECT_EQ(mMgr.GetScoreList("", false, 500000), nullptr);
}

TEST_F(HighScoreMgrTest, SubmittingIntoAFullList)
{
    HighScoreMgr::ScoreList& list = FullList("lvl");
    // The last entry holds 100, and a tie with it does not get in. A refused score leaves no new
    // mark, so asking for the list with true gives null, and no file is written.
    EXPECT_FALSE(mMgr.SubmitScore("LVL", "tie", 100, false, 1000));
    EXPECT_EQ(mMgr.GetScoreList("lvl", true, 1000), nullptr);
    EXPECT_FALSE(fs::exists(mFolder + "userdata/highscores.dat"));

    // 101 beats the last 100 and takes its place, keeping the list at ten.
    EXPECT_TRUE(mMgr.SubmitScore("LVL", "one more", 101, false, 1000));
    ASSERT_EQ(list.size(), 10u);
    EXPECT_EQ(list[9].mName, "one more");
    EXPECT_EQ(list[9].mScore, 101);
    EXPECT_TRUE(list[9].mNew);
    EXPECT_EQ(mMgr.GetScoreList("Lvl", true, 1000), &list);

    // An equal score goes below the entries that hold it; the earlier new mark clears.
    EXPECT_TRUE(mMgr.SubmitScore("lvl", "second", 900, false, 1000));
    EXPECT_EQ(list[1].mScore, 900);
    EXPECT_EQ(list[2].mName, "second");
    EXPECT_TRUE(list[2].mNew);
    EXPECT_FALSE(list[10 - 1].mNew);
    EXPECT_EQ(list.back().mScore, 200);

    // No test line calls Save here: the file read back was written by SubmitScore itself.
    HighScoreMgr saved;
    ASSERT_TRUE(saved.Load());
    EXPECT_EQ(Scores(saved.GetLists().at("lvl")), Scores(list));
}

// The mark set by hand must stay, so a score of zero or less has to be turned away before old
// marks are cleared. It must not create a list for an unknown key either.
TEST_F(HighScoreMgrTest, ScoresOfZeroOrLessChangeNothing)
{
    HighScoreMgr::ScoreList& list = FullList("lvl");
    list[3].mNew = true;
    for (int score : {0, -5}) {
        EXPECT_FALSE(mMgr.SubmitScore("lvl", "x", score, true, 1000));
        EXPECT_TRUE(list[3].mNew);
    }
    EXPECT_FALSE(mMgr.SubmitScore("fresh", "x", 0, false, 1000));
    EXPECT_EQ(mMgr.GetLists().count("fresh"), 0u);
}

// The second manager plays the part of another running copy that saved after this one made its
// lists. Passing true makes SubmitScore read the file before placing the score.
TEST_F(HighScoreMgrTest, ReloadTakesInAnotherRunsScores)
{
    HighScoreMgr other;
    other.GetScoreList("other", false, 1000);
    ASSERT_TRUE(other.SubmitScore("lvl", "them", 5000, false, 1000));

    mMgr.GetScoreList("lvl", false, 1000);
    EXPECT_TRUE(mMgr.SubmitScore("lvl", "me", 2000, true, 1000));
    const HighScoreMgr::ScoreList& list = mMgr.GetLists().at("lvl");
    EXPECT_EQ(list[0].mName, "them");
    EXPECT_FALSE(list[0].mNew);
    EXPECT_EQ(list[1].mName, "me");
    EXPECT_TRUE(list[1].mNew);
    EXPECT_EQ(mMgr.GetLists().count("other"), 1u);
}

TEST_F(HighScoreMgrTest, ReloadWithoutAFileKeepsTheListsInMemory)
{
    mMgr.GetScoreList("kept", false, 1000)->assign({{"mine", 42, false}});
    EXPECT_TRUE(mMgr.SubmitScore("lvl", "me", 2000, true, 1000));
    EXPECT_EQ(Scores(mMgr.GetLists().at("kept")), (std::vector<int>{42}));
}

// SubmitScore still returns true when saving fails: the result tells that the score was placed,
// not that it reached the disk.
TEST_F(HighScoreMgrTest, UnwritableFileKeepsTheLists)
{
    // A file where the folder should be: neither the folder nor the score file can be made.
    std::ofstream(mFolder + "userdata") << "x";
    EXPECT_FALSE(mMgr.Save());
    EXPECT_TRUE(mMgr.SubmitScore("lvl", "me", 2000, false, 1000));
    EXPECT_EQ(mMgr.GetLists().at("lvl")[0].mScore, 2000);
}

TEST_F(HighScoreMgrTest, CurrentLevelAceScoreStartsALevelList)
{
    bool haveLevel = false;
    // The source writes 400000 even when it returns false, so the first check shows that the value
    // is ignored then. The keys differ because a start score matters when a list is first made. A
    // start score passed in goes before the source, and adventure does not use it.
    mMgr.SetAceScoreSource([&haveLevel](int& ace) {
        ace = 400000;
        return haveLevel;
    });
    EXPECT_EQ(mMgr.GetScoreList("a", false, -1)->front().mScore, 300000);
    haveLevel = true;
    EXPECT_EQ(mMgr.GetScoreList("b", false, -1)->front().mScore, 400000);
    EXPECT_EQ(mMgr.GetScoreList("c", false, 123456)->front().mScore, 123456);
    EXPECT_EQ(mMgr.GetScoreList("_adventure", false, -1)->front().mScore, 20000000);
}

} // namespace

/*
 * Checks that stage definitions are read into stages, levels, dialogs, decals and tips, how random
 * levels are picked, and how level packs add to the built-in content. Text is written to a real
 * file and read by the stage manager, which passes challenge pages on to the trophy manager and
 * reports errors to a host that collects them. A failed read must leave nothing of itself behind.
 * The pack tests extend the same fixture with archives that are built on the spot and loaded on
 * top of two built-in stages.
 */
#include "game/data/StageMgr.h"

#include "foundation/PakWriter.h"
#include "foundation/Random.h"
#include "game/data/DefinitionFixture.h"
#include "game/data/PlayerInfo.h"
#include "game/data/TrophyMgr.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <unistd.h>

namespace {

using namespace Lumo;
using namespace DefinitionTest;

class StageMgrTest : public DefinitionFolderTest
{
protected:
    bool Read(const std::string& text) { return mStages.ReadGroups(Write("stages.cfg", text), false); }

    // The managers keep pointers to the members above them, so the declaration order matters: the
    // host is constructed first and destroyed last.
    FakeHost mHost;
    TrophyMgr mTrophies{&mHost};
    StageMgr mStages{&mHost, &mTrophies};
};

struct StageCase
{
    const char* what;
    const char* text;
    const char* error; // the whole error text, or null for a good read
    // Runs after a good read and looks at the result; rows that expect an error leave it null.
    std::function<void(const StageMgr&, const TrophyMgr&)> check;
};

// Error texts end with the file and a line counted from 1: in "dialog for a level not there" the
// Dialog is the third line, giving "stages.cfg:3". Stages are numbered from 1 in definitions, but
// the error shows the index counted from 0, so excluding stage 9 reports 8. An error in a
// challenge is reported at the line where its group closes.
const StageCase STAGE_CASES[] = {
    {"levels with and without their optional values",
     "Stage one {\n Name: \"Meadow\"\n Desc: \"Green\"\n Level: alpha\n Level: beta, \"Beta Bend\", "
     "250000\n}\n",
     nullptr,
     [](const StageMgr& m, const TrophyMgr&) {
         ASSERT_EQ(m.CountStages(false), 1);
         StageInfo& s = *m.GetStage(0);
         EXPECT_EQ(s.mName, "Meadow");
         EXPECT_EQ(s.mDesc, "Green");
         LevelInfo& a = *s.GetLevel(0);
         EXPECT_EQ(a.mDisplayName, "alpha");
         // The value when the definition gives no ace score. Likewise the display name falls back
         // to the file name and the unlock stage to -1.
         EXPECT_EQ(a.mAceScore, 999999);
         EXPECT_EQ(a.mUnlockStage, -1);
         LevelInfo& b = *m.FindLevel("BETA");
         EXPECT_EQ(b.mDisplayName, "Beta Bend");
         EXPECT_EQ(b.mAceScore, 250000);
         EXPECT_EQ(b.mLevelIndex, 1);
         EXPECT_EQ(b.mStageIndex, 0);
         EXPECT_FALSE(b.mFromLevelPack);
         // An index out of range gives null, so callers can probe for the end.
         EXPECT_EQ(s.GetLevel(2), nullptr);
         EXPECT_EQ(m.GetStage(1), nullptr);
         EXPECT_EQ(m.GetStage(-1), nullptr);
     }},
    {"level dialogs",
     "Stage {\n Level: a\n Level: b\n Dialog: 2, \"Mind the gap.\", \"Hello\", 3\n Dialog: 1, Just  talk, "
     "on\n}\n",
     nullptr,
     [](const StageMgr& m, const TrophyMgr&) {
         // Dialogs name a level by its position counted from 1, so 2 is the level at index 1. The
         // order of the Dialog lines does not matter, but the level must come before them.
         LevelInfo& b = *m.FindLevel("b");
         EXPECT_EQ(b.mDialogText, "Mind the gap.");
         EXPECT_EQ(b.mDialogTitle, "Hello");
         // The speaker is written as 3 and stored as index 2.
         EXPECT_EQ(b.mSpeakerStage, 2);
         LevelInfo& a = *m.FindLevel("a");
         EXPECT_EQ(a.mDialogText, "Just talk, on"); // running text takes the rest of the value
         EXPECT_EQ(a.mSpeakerStage, -1);
     }},
    {"story slots collect their lines",
     "Stage {\n StageDialog: 2, \"One.\", 1\n StageDialog: 2, \"Two.\"\n StageDialog: 5, Once upon a "
     "time\n}\n",
     nullptr,
     [](const StageMgr& m, const TrophyMgr&) {
         const StageInfo& s = *m.GetStage(0);
         // Slots are written as 1 to 5 and stored from index 0, so slot 2 is mStory[1]. Repeating
         // a slot adds a line to it.
         ASSERT_EQ(s.mStory[1].mLines.size(), 2u);
         EXPECT_EQ(s.mStory[1].mLines[0].mText, "One.");
         EXPECT_EQ(s.mStory[1].mLines[1].mText, "Two.");
         // The number written as 1 comes back as 1, unlike the speaker of a level dialog, which is
         // shifted down by one.
         EXPECT_EQ(s.mStory[1].GetSpeaker(), 1);
         EXPECT_EQ(s.mStory[4].mLines[0].mText, "Once upon a time");
         EXPECT_EQ(s.mStory[4].GetSpeaker(), -1);
         EXPECT_TRUE(s.mStory[0].IsEmpty());
     }},
    {"decals",
     "Stage {\n Decal: \"lamp\", 2, 0.5, 10, 20\n"
     " Decal: \"flag\", 1, bright, 3, 4, 5, 6, 7, 8, \"A flag\", \"b+curve\", \"b+two\"\n}\n",
     nullptr,
     [](const StageMgr& m, const TrophyMgr&) {
         const auto& decals = m.GetStage(0)->mDecals;
         ASSERT_EQ(decals.size(), 2u);
         EXPECT_EQ(decals[0].mImage, "lamp");
         EXPECT_FLOAT_EQ(decals[0].mEmitRateMod, 0.5f);
         EXPECT_EQ(decals[0].mY, 20);
         // The hover values are optional and stay 0 when left out. Once the first is given the
         // others are required, as the error rows further down show.
         EXPECT_EQ(decals[0].mHoverHeight, 0);
         // "bright" is not a number, and the rate falls back to 1 without an error.
         EXPECT_FLOAT_EQ(decals[1].mEmitRateMod, 1.0f);
         EXPECT_EQ(decals[1].mX, 3);
         EXPECT_EQ(decals[1].mHoverX, 5);
         EXPECT_EQ(decals[1].mHoverHeight, 8);
         EXPECT_EQ(decals[1].mText, "A flag");
         EXPECT_EQ(decals[1].mCurves[1], "b+two");
         EXPECT_EQ(decals[1].mCurves[2], "");
     }},
    {"random exclusion by stage and by name",
     "Stage {\n Level: a\n Level: b\n}\nStage {\n Level: c\n}\n"
     "ExcludeRandStages: 2\nExcludeRandLevels: a, b\nIncludeRandLevels: B\n",
     nullptr,
     [](const StageMgr& m, const TrophyMgr&) {
         EXPECT_TRUE(m.FindLevel("a")->mExcludedFromRandom);
         // The directives act in the order they are written, so the later include undoes the
         // exclusion of b. Stage 2 counts from 1 and is the one holding c.
         EXPECT_FALSE(m.FindLevel("b")->mExcludedFromRandom);
         EXPECT_TRUE(m.FindLevel("c")->mExcludedFromRandom);
     }},
    {"tips and credit pages",
     "Tip: \"t0\"\nCredit: \"Made by us\"\nCredit: \"newPage\"\nCredit: \"Art\"\nStage {\n}\nTip: \"t1\"\n",
     nullptr,
     [](const StageMgr& m, const TrophyMgr&) {
         EXPECT_EQ(m.GetTips(), (std::vector<std::string>{"t0", "t1"}));
         ASSERT_EQ(m.GetCreditPages().size(), 2u);
         EXPECT_EQ(m.GetCreditPages()[0], (std::vector<std::string>{"Made by us"}));
         // "newPage" both opens a page and stays on it as the first line.
         EXPECT_EQ(m.GetCreditPages()[1], (std::vector<std::string>{"newPage", "Art"}));
     }},
    {"a challenge page among the stages",
     "Stage {\n Level: a\n}\nPage Extra {\n Trophy T {\n  Id: 4\n  Levels: rand\n }\n}\n", nullptr,
     [](const StageMgr& m, const TrophyMgr& t) {
         EXPECT_EQ(m.CountStages(false), 1);
         // The page went to the trophy manager and is not counted among the stages.
         ASSERT_NE(t.GetTrophy(4), nullptr);
         EXPECT_EQ(t.GetPage(0)->mName, "Extra");
     }},
    {"dialog for a level not there", "Stage {\n Level: a\n Dialog: 2, \"x\"\n}\n",
     "Invalid level num. (stages.cfg:3)", nullptr},
    {"story slot below one", "Stage {\n StageDialog: 0, \"x\"\n}\n", "Invalid text num. (stages.cfg:2)",
     nullptr},
    {"story slot past five", "Stage {\n StageDialog: 6, \"x\"\n}\n", "Invalid text num. (stages.cfg:2)",
     nullptr},
    {"decal without layer", "Stage {\n Decal: \"lamp\"\n}\n", "No layer specified for decal. (stages.cfg:2)",
     nullptr},
    {"decal without emit rate", "Stage {\n Decal: \"lamp\", 1\n}\n",
     "No emit rate mod specified for decal. (stages.cfg:2)", nullptr},
    {"decal without x", "Stage {\n Decal: \"lamp\", 1, 1.0\n}\n",
     "No x pos specified for decal. (stages.cfg:2)", nullptr},
    {"decal without y", "Stage {\n Decal: \"lamp\", 1, 1.0, 5\n}\n",
     "No y pos specified for decal. (stages.cfg:2)", nullptr},
    {"decal hover without y", "Stage {\n Decal: \"lamp\", 1, 1.0, 5, 6, 7\n}\n",
     "No hover y specified for decal. (stages.cfg:2)", nullptr},
    {"decal hover without height", "Stage {\n Decal: \"lamp\", 1, 1.0, 5, 6, 7, 8, 9\n}\n",
     "No hover height specified for decal. (stages.cfg:2)", nullptr},
    {"excluded stage number past the stages", "Stage {\n}\nStage {\n}\nStage {\n}\nExcludeRandStages: 1, 9\n",
     "Stage not found: 8 (stages.cfg:7)", nullptr},
    {"excluded level not there", "Stage {\n Level: a\n}\nExcludeRandLevels: a, zz\n",
     "Level not found: zz (stages.cfg:4)", nullptr},
    {"unknown key in a stage", "Stage {\n Bogus: 1\n}\n", "Unexpected Key - Bogus (stages.cfg:2)", nullptr},
    {"unknown top-level key", "Stage {\n}\nBogus: 1\n", "Unexpected Key - Bogus (stages.cfg:3)", nullptr},
    {"unknown group", "Stage {\n}\nBonus {\n}\n", "Unexpected Group - Bonus (stages.cfg:3)", nullptr},
    {"group inside a stage", "Stage {\n Stage {\n }\n}\n", "Unexpected Group - Stage (stages.cfg:2)",
     nullptr},
    {"ace score not a number", "Stage {\n Level: a, \"A\", lots\n}\n", "Expecting Integer (stages.cfg:2)",
     nullptr},
    {"error inside a challenge page", "Page P {\n Trophy T {\n  Id: 0\n }\n}\n",
     "Must specifty trophy id. (stages.cfg:4)", nullptr},
};

TEST_F(StageMgrTest, DefinitionSnippets)
{
    for (const StageCase& c : STAGE_CASES) {
        SCOPED_TRACE(c.what);
        mHost.mErrors.clear();
        // The managers are shared by all rows, so whatever a row added has to go before the next
        // one; otherwise an id or level could carry over.
        mTrophies.Clear();
        mStages.Clear();
        bool ok = Read(c.text);
        if (!c.error) {
            ASSERT_TRUE(ok) << mStages.GetLastError();
            EXPECT_TRUE(mHost.mErrors.empty());
            // A failed ASSERT inside the check leaves that function only, and the loop goes on
            // with the next row.
            c.check(mStages, mTrophies);
            continue;
        }
        EXPECT_FALSE(ok);
        EXPECT_EQ(mStages.GetLastError(), c.error);
        EXPECT_EQ(mHost.mErrors, std::vector<std::string>{std::string("Stage error: ") + c.error});
        // Holds although several of these texts contain a good level ahead of the bad line: a
        // failed read drops what it had already taken in.
        EXPECT_EQ(mStages.CountStages(false), 0);
        EXPECT_EQ(mStages.CountLevels(false), 0);
    }
}

TEST_F(StageMgrTest, AMissingFileIsAnError)
{
    EXPECT_FALSE(mStages.ReadGroups(mFolder + "none.cfg", false));
    // Compares the beginning only, since the text after the path is not fixed here.
    EXPECT_EQ(mStages.GetLastError().rfind("Unable to open file: " + mFolder + "none.cfg", 0), 0u);
}

TEST_F(StageMgrTest, ReadsWithoutAnApplication)
{
    // Has neither a host nor a trophy manager. The challenge in the page refers to a level that
    // does not exist, and the read still succeeds.
    StageMgr alone;
    ASSERT_TRUE(alone.ReadGroups(Write("s.cfg", "Stage {\n Level: a\n}\nPage P {\n Trophy T {\n  Id: 1\n"
                                                "  Levels: nowhere\n }\n}\n"),
                                 false))
        << alone.GetLastError();
    EXPECT_EQ(alone.CountLevels(true), 1);
    // Without a cast every character name is unknown.
    EXPECT_FALSE(alone.ReadGroups(
        Write("t.cfg", "Page P {\n Trophy T {\n  Id: 1\n  Characters: Noctra\n }\n}\n"), false));
    EXPECT_EQ(alone.GetLastError(), "Character not found: Noctra (t.cfg:4)");
}

TEST_F(StageMgrTest, TipsCycle)
{
    EXPECT_EQ(mStages.GetCyclicString(3), "");
    std::string text;
    for (int i = 0; i < 7; i++)
        text += "Tip: \"tip" + std::to_string(i) + "\"\n";
    ASSERT_TRUE(Read(text));
    // The index wraps around the number of tips: 9 mod 7 is 2. Without tips the result was an
    // empty string.
    EXPECT_EQ(mStages.GetCyclicString(9), "tip2");
    EXPECT_EQ(mStages.GetCyclicString(-1), "tip3"); // taken unsigned: 4294967295 mod 7
}

// Names the levels by position: StagesOf(2, 5) yields s0l0 to s1l4, ten levels in two stages.
std::string StagesOf(int stages, int levels)
{
    std::string text;
    for (int s = 0; s < stages; s++) {
        text += "Stage {\n";
        for (int l = 0; l < levels; l++)
            text += " Level: s" + std::to_string(s) + "l" + std::to_string(l) + "\n";
        text += "}\n";
    }
    return text;
}

TEST_F(StageMgrTest, RandomPicksRestForTheGap)
{
    ASSERT_TRUE(Read(StagesOf(3, 5)));
    std::vector<int> picks[2];
    for (auto& run : picks) {
        // Both steps are needed to repeat a run: the seed resets the generator, and
        // ResetLevelOrder forgets which levels were picked.
        SeedRandom(99);
        mStages.ResetLevelOrder();
        int stage = -1;
        int level = -1;
        for (int i = 0; i < 60; i++) {
            // The limits are the last stage and level, both included, so the choice is among 15
            // levels. The gap of 10 leaves enough of them free.
            mStages.PickRandomLevel(2, 4, stage, level, false, 10, true);
            // Turns stage and level into one number from 0 to 14, as there are five levels to a
            // stage.
            run.push_back(stage * 5 + level);
        }
    }
    EXPECT_EQ(picks[0], picks[1]); // the seeded generator gives the same picks again
    // A gap of 10 means a level may come back at the tenth pick after it. Pick 20 is therefore
    // compared with picks 11 to 19, and early picks with those there are.
    for (size_t i = 0; i < picks[0].size(); i++)
        for (size_t j = i >= 9 ? i - 9 : 0; j < i; j++)
            ASSERT_NE(picks[0][i], picks[0][j]) << "pick " << i << " repeats pick " << j;
    // Not 120: resetting the order before the second run put the counter back to 0.
    EXPECT_EQ(mStages.GetPickCounter(), 60);
}

TEST_F(StageMgrTest, RandomPicksStartOverWhenEveryLevelRested)
{
    // Four levels remain for a gap of 10, so the choice runs dry after four picks and has to start
    // over.
    ASSERT_TRUE(Read(StagesOf(1, 5) + "ExcludeRandLevels: s0l4\n"));
    SeedRandom(7);
    int stage = -1;
    int level = -1;
    std::set<int> seen;
    for (int i = 0; i < 20; i++) {
        int before = level;
        mStages.PickRandomLevel(0, 4, stage, level, true, 10, true);
        // Must hold across a restart too, when the level just played would otherwise be free
        // again.
        EXPECT_NE(level, before);
        EXPECT_NE(level, 4);
        EXPECT_EQ(stage, 0);
        seen.insert(level);
        // The counter starts again with the order, so it cannot pass the four levels available.
        EXPECT_LE(mStages.GetPickCounter(), 4);
    }
    EXPECT_EQ(seen.size(), 4u);

    // Without retry nothing is picked once all rested, and the position stays.
    mStages.ResetLevelOrder();
    stage = 0;
    level = 0;
    // Two levels and three attempts. The first avoids the current level 0 and picks 1, the second
    // picks 0, and the third finds both resting and leaves the counter at 2 and the level at 0.
    for (int i = 0; i < 3; i++)
        mStages.PickRandomLevel(0, 1, stage, level, true, 10, false);
    EXPECT_EQ(mStages.GetPickCounter(), 2);
    EXPECT_EQ(level, 0);
}

// A random unlocked level is one level selection shows unlocked: passed in the adventure, never the level
// the adventure has reached; a player who has passed none gets none.
TEST_F(StageMgrTest, UnlockedPicksAreTheLevelsLevelSelectionShowsUnlocked)
{
    ASSERT_TRUE(Read(StagesOf(3, 5)));
    struct Case
    {
        int highestStage, highestLevel;
        // How many levels can be picked: with five to a stage, reaching stage 1 and level 3 gives
        // 5 + 3 = 8. A stage past the last one, as in the row with 12, unlocks the 15 there are.
        size_t unlocked;
    } cases[] = {{0, 0, 0}, {0, 1, 1}, {1, 0, 5}, {1, 3, 8}, {2, 4, 14}, {12, 0, 15}};
    for (const Case& c : cases) {
        PlayerInfo profile;
        profile.mHighestStage = c.highestStage;
        profile.mHighestLevel = c.highestLevel;
        mStages.ResetLevelOrder();
        SeedRandom(7);
        std::set<std::string> seen;
        for (int i = 0; i < 200; i++) {
            LevelInfo* level = mStages.PickRandomLevelInfo(false, profile);
            if (c.unlocked == 0) {
                // The message is put together only if the expectation fails, so level is not null
                // when its name is read.
                EXPECT_EQ(level, nullptr) << level->mFileName;
                continue;
            }
            ASSERT_NE(level, nullptr) << c.highestStage << "-" << c.highestLevel;
            EXPECT_TRUE(profile.IsLevelUnlocked(level->mStageIndex, level->mLevelIndex))
                << c.highestStage << "-" << c.highestLevel << " picked " << level->mFileName;
            seen.insert(level->mFileName);
        }
        // The 200 picks have to reach each unlocked level and no other.
        EXPECT_EQ(seen.size(), c.unlocked) << c.highestStage << "-" << c.highestLevel;
    }
}

// Level packs: archives in "levelpacks" under the program folder, read through the pak layer.
class LevelPackTest : public StageMgrTest
{
protected:
    void SetUp() override
    {
        StageMgrTest::SetUp();
        // Given a null buffer, getcwd allocates one itself, which is why it is freed here.
        char* cwd = getcwd(nullptr, 0);
        mOldDir = cwd;
        free(cwd);
        // Archive entries are found by their path relative to the working folder, as the game runs.
        ASSERT_EQ(chdir(mFolder.c_str()), 0);
        mHost.mProgramFolder = mFolder;
        mHost.mUseFileLayer = true;
        std::filesystem::create_directories(mFolder + "levelpacks");
        // The built-in content the pack tests count from: two stages with ten levels, and one
        // challenge with id 1.
        ASSERT_TRUE(mStages.ReadGroups(Write("levels/stages.cfg", StagesOf(2, 5)), false));
        ASSERT_TRUE(
            mTrophies.ReadFile(Write("levels/trophy.cfg", "Page Main {\n Trophy A {\n  Id: 1\n }\n}\n")));
    }
    // The working folder belongs to the whole process, so later tests would start in the wrong
    // place without this.
    void TearDown() override { ASSERT_EQ(chdir(mOldDir.c_str()), 0); }

    // Stores the definitions under the given name, plus a three-byte file for the level called
    // after the pack. Other levels named in the definitions have no file, which does not stop the
    // pack from loading.
    void MakePack(const std::string& name, const std::string& storedCfgName, const std::string& definitions)
    {
        PakWriter writer;
        ASSERT_TRUE(
            writer.AddEntry(storedCfgName, std::vector<uint8_t>(definitions.begin(), definitions.end()), 0));
        ASSERT_TRUE(writer.AddEntry("levelpacks\\" + name + "_l1.dat", {1, 2, 3}, 0));
        ASSERT_TRUE(writer.WriteFile(mFolder + "levelpacks/" + name + ".pak")) << writer.GetLastError();
    }

    std::string PackPath(const std::string& name) const
    {
        // Drops the final slash of the folder and joins the rest with backslashes, the form in
        // which the manager lists a pack: "/tmp/x/" gives "/tmp/x\levelpacks\extra.pak".
        return mFolder.substr(0, mFolder.size() - 1) + "\\levelpacks\\" + name + ".pak";
    }

    std::string mOldDir;
};

TEST_F(LevelPackTest, APackAddsItsStagesAndChallenges)
{
    // Stored in another letter case: names inside packs are looked up as the pak layer keys them.
    MakePack("extra", "LEVELPACKS\\EXTRA.CFG",
             "Stage {\n Name: \"Bonus\"\n Level: extra_l1, \"First\", 5000, 3\n Level: extra_l2\n"
             " Dialog: 1, \"Welcome.\", \"Hi\", 2\n}\n"
             "Page Pack {\n Trophy P {\n  Id: 50\n  Levels: extra_l1\n }\n}\n");
    mStages.LoadLevelPacks();
    EXPECT_EQ(mStages.GetLoadedPacks(), std::vector<std::string>{PackPath("extra")})
        << mStages.GetLastError();
    EXPECT_TRUE(mStages.GetFailedPacks().empty());
    EXPECT_EQ(mStages.CountStages(false), 3);
    // Passing true leaves out what came from packs, so this stays at the built-in two while the
    // full count is three.
    EXPECT_EQ(mStages.CountStages(true), 2);
    EXPECT_EQ(mStages.CountLevels(true), 10);
    EXPECT_TRUE(mStages.GetStage(2)->mFromLevelPack);
    LevelInfo& first = *mStages.FindLevel("extra_l1");
    EXPECT_TRUE(first.mFromLevelPack);
    // Pack stages are appended after the built-in ones, so the indexes 0 and 1 do not move.
    EXPECT_EQ(first.mStageIndex, 2);
    EXPECT_EQ(first.mUnlockStage, 3);
    EXPECT_EQ(first.mSpeakerStage, 1);
    ASSERT_NE(mTrophies.GetTrophy(50), nullptr);
    EXPECT_TRUE(mTrophies.GetTrophy(50)->mFromLevelPack);
    EXPECT_EQ(mTrophies.CountTrophies(true), 1);
    EXPECT_EQ(mTrophies.CountTrophies(false), 2);

    // Loading again reads no pack twice.
    mStages.LoadLevelPacks();
    EXPECT_EQ(mStages.CountStages(false), 3);
}

TEST_F(LevelPackTest, AFailedPackLeavesTheBuiltInContentAlone)
{
    // The bad key is on the ninth line. Before it the exclusion, the challenge and a level have
    // already been taken in, so the checks below show that each of them is undone.
    MakePack("broken", "levelpacks\\broken.cfg",
             "ExcludeRandLevels: s0l0\nPage Pack {\n Trophy P {\n  Id: 60\n }\n}\n"
             "Stage {\n Level: broken_l1\n Bogus: 1\n}\n");
    std::ofstream(mFolder + "levelpacks/junk.pak") << "not an archive";
    mStages.LoadLevelPacks();

    // The junk file is not listed: it could not be mounted, which is kept apart from a pack whose
    // definitions fail.
    EXPECT_EQ(mStages.GetFailedPacks(), std::vector<std::string>{PackPath("broken")});
    EXPECT_EQ(mHost.mBrokenPacks, mStages.GetFailedPacks());
    EXPECT_EQ(mHost.mErrors, std::vector<std::string>{"Stage error: Unexpected Key - Bogus (broken.cfg:9)"});
    EXPECT_TRUE(mStages.GetLoadedPacks().empty());
    EXPECT_EQ(mStages.CountStages(false), 2);
    EXPECT_EQ(mStages.CountLevels(false), 10);
    EXPECT_EQ(mStages.FindLevel("broken_l1"), nullptr);
    // The pack had excluded a built-in level, and that change has to be reverted too.
    EXPECT_FALSE(mStages.FindLevel("s0l0")->mExcludedFromRandom);
    EXPECT_EQ(mTrophies.GetTrophy(60), nullptr);
    EXPECT_EQ(mTrophies.GetPageCount(), 1);

    // A failed pack is not read again; one that did not mount is tried again.
    mStages.LoadLevelPacks();
    // Still one report after the second call, so the broken pack was skipped.
    EXPECT_EQ(mHost.mBrokenPacks.size(), 1u);
}

// A pack's level names are joined to the levels folder: one that leads anywhere else fails the pack.
TEST_F(LevelPackTest, ALevelNameThatLeavesTheLevelsFolderFailsThePack)
{
    const char* names[] = {"../../secret", "/etc/secret", "sub\\..\\..\\secret", "C:\\secret", "a//b", "."};
    int i = 0;
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const std::string pack = "bad" + std::to_string(i++);
        std::string quoted;
        // Doubles the backslashes, because the quoted value in a definition treats a backslash as
        // an escape.
        for (const char* c = name; *c != 0; ++c)
            quoted += *c == '\\' ? std::string("\\\\") : std::string(1, *c);
        MakePack(pack, "levelpacks\\" + pack + ".cfg", "Stage {\n Level: \"" + quoted + "\"\n}\n");
        // Earlier packs are not read again, so the last error belongs to the pack just made.
        mStages.LoadLevelPacks();
        EXPECT_EQ(mStages.FindLevel(name), nullptr);
        ASSERT_FALSE(mHost.mErrors.empty());
        EXPECT_NE(mHost.mErrors.back().find("Invalid level name"), std::string::npos) << mHost.mErrors.back();
    }
    // Level names inside a challenge are held to the same rule as those of a stage.
    MakePack("badtrophy", "levelpacks\\badtrophy.cfg",
             "Page Pack {\n Trophy P {\n  Id: 70\n  Levels: \"../../secret\"\n }\n}\n");
    mStages.LoadLevelPacks();
    EXPECT_EQ(mTrophies.GetTrophy(70), nullptr);
    // Six packs from the list of names and the one with the challenge.
    EXPECT_EQ(mStages.GetFailedPacks().size(), 7u);
    EXPECT_EQ(mStages.CountStages(false), 2);

    // A subfolder and a blank are allowed as long as the path stays below the levels folder. The
    // failures before do not keep this pack from loading.
    MakePack("fine", "levelpacks\\fine.cfg", "Stage {\n Level: \"fine_l1\"\n Level: \"sub/fine l2\"\n}\n");
    mStages.LoadLevelPacks();
    EXPECT_NE(mStages.FindLevel("sub/fine l2"), nullptr) << mStages.GetLastError();
}

TEST_F(LevelPackTest, ATruncatedArchiveAddsNothing)
{
    MakePack("cut", "levelpacks\\cut.cfg", "Stage {\n Level: cut_l1\n}\n");
    const std::string file = mFolder + "levelpacks/cut.pak";
    // The definitions inside were valid, so the five bytes cut from the end are the sole reason
    // that nothing is added.
    std::filesystem::resize_file(file, std::filesystem::file_size(file) - 5);
    mStages.LoadLevelPacks();
    EXPECT_EQ(mStages.FindLevel("cut_l1"), nullptr);
    EXPECT_EQ(mStages.CountStages(false), 2);
    EXPECT_TRUE(mStages.GetLoadedPacks().empty());
}

TEST_F(LevelPackTest, APackCannotTakeABuiltInChallengeId)
{
    MakePack("clash", "levelpacks\\clash.cfg", "Page Pack {\n Trophy P {\n  Id: 1\n }\n}\n");
    mStages.LoadLevelPacks();
    EXPECT_EQ(mStages.GetFailedPacks().size(), 1u);
    EXPECT_EQ(mStages.GetLastError(), "Id already exists: 1 (clash.cfg:4)");
    // Id 1 still leads to the built-in challenge, so the pack did not replace it.
    EXPECT_FALSE(mTrophies.GetTrophy(1)->mFromLevelPack);
}

} // namespace

/*
 * Tests the data set rules twice: on small definition texts made here, and on a real data set when
 * the environment names one. The fixture half writes the texts to files, loads them through the
 * real managers and hands those to the rules; one good set must give no faults, and each altered
 * set must give the fault it was built for. The second half does the same with the files of the
 * named folder, which has to be the working folder while it loads.
 */
#include "game/data/DataSetRules.h"

#include "app/LumoAppBase.h"
#include "foundation/ConfigParser.h"
#include "game/data/DefinitionFixture.h"
#include "game/data/GameFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

namespace {

using namespace Lumo;
using namespace DefinitionTest;

// Gives levels prefix0 to prefix4 and a line for story slots 1 to 5. The extra text lands before
// the closing brace, so a case can add a sixth level or another dialog to an otherwise good stage.
std::string Stage(const std::string& prefix, const std::string& extra = "")
{
    std::string text = "Stage {\n Name: \"" + prefix + "\"\n";
    for (int l = 0; l < 5; l++)
        text += " Level: " + prefix + std::to_string(l) + "\n";
    for (int slot = 1; slot <= 5; slot++)
        text += " StageDialog: " + std::to_string(slot) + ", \"Line " + std::to_string(slot) + ".\"\n";
    return text + extra + "}\n";
}

// Each challenge lists the given level and "rand", a special name that needs no file, so only the
// first can be reported missing.
std::string Page(int challenges, const std::string& level = "a0")
{
    std::string text = "Page Main {\n";
    for (int i = 1; i <= challenges; i++)
        text += " Trophy T" + std::to_string(i) + " {\n  Id: " + std::to_string(i) + "\n  Levels: " + level +
                ", rand\n }\n";
    return text + "}\n";
}

class DataSetRulesTest : public DefinitionFolderTest
{
protected:
    std::vector<std::string> CheckFixture(const std::string& stagesText, const std::string& trophyText)
    {
        // No host: level names are left to the rules.
        TrophyMgr trophies;
        StageMgr stages(nullptr, &trophies);
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(trophies.ReadFile(Write("trophy.cfg", trophyText))) << trophies.GetLastError();
        EXPECT_TRUE(stages.ReadGroups(Write("stages.cfg", stagesText), false)) << stages.GetLastError();
        // Only names starting with a or b count as existing, in "levels" alone. That makes "c0"
        // and "zz" missing without touching the disk.
        return DataSetRules::Check(stages, trophies, [](const std::string& path) {
            return path.rfind("levels\\a", 0) == 0 || path.rfind("levels\\b", 0) == 0;
        });
    }
};

TEST_F(DataSetRulesTest, AFixtureThatMeetsTheRules)
{
    EXPECT_EQ(CheckFixture(Stage("a") + Stage("b"), Page(5)), std::vector<std::string>{});
}

TEST_F(DataSetRulesTest, EachRuleCatchesItsFault)
{
    struct Case
    {
        std::string stages;
        std::string trophies;
        std::string fault;
    };
    // Each row breaks a good pair of stages or a page in one way. In the last one the added line
    // is spoken by slot 3, which CharacterOfSlot maps to character 5, above the last portrait 3.
    const Case cases[] = {
        {Stage("a"), Page(5), "built-in stages: 1"},
        {Stage("a") + Stage("b", " Level: b9\n"), Page(5), "stage 2 levels: 6"},
        {Stage("a") + Stage("b") + Stage("a"), Page(5), "built-in stages: 3"},
        {Stage("a") + "Stage {\n Level: b0\n Level: b1\n Level: b2\n Level: b3\n Level: b4\n}\n", Page(5),
         "stage 2 story slot 1 empty"},
        {Stage("a") + Stage("c"), Page(5), "stage 2 level file missing: c0"},
        {Stage("a") + Stage("b"), Page(4), "challenges on page 1: 4"},
        {Stage("a") + Stage("b"), Page(5, "zz"), "challenge 1 level file missing: zz"},
        {Stage("a") + Stage("b", " StageDialog: 2, \"Who?\", 3\n"), Page(5),
         "stage character without a portrait: 5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        std::vector<std::string> faults = CheckFixture(c.stages, c.trophies);
        // Looks for the fault among the others, as one defect can break several rules: a single
        // stage also leaves character 3 without a stage.
        EXPECT_NE(std::find(faults.begin(), faults.end(), c.fault), faults.end())
            << testing::PrintToString(faults);
    }
}

// The cast as the data set defines it: "Character" groups of "characters/characters.cfg", numbered in order.
struct DataSetHost : GameDataHost
{
    DataSetHost()
    {
        ConfigParser parser(false);
        // The path is relative, so the working folder has to be set before this object is made.
        // Without the file the cast stays empty and every lookup gives -1.
        if (!parser.OpenFile("characters/characters.cfg", false))
            return;
        while (parser.NextItem())
            if (parser.GetItemKind() == ConfigParser::ItemGroupStart && parser.GetGroupDepth() == 1 &&
                StrEqualsNoCase(parser.GetGroupType(), "Character"))
                mCast.push_back(TrimValueBlanks(parser.GetGroupName()));
    }
    // Ignores case and gives the position in the file, counted from 0; with duplicate names the
    // first wins.
    int FindCharacter(const std::string& name) override
    {
        for (size_t i = 0; i < mCast.size(); i++)
            if (StrEqualsNoCase(mCast[i], name))
                return static_cast<int>(i);
        return -1;
    }
    std::vector<std::string> mCast;
};

// The game's own data set, where the build has one: VEXILORB_DATA names its folder.
TEST(DataSetTest, TheShippedDefinitionsMeetTheRules)
{
    const char* folder = std::getenv("VEXILORB_DATA");
    if (!folder || !*folder)
        GTEST_SKIP() << "VEXILORB_DATA is not set";
    // With a null buffer getcwd allocates the result, so it is copied and freed here.
    char* cwd = getcwd(nullptr, 0);
    std::string oldDir = cwd;
    free(cwd);
    ASSERT_EQ(chdir(folder), 0);

    LumoAppBase app;
    DataSetHost host;
    TrophyMgr trophies(&host);
    StageMgr stages(&host, &trophies);
    // The checks from here to the end are EXPECTs, so a failure still reaches the chdir that
    // restores the working folder for later tests.
    EXPECT_TRUE(trophies.Load()) << trophies.GetLastError();
    EXPECT_TRUE(stages.Load()) << stages.GetLastError();
    // Stages from packs are skipped by the stage rules, but a pack that fails to load is still a
    // failure here.
    stages.LoadLevelPacks();
    EXPECT_TRUE(stages.GetFailedPacks().empty()) << stages.GetLastError();
    EXPECT_EQ(DataSetRules::Check(stages, trophies,
                                  [](const std::string& path) { return GameFiles::Exists(path); }),
              std::vector<std::string>{});
    ASSERT_EQ(chdir(oldDir.c_str()), 0);
}

} // namespace

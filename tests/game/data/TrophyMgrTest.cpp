/*
 * Table-driven tests that feed short definition texts to TrophyMgr and compare either the parsed
 * challenge or the error message. Each text is written to trophy.cfg and read through one
 * TrophyMgr that the cases of a test share, so results of an earlier case must not leak into a
 * later one. In the first table, a case that should succeed inspects challenge 1 through a
 * callback, while a failing one pins the message and what the host was told. The second test
 * covers page structure, ids and lookups.
 */
#include "game/data/TrophyMgr.h"

#include "game/data/DefinitionFixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace Lumo;
using namespace DefinitionTest;

class TrophyMgrTest : public DefinitionFolderTest
{
protected:
    void SetUp() override
    {
        DefinitionFolderTest::SetUp();
        // These two files back the Levels cases: "meadow" is found in levels and "packed" in
        // levelpacks, while "gone" matches neither and must be refused.
        mHost.mFiles = {"levels\\meadow.dat", "levelpacks\\packed.dat"};
    }
    // One page with one challenge (id 1) whose keys start on line 5.
    bool ReadKeys(const std::string& keys)
    {
        return Read("Page Main {\n SmallDesc: \"page small\"\n Trophy T1 {\n  Id: 1\n" + keys + " }\n}\n");
    }
    bool Read(const std::string& text) { return mTrophies.ReadFile(Write("trophy.cfg", text)); }
    // Dereferences the lookup unchecked, so call it only after a read that succeeded and defined
    // id 1.
    const TrophyInfo& First() const { return *mTrophies.GetTrophy(1); }

    // Declared before mTrophies, which keeps its address, so the host is destroyed after the
    // manager.
    FakeHost mHost;
    TrophyMgr mTrophies{&mHost};
};

// A null error means the keys must be accepted and check is run on the result. Otherwise the read
// must fail, and check stays null because it is never called.
struct KeyCase
{
    const char* keys;
    const char* error;
    std::function<void(const TrophyInfo&)> check;
};

// Stops before the line number, so one constant serves both difficulty cases; the test compares
// errors as prefixes.
const char* const DIFFICULTY_ERROR = "OpponentDifficulty must have same number of entries as the number of "
                                     "opponents.  And be specified second. (trophy.cfg:";

const KeyCase KEY_CASES[] = {
    {"  Powerups: Guide\n", nullptr, [](const TrophyInfo& t) { EXPECT_EQ(t.mPowerupCounts[1], 2); }},
    {"  Powerups: Guide=3\n", nullptr, [](const TrophyInfo& t) { EXPECT_EQ(t.mPowerupCounts[1], 4); }},
    {"  Powerups: guide, Guide=zz, FIREBALL=10\n", nullptr,
     [](const TrophyInfo& t) {
         // Each entry adds its count plus one, and repeated names add up. "guide" gives 1 + 1, and
         // "Guide=zz", whose count is unreadable, also gives 2, so the total is 4. FIREBALL=10 is
         // 16 + 1 = 17.
         EXPECT_EQ(t.mPowerupCounts[1], 4);
         EXPECT_EQ(t.mPowerupCounts[12], 17); // the count is hexadecimal
     }},
    {"  Powerups: MagicHat=3, TripleScore\n", nullptr,
     [](const TrophyInfo& t) {
         // These two have counters of their own without the extra one: MagicHat=3 stores 3 and a
         // bare TripleScore stores 1.
         EXPECT_EQ(t.mMagicHatCount, 3);
         EXPECT_EQ(t.mTripleScoreCount, 1);
     }},
    {"  Powerups: Guide, Bogus\n", "Powerup not found: Bogus (trophy.cfg:5)", nullptr},
    {"  StyleShots: LongShot, longshot, ShockItToMe\n", nullptr,
     [](const TrophyInfo& t) {
         // Names match in either case and a repeat raises the count, so LongShot stands at 2 and
         // the total is 2 + 1 = 3.
         EXPECT_EQ(t.mStyleShotReqs[0], 2);
         EXPECT_EQ(t.mStyleShotReqs[23], 1);
         EXPECT_EQ(t.GetRequirementTotal(), 3);
     }},
    {"  StyleShots: LongShot, Bogus\n", "Style Shot not found: Bogus (trophy.cfg:5)", nullptr},
    // Lists hold the slot that shows the character: Noctra, character 3, is slot 1.
    {"  Characters: None, Rand, Noctra, tamble\n", nullptr,
     [](const TrophyInfo& t) {
         // None and Rand are accepted beside real names and give -2 and 11. The written order is
         // kept.
         EXPECT_EQ(t.mCharacters, (std::vector<int>{-2, 11, 1, 0}));
     }},
    {"  Characters: Ghost\n", "Character not found: Ghost (trophy.cfg:5)", nullptr},
    {"  Opponents: Tamble, Noctra\n  OpponentDifficulty: 1, -1\n", nullptr,
     [](const TrophyInfo& t) {
         // Difficulties pair with opponents by position. ASSERT_EQ leaves the callback here if the
         // count is wrong, before the pointers below are dereferenced.
         ASSERT_EQ(t.mOpponents.size(), 2u);
         EXPECT_EQ(t.GetOpponent(0)->mSlot, 0);
         EXPECT_EQ(t.GetOpponent(0)->mDifficulty, 1);
         // Index 5 is beyond the two entries yet still yields the second opponent; only the
         // negative index gives null.
         EXPECT_EQ(t.GetOpponent(5), t.GetOpponent(1));
         EXPECT_EQ(t.GetOpponent(1)->mSlot, 1);
         EXPECT_EQ(t.GetOpponent(1)->mDifficulty, -1);
         EXPECT_EQ(t.GetOpponent(-1), nullptr);
     }},
    {"  Opponents: Ghost\n", "Character not found: Ghost (trophy.cfg:5)", nullptr},
    {"  OpponentDifficulty: 1\n  Opponents: Tamble\n", DIFFICULTY_ERROR, nullptr},
    {"  Opponents: Tamble, Noctra\n  OpponentDifficulty: 1, 2, 3\n", DIFFICULTY_ERROR, nullptr},
    {"  ScoreReq: 100000\n", nullptr,
     [](const TrophyInfo& t) {
         EXPECT_EQ(t.mScoreReq, 100000);
         EXPECT_FALSE(t.mScoreReset);
     }},
    {"  ScoreCeil: 0\n  Balls: 5\n  Lives: 0x3\n", nullptr,
     [](const TrophyInfo& t) {
         // A ceiling of 0 turns the reset flag on without a ScoreReset key, whereas ScoreReq above
         // leaves it off.
         EXPECT_TRUE(t.mScoreReset);
         EXPECT_EQ(t.mBalls, 5);
         EXPECT_EQ(t.mLives, 3);
     }},
    {"  ScoreCeil: 900\n  ScoreReset: y\n  NoGreens: true\n  NoFreeballs: n\n", nullptr,
     [](const TrophyInfo& t) {
         EXPECT_EQ(t.mScoreCeil, 900);
         EXPECT_TRUE(t.mScoreReset);
         EXPECT_TRUE(t.mNoGreens);
         EXPECT_FALSE(t.mNoFreeballs);
     }},
    {"  NoGreens: maybe\n", "Expecting Boolean (trophy.cfg:5)", nullptr},
    {"  GravityMod: 0.5\n  ProjSpeedMod: fast\n  Desc: \"Go\"\n", nullptr,
     [](const TrophyInfo& t) {
         EXPECT_FLOAT_EQ(t.mGravityMod, 0.5f);
         // An unreadable number is no error here; the modifier ends up as 1.
         EXPECT_FLOAT_EQ(t.mProjSpeedMod, 1.0f);
         EXPECT_EQ(t.mDesc, "Go");
         // The challenge has no SmallDesc of its own, so it takes the one ReadKeys gives the page.
         EXPECT_EQ(t.mSmallDesc, "page small");
     }},
    {"  Levels: meadow, rand, RAND2, Pick, packed\n", nullptr,
     [](const TrophyInfo& t) {
         // rand, RAND2 and Pick pass although no such level file exists, and their spelling is
         // kept.
         EXPECT_EQ(t.mLevels, (std::vector<std::string>{"meadow", "rand", "RAND2", "Pick", "packed"}));
     }},
    {"  Levels: meadow, gone\n", "Level file not found: gone (trophy.cfg:5)", nullptr},
    {"  Bogus: 1\n", "Unexpected Key - Bogus (trophy.cfg:5)", nullptr},
    {"  Inner {\n  }\n", "Unexpected Group - Inner (trophy.cfg:5)", nullptr},
};

TEST_F(TrophyMgrTest, ChallengeKeys)
{
    for (const KeyCase& c : KEY_CASES) {
        SCOPED_TRACE(c.keys);
        // The host outlives each case, so without this the count of exactly one error below would
        // include earlier failures.
        mHost.mErrors.clear();
        bool ok = ReadKeys(c.keys);
        if (!c.error) {
            // Must be an ASSERT: after a failed read First() would dereference null.
            ASSERT_TRUE(ok) << mTrophies.GetLastError();
            c.check(First());
            continue;
        }
        EXPECT_FALSE(ok);
        EXPECT_EQ(mTrophies.GetLastError().rfind(c.error, 0), 0u) << mTrophies.GetLastError();
        ASSERT_EQ(mHost.mErrors.size(), 1u);
        EXPECT_EQ(mHost.mErrors[0], "Trophy error: " + mTrophies.GetLastError());
        // A failed read also drops what the previous successful case had loaded, leaving no page
        // and no challenge.
        EXPECT_EQ(mTrophies.GetPageCount(), 0);
        EXPECT_EQ(mTrophies.GetTrophy(1), nullptr);
    }
}

TEST_F(TrophyMgrTest, PagesAndIds)
{
    struct Case
    {
        const char* text;
        const char* error;
    };
    // Both id errors name the line of the challenge's closing brace, 4 and 9, because a missing or
    // repeated id is reported there. The second case shows that ids must be unique across pages,
    // not just within one.
    const Case cases[] = {
        {"Page P {\n Trophy T {\n  Desc: \"no id\"\n }\n}\n", "Must specifty trophy id. (trophy.cfg:4)"},
        {"Page P {\n Trophy A {\n  Id: 7\n }\n}\nPage Q {\n Trophy B {\n  Id: 7\n }\n}\n",
         "Id already exists: 7 (trophy.cfg:9)"},
        {"Desc: \"loose\"\n", "Unexpected stuff (trophy.cfg:1)"},
        {"Stage {\n}\n", "Unexpected Group - Stage (trophy.cfg:1)"},
        {"Page P {\n Bogus: 1\n}\n", "Unexpected Key - Bogus (trophy.cfg:2)"},
        {"Page P {\n Group {\n }\n}\n", "Unexpected Group - Group (trophy.cfg:2)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_FALSE(Read(c.text));
        EXPECT_EQ(mTrophies.GetLastError(), c.error);
    }

    ASSERT_TRUE(Read("Page First {\n Desc: \"d\"\n Trophy A {\n  Id: 3\n }\n SmallDesc: \"late\"\n"
                     " Trophy B {\n  Id: 0x10\n  SmallDesc: \"own\"\n }\n}\nPage Second {\n}\n"));
    ASSERT_EQ(mTrophies.GetPageCount(), 2);
    const TrophyPage& first = *mTrophies.GetPage(0);
    EXPECT_EQ(first.mName, "First");
    EXPECT_EQ(first.mDesc, "d");
    ASSERT_EQ(first.mTrophies.size(), 2u);
    EXPECT_EQ(first.mTrophies[0]->mName, "A");
    // The page's small description as it stood when the challenge closed.
    EXPECT_EQ(mTrophies.GetTrophy(3)->mSmallDesc, "");
    // 0x10 is read as hexadecimal, so challenge B is found under 16, and its own text wins over
    // the page's "late".
    EXPECT_EQ(mTrophies.GetTrophy(16)->mSmallDesc, "own");
    EXPECT_EQ(mTrophies.GetPage(2), nullptr);
    EXPECT_EQ(mTrophies.CountTrophies(true), 2);
    // The failures above left an error text, which a successful read must clear.
    EXPECT_TRUE(mTrophies.GetLastError().empty());
}

} // namespace

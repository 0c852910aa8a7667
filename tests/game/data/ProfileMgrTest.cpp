/*
 * Runs the player roster against real files: a test writes a users.dat image or creates profiles,
 * changes the roster through the manager, then checks the profiles in memory, the files on disk or
 * the bytes that Save wrote. Two values steer most of what is checked. A profile's number names
 * its files, so number 2 goes with user2.dat, and its use stamp tells which profile was used
 * longest ago. Names are matched without regard to letter case but stored as they were typed.
 */
#include "game/data/ProfileMgr.h"

#include "app/LumoAppBase.h"
#include "game/data/PlayerFileFixture.h"
#include "game/data/PlayerInfo.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>

namespace {

using namespace Lumo;
using namespace PlayerFileTest;
namespace fs = std::filesystem;

// The tests fill this by position, so the field order matters: {"Ann", 5, 3} means stamp 5 and
// number 3.
struct Entry
{
    std::string name;
    int stamp;
    int number;
};

Bytes RosterBytes(const std::vector<Entry>& entries, int version = 2)
{
    Bytes b;
    PutLong(b, version);
    // The count follows the four version bytes, low byte first, so it sits at offsets 4 and 5. The
    // damaged roster below patches it there.
    b.push_back(static_cast<uint8_t>(entries.size()));
    b.push_back(static_cast<uint8_t>(entries.size() >> 8));
    for (const Entry& e : entries) {
        PutString(b, e.name);
        PutLong(b, e.stamp);
        PutLong(b, e.number);
    }
    return b;
}

class ProfileMgrTest : public DataFolderTest
{
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        fs::create_directories(mFolder + "userdata");
    }
    void WriteRoster(const std::vector<Entry>& entries, int version = 2)
    {
        WriteBytes(UserFile("users.dat"), RosterBytes(entries, version));
    }
    // One byte is enough, because the tests that use this look at whether a file exists and not at
    // what it holds.
    void Touch(const std::string& name) { WriteBytes(UserFile(name), {1}); }
    bool Exists(const std::string& name) const { return fs::exists(UserFile(name)); }

    // Declared before the roster, so it is constructed first and destroyed last. The roster is not
    // handed the application, yet mRecording set on it takes part in Load in the last test.
    LumoAppBase mApp;
    ProfileMgr mRoster;
};

TEST_F(ProfileMgrTest, CaseDuplicatesLeaveTheSecondEntry)
{
    WriteRoster({{"Ann", 5, 3}, {"ANN", 7, 9}, {"Bob", 2, 4}});
    mRoster.Load();
    ASSERT_EQ(mRoster.GetProfiles().size(), 2u);
    const PlayerInfo& ann = *mRoster.GetProfiles().at("ann");
    EXPECT_EQ(ann.mName, "ANN");
    EXPECT_EQ(ann.mNumber, 9);
    EXPECT_EQ(ann.mUseStamp, 7);
    // Both counters go one above the highest value loaded: number 9 gives 10 and stamp 7 gives 8.
    // Cy then takes both, as the saved bytes below show.
    EXPECT_EQ(mRoster.GetNextNumber(), 10);
    EXPECT_EQ(mRoster.GetNextUseStamp(), 8);
    EXPECT_EQ(mRoster.CreateProfile("Cy")->mNumber, 10);

    mRoster.Save();
    EXPECT_EQ(FileBytes(UserFile("users.dat")), RosterBytes({{"ANN", 7, 9}, {"Bob", 2, 4}, {"Cy", 8, 10}}));
}

TEST_F(ProfileMgrTest, RosterFilesThatDoNotReadWell)
{
    struct Case
    {
        const char* what;
        Bytes bytes;
        size_t profiles;
        int nextNumber;
    };
    Bytes full = RosterBytes({{"Ann", 1, 3}, {"Bob", 2, 4}});
    Bytes lying = RosterBytes({{"Ann", 1, 3}});
    lying[4] = 0xFF; // claims 65535 entries
    lying[5] = 0xFF;
    // Another version leaves the roster untouched, so Held stays with number 1 and the next number
    // is 2. The other cases end empty with the next number back at 1, even "cut short", where
    // Ann's entry is whole and just Bob's lacks three bytes: a roster is taken complete or not at
    // all.
    const Case cases[] = {
        {"empty roster", RosterBytes({}), 0, 1},
        {"other version keeps what was held", RosterBytes({{"Zed", 1, 40}}, 1), 1, 2},
        {"cut short", Bytes(full.begin(), full.end() - 3), 0, 1},
        {"count past the data", lying, 0, 1},
        {"no bytes at all", Bytes(), 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProfileMgr roster;
        // Gives Load something to clear or to keep; with an empty manager the two outcomes would
        // look alike.
        roster.CreateProfile("Held");
        WriteBytes(UserFile("users.dat"), c.bytes);
        roster.Load();
        EXPECT_EQ(roster.GetProfiles().size(), c.profiles);
        EXPECT_EQ(roster.GetNextNumber(), c.nextNumber);
    }
}

TEST_F(ProfileMgrTest, TheTwoHundredAndFirstProfileTrimsTheOldestWithItsFiles)
{
    // Profile Pi gets number i + 1 and stamp i + 1, so P0 owns user1.dat and P1 owns user2.dat.
    for (int i = 0; i < ProfileMgr::MAX_PROFILES; i++)
        ASSERT_NE(mRoster.CreateProfile("P" + std::to_string(i)), nullptr);
    // The oldest is P0 (stamp 1) until it is used again; then P1 is.
    ASSERT_NE(mRoster.FindProfile("P0"), nullptr);
    // Made after the lookup of P0, since FindProfile reads the profile's file and these hold a
    // single byte. Number 2 is P1's; 1 and 3 belong to P0 and P2, which must keep theirs.
    for (const char* file : {"user2.dat", "stage2.sav", "trophy2.sav", "user3.dat", "user1.dat"})
        Touch(file);

    PlayerInfo* added = mRoster.CreateProfile("New");
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(mRoster.GetProfiles().size(), 200u);
    EXPECT_EQ(mRoster.GetProfiles().count("P1"), 0u);
    EXPECT_EQ(mRoster.GetProfiles().count("New"), 1u);
    EXPECT_FALSE(Exists("user2.dat"));
    EXPECT_FALSE(Exists("stage2.sav"));
    EXPECT_FALSE(Exists("trophy2.sav"));
    EXPECT_TRUE(Exists("user1.dat"));
    EXPECT_TRUE(Exists("user3.dat"));
}

TEST_F(ProfileMgrTest, TrimNeverTakesTheNewProfileNorAnotherProfilesFiles)
{
    // Stamps at the top of the range: the new profile cannot be stamped above them, and its name sorts
    // first, so it would be the oldest by the plain rule.
    std::vector<Entry> entries;
    // Numbers run from 100 to 299 and the stamps are all equal, so among these entries the choice
    // of the oldest falls back on the name, which puts Q0 first.
    for (int i = 0; i < ProfileMgr::MAX_PROFILES; i++)
        entries.push_back({"Q" + std::to_string(i), INT_MAX, 100 + i});
    entries.back().number = 100; // a damaged roster: Q199 shares Q0's files
    WriteRoster(entries);
    mRoster.Load();
    ASSERT_EQ(mRoster.GetProfiles().size(), 200u);
    Touch("user100.dat");

    PlayerInfo* added = mRoster.CreateProfile("A");
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(mRoster.GetProfiles().count("A"), 1u);
    EXPECT_EQ(mRoster.GetProfiles().count("Q0"), 0u);
    EXPECT_TRUE(Exists("user100.dat")); // still Q199's
    // The highest number loaded is 298, held by Q198, because Q199 was changed to 100. The next
    // one is therefore 299.
    EXPECT_EQ(added->mNumber, 299);
}

TEST_F(ProfileMgrTest, NewNumbersNeverReuseAnothersFiles)
{
    // No number follows INT_MAX, so the new one has to come from those not in use. With 1 taken by
    // One, that is 2.
    WriteRoster({{"Top", 1, INT_MAX}, {"One", 2, 1}});
    mRoster.Load();
    PlayerInfo* added = mRoster.CreateProfile("Next");
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->mNumber, 2);
}

TEST_F(ProfileMgrTest, RenamingKeepsTheProfileAndItsNumber)
{
    PlayerInfo* ann = mRoster.CreateProfile("ann");
    mRoster.CreateProfile("Bob");
    EXPECT_FALSE(mRoster.RenameProfile("Nobody", "X"));
    // Bob already holds this name in another letter case. A refused rename leaves the old name in
    // place.
    EXPECT_FALSE(mRoster.RenameProfile("ann", "BOB"));
    EXPECT_EQ(ann->mName, "ann");

    // Letter case only: the same entry, the new spelling stored.
    EXPECT_TRUE(mRoster.RenameProfile("ann", "Ann"));
    EXPECT_EQ(mRoster.GetProfiles().size(), 2u);
    // The same object is still held, so pointers that callers got from CreateProfile stay valid
    // across a rename.
    EXPECT_EQ(mRoster.GetProfiles().at("ANN").get(), ann);
    EXPECT_EQ(ann->mName, "Ann");
    mRoster.Save();
    // The stamps are still 1 and 2: renaming does not count as using the profile.
    EXPECT_EQ(FileBytes(UserFile("users.dat")), RosterBytes({{"Ann", 1, 1}, {"Bob", 2, 2}}));

    EXPECT_TRUE(mRoster.RenameProfile("Ann", "Cleo"));
    EXPECT_EQ(mRoster.GetProfiles().count("Ann"), 0u);
    EXPECT_EQ(mRoster.GetProfiles().at("cleo")->mNumber, 1);
}

TEST_F(ProfileMgrTest, NamesAreLettersDigitsAndBlanks)
{
    // "Thirteen Char" is one character above the limit of twelve that "Twelve Chars" just meets
    // below.
    for (const char* bad : {"", "../x", "a/b", "a\\b", "Thirteen Char", "tab\there", "dot.", "\xC3\xA9"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(mRoster.CreateProfile(bad), nullptr);
    }
    EXPECT_NE(mRoster.CreateProfile("Twelve Chars"), nullptr);
    EXPECT_NE(mRoster.CreateProfile("R2 D2"), nullptr);
    EXPECT_FALSE(mRoster.RenameProfile("R2 D2", "../R2"));
    EXPECT_EQ(mRoster.CreateProfile("r2 d2"), nullptr);
}

TEST_F(ProfileMgrTest, FindingAProfileReadsItsFileAgain)
{
    PlayerInfo* cleo = mRoster.CreateProfile("Cleo");
    cleo->mHighestStage = 1;
    cleo->Save();
    cleo->mHighestStage = 0; // an unsaved change
    int stamp = cleo->mUseStamp;

    // The lookup returns the same object but loads the saved stage 1 over the unsaved 0, and gives
    // the profile a newer stamp.
    EXPECT_EQ(mRoster.FindProfile("CLEO"), cleo);
    EXPECT_EQ(cleo->mHighestStage, 1);
    EXPECT_GT(cleo->mUseStamp, stamp);
    EXPECT_EQ(mRoster.FindProfile("Nobody"), nullptr);

    // A profile without a file of its own comes back fresh.
    PlayerInfo* dee = mRoster.CreateProfile("Dee");
    dee->mHighestStage = 1;
    // Dee was created after Cleo was last found and so has the newer stamp: "first" does not mean
    // last used.
    EXPECT_EQ(mRoster.LoadFirstProfile(), cleo);
    EXPECT_EQ(mRoster.FindProfile("Dee")->mHighestStage, 1);
}

TEST_F(ProfileMgrTest, DeletingAProfileRemovesItsFilesOnly)
{
    mRoster.CreateProfile("Ann");
    mRoster.CreateProfile("Bob");
    for (const char* file : {"user1.dat", "duel1.sav", "user2.dat"})
        Touch(file);
    EXPECT_FALSE(mRoster.DeleteProfile("Nobody"));
    EXPECT_TRUE(mRoster.DeleteProfile("ANN"));
    EXPECT_FALSE(Exists("user1.dat"));
    EXPECT_FALSE(Exists("duel1.sav"));
    EXPECT_TRUE(Exists("user2.dat"));
    EXPECT_EQ(mRoster.GetProfiles().size(), 1u);

    mRoster.DeleteOldestProfile();
    EXPECT_TRUE(mRoster.GetProfiles().empty());
    // With an empty roster this must simply return; the test passes if nothing breaks.
    mRoster.DeleteOldestProfile();
}

} // namespace

namespace {

TEST_F(ProfileMgrTest, ARecordedRunSeesTheRosterItRecorded)
{
    WriteRoster({{"Ann", 1, 3}});
    mApp.mRecording = true;
    mRoster.Load();
    ASSERT_EQ(mRoster.GetProfiles().size(), 1u);
    // With the file gone, the profile found below can come from nowhere but the recorded buffer.
    fs::remove(UserFile("users.dat"));

    // Played back, the roster comes from the recording although the file is gone.
    LumoAppBase player;
    player.mDemoBuffer.SetData(mApp.mDemoBuffer.GetDataPtr(), mApp.mDemoBuffer.GetDataLen());
    player.mPlaying = true;
    ProfileMgr replayed;
    replayed.Load();
    ASSERT_EQ(replayed.GetProfiles().size(), 1u);
    EXPECT_EQ(replayed.GetProfiles().begin()->second->mNumber, 3);
}

} // namespace

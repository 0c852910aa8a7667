#include "ScriptedGameRun.h"
#include "common/TestEnv.h"
#include "widgets/Dialog.h"
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

using namespace Lumo;

namespace {

namespace fs = std::filesystem;

// The game's notice of files it kept aside.
constexpr int SET_ASIDE_NOTICE = 43;
// The game's notice of files it could not write.
constexpr int SAVE_FAILED_NOTICE = 44;

// A returning player's start: the notice of damaged files, if one comes, is read and closed first; then
// play now, the name when the game asks for one, and the main menu.
class ReturningPlayer : public GameRun::ScriptedGame
{
public:
    void UpdateFrames() override
    {
        VexilorbApp::UpdateFrames();
        if(mUpdateCount > 30000)
            Shutdown();
        auto* notice = dynamic_cast<VexilDialog*>(GetDialog(SET_ASIDE_NOTICE));
        if(notice && notice != mLastNotice)
        {
            mLastNotice = notice;
            ++mNotices;
            // One line per report entry.
            std::string text = notice->mDialogLines;
            std::replace(text.begin(), text.end(), '\n', ' ');
            mReport["notice"] = text;
        }
        switch(mStep)
        {
        case 0:
            if(notice && !notice->IsAnimating() && ++mWait > 20)
            {
                Click(notice->mYesButton.get());
                mStep = 1;
            }
            else if(!notice && mLoadingScreen && mLoadingScreen->mPlayNowButton &&
                    mLoadingScreen->mPlayNowButton->mVisible && ++mWait > 200)
            {
                mStep = 1;
            }
            break;
        case 1:
            if(!GetDialog(SET_ASIDE_NOTICE) && FirstRunToMainMenu("Tester", 30))
            {
                mStep = 2;
                Shutdown();
            }
            break;
        default:
            break;
        }
    }
    void FillReport() override
    {
        mReport["step"] = std::to_string(mStep);
        mReport["notices"] = std::to_string(mNotices);
    }

    int mStep = 0;
    int mWait = 0;
    int mNotices = 0;
    Dialog* mLastNotice = nullptr;
};

std::string Bytes(const fs::path& path) { return LumoTest::ReadFileBytes(path.string()); }

void Put(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// The copies set aside beside a file.
std::vector<fs::path> SetAside(const fs::path& file)
{
    std::vector<fs::path> found;
    for(const auto& entry : fs::directory_iterator(file.parent_path()))
        if(entry.path().filename().string().rfind(file.filename().string() + ".damaged-", 0) == 0)
            found.push_back(entry.path());
    return found;
}

// What a first run leaves of one profile, then a second start over it with one file damaged.
struct FirstRunFiles
{
    std::string folder;
    fs::path data;   // the run's XDG data home
    fs::path inData; // the game's data folder below it
    std::string roster, profile;
};

FirstRunFiles MakeFirstRun(const std::string& name)
{
    FirstRunFiles files;
    files.folder = LumoTest::ScratchDir() + "/" + name;
    const GameRun::RunResult made =
        GameRun::RunInChild(files.folder, [] { return std::make_unique<ReturningPlayer>(); });
    EXPECT_EQ(made["step"], "2");
    files.data = files.folder + "/data";
    files.inData = fs::relative(made.dataFolder, files.data);
    files.roster = Bytes(made.dataFolder + "userdata/users.dat");
    files.profile = Bytes(made.dataFolder + "userdata/user1.dat");
    return files;
}

struct Damage
{
    const char* name;
    const char* file;
    std::string bytes;
    const char* what; // what the notice says could not be read
};

void ExpectKeptAsideAndTold(const FirstRunFiles& first, const Damage& c, int n)
{
    SCOPED_TRACE(c.name);
    const std::string folder = first.folder + "-" + std::to_string(n);
    const GameRun::RunResult run = GameRun::RunInChild(
        folder, [] { return std::make_unique<ReturningPlayer>(); },
        [&] {
            fs::copy(first.data, folder + "/data", fs::copy_options::recursive);
            fs::copy_file(first.folder + "/user.dat", folder + "/user.dat");
            Put(fs::path(folder) / "data" / first.inData / "userdata" / c.file, c.bytes);
        });
    EXPECT_EQ(run["step"], "2");
    const fs::path damaged = run.dataFolder + "userdata/" + c.file;
    const std::vector<fs::path> kept = SetAside(damaged);
    ASSERT_EQ(kept.size(), 1u) << "the unreadable file is kept beside itself";
    EXPECT_EQ(Bytes(kept[0]), c.bytes) << "as it was";
    EXPECT_EQ(run["notices"], "1");
    EXPECT_NE(run["notice"].find(kept[0].string()), std::string::npos) << run["notice"];
    EXPECT_NE(run["notice"].find(c.what), std::string::npos) << run["notice"];
    EXPECT_EQ(GameRun::RegistryValue(run, "CurUser"), "Tester");
    if(std::string(c.file) == "users.dat")
        EXPECT_EQ(Bytes(run.dataFolder + "userdata/user1.dat"), first.profile)
            << "the new profile of the name typed again does not write over the old one's file";
}

} // namespace

// Two tests, so that a parallel run takes half the time.
TEST(DamagedPlayerFilesTest, AnUnreadableRosterIsKeptAsideAndThePlayerIsToldOnce)
{
    if(!GameRun::HasDataSet())
        GTEST_SKIP() << "the data set is not built";
    const FirstRunFiles first = MakeFirstRun("damaged-roster");
    ASSERT_GT(first.roster.size(), 8u);
    std::string otherVersion = first.roster;
    otherVersion[0] = 9;
    const Damage cases[] = {
        {"cut short", "users.dat", first.roster.substr(0, first.roster.size() / 2), "Your profile"},
        {"of another version", "users.dat", otherVersion, "Your profile"},
    };
    int n = 0;
    for(const Damage& c : cases)
        ExpectKeptAsideAndTold(first, c, ++n);
}

TEST(DamagedPlayerFilesTest, AnUnreadableProfileOrHighScoreFileIsKeptAsideAndThePlayerIsToldOnce)
{
    if(!GameRun::HasDataSet())
        GTEST_SKIP() << "the data set is not built";
    const FirstRunFiles first = MakeFirstRun("damaged-profile");
    ASSERT_GT(first.profile.size(), 40u);
    std::string garbled = first.profile;
    for(size_t i = 8; i < garbled.size(); ++i)
        garbled[i] = static_cast<char>(0xE5);
    const Damage cases[] = {
        {"profile garbled", "user1.dat", garbled, "Your profile"},
        // Version 3, five lists, and the file ends.
        {"high scores cut short", "highscores.dat", std::string("\x03\0\0\0\x05\0\0\0", 8), "The high scores"},
    };
    int n = 0;
    for(const Damage& c : cases)
        ExpectKeptAsideAndTold(first, c, ++n);
}

// A new player whose data folder cannot be written to: the game says so once the profile could not be
// saved, and goes on to the main menu.
class PlayerWithoutAWritableFolder : public GameRun::ScriptedGame
{
public:
    void UpdateFrames() override
    {
        VexilorbApp::UpdateFrames();
        if(mUpdateCount > 30000)
            Shutdown();
        if(auto* notice = dynamic_cast<VexilDialog*>(GetDialog(SAVE_FAILED_NOTICE)))
        {
            if(notice != mLastNotice)
            {
                mLastNotice = notice;
                ++mNotices;
                std::string text = notice->mDialogLines;
                std::replace(text.begin(), text.end(), '\n', ' ');
                mReport["notice"] += text;
            }
            if(!notice->IsAnimating() && ++mWait % 20 == 0)
                Click(notice->mYesButton.get());
            return;
        }
        if(FirstRunToMainMenu("Tester", 30))
        {
            mReport["menu"] = "1";
            Shutdown();
        }
    }
    void FillReport() override { mReport["notices"] = std::to_string(mNotices); }

    int mWait = 0;
    int mNotices = 0;
    Dialog* mLastNotice = nullptr;
};

TEST(DamagedPlayerFilesTest, APlayerWhoseProgressCannotBeSavedIsToldAndPlaysOn)
{
    if(!GameRun::HasDataSet())
        GTEST_SKIP() << "the data set is not built";
    const std::string folder = LumoTest::ScratchDir() + "/unwritable-userdata";
    // A file where the player folder would be: nothing below it can be made.
    const GameRun::RunResult run = GameRun::RunInChild(
        folder, [] { return std::make_unique<PlayerWithoutAWritableFolder>(); },
        [&] { Put(fs::path(folder) / "data/Halvane Games/PinzoSkarn/userdata", "in the folder's way"); });
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run["menu"], "1") << "the game went on to the main menu";
    EXPECT_EQ(run["notices"], "1") << "told once, not at every save";
    EXPECT_NE(run["notice"].find("Your progress could not be saved"), std::string::npos) << run["notice"];
    EXPECT_NE(run["notice"].find(run.dataFolder + "userdata/users.dat"), std::string::npos) << run["notice"];
}

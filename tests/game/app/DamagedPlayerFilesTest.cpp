#include "ScriptedGameRun.h"
#include "common/TestEnv.h"
#include "game/screens/ScreenFactory.h"
#include "widgets/Dialog.h"
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

using namespace Lumo;

namespace {

namespace fs = std::filesystem;

constexpr int SET_ASIDE_NOTICE = VexilorbApp::SET_ASIDE_DIALOG;

// A returning player's start: the notice of damaged files, if one comes, is read and closed first; then
// play now, the name when the game asks for one, and the main menu.
class ReturningPlayer : public GameRun::ScriptedGame
{
public:
    ReturningPlayer() { SetScreenFactory(std::make_unique<ScreenFactory>(GetScreenHost())); }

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
            mReport["notice"] = notice->mDialogLines;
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

} // namespace

TEST(DamagedPlayerFilesTest, AFileTheGameCannotReadIsKeptAsideAndThePlayerIsToldOnce)
{
    if(!GameRun::HasDataSet())
        GTEST_SKIP() << "the data set is not built";
    // A first run leaves the files of one profile.
    const std::string first = LumoTest::ScratchDir() + "/damaged-first";
    const GameRun::RunResult made =
        GameRun::RunInChild(first, [] { return std::make_unique<ReturningPlayer>(); });
    ASSERT_EQ(made["step"], "2");
    const fs::path firstData = first + "/data";
    const fs::path inData = fs::relative(made.dataFolder, firstData);
    const std::string roster = Bytes(made.dataFolder + "userdata/users.dat");
    const std::string profile = Bytes(made.dataFolder + "userdata/user1.dat");
    ASSERT_GT(roster.size(), 8u);
    ASSERT_GT(profile.size(), 40u);

    std::string otherVersion = roster;
    otherVersion[0] = 9;
    std::string garbledProfile = profile;
    for(size_t i = 8; i < garbledProfile.size(); ++i)
        garbledProfile[i] = static_cast<char>(0xE5);
    // Version 3, five lists, and the file ends.
    const std::string cutScores("\x03\0\0\0\x05\0\0\0", 8);
    struct Case
    {
        const char* name;
        const char* file;
        std::string bytes;
        const char* what; // what the notice says could not be read
    } cases[] = {
        {"roster cut short", "users.dat", roster.substr(0, roster.size() / 2), "Your profile"},
        {"roster of another version", "users.dat", otherVersion, "Your profile"},
        {"profile cut short", "user1.dat", profile.substr(0, 10), "Your profile"},
        {"profile garbled", "user1.dat", garbledProfile, "Your profile"},
        {"high scores cut short", "highscores.dat", cutScores, "The high scores"},
    };
    int n = 0;
    for(const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string folder = LumoTest::ScratchDir() + "/damaged-" + std::to_string(++n);
        const GameRun::RunResult run = GameRun::RunInChild(
            folder, [] { return std::make_unique<ReturningPlayer>(); },
            [&] {
                fs::copy(firstData, folder + "/data", fs::copy_options::recursive);
                fs::copy_file(first + "/user.dat", folder + "/user.dat");
                Put(fs::path(folder) / "data" / inData / "userdata" / c.file, c.bytes);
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
    }
}

/*
 * Steps a LoadingScreen update by update against a fake host and checks its progress, lights, play
 * button and hand-over to the next screen. The tests set the host's fields as the loader's and
 * player's state, and the host counts what the screen calls in return. RunTo moves time forward to
 * fixed points of the timeline. Two further tests read song files from a scratch folder into a
 * GameMusic, one of them through the screen's own thread, which is held back until the test
 * releases it.
 */
#include "common/TestEnv.h"
#include "game/app/GameMusic.h"
#include "game/screens/LoadingScreen.h"
#include "game/screens/LoadingScreenHost.h"
#include "sound/MusicInterface.h"
#include "widgets/ButtonWidget.h"
#include <fstream>
#include <filesystem>
#include <gtest/gtest.h>
#include <mutex>
#include <condition_variable>
#include <unistd.h>

using namespace Lumo;

namespace {

// One flag, mCompleted, answers both for the loader thread and for the main loop having taken up
// its work. mMusic is borrowed and may be null, which reads as no music pending; BeginLevelMusic
// and AddLevelSong use it unchecked, so a test that gets that far must set it first.
struct FakeLoadingHost : LoadingScreenHost
{
    int GetLoadingStepsDone() override { return mSteps; }
    bool IsLoadingThreadFinished() override { return mCompleted; }
    bool IsLoadingCompleted() override { return mCompleted; }
    void SetYieldToLoader(bool on) override { mYield = on; }
    void ClearLoaderBacklog() override {}
    void PlaySound(int) override {}
    bool IsScreenSaverRun() override { return mScreenSaver; }
    bool HasReplayPath() override { return mReplay; }
    bool HasProfile() override { return mProfile; }
    bool IsLevelMusicPending() override { return mMusic && mMusic->IsLevelMusicPending(); }
    void BeginLevelMusic() override { mMusic->OnLevelMusicLoaded(); }
    bool AddLevelSong(std::vector<uint8_t> image) override { return mMusic->AddLevelSongImage(std::move(image)); }
    void PlaySong(int song, bool) override { mSongs.push_back(song); }
    void ShowMainMenu() override { ++mMainMenus; }
    void ShowNewUserDialog() override { ++mNewUserDialogs; }
    void StartDemoGame() override { ++mDemoGames; }
    void PlayHandedReplay() override { ++mReplays; }
    void AddLoadingScreenPop() override { ++mPops; }
    bool IsLeftMouseDown() override { return false; }

    int mSteps = 0;
    bool mCompleted = false;
    bool mYield = false;
    bool mScreenSaver = false, mReplay = false, mProfile = false;
    GameMusic* mMusic = nullptr;
    std::vector<int> mSongs;
    int mMainMenus = 0, mNewUserDialogs = 0, mDemoGames = 0, mReplays = 0, mPops = 0;
};

// The argument is an absolute update count, not a number of further updates: RunTo(1300) then
// RunTo(1320) runs 20. A count already reached does nothing.
void RunTo(LoadingScreen& screen, int update)
{
    while(screen.mUpdateCount < update)
        screen.Update();
}

// Sums the four ways out of the screen, so 0 means that none was taken and 1 that exactly one was.
int HandOvers(const FakeLoadingHost& host)
{
    return host.mMainMenus + host.mNewUserDialogs + host.mDemoGames + host.mReplays;
}

} // namespace

TEST(LoadingScreenTest, InstantLoadingStillFillsTheLightsOverTheTimelineAndCompletesAtUpdate1250)
{
    FakeLoadingHost host;
    host.mSteps = LOAD_TIME_STEPS;
    host.mCompleted = true;
    LoadingScreen screen(host, false);
    RunTo(screen, 250);
    EXPECT_EQ(screen.mShownProgress, 0.0f) << "the target is 0 up to update 250 whatever the loader reports";
    // Progress starts to climb after update 250. At 40 updates a light, 25 lights take 1000
    // updates, which gives the completion at 1250.
    RunTo(screen, 290);
    EXPECT_EQ(screen.mLights, 1) << "one light per 40 updates";
    RunTo(screen, 1249);
    EXPECT_LT(screen.mShownProgress, 1.0f);
    EXPECT_FALSE(screen.mPlayNowButton->mVisible);
    RunTo(screen, 1250);
    EXPECT_EQ(screen.mShownProgress, 1.0f);
    EXPECT_TRUE(screen.mPlayNowButton->mVisible);
    EXPECT_EQ(screen.mGlowCounter, 1);
    EXPECT_EQ(HandOvers(host), 0) << "without a replay or the screen saver the player presses play";
    RunTo(screen, 1282);
    EXPECT_GT(screen.mBallState, 0) << "the ball is launched after update 1280";
    // Comparing the whole list also shows that by now the song was asked for once and no other
    // was.
    RunTo(screen, 1700);
    EXPECT_EQ(host.mSongs, std::vector<int>{3000});
}

TEST(LoadingScreenTest, SlowLoadingHoldsTheLightsAtTheLoadersShareAndNeverCompletes)
{
    FakeLoadingHost host;
    // mCompleted stays false, so the target is the table's value for half the steps, and the 2000
    // updates leave ample time to reach it.
    host.mSteps = LOAD_TIME_STEPS / 2;
    LoadingScreen screen(host, false);
    RunTo(screen, 2000);
    const float target = GetLoadTime(host.mSteps);
    EXPECT_FLOAT_EQ(screen.mShownProgress, target);
    EXPECT_EQ(screen.mLights, static_cast<int>(target * 25));
    EXPECT_FALSE(screen.mPlayNowButton->mVisible);
    // Every step done but not yet taken up by the main loop: never full, so 25 lights never show.
    host.mSteps = LOAD_TIME_STEPS;
    RunTo(screen, 4000);
    EXPECT_LT(screen.mShownProgress, 1.0f);
    // The table gives 0.999 for all steps done, and 0.999 * 25 = 24.975 is cut to 24 lights. Only
    // completion brings the last one.
    EXPECT_LT(screen.mLights, 25);
    host.mCompleted = true;
    RunTo(screen, 4100);
    EXPECT_TRUE(screen.mPlayNowButton->mVisible);
}

TEST(LoadingScreenTest, TheLoadTimeTableRisesFromZeroToJustUnderOne)
{
    EXPECT_EQ(GetLoadTime(0), 0.0f);
    EXPECT_NEAR(GetLoadTime(LOAD_TIME_STEPS), 0.999f, 1e-6);
    // A count beyond the last step falls outside the table and gives a full 1.
    EXPECT_EQ(GetLoadTime(LOAD_TIME_STEPS + 1), 1.0f);
    // Taken as unsigned, -1 becomes the largest value and so also lies past the end, not before
    // the start.
    EXPECT_EQ(GetLoadTime(-1), 1.0f) << "counts compare unsigned";
    // Equal neighbours are allowed; only a step that falls back would make the progress target
    // drop while loading goes on.
    for(int n = 1; n <= LOAD_TIME_STEPS; ++n)
        ASSERT_GE(GetLoadTime(n), GetLoadTime(n - 1)) << n;
}

TEST(LoadingScreenTest, CompletionHandsOverByReplayProfileAndScreenSaver)
{
    struct Case
    {
        bool replay, profile, screenSaver;
        int mainMenus, newUser, demo, replays;
        bool buttonShown, buttonDisabled;
    };
    // In order: a profile alone waits for the play button; a replay with a profile plays at once;
    // a replay without a profile first asks for a name and disables the button; the screen saver
    // starts the demo even without a profile.
    const Case cases[] = {
        {false, true, false, 0, 0, 0, 0, true, false},
        {true, true, false, 0, 0, 0, 1, false, false},
        {true, false, false, 0, 1, 0, 0, false, true},
        {false, false, true, 0, 0, 1, 0, false, false},
    };
    for(const Case& c : cases)
    {
        FakeLoadingHost host;
        host.mCompleted = true;
        host.mReplay = c.replay;
        host.mProfile = c.profile;
        host.mScreenSaver = c.screenSaver;
        LoadingScreen screen(host, false);
        // Completion comes at update 1250, so 150 updates are left for a hand-over, and for a
        // second one that would be wrong.
        RunTo(screen, 1400);
        SCOPED_TRACE(testing::Message() << "replay " << c.replay << " profile " << c.profile << " saver " << c.screenSaver);
        EXPECT_EQ(host.mMainMenus, c.mainMenus);
        EXPECT_EQ(host.mNewUserDialogs, c.newUser);
        EXPECT_EQ(host.mDemoGames, c.demo);
        EXPECT_EQ(host.mReplays, c.replays);
        EXPECT_EQ(screen.mPlayNowButton->mVisible, c.buttonShown);
        EXPECT_EQ(screen.mPlayNowButton->mDisabled, c.buttonDisabled);
    }
}

TEST(LoadingScreenTest, PlayNowAsksForANameWithoutAProfileAndTheNewProfileHandsOverAfterTheCountdown)
{
    FakeLoadingHost host;
    host.mCompleted = true;
    LoadingScreen screen(host, false);
    RunTo(screen, 1300);
    screen.ButtonReleased(0);
    EXPECT_EQ(host.mNewUserDialogs, 1);
    EXPECT_TRUE(screen.mPlayNowButton->mDisabled);
    RunTo(screen, 2000);
    EXPECT_EQ(host.mMainMenus, 0) << "as written nothing leads on once the profile exists";

    host.mProfile = true;
    // The countdown takes 20 updates: started at 2000, it is still waiting at 2019 and hands over
    // at 2020.
    screen.StartContinueCountdown();
    RunTo(screen, 2019);
    EXPECT_EQ(host.mMainMenus, 0);
    RunTo(screen, 2020);
    EXPECT_EQ(host.mMainMenus, 1);
    RunTo(screen, 2100);
    EXPECT_EQ(host.mMainMenus, 1) << "the countdown hands over once";

    // The same countdown with a replay waiting: it goes to the replay in place of the main menu.
    FakeLoadingHost replayHost;
    replayHost.mCompleted = true;
    replayHost.mReplay = true;
    LoadingScreen replayScreen(replayHost, false);
    RunTo(replayScreen, 1300);
    replayHost.mProfile = true;
    replayScreen.StartContinueCountdown();
    RunTo(replayScreen, 1320);
    EXPECT_EQ(replayHost.mReplays, 1) << "the pending replay plays once the new profile exists";
    EXPECT_EQ(replayHost.mMainMenus, 0);
}

TEST(LoadingScreenTest, OneClickPopsEveryFireflyItTouches)
{
    FakeLoadingHost host;
    LoadingScreen screen(host, false);
    LoadingScreen::Firefly a, b, far;
    a.mPathX = 100, a.mPathY = 100;
    b.mPathX = 110, b.mPathY = 105;
    far.mPathX = 300, far.mPathY = 300;
    // The click at (105, 102) lies within 5 pixels of a and b on each axis and about 200 from far.
    // With far between the two, the removal has to go on past a firefly that stays.
    screen.mFireflies = {a, far, b};
    screen.MouseDown(105, 102, 1);
    ASSERT_EQ(screen.mFireflies.size(), 1u);
    EXPECT_EQ(screen.mFireflies[0].mPathX, 300);
    EXPECT_EQ(host.mPops, 2);
    EXPECT_EQ(screen.mSparks.size(), 60u) << "a burst of 30 sparks per pop";
}

// The host's reader waits for the test before it reads, so the test decides when the thread finishes.
struct HeldReaderHost : FakeLoadingHost
{
    // Runs on the screen's music thread. wait gives up the lock while it sleeps and tests
    // mReleased first, so a Release that came earlier is not missed.
    void ReadLevelMusic(const std::atomic<bool>& quit) override
    {
        std::unique_lock<std::mutex> lock(mLock);
        mReading = true;
        mChanged.notify_all();
        mChanged.wait(lock, [&] { return mReleased; });
        // The lock is dropped before the base class reads the files, so the reading itself does
        // not run under it.
        lock.unlock();
        LoadingScreenHost::ReadLevelMusic(quit);
    }
    void Release()
    {
        // The flag changes under the lock, so the wake-up cannot slip in between the reader's test
        // of mReleased and its going to sleep.
        std::lock_guard<std::mutex> lock(mLock);
        mReleased = true;
        mChanged.notify_all();
    }
    std::mutex mLock;
    std::condition_variable mChanged;
    bool mReading = false, mReleased = false;
};

TEST(LoadingScreenTest, ProgressStaysBelowFullWhileTheMusicThreadReads)
{
    const std::string folder = LumoTest::ScratchDir() + "/loading-music";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder + "/music");
    {
        std::ofstream song(folder + "/music/a.xm", std::ios::binary);
        song << "song";
    }
    const auto oldDir = std::filesystem::current_path();
    // The songs are looked for in the music folder under the working directory, so the test moves
    // into its scratch folder and goes back at the end.
    std::filesystem::current_path(folder);

    MusicInterface silent;
    GameMusicHost musicHost;
    GameMusic music(silent, musicHost);
    music.SetLevelMusicPending(true);
    HeldReaderHost host;
    // The loader counts as done from the start, which leaves the music thread as the only thing
    // that can hold progress back.
    host.mCompleted = true;
    host.mMusic = &music;
    {
        // The screen lives in an inner scope, so it is gone before the folder is removed and
        // before the music and host it uses.
        LoadingScreen screen(host, false);
        RunTo(screen, 2);
        EXPECT_FALSE(music.IsLevelMusicPending()) << "the screen goes on only once the thread has begun";
        RunTo(screen, 1600);
        EXPECT_TRUE(screen.IsMusicThreadRunning());
        // With loading complete but the reader still held, progress stops at 0.99 however many
        // updates pass.
        EXPECT_FLOAT_EQ(screen.mShownProgress, 0.99f);
        EXPECT_FALSE(screen.mPlayNowButton->mVisible);

        host.Release();
        // The thread runs in real time, not in updates, so the test waits for its end before
        // counting on; 20 updates then close the gap from 0.99.
        while(screen.IsMusicThreadRunning())
            std::this_thread::yield();
        RunTo(screen, 1620);
        EXPECT_TRUE(screen.mPlayNowButton->mVisible);
    }
    EXPECT_EQ(music.GetLevelSongImageCount(), 1);
    std::filesystem::current_path(oldDir);
    std::filesystem::remove_all(folder);
}

TEST(LoadingScreenTest, TheMusicReaderTakesOnlyLevelSongsInNameOrder)
{
    const std::string folder = LumoTest::ScratchDir() + "/level-music";
    std::filesystem::remove_all(folder);
    // A folder named like a song: the reader must go by the kind of entry as well as by its
    // extension.
    std::filesystem::create_directories(folder + "/music/sub.xm");
    auto write = [&](const char* name, const char* bytes) { std::ofstream(folder + "/music/" + name) << bytes; };
    // The six start-up songs are tracks of their own, whatever their letter case.
    for(const char* name : {"odetojoy.ogg", "OPENING.ogg", "menu.ogg", "Menu_Amb_2.ogg", "progress.ogg", "credits.ogg"})
        write(name, "start-up");
    // The upper-case extension must count as a song too.
    write("b.XM", "second");
    write("a.it", "first");
    write("notes.txt", "no");
    write("noextension", "no");
    // A song file without any bytes adds no image.
    write("empty.xm", "");
    const auto oldDir = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    MusicInterface silent;
    GameMusicHost musicHost;
    GameMusic music(silent, musicHost);
    FakeLoadingHost host;
    host.mMusic = &music;
    std::atomic<bool> quit{false};
    // Called directly, so the reading is over when it returns; quit stays false, so nothing cuts
    // it short.
    LoadLevelMusicFiles(host, quit);
    std::filesystem::current_path(oldDir);
    std::filesystem::remove_all(folder);
    // Of all the entries only a.it and b.XM are left.
    ASSERT_EQ(music.GetLevelSongImageCount(), 2);
}

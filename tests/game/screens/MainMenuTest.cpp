/*
 * Drives the main menu and the lounge behind it against a fake host, then compares the text log of
 * host calls, the recorded songs and the widgets' public fields with fixed expectations. A profile
 * made for each test supplies the progress that decides locks, hints, trophies and decals, and it
 * must outlive the menu because the host keeps only a raw pointer to it. Time passes only through
 * explicit Update calls, so delays are counted in ticks. The trophy room tests load a small stage
 * file first, and the last test draws with real art in a forked child process.
 */
#include "game/data/PlayerInfo.h"
#include "common/TestEnv.h"
#include "game/data/GameDataHost.h"
#include "game/data/StageMgr.h"
#include "game/data/TrophyMgr.h"
#include "game/look/ImageMgr.h"
#include "graphics/MemoryImage.h"
#include <filesystem>
#include <fstream>
#include "game/screens/InstituteLounge.h"
#include "game/screens/LoungeHost.h"
#include "game/screens/MainMenu.h"
#include "widgets/ButtonWidget.h"
#include "FakeLoungeHost.h"
#include "foundation/PakFixture.h"
#include "game/GameShotWindow.h"
#include "graphics/Graphics.h"
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace Lumo;
using LoungeTest::FakeLoungeHost;
using LoungeTest::MakeProfile;

// Each row raises the highest stage by one: stage 1 opens the duel mode, and stage 2 opens
// Challenge and brings up the label. A locked mode still reaches the host, but as a "locked" call
// in place of the screen it would open.
TEST(MainMenuTest, ModesLockByTheHighestStageAndUnlockedShowsOncePerProfile)
{
    struct Case
    {
        int highestStage;
        const char* duel;
        const char* challenge;
        bool unlockedShown;
    };
    const Case cases[] = {
        {0, "locked DUEL MODE", "locked CHALLENGE", false},
        {1, "levels", "locked CHALLENGE", false},
        {2, "levels", "trophies", true},
    };
    for(const Case& c : cases)
    {
        SCOPED_TRACE(c.highestStage);
        FakeLoungeHost host;
        auto profile = MakeProfile("Ann", c.highestStage);
        host.mProfile = profile.get();
        MainMenu menu(host);
        // The constructor alone must not show the label; the first Update decides it and marks the
        // profile at the same time.
        EXPECT_FALSE(menu.IsUnlockedLabelShown());
        menu.Update();
        EXPECT_EQ(menu.IsUnlockedLabelShown(), c.unlockedShown);
        EXPECT_EQ(profile->mChallengeNoticeGiven, c.unlockedShown);
        menu.ButtonReleased(MainMenu::DUEL);
        menu.ButtonReleased(MainMenu::CHALLENGE);
        // This one is an ASSERT because the next two lines index the log, and a shorter log would
        // be read out of bounds.
        ASSERT_EQ(host.mCalls.size(), 2u);
        EXPECT_EQ(host.mCalls[0], c.duel);
        EXPECT_EQ(host.mCalls[1], c.challenge);

        // The same profile in a new menu: the notice was given.
        MainMenu again(host);
        // For the stage 2 row this is the real check: the profile's flag, set by the first menu,
        // keeps the second menu from showing the label. In the other rows the label stays hidden
        // because Challenge is still locked.
        again.Update();
        EXPECT_FALSE(again.IsUnlockedLabelShown());
    }
    // Without a profile nothing is locked.
    FakeLoungeHost host;
    MainMenu menu(host);
    menu.ButtonReleased(MainMenu::CHALLENGE);
    EXPECT_EQ(host.mCalls, std::vector<std::string>{"trophies"});
    EXPECT_EQ(host.mSongs, std::vector<int>{4000}) << "the lounge plays its ambience when made";
}

// Input is accepted only when the host isn't sliding and the scene is fully opaque. Each condition
// is broken alone, so that neither can hide a missing check of the other.
TEST(MainMenuTest, ButtonsAndClicksAreDroppedWhileSlidingOrWhileTheSceneFades)
{
    FakeLoungeHost host;
    auto profile = MakeProfile("Ann", 2);
    host.mProfile = profile.get();
    MainMenu menu(host);
    host.mSliding = true;
    menu.ButtonReleased(MainMenu::QUIT);
    EXPECT_TRUE(host.mCalls.empty());
    host.mSliding = false;
    // Just under 1 is enough to drop input. The easter egg relies on this, as it sets the alpha to
    // this very value when it starts.
    menu.mSceneAlpha = 0.999f;
    menu.ButtonReleased(MainMenu::QUIT);
    menu.MouseDown(100, 300, 1);
    EXPECT_TRUE(host.mCalls.empty());
    menu.mSceneAlpha = 1.0f;
    // The same button that was dropped twice now gets through, which shows that the earlier
    // presses were discarded and not queued for later.
    menu.ButtonReleased(MainMenu::QUIT);
    menu.ButtonReleased(MainMenu::ADVENTURE);
    EXPECT_EQ(host.mCalls, (std::vector<std::string>{"quit", "position 0,0", "adventure"}));
}

// The third argument of MouseDown is the click count: 2 is refused, while 1 and -1 both count as a
// single click. What the click does depends on the profile, starting the adventure before the
// first completion and opening the promotion after it.
TEST(MainMenuTest, TheHostClickStartsTheAdventureOrOpensThePromotionOnlyOnASingleClick)
{
    FakeLoungeHost host;
    auto profile = MakeProfile("Ann", 0);
    host.mProfile = profile.get();
    MainMenu menu(host);
    menu.Update();
    menu.MouseDown(100, 300, 2);
    EXPECT_TRUE(host.mCalls.empty()) << "a double click does nothing";
    menu.MouseDown(100, 300, 1);
    EXPECT_EQ(host.mCalls.back(), "adventure");
    profile->mAdventureCompletions = 1;
    // The completion count changes while the menu is alive, so the menu has to follow the profile
    // and not a state taken when it was built.
    menu.Update();
    menu.MouseDown(150, 300, -1);
    EXPECT_EQ(host.mCalls.back(), "ad 2");
}

TEST(MainMenuTest, TheHiddenMelodyStartsTheEasterEggAndItsTimelineRestoresTheScene)
{
    FakeLoungeHost host;
    auto profile = MakeProfile("Ann", 0);
    host.mProfile = profile.get();
    MainMenu menu(host);
    // A wrong mode button in the middle breaks the tune; the small buttons do not.
    for(int i = 0; i < 5; ++i)
        menu.ButtonMouseEnter(MainMenu::MELODY[i]);
    // Five right notes are followed by a wrong one, and the step must fall back to 0. The full
    // melody below therefore has to be played from its first note.
    menu.ButtonMouseEnter(MainMenu::ADVENTURE);
    EXPECT_EQ(menu.mMelodyStep, 0);
    for(int i = 0; i < MainMenu::MELODY_LENGTH; ++i)
    {
        // The options button is entered after the eighth note, and the melody must still complete,
        // so the small buttons leave the step as it is.
        menu.ButtonMouseEnter(MainMenu::MELODY[i]);
        if(i == 7)
            menu.ButtonMouseEnter(MainMenu::OPTIONS);
    }
    // Tick 0 means the sequence has just begun; a negative tick means it isn't running, which is
    // what ends the loop below.
    EXPECT_EQ(menu.mEasterEggTick, 0);
    EXPECT_FLOAT_EQ(menu.mSceneAlpha, 0.999f);

    // Starting from 10 and not 0 shows that the slide is relative and is undone exactly: 10 - 300
    // gives the leftmost -290, and the end must return to 10, not to zero.
    menu.mTambleX = 10;
    int tick = 0;
    float leftmost = 10;
    // The limit of 1000 keeps a sequence that never ends from hanging the test; the exact length
    // is checked after the loop.
    while(menu.mEasterEggTick >= 0 && tick < 1000)
    {
        // The tick is read before Update because Update advances it, so the alpha checked below is
        // the one computed for T.
        const int T = menu.mEasterEggTick;
        menu.Update();
        ++tick;
        leftmost = std::min(leftmost, menu.mTambleX);
        if(T >= 50 && T <= 550)
        {
            ASSERT_EQ(menu.mSceneAlpha, 0.0f) << T;
        }
    }
    // Ticks 0 to 600 are each played once, which makes 601 updates.
    EXPECT_EQ(tick, 601);
    EXPECT_EQ(menu.mSceneAlpha, 1.0f);
    EXPECT_EQ(menu.mTambleX, 10);
    EXPECT_NEAR(leftmost, -290, 1.0) << "the host slides 300 pixels left while the scene fades";
    EXPECT_EQ(menu.mHintId, 0) << "the welcome is back";
}

// The third argument of UpdateHintText is the number of differing requests to swallow before the
// topic changes. A null result means that no new bubble was made.
TEST(MainMenuTest, AHintTopicChangesOnThe21stDifferingRequestAndTheShownTopicIsNotRebuilt)
{
    FakeLoungeHost host;
    auto profile = MakeProfile("Ann", 0);
    host.mProfile = profile.get();
    InstituteLounge lounge(host);
    // Topic 0 becomes the shown one, so every request in the loop below differs from it.
    ASSERT_NE(lounge.UpdateHintText(0, "", 0, false), nullptr);
    // The requests alternate between topics 2 and 3 and still add up, so the count is of requests
    // that differ from the shown topic, not of repeats of one topic. After 20 refusals the next
    // request passes.
    for(int i = 0; i < 20; ++i)
        EXPECT_EQ(lounge.UpdateHintText(i % 2 ? 3 : 2, "", 20, false), nullptr) << i;
    InfoBubble* bubble = lounge.UpdateHintText(2, "", 20, false);
    ASSERT_NE(bubble, nullptr);
    EXPECT_EQ(lounge.mHintId, 2);
    EXPECT_EQ(bubble->mText, "Play individual levels that you have unlocked in Adventure!");
    EXPECT_EQ(lounge.mRingColor, 0xff8831);
    EXPECT_EQ(lounge.UpdateHintText(2, "", 0, false), nullptr) << "the shown topic is not asked again";
    // Topic -1 carries its own text. Repeating the same text makes no new bubble, just as
    // repeating a numbered topic doesn't.
    EXPECT_EQ(lounge.UpdateHintText(-1, "A decal", 0, false)->mText, "A decal");
    EXPECT_EQ(lounge.UpdateHintText(-1, "A decal", 0, false), nullptr);
    EXPECT_EQ(lounge.UpdateHintText(8, "", 0, false)->mMinHeight, -10);

    // Only the newest bubble stays; the others finish appearing, fade and go.
    for(int i = 0; i < 80; ++i)
        lounge.Update();
    EXPECT_EQ(lounge.mBubbles.size(), 1u);
}

// Stage and level are stored from zero and shown from one: stage 1, level 0 reads "Stage 2-1".
// Stage -1 stands for an adventure not yet begun, and one completion changes "adventure" to
// "adventuring" in the wording.
TEST(MainMenuTest, TheAdventureHintFollowsTheProfilesPosition)
{
    struct Case
    {
        int stage, level, completions;
        const char* text;
    };
    const Case cases[] = {
        {-1, 0, 0, "New to Pinzo?\nClick here to start your adventure!"},
        {1, 0, 0, "Continue your adventure on\nStage 2-1!"},
        {0, 3, 0, "Continue your adventure on\nStage 1-4!"},
        {2, 0, 0, "Start a new Adventure!\nCan you get a high score?"},
        {0, 2, 1, "Continue your adventuring on\nStage 1-3!"},
    };
    for(const Case& c : cases)
    {
        FakeLoungeHost host;
        auto profile = MakeProfile("Ann", 0);
        profile->mAdventureStage = c.stage;
        profile->mAdventureLevel = c.level;
        profile->mAdventureCompletions = c.completions;
        host.mProfile = profile.get();
        InstituteLounge lounge(host);
        EXPECT_EQ(lounge.GetHintText(1), c.text);
    }
    // The host has no profile here, so the lounge must cope with a null one.
    FakeLoungeHost host;
    InstituteLounge lounge(host);
    EXPECT_EQ(lounge.GetHintText(3), "Two-player mode versus friend or computer!") << "no profile: the second wording";
    EXPECT_EQ(lounge.UpdateHintText(0, "", 0, false), nullptr) << "no welcome without a name";
}

// The flame is a pure function of tick and flame index, so exact values can be expected without
// any setup. At tick 0 the alphas step by 31 and wrap within the 53 values from 201 to 253: 234
// would become 265, which wraps to 212, and then comes 243.
TEST(MainMenuTest, TorchFlamesFlickerFromTheTickAlone)
{
    const int alphas[7] = {234, 212, 243, 221, 252, 230, 208};
    const int xs[7] = {24, 30, 3, 9, 15, 21, 27};
    const int ys[7] = {3, 45, 40, 35, 30, 25, 20};
    const int pictures[7] = {2, 3, 4, 1, 2, 3, 4};
    for(int k = 0; k < 7; ++k)
    {
        const TorchFlame flame = GetTorchFlame(0, k, 1.0f);
        EXPECT_EQ(flame.alpha, alphas[k]) << k;
        EXPECT_EQ(flame.offsetX, xs[k]) << k;
        EXPECT_EQ(flame.offsetY, ys[k]) << k;
        EXPECT_EQ(flame.picture, pictures[k]) << k;
    }
    // Samples 286 ticks, up to 1995, to hold the alpha range and to make sure that no flame
    // shrinks to nothing or is mirrored by a negative scale.
    for(int t = 0; t < 2000; t += 7)
        for(int k = 0; k < 7; ++k)
        {
            const TorchFlame flame = GetTorchFlame(t, k, 1.0f);
            ASSERT_GE(flame.alpha, 201);
            ASSERT_LE(flame.alpha, 253);
            ASSERT_GT(flame.scaleX, 0);
            ASSERT_GT(flame.scaleY, 0);
        }
}

namespace {

// Every level exists for these definitions.
struct AnyLevelHost : GameDataHost
{
    bool LevelFileExists(const std::string&) override { return true; }
};

// Four stages with one decal each; the lounge's image cache already holds the decal pictures.
struct DecalRoom
{
    // Writes the definitions to a scratch file and reads them back through the real parser. Stage
    // s + 1 gets a 40 by 40 decal at x = 100 * s, y = 50, with the number 10 + s; stage 2 also
    // gets decal4 at 300, 300, so that one stage owns two decals.
    DecalRoom()
    {
        const std::string path = LumoTest::ScratchDir() + "/decal-stages.cfg";
        std::ofstream out(path);
        for(int s = 0; s < 4; ++s)
            out << "Stage \"" << s + 1 << "\" {\n  Level: \"l" << s << "\";\n  Decal: \"decal" << s << "\", " << 10 + s
                << ", 1.0, " << 100 * s << ", 50, " << 100 * s << ", 50, 40, 40, \"Stage " << s + 1 << "\";\n"
                << (s == 1 ? "  Decal: \"decal4\", 14, 1.0, 300, 300, 300, 300, 40, 40, \"Stage 2\";\n" : "") << "}\n";
        // The file must be closed before it is read, or part of the text could still sit in the
        // stream's buffer.
        out.close();
        // An ASSERT can't be used in a constructor because it returns a value-less statement from
        // the function, so a parse failure is only recorded here.
        EXPECT_TRUE(mStages.ReadGroups(path, false)) << mStages.GetLastError();
        std::filesystem::remove(path);
    }
    // Call this before UpdateTrophyRoom, so that the pictures are there when the decals are built.
    // It runs to five because stage 2 has the extra decal4.
    void Furnish(InstituteLounge& lounge)
    {
        for(int s = 0; s < 5; ++s)
        {
            auto* image = new MemoryImage();
            image->Allocate(40, 40);
            lounge.mImageMgr->SetImage("decal" + std::to_string(s), image);
        }
    }
    // Declared before mStages, which holds its address: members are built in this order and
    // destroyed in reverse.
    AnyLevelHost mDataHost;
    StageMgr mStages{&mDataHost};
};

// Joins name and layer, as in "Trophy:3@1001", so one comparison checks the set, the drawing order
// and the layers together.
std::vector<std::string> Names(const InstituteLounge& lounge)
{
    std::vector<std::string> names;
    for(const auto& decor : lounge.mDecors)
        names.push_back(decor->mName + "@" + std::to_string(decor->mLayer));
    return names;
}

} // namespace

// The order follows the layers and not the trophy numbers, which is why Trophy:3 comes before
// Trophy:1.
TEST(TrophyRoomTest, MilestonesGiveTheTrophiesInLayerOrderAndTheTabardCountsWhatIsMissing)
{
    FakeLoungeHost host;
    auto profile = MakeProfile("Ann", 2);
    for(int& milestone : profile->mMilestones)
        milestone = 1;
    host.mProfile = profile.get();
    InstituteLounge lounge(host);
    lounge.UpdateTrophyRoom(false);
    EXPECT_EQ(Names(lounge), (std::vector<std::string>{"Trophy:0@1000", "Trophy:0-anim@1000", "Trophy:3@1001",
                                                      "Trophy:1@1002", "Trophy:2@1003"}));
    EXPECT_EQ(lounge.mDecors[0]->mText, "All trophies located! You are maximum!");
    EXPECT_EQ(lounge.mBannerTick, -1) << "without animate nothing is announced";
    EXPECT_TRUE(profile->mLoungeFinds.empty());

    // With two of the milestones cleared, the text spells out the number missing, "two", and only
    // the trophies still earned are recorded as finds.
    profile->mMilestones[2] = profile->mMilestones[3] = 0;
    lounge.UpdateTrophyRoom(true);
    EXPECT_EQ(lounge.mDecors[0]->mText, "Glorious completing! But can you locate other trophies two?");
    EXPECT_EQ(lounge.mBannerTick, 0) << "the new banner unrolls";
    EXPECT_EQ(profile->mLoungeFinds, (std::vector<std::string>{"Trophy:0", "Trophy:0-anim", "Trophy:1"}));
}

TEST(TrophyRoomTest, DecalsLightUpByStageAndAreAnnouncedStaggeredByStageRank)
{
    DecalRoom room;
    FakeLoungeHost host;
    auto profile = MakeProfile("Ann", 0);
    profile->mMilestones[1] = 1;
    host.mProfile = profile.get();
    host.mStages = &room.mStages;
    InstituteLounge lounge(host);
    room.Furnish(lounge);
    lounge.UpdateTrophyRoom(true);
    // Five decals and the trophy for milestone 1.
    ASSERT_EQ(lounge.mDecors.size(), 6u);

    // The sparkle of each stage's decal starts once its fade passes -0.2.
    int started[4] = {-1, -1, -1, -1};
    for(int tick = 1; tick <= 500; ++tick)
    {
        lounge.Update();
        // Decors with a negative group belong to no stage and are skipped, which also keeps the
        // index into started valid.
        for(const auto& decor : lounge.mDecors)
            if(decor->mGroup >= 0 && decor->mSparkle && decor->mSparkle->mTick > 0 &&
               started[decor->mGroup] < 0)
                started[decor->mGroup] = tick;
    }
    EXPECT_EQ(started[0], 1);
    EXPECT_EQ(started[1], 1);
    // Stages 1 and 2 start at once, and each later one waits about 200 ticks more. The loop's 500
    // ticks leave room for the last.
    EXPECT_NEAR(started[2], 201, 1);
    EXPECT_NEAR(started[3], 401, 1);

}

namespace {

// Replaces the real pointer with a settable one, which starts outside the room so that nothing is
// hovered by chance.
struct PointedLounge : InstituteLounge
{
    using InstituteLounge::InstituteLounge;
    IntPoint GetPointer() override { return mPointer; }
    IntPoint mPointer{-1, -1};
};

} // namespace

TEST(TrophyRoomTest, HoveringADecalLightsItsStageAndATrophyOnlyItself)
{
    DecalRoom room;
    FakeLoungeHost host;
    auto profile = MakeProfile("Ann", 0);
    profile->mMilestones[1] = profile->mMilestones[3] = 1;
    host.mProfile = profile.get();
    host.mStages = &room.mStages;
    PointedLounge lounge(host);
    room.Furnish(lounge);
    lounge.UpdateTrophyRoom(false);
    auto hovered = [&] {
        std::vector<std::string> names;
        for(const auto& decor : lounge.mDecors)
            if(decor->mHovered)
                names.push_back(decor->mName);
        return names;
    };
    // Falls inside decal1, which covers 100 to 140 across and 50 to 90 down. Its stage mate decal4
    // lights up too, although it lies far away. The names end in the decal's number, so "decal111"
    // is decal1 with number 11.
    lounge.mPointer = {110, 60};
    lounge.Update();
    EXPECT_EQ(hovered(), (std::vector<std::string>{"Decal:decal111", "Decal:decal414"}));
    // One call isn't enough to change the hint; the 20 that follow make it 21, the same count as
    // in the hint test above.
    lounge.UpdateDecorHint();
    EXPECT_EQ(lounge.mHintText, "");
    for(int i = 0; i < 20; ++i)
        lounge.UpdateDecorHint();
    EXPECT_EQ(lounge.mHintText, "Stage 2") << "the decal's text after the hint's debounce";
    lounge.mPointer = {480, 230};
    lounge.Update();
    EXPECT_EQ(hovered(), std::vector<std::string>{"Trophy:1"});
    // The pointer stays on the trophy, so only the switch can clear the hover.
    lounge.mDecorHoverEnabled = false;
    lounge.Update();
    EXPECT_TRUE(hovered().empty());
}

namespace {

// In a child, as the shot tests do (the loaded art binds the game-wide handles): the "UNLOCKED" label at
// its fullest, drawn by the menu in the data set's own font onto a picture wider than the window; exit 0
// when every pixel of it lies inside the window's 800 columns, 1 when some lie beyond, more on a failure.
int DrawUnlockedLabel()
{
    LumoTest::GameShotWindow window;
    if(window.Open("unlocked", {"LoadingThread"}) != LumoTest::SHOT_OK || !FONT_NEWLEVELS)
        return 2;
    FakeLoungeHost host;
    auto profile = MakeProfile("Ann", 2);
    host.mProfile = profile.get();
    MainMenu menu(host);
    // The curve is looked at only once the label is shown. The limit of 2000 ends the wait if it
    // never appears, and that case returns 3 below.
    for(int i = 0; i < 2000 && (!menu.IsUnlockedLabelShown() || !menu.mUnlockedCurve.HasFinished()); ++i)
        menu.Update();
    if(!menu.IsUnlockedLabelShown())
        return 3;
    // The 200 columns beyond the window catch an overrun that a picture of the window's own width
    // would cut off unseen.
    MemoryImage picture;
    picture.Allocate(1000, 600);
    // Starting fully transparent means that a pixel with any alpha was drawn by the overlay.
    std::fill(picture.GetPixels(), picture.GetPixels() + 1000 * 600, 0u);
    {
        Graphics g(&picture);
        menu.DrawOverlay(&g);
    }
    bool inside = false;
    for(int y = 0; y < 600; ++y)
        for(int x = 0; x < 1000; ++x)
            if(picture.GetPixels()[y * 1000 + x] >> 24 != 0)
            {
                if(x >= 800)
                    return 1;
                inside = true;
            }
    // An empty picture would pass the edge check, so it gets a failure code of its own.
    return inside ? 0 : 4;
}

class UnlockedLabelTest : public PakTest::PakFixture
{};

} // namespace

// The label that tells a player Challenge is open stands wholly in the window, in the font it is drawn with.
TEST_F(UnlockedLabelTest, TheUnlockedLabelFitsInTheWindow)
{
    ASSERT_EQ(LumoTest::MountMiniDataSet(mPak), "");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if(child == 0)
        _exit(DrawUnlockedLabel());
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child killed by a signal has no exit code, so a crash fails here before the code is read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the label runs past the window's right edge; more: it was not drawn";
}

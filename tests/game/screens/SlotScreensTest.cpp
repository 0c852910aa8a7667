// The level selection and trophy screens: locks, paging, the lingering panel and the celebration.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "DataSetArt.h"
#include "FakeScreenHosts.h"
#include "game/fx/VexilButton.h"
#include "game/look/DrawRandom.h"
#include "SkinFixture.h"
#include "common/TestEnv.h"
#include "game/data/PlayerInfo.h"
#include "game/data/StageMgr.h"
#include "game/data/TrophyMgr.h"
#include "game/screens/LevelScreen.h"
#include "game/screens/TrophyScreen.h"
#include "game/screens/VexilDialog.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"

using namespace Lumo;
using namespace ScreenTest;

namespace {

// Three stages of five levels; the second level of stage 0 comes from a pack that asks for stage 1 passed.
void ReadStages(StageMgr& stages)
{
    // Writes the stage file with level names from "s0l0" to "s2l4", which later tests use in their
    // level lists. The inner block closes the stream, so the text is fully on disk before
    // ReadGroups opens it.
    const std::string path = LumoTest::ScratchDir() + "/slot-stages.cfg";
    {
        std::ofstream out(path);
        for (int s = 0; s < 3; ++s) {
            out << "Stage \"S" << s << "\" {\n";
            for (int l = 0; l < 5; ++l)
                out << "  Level: \"s" << s << "l" << l << "\";\n";
            out << "}\n";
        }
    }
    // A fatal assertion needs a function that returns void, which is why this is a helper and not
    // part of the fixture's constructor.
    ASSERT_TRUE(stages.ReadGroups(path, false)) << stages.GetLastError();
    std::filesystem::remove(path);
}

class SlotScreensTest : public LumoTest::SkinTest
{
protected:
    SlotScreensTest()
    {
        ReadStages(mStages);
        // The host borrows both managers, so a test can change mStages or mTrophies directly and
        // the screens reach the result through the host.
        mHost.mStages = &mStages;
        mHost.mTrophies = &mTrophies;
    }
    StageMgr mStages;
    TrophyMgr mTrophies;
    FakeScreenHost mHost;
};

TEST_F(SlotScreensTest, QuickPlayUnlocksExactlyTheLevelsPassedInTheAdventure)
{
    PlayerInfo profile;
    profile.mHighestStage = 1;
    profile.mHighestLevel = 2;
    // The screen opens on the page kept in the profile, here stage 1, the stage that holds the
    // frontier. Levels 0 and 1 lie before the frontier at level 2 and are open; level 2 itself has
    // been reached but not passed.
    profile.mLevelPage = 1;
    mHost.mProfile = &profile;
    LevelScreen screen(mHost);
    ASSERT_EQ(screen.mPage, 1);
    const bool expected[5] = {true, true, false, false, false};
    for (int slot = 0; slot < 5; ++slot)
        EXPECT_EQ(screen.IsSlotUnlocked(slot), expected[slot]) << "slot " << slot << " (the frontier is locked)";
    // A requirement of 0 or more replaces the frontier rule for that level. The highest stage is
    // 1, so a requirement of 1 is not yet passed and a requirement of 0 is, even though slot 4
    // lies beyond the frontier. The value -1 means no requirement.
    screen.mSlots[4].mLevel->mUnlockStage = 1;
    EXPECT_FALSE(screen.IsSlotUnlocked(4)) << "a requirement equal to the stage reached stays locked";
    screen.mSlots[4].mLevel->mUnlockStage = 0;
    EXPECT_TRUE(screen.IsSlotUnlocked(4));
    screen.mSlots[4].mLevel->mUnlockStage = -1;
    // Restarting the adventure locks nothing that was open.
    profile.mAdventureStage = 0;
    // The locks go by the highest stage and level, so setting the current adventure position back
    // to the start leaves slot 1 open.
    profile.mAdventureLevel = 0;
    EXPECT_TRUE(screen.IsSlotUnlocked(1));

    mHost.mProfile = nullptr;
    LevelScreen open(mHost);
    for (int slot = 0; slot < 5; ++slot)
        EXPECT_TRUE(open.IsSlotUnlocked(slot)) << "without a profile every level is open";
    // There are five slots, 0 to 4, and an index past them counts as locked even when there is no
    // profile to lock anything.
    EXPECT_FALSE(open.IsSlotUnlocked(5));
}

TEST_F(SlotScreensTest, LockedLevelsSayWhatUnlocksThem)
{
    // Stages count from 0 and the text from 1, so 0 reads "one" and 11 reads "twelve". Past the
    // words it falls back to digits, as 13 gives 14. The value 12 stands for the whole adventure,
    // and -1 for a level without a requirement.
    const std::pair<int, const char*> cases[] = {
        {-1, "Complete this level\nin adventure mode to unlock!"},
        {12, "Complete adventure mode to unlock!"},
        {0, "Complete stage one\nin adventure mode to unlock!"},
        {11, "Complete stage twelve\nin adventure mode to unlock!"},
        {13, "Complete stage 14\nin adventure mode to unlock!"},
    };
    for (const auto& [stage, text] : cases)
        EXPECT_EQ(LevelScreen::LockedText(stage), text) << stage;
}

TEST_F(SlotScreensTest, PagingWrapsBothWaysAndFollowsIntoTheProfile)
{
    PlayerInfo profile;
    mHost.mProfile = &profile;
    LevelScreen levels(mHost);
    // From page 0 of three, going back wraps to 2 and going forward from there wraps to 0. The
    // profile is updated along with the screen, so the next visit opens on the same page.
    levels.ButtonReleased(SlotPageScreen::PREV_ID);
    EXPECT_EQ(levels.mPage, 2);
    EXPECT_EQ(profile.mLevelPage, 2);
    levels.ButtonReleased(SlotPageScreen::NEXT_ID);
    EXPECT_EQ(levels.mPage, 0);

    TrophyMgr::Contents contents;
    contents.mPages.resize(3);
    mTrophies.SetContents(contents);
    // Trophy pages turn only once the adventure has been completed, so without this the button
    // would open the locked dialog and leave the page alone.
    profile.mAdventureCompletions = 1;
    TrophyScreen trophies(mHost);
    trophies.ButtonReleased(SlotPageScreen::PREV_ID);
    EXPECT_EQ(trophies.mPage, 2);
    EXPECT_EQ(profile.mTrophyPage, 2);
    trophies.ButtonReleased(SlotPageScreen::NEXT_ID);
    EXPECT_EQ(trophies.mPage, 0);
}

TEST_F(SlotScreensTest, TrophyPagingIsLockedUntilTheAdventureIsDone)
{
    TrophyMgr::Contents contents;
    contents.mPages.resize(2);
    for (int i = 0; i < 7; ++i) {
        RefPtr<TrophyInfo> trophy(new TrophyInfo());
        trophy->mId = i + 1;
        trophy->mLevels = {"s0l0"};
        // Five trophies fill a page, so i / 5 puts the first five on page 0 and the other two on
        // page 1. Each is entered in its page and also under its id.
        contents.mPages[static_cast<size_t>(i / 5)].mTrophies.push_back(trophy);
        contents.mTrophies[i + 1] = trophy;
    }
    mTrophies.SetContents(contents);
    PlayerInfo profile;
    mHost.mProfile = &profile;
    TrophyScreen screen(mHost);
    screen.ButtonReleased(SlotPageScreen::NEXT_ID);
    EXPECT_EQ(screen.mPage, 0);
    auto* locked = dynamic_cast<VexilDialog*>(mApp.GetDialog(TrophyScreen::LOCKED_DIALOG_ID));
    ASSERT_NE(locked, nullptr);
    EXPECT_EQ(locked->mDialogHeader, "Locked");
    EXPECT_EQ(locked->mDialogLines, TrophyScreen::LockedText(7));
    // The number is what lies beyond the first page of five: 7 - 5 = 2. With 3 trophies it stays
    // at 0 instead of going negative.
    EXPECT_NE(TrophyScreen::LockedText(7).find("presents 2 more"), std::string::npos);
    EXPECT_NE(TrophyScreen::LockedText(3).find("presents 0 more"), std::string::npos);
    mApp.KillDialog(TrophyScreen::LOCKED_DIALOG_ID);
    // KillDialog takes the dialog out of the application, and emptying the delete list then
    // releases it before the test ends.
    mApp.ProcessSafeDeleteList();
}

TEST_F(SlotScreensTest, ThePanelLingersTenUpdatesAfterThePointerLeaves)
{
    LevelScreen screen(mHost);
    screen.ButtonMouseEnter(2);
    screen.ButtonMouseLeave(2);
    // Leaving starts a countdown of ten: after nine updates slot 2 is still shown, and the tenth
    // clears it to -1.
    for (int i = 0; i < 9; ++i)
        screen.Update();
    EXPECT_EQ(screen.mHoveredSlot, 2);
    screen.Update();
    EXPECT_EQ(screen.mHoveredSlot, -1);
    screen.ButtonMouseLeave(1);
    screen.ButtonMouseEnter(3);
    EXPECT_EQ(screen.mHoveredSlot, 3) << "moving straight to another slot switches at once";
}

// The hover ring, drawn 4 pixels in from the slot button, frames the slot's thumbnail (200 x 177, centred in
// the button) and the frame's panel around it, 10 pixels out, without leaving the button.
TEST_F(SlotScreensTest, TheHoverRingFramesTheSlotsThumbnail)
{
    // The fixture's plain picture has no near-white pixel, so this one handle gets art of its own
    // for the length of the test; otherwise the search below would find no ring.
    LumoTest::ArtBinding selector(IMAGE_LS_LEVELSELECTOR, "IMAGE_LS_LEVELSELECTOR");
    LevelScreen screen(mHost);
    for (int slot = 0; slot < 5; ++slot) {
        SCOPED_TRACE("slot " + std::to_string(slot));
        // The ring follows the button's over alpha. With the others at 0 just one ring is drawn,
        // and the box measured below belongs to a single slot.
        for (VexilButton* button : screen.mSlotButtons)
            button->mOverAlpha = 0;
        VexilButton& button = *screen.mSlotButtons[static_cast<size_t>(slot)];
        button.mOverAlpha = 1;
        MemoryImage image;
        image.Allocate(800, 600);
        Graphics g(&image);
        screen.Draw(&g);
        // The skin's plain pictures are dark: the ring is what is near white.
        int x0 = 800, y0 = 600, x1 = -1, y1 = -1;
        // Grows a box around the near-white pixels. It starts inside out, so x1 is still -1 when
        // nothing was found, which is what the assertion after the loops checks.
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 800; ++x) {
                const uint32_t p = image.GetPixels()[y * 800 + x];
                if (((p >> 16) & 0xFF) > 200 && ((p >> 8) & 0xFF) > 200 && (p & 0xFF) > 200) {
                    x0 = std::min(x0, x);
                    y0 = std::min(y0, y);
                    x1 = std::max(x1, x);
                    y1 = std::max(y1, y);
                }
            }
        ASSERT_GE(x1, 0) << "no ring drawn";
        const int tx = button.mX + (button.mWidth - 200) / 2, ty = button.mY + (button.mHeight - 177) / 2;
        // Both bounds are inclusive, so 1 is added to reach the right edge: pixels 10 to 19 have
        // their middle at (10 + 19 + 1) / 2 = 15. The thumbnail's middle is half of 200 and half
        // of 177 from its corner.
        EXPECT_NEAR((x0 + x1 + 1) / 2.0, tx + 100, 1.5) << "ring " << x0 << ".." << x1;
        EXPECT_NEAR((y0 + y1 + 1) / 2.0, ty + 88.5, 1.5) << "ring " << y0 << ".." << y1;
        EXPECT_LE(x0, tx - 10);
        EXPECT_LE(y0, ty - 10);
        EXPECT_GE(x1, tx + 200 + 10);
        EXPECT_GE(y1, ty + 177 + 10);
        EXPECT_GE(x0, button.mX);
        EXPECT_GE(y0, button.mY);
        // Strictly less, because x1 is the last ring pixel while the sum is the first column past
        // the button.
        EXPECT_LT(x1, button.mX + button.mWidth);
        EXPECT_LT(y1, button.mY + button.mHeight);
    }
}

TEST_F(SlotScreensTest, ALevelStartsOnThePressAndARandomPickStampsTheLevelStarted)
{
    PlayerInfo profile;
    profile.mHighestStage = 2;
    mHost.mProfile = &profile;
    LevelScreen screen(mHost);
    // Slot 1 on page 0 is reported as stage 0, level 1. The press alone starts the game, with no
    // release needed.
    screen.ButtonPressed(1, 1);
    EXPECT_EQ(mHost.Take(), (std::vector<std::string>{"chosen 0,1", "start game"}));
    EXPECT_NE(mStages.GetStage(0)->GetLevel(1)->mPickStamp, LevelInfo::UNPICKED);
    mHost.mSliding = true;
    screen.ButtonPressed(0, 1);
    EXPECT_TRUE(mHost.Take().empty()) << "nothing while screens slide";
    mHost.mSliding = false;
    // The random button acts on release, unlike the level slots.
    screen.ButtonReleased(LevelScreen::RANDOM_ID);
    const std::vector<std::string> calls = mHost.Take();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1], "start game");
    // The pick is random, so the level number is copied from the call itself. For "chosen 0,3" the
    // test rebuilds "chosen 0," and adds "3", which pins the page and the form of the entry but
    // not the level.
    EXPECT_EQ(calls[0], "chosen " + std::to_string(screen.mPage) + "," + calls[0].substr(calls[0].find(',') + 1));
}

TEST_F(SlotScreensTest, InAChallengeTheRandomButtonIsGoneAndBackLeadsToTheTrophies)
{
    // Set before the screen is built, so the constructor already sees challenge mode when it sets
    // up its buttons.
    mHost.mMode = 4;
    LevelScreen screen(mHost);
    EXPECT_FALSE(screen.mRandomButton->mVisible);
    EXPECT_EQ(screen.mBackButton->mLabel, "Back");
    screen.ButtonReleased(SlotPageScreen::BACK_ID);
    EXPECT_EQ(mHost.Take(), std::vector<std::string>{"trophy screen"});
}

// Counted from 100: nothing for 50 updates, then the sound and 10 updates of shaking; the badge shrinks
// from 2.41 onto the slot over 50 updates, fading in over the first 10, then rests at scale 1.
TEST_F(SlotScreensTest, AJustPassedChallengeIsCelebratedOnceOnItsTimeline)
{
    TrophyMgr::Contents contents;
    contents.mPages.resize(1);
    for (int i = 0; i < 2; ++i) {
        RefPtr<TrophyInfo> trophy(new TrophyInfo());
        trophy->mId = 10 + i;
        trophy->mLevels = {"s0l0"};
        trophy->mJustPassed = i == 1 ? 1 : 0;
        contents.mPages[0].mTrophies.push_back(trophy);
    }
    mTrophies.SetContents(contents);
    PlayerInfo profile;
    profile.mPassedChallenges = {10, 11};
    mHost.mProfile = &profile;
    TrophyScreen screen(mHost);
    EXPECT_EQ(screen.mAwardCountdown, 100);
    // The screen clears the mark when it is built, so the celebration belongs to this one object
    // and a second screen starts with a countdown of 0.
    EXPECT_EQ(mTrophies.GetPage(0)->mTrophies[1]->mJustPassed, 0) << "the mark is taken at once";
    EXPECT_FLOAT_EQ(screen.BadgeScale(0), 1.0f) << "a challenge passed before rests";
    struct Step
    {
        int updates;
        float scale;
        int alpha;
        int shake;
    };
    // The updates add up to 100 and bring the countdown to 0. At c = 41 nine of the ten fade-in
    // updates are done, 255 * 9 / 10 = 229 rounded down, and the shake that began at 10 has just
    // run out. A scale of 0 in the table means that the scale is not checked for that row.
    const Step steps[] = {
        {49, 0.0f, 255, 0},    // c = 51
        {1, 2.41f, 0, 9},      // c = 50: the sound; the shake of 10 takes its first step at once
        {9, 0, 229, 0},        // c = 41
        {1, 0, 255, 0},        // c = 40
        {40, 0, 255, 0},       // c = 0
    };
    for (const Step& step : steps) {
        for (int i = 0; i < step.updates; ++i)
            screen.Update();
        SCOPED_TRACE(screen.mAwardCountdown);
        if (step.scale != 0) {
            EXPECT_NEAR(screen.BadgeScale(1), step.scale, 1e-4);
        }
        EXPECT_EQ(screen.BadgeAlpha(1), step.alpha);
        EXPECT_EQ(screen.mShakeCountdown, step.shake);
    }
    EXPECT_FLOAT_EQ(screen.BadgeScale(1), 1.0f);
    // One entry after the whole countdown shows that the sound is asked for once, and through the
    // host.
    EXPECT_EQ(mHost.mSounds, std::vector<int>{SOUND_AWARD});

    TrophyScreen again(mHost);
    EXPECT_EQ(again.mAwardCountdown, 0) << "reopening shows the plain badge";
}

TEST_F(SlotScreensTest, TheAwardShakeDrawsFromTheDrawingOnlyGenerator)
{
    mTrophies.SetContents(TrophyMgr::Contents());
    TrophyScreen screen(mHost);
    screen.mShakeCountdown = 5;
    MemoryImage image;
    image.Allocate(800, 600);
    Graphics g(&image);
    // Takes the first two draws as the expected x and y, each from -5 to 5, then seeds again so
    // that Draw repeats them. The order matters: x is drawn before y, and nothing else in Draw may
    // use this generator earlier.
    SeedDrawRandom(42);
    const int x = DrawRandom() % 11 - 5;
    const int y = DrawRandom() % 11 - 5;
    SeedDrawRandom(42);
    // Notes what rand() gives first after this seed, then seeds again. If Draw took even one
    // number from the C generator, the last check would see a later one.
    std::srand(9);
    const int next = std::rand();
    std::srand(9);
    screen.Draw(&g);
    EXPECT_EQ(screen.mShakeX, x);
    EXPECT_EQ(screen.mShakeY, y);
    EXPECT_EQ(std::rand(), next) << "the C library's generator is not drawn from";
}

TEST_F(SlotScreensTest, ChallengePicturesFollowTheirLevelLists)
{
    TrophyMgr::Contents contents;
    contents.mPages.resize(1);
    // The first two lists differ in length and in the case of their first word: seven entries have
    // no picture, ten have one, and "Rand" is accepted like "rand". The third names levels that
    // exist in the stage file, the fourth is empty, and the last serves the press at the end.
    const std::vector<std::vector<std::string>> lists = {
        {"rand", "rand", "rand", "rand", "rand", "rand", "rand"}, {"Rand", "r", "r", "r", "r", "r", "r", "r", "r", "r"},
        {"s0l0", "s0l1", "s0l2"}, {}, {"pick"}};
    for (size_t i = 0; i < lists.size(); ++i) {
        RefPtr<TrophyInfo> trophy(new TrophyInfo());
        trophy->mId = static_cast<int>(i) + 1;
        trophy->mLevels = lists[i];
        contents.mPages[0].mTrophies.push_back(trophy);
    }
    mTrophies.SetContents(contents);
    TrophyScreen screen(mHost);
    EXPECT_EQ(screen.mPictures[0], nullptr) << "seven random levels have no picture";
    ASSERT_NE(screen.mPictures[1], nullptr) << "ten random levels show cell 6";
    // The picture is one column of the sheet, so its width is the sheet's width divided by its
    // columns.
    EXPECT_EQ(screen.mPictures[1]->GetWidth(), IMAGE_LS_RANDOMLEVEL->GetWidth() / IMAGE_LS_RANDOMLEVEL->mNumCols);
    ASSERT_NE(screen.mPictures[2], nullptr) << "three levels get the made picture";
    EXPECT_EQ(screen.mPictures[2]->GetWidth(), 200);
    EXPECT_EQ(screen.mPictures[2]->GetPixels()[0] & 0xFFFFFF, 96u) << "the blue ground";
    EXPECT_EQ(screen.mPictures[3], nullptr);

    // The press is made directly and not through the widget manager, so the flag that a pointer
    // over the button would set is set by hand. Slot 4 holds the trophy with id 5, which is the
    // number in the log.
    screen.mSlotButtons[4]->mIsOver = true;
    screen.ButtonPressed(4, 1);
    EXPECT_EQ(mHost.Take(), (std::vector<std::string>{"challenge 5", "level screen"}));
}

} // namespace

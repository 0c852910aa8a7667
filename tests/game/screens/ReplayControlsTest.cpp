/*
 * Drives ReplayDialog, the column of replay buttons, without a running game. Each test sets up the
 * fake board, builds a dialog on it, and calls SetMode, Resize or the button handlers directly.
 * The result is read from the dialog's own fields or from the board's log of requests, which Take
 * hands over as strings. The stored shots have to be on the board before SetMode, because their
 * number decides whether browsing is granted.
 */
#include <gtest/gtest.h>

#include "FakeScreenHosts.h"
#include "game/fx/VexilButton.h"
#include "SkinFixture.h"
#include "game/screens/ReplayDialog.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"

using namespace Lumo;
using namespace ScreenTest;

namespace {

class ReplayControlsTest : public LumoTest::SkinTest
{
protected:
    FakeBoardHost mBoard;
};

// The distance from one button to the next, two pixels less than the segment's art: art 40 high
// would put the buttons 38 apart.
int SegmentHeight()
{
    return IMAGE_DLG_REPLAYSEGMENT->GetHeight() - 2;
}

TEST_F(ReplayControlsTest, BrowsingNeedsTwoShotsAndChangesTheColumnsHeight)
{
    // With a single shot there is nothing to step through, so the request to browse below is
    // refused and the column stays short.
    mBoard.mSnapshots = {{1}};
    ReplayDialog dialog(mBoard);
    const int top = IMAGE_DLG_REPLAYTOP->GetHeight() - 2;
    EXPECT_EQ(dialog.GetPreferredHeight(72), top + 2 * SegmentHeight()) << "Save and Done";
    dialog.SetMode(true, false, true);
    EXPECT_FALSE(dialog.mBrowsing);
    EXPECT_FALSE(dialog.mNextButton->mVisible);
    EXPECT_EQ(dialog.GetPreferredHeight(72), top + 2 * SegmentHeight());

    // The same dialog is asked again, so SetMode has to count the board's shots anew. Next and
    // Prev add two segments to the two of Save and Done.
    mBoard.mSnapshots = {{1}, {2}, {3}};
    dialog.SetMode(true, false, true);
    EXPECT_TRUE(dialog.mBrowsing);
    EXPECT_EQ(dialog.mShotIndex, 2) << "browsing starts at the last shot";
    EXPECT_EQ(dialog.GetPreferredHeight(72), top + 4 * SegmentHeight());
    dialog.Resize(726, 300, 72, dialog.GetPreferredHeight(72));
    // Button positions count from the dialog's own top: 83 holds although the dialog stands at
    // 300.
    EXPECT_EQ(dialog.mNextButton->mY, 83);
    EXPECT_EQ(dialog.mPrevButton->mY, 83 + SegmentHeight());
    EXPECT_EQ(dialog.mDoneButton->mY, 83 + 3 * SegmentHeight());
}

// The shot number stands at its two fixed places in the long column; the buttons are placed one segment of
// the art apart, so the segment's height decides whether the number lands on a button.
TEST_F(ReplayControlsTest, TheShotNumberStandsClearOfEveryButtonOfTheLongColumn)
{
    mBoard.mSnapshots = {{1}, {2}, {3}};
    ReplayDialog dialog(mBoard);
    dialog.SetMode(true, false, true);
    dialog.Resize(0, 0, 72, dialog.GetPreferredHeight(72));
    auto* font = mHandles.Font(FONT_OVERLOAD12OUTLINE);
    // Leaves only the strings that DrawOverlay draws in the record.
    font->mCalls->clear();
    MemoryImage picture;
    picture.Allocate(72, dialog.mHeight);
    Graphics g(&picture);
    dialog.DrawOverlay(&g);
    // Without this count the loop below would pass with nothing drawn.
    ASSERT_EQ(font->mCalls->size(), 2u);
    for (const auto& call : *font->mCalls) {
        // The recorded y is the baseline. A call at 100 with an ascent of 10 and a height of 14
        // covers 90 to 104.
        const int top = call.mY - font->mAscent, bottom = top + font->mHeight;
        EXPECT_LE(bottom, dialog.mHeight) << "the number at " << call.mY << " is below the column";
        for (VexilButton* button : {dialog.mNextButton.get(), dialog.mPrevButton.get(), dialog.mSaveButton.get(),
                                    dialog.mDoneButton.get()}) {
            ASSERT_TRUE(button->mVisible);
            // Touching edges are allowed; only a real overlap fails.
            EXPECT_TRUE(bottom <= button->mY || top >= button->mY + button->mHeight)
                << "the number at " << call.mY << " covers \"" << button->mLabel << "\" at " << button->mY << ".."
                << button->mY + button->mHeight;
        }
    }
}

TEST_F(ReplayControlsTest, PrevAndNextWrapAroundTheStoredShots)
{
    mBoard.mSnapshots = {{1}, {2}, {3}};
    ReplayDialog dialog(mBoard);
    dialog.SetMode(true, false, true);
    // Browsing starts at index 2 of three shots, so Next wraps to 0 and Prev goes back to 2.
    dialog.ButtonReleased(ReplayDialog::NEXT_ID);
    EXPECT_EQ(dialog.mShotIndex, 0);
    dialog.ButtonReleased(ReplayDialog::PREV_ID);
    EXPECT_EQ(dialog.mShotIndex, 2);
    // This moves from 2 to 1, the shot that Replay and Save then name in the log. Stepping itself
    // leaves no entry there.
    dialog.ButtonReleased(ReplayDialog::PREV_ID);
    dialog.ButtonReleased(ReplayDialog::REPLAY_ID);
    dialog.ButtonReleased(ReplayDialog::SAVE_ID);
    EXPECT_EQ(mBoard.Take(), (std::vector<std::string>{"play shot 1", "save browser 1 browsing"}));
}

TEST_F(ReplayControlsTest, SaveIsOfferedOnlyForThePlayersOwnShotsThatCanBeSaved)
{
    struct Case
    {
        const char* name;
        bool demo, computer, fromFile, fromOutside, browse;
        bool save;
    };
    const Case cases[] = {
        {"instant replay", false, false, false, false, false, true},
        {"demonstration", true, false, false, false, false, false},
        {"the computer's shot", false, true, false, false, false, false},
        {"a file handed from outside", false, false, true, true, false, true},
        {"a file opened in the browser", false, false, true, false, false, false},
        {"a file opened in the browser, browsing", false, false, true, false, true, true},
    };
    // Two shots, since the browsing case would be refused with one.
    mBoard.mSnapshots = {{1}, {2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mBoard.mDemo = c.demo;
        mBoard.mComputerShot = c.computer;
        // The outside flag is read from the board, while the file flag goes in through SetMode.
        mBoard.mLoadedFromOutside = c.fromOutside;
        ReplayDialog dialog(mBoard);
        dialog.SetMode(c.browse, c.fromFile, true);
        EXPECT_EQ(dialog.mSaveButton->mVisible, c.save);
    }
}

TEST_F(ReplayControlsTest, RightClickingReplayTogglesTheLongColumnAndDoneLeavesOrBrowses)
{
    mBoard.mSnapshots = {{1}, {2}};
    ReplayDialog dialog(mBoard);
    // The flag stays set for both releases, so the second one closes the column again instead of
    // playing a shot.
    dialog.mReplayButton->mReleasedWithRight = true;
    dialog.ButtonReleased(ReplayDialog::REPLAY_ID);
    EXPECT_TRUE(dialog.mBrowsing);
    dialog.ButtonReleased(ReplayDialog::REPLAY_ID);
    EXPECT_FALSE(dialog.mBrowsing);
    dialog.ButtonReleased(ReplayDialog::DONE_ID);
    mBoard.mReplayMode = true;
    dialog.ButtonReleased(ReplayDialog::DONE_ID);
    EXPECT_EQ(mBoard.Take(), (std::vector<std::string>{"place replay dialog", "place replay dialog", "stop replay",
                                                        "open browser -1"}));
}

TEST_F(ReplayControlsTest, HoldingTheLeftButtonOverTheFieldPlaysAtQuarterSpeed)
{
    ReplayDialog dialog(mBoard);
    // The dialog is a local, so it must be taken out of the manager before the test ends.
    mApp.mWidgetManager->AddWidget(&dialog);
    mBoard.mOverField = true;
    mBoard.mLeftDown = true;
    dialog.Update();
    // A second update with the button still held must not log another "slow on".
    dialog.Update();
    mBoard.mLeftDown = false;
    dialog.Update();
    // The left button is up here; this press and the update after it account for the second on and
    // off pair.
    dialog.ButtonPressed(ReplayDialog::PREV_ID);
    dialog.Update();
    EXPECT_EQ(mBoard.Take(), (std::vector<std::string>{"slow on 250", "slow off 250", "slow on 250", "slow off 250"}));
    mBoard.mRightDown = true;
    EXPECT_TRUE(dialog.IsFastForwardHeld());
    mApp.mWidgetManager->RemoveWidget(&dialog);
}

} // namespace

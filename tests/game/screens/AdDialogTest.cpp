/*
 * Runs the dialog against a fake host that records songs and calls, in both of its modes. In mode
 * 0 a single update jumps to the last scene and the menu button quits the program; in mode 1 the
 * script advances tick by tick and the same button returns to the menu. The tests read the
 * dialog's fields between updates, so the number of updates run so far is part of what they
 * expect.
 */
#include "FakeLoungeHost.h"
#include "game/fx/VexilButton.h"
#include "game/screens/AdDialog.h"
#include <gtest/gtest.h>

using namespace Lumo;
using LoungeTest::FakeLoungeHost;
using LoungeTest::MakeProfile;

namespace {

struct HeldAdDialog : AdDialog
{
    using AdDialog::AdDialog;
    bool IsFastForwardHeld() override { return mHeld; }
    bool mHeld = false;
};

// Counts the lines on show that have no time limit, which a negative mShownTime marks.
int LastingLines(const AdDialog& ad)
{
    int n = 0;
    for(const auto& bubble : ad.mScriptBubbles)
        if(bubble->mShownTime < 0 && bubble->mState != InfoBubble::STATE_HIDDEN)
            ++n;
    return n;
}

} // namespace

TEST(AdDialogTest, OnTheWayOutTheFirstUpdateShowsTheLastSceneAndItsButtonEndsTheProgram)
{
    FakeLoungeHost host;
    AdDialog ad(host, 0);
    EXPECT_EQ(host.mSongs, (std::vector<int>{4000, 3000}));
    ad.Update();
    EXPECT_EQ(ad.mPhase, 3);
    EXPECT_EQ(LastingLines(ad), 2);
    EXPECT_FALSE(ad.mShowQuestMark);
    ad.ButtonReleased(AdDialog::MENU);
    ad.ButtonReleased(AdDialog::NOCTRA);
    ad.ButtonReleased(AdDialog::SKARN);
    EXPECT_EQ(host.mCalls, (std::vector<std::string>{"quit program", "open PinzoDownloadUrl", "open SkarnDownloadUrl"}));
}

TEST(AdDialogTest, FromTheGameTheScriptPlaysInTimeLinesExpireAndTheButtonGoesBackToTheMenu)
{
    FakeLoungeHost host;
    auto profile = MakeProfile("Ann", 2);
    profile->mMilestones[0] = 1;
    profile->mLoungeFinds = {"Trophy:0", "Trophy:0-anim"};
    host.mProfile = profile.get();
    HeldAdDialog ad(host, 1);
    EXPECT_TRUE(ad.mShowQuestMark);
    for(const auto& decor : ad.mDecors)
        EXPECT_NE(decor->mName, "Trophy:0-anim") << "the banner waits for its replay";
    for(int i = 0; i < 20; ++i)
        ad.Update();
    ASSERT_EQ(ad.mScriptBubbles.size(), 1u);
    for(int i = 0; i < 80; ++i)
        ad.Update();
    EXPECT_EQ(ad.mBannerTick >= 0, true) << "the banner is announced again and unrolls";
    // The replay must not enter the find a second time.
    EXPECT_EQ(profile->mLoungeFinds, (std::vector<std::string>{"Trophy:0", "Trophy:0-anim"}));
    // The first line's 350 ticks run out; holding the right button runs three steps an update.
    ad.mHeld = true;
    for(int i = 0; i < 100; ++i)
        ad.Update();
    // 100 single steps, then 100 updates of three steps: 100 + 300 = 400.
    EXPECT_EQ(ad.mTick, 400);
    EXPECT_EQ(ad.mPhase, 1);
    EXPECT_EQ(ad.mScriptBubbles[0]->mState, InfoBubble::STATE_DISAPPEARING);
    ad.ButtonReleased(AdDialog::MENU);
    EXPECT_EQ(host.mCalls, std::vector<std::string>{"menu"});
}

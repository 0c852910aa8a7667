/*
 * Asks ScreenFactory for each screen and checks the concrete type behind the returned Widget with
 * a dynamic_cast. The factory hands out raw pointers that the caller owns, so each goes straight
 * into a unique_ptr.
 */
#include <gtest/gtest.h>

#include <memory>

#include "FakeLoungeHost.h"
#include "FakeScreenHosts.h"
#include "SkinFixture.h"
#include "game/screens/AdventureScreen.h"
#include "game/screens/HelpScreen.h"
#include "game/screens/LevelScreen.h"
#include "game/screens/ScreenFactory.h"
#include "game/screens/StoryScreen.h"
#include "game/screens/TrophyScreen.h"

using namespace Lumo;

namespace {

class ScreenFactoryTest : public LumoTest::SkinTest
{
protected:
    ScreenTest::FakeScreenHost mHost;
    LoungeTest::FakeLoungeHost mLounge;
    // Built from mHost, so it has to be declared after it.
    ScreenFactory mFactory{mHost};
};

TEST_F(ScreenFactoryTest, EachScreenTheApplicationAsksForIsBuiltOverTheScreenHost)
{
    std::unique_ptr<Widget> levels(mFactory.MakeLevelScreen(mLounge));
    EXPECT_NE(dynamic_cast<LevelScreen*>(levels.get()), nullptr);
    std::unique_ptr<Widget> trophies(mFactory.MakeTrophyScreen(mLounge));
    EXPECT_NE(dynamic_cast<TrophyScreen*>(trophies.get()), nullptr);
    std::unique_ptr<Widget> story(mFactory.MakeStoryScreen(mLounge));
    EXPECT_NE(dynamic_cast<StoryScreen*>(story.get()), nullptr);
    std::unique_ptr<Widget> stats(mFactory.MakeAdventureScreen(mLounge));
    EXPECT_NE(dynamic_cast<AdventureScreen*>(stats.get()), nullptr);

    // The page number passed in must reach the screen, so a value is used that can be told from
    // zero.
    std::unique_ptr<Widget> help(mFactory.MakeHelpScreen(mLounge, 3));
    auto* page = dynamic_cast<HelpScreen*>(help.get());
    // Stops the test here, because the next checks read through the pointer.
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->mPage, 3);
    EXPECT_FALSE(page->mPaged) << "paging only while the options dialog is up";
}

} // namespace

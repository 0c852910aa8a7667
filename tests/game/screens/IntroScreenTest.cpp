/*
 * Plays IntroScreen tick by tick against a fake host that records the calls it gets as strings.
 * One test leaves the screen alone and the other clicks through it. A recorded "game" call is the
 * sign that the intro has handed over.
 */
#include "FakeLoungeHost.h"
#include "game/fx/VexilButton.h"
#include "game/screens/IntroScreen.h"
#include <gtest/gtest.h>

using namespace Lumo;
using LoungeTest::FakeLoungeHost;
using LoungeTest::MakeProfile;

TEST(IntroScreenTest, LeftAloneTheTwoLinesRunTheirCourseAndTheGameStartsAtTick900)
{
    FakeLoungeHost host;
    auto profile = MakeProfile("Ann", 0);
    host.mProfile = profile.get();
    IntroScreen intro(host);
    EXPECT_EQ(intro.mIntroState, 1);
    EXPECT_EQ(intro.mHintText, "I can't wait to visit Orvanmere!");
    int startedAt = -1;
    // The loop ends at the first host call, so startedAt holds that tick; it stays -1 if nothing
    // starts within 1000 ticks.
    for(int tick = 1; tick <= 1000 && startedAt < 0; ++tick)
    {
        intro.Update();
        if(tick == 400)
        {
            EXPECT_EQ(intro.mIntroState, 2);
        }
        if(!host.mCalls.empty())
            startedAt = tick;
    }
    EXPECT_EQ(startedAt, 900);
    EXPECT_EQ(host.mCalls, std::vector<std::string>{"game"});
    EXPECT_EQ(intro.mHintText, "I clicked \"Accept!\" for every quest in the tour package!");
}

TEST(IntroScreenTest, AClickOnlyBringsTheButtonInThenMovesOnAndTheButtonStartsTheGame)
{
    FakeLoungeHost host;
    auto profile = MakeProfile("Ann", 0);
    // One completed adventure selects a different opening line from the one a new profile gets.
    profile->mAdventureCompletions = 1;
    host.mProfile = profile.get();
    IntroScreen intro(host);
    EXPECT_EQ(intro.mHintText, "Returned! This is excelling!");
    ButtonWidget* button = intro.mContinueButton;
    EXPECT_EQ(button->mX, -100 - button->mWidth);
    intro.MouseDown(400, 300, 1);
    EXPECT_TRUE(button->mVisible);
    EXPECT_EQ(intro.mIntroState, 1) << "the first click never moves on";
    const int startX = button->mX;
    intro.Update();
    EXPECT_EQ(button->mX, startX + 30);
    // Forty ticks at 30 pixels would cover 1200, so this shows that the button stops at its
    // target.
    for(int i = 0; i < 40; ++i)
        intro.Update();
    EXPECT_EQ(button->mX, intro.mContinueTargetX);
    EXPECT_EQ(button->mY, 538);
    intro.MouseDown(400, 300, 1);
    EXPECT_EQ(intro.mIntroState, 2);
    EXPECT_TRUE(host.mCalls.empty());
    intro.ButtonReleased(0);
    EXPECT_EQ(host.mCalls, std::vector<std::string>{"game"});
}

// The help pages, the story page and the statistics page.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "DataSetArt.h"
#include "FakeScreenHosts.h"
#include "game/fx/VexilButton.h"
#include "SkinFixture.h"
#include "common/TestEnv.h"
#include "game/data/HighScoreMgr.h"
#include "game/data/PlayerInfo.h"
#include "game/data/StageMgr.h"
#include "game/data/TrophyMgr.h"
#include "game/screens/AdventureScreen.h"
#include "game/screens/HelpScreen.h"
#include "game/screens/StoryScreen.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "widgets/HyperlinkWidget.h"

using namespace Lumo;
using namespace ScreenTest;

namespace {

// Each screen under test is built on a fake host that logs requests as short strings such as
// "close help". Take hands over the log and empties it, which is why a test can compare one
// action's requests exactly after taking the earlier ones.
class PageScreensTest : public LumoTest::SkinTest
{
protected:
    // Screens are given this host by reference, so it has to outlive them; the tests keep their
    // screens as locals, which go before the fixture does.
    FakeScreenHost mHost;
};

// Every text of the eleven pages: title, the two introduction lines, and each row's lines (a style shot's
// name and points before its description).
TEST_F(PageScreensTest, EveryHelpPageHoldsItsTexts)
{
    // One flat list per page, in the order the loop below gathers the texts. The empty string at
    // the third place, as on the Pegs page, is a blank second introduction line and must stay,
    // because both introduction lines are gathered whether or not they hold text.
    const std::vector<std::vector<std::string>> expected = {
        {"Controls", "Move your mouse cursor to where you want the ball to go.",
         "The Launcher will automatically aim so that the ball heads to that point.",
         "Click the left mouse button to fire the ball.",
         "The ball will head right to where your mouse pointer was when you clicked.",
         "Hold down the right mouse button to speed up time.", "This is helpful when waiting for moving objects.",
         "Use the mouse wheel to make small angle adjustments.",
         "This is useful for getting the exact shot that you want.",
         "The left and right arrow keys will also make small angle adjustments.",
         "Hitting the enter key will fire the ball."},
        {"Pegs", "There are four types of pegs in Pinzo.", "", "Pegs can be both round and rectangular.",
         "Orange pegs are worth 10x the value of blue pegs.",
         "Clear all of the orange pegs on a level to beat the level.",
         "The purple peg is worth 50x the value of the blue pegs.", "This peg changes location on every shot.",
         "The green peg activates your Magic Power.", "There are two green pegs per level."},
        {"Scoring", "The number of points you get for a shot is the total value of all of the pegs",
         "multiplied by the number of pegs you hit.", "Every peg that you hit on a shot adds to a subtotal score.",
         "The shot score is the subtotal score multiplied by the number of pegs hit.",
         "The value of the pegs goes up as you eliminate orange pegs.",
         "The Fevermeter on the right shows the current score multiplier.",
         "Certain cool shots give you extra style points.  These points add directly",
         "to your score and don't factor into getting a 25,000 point Free Ball.",
         "After beating a level you earn extra points from the bonus holes.",
         "You also earn 10,000 points per extra ball left over."},
        {"Free Balls", "There are a few different ways to get a Free Ball.", "",
         "You get a Free Ball if your ball lands in the Free Ball Bucket.",
         "Scoring 25K, 75K, and 125K on a shot also gives you a Free Ball.",
         "If you don't hit any pegs on a shot then you may be awarded", "a Free Ball by winning a coin flip!",
         "In Duel Mode, you get style points instead of Free Balls.",
         "Also, there are no coin flip Free Balls in Duel Mode."},
        {"Game Modes", "There are four game modes in Pinzo.", "",
         "Adventure Mode allows you to train with two Pinzo Masters.",
         "Quick Play Mode lets you select an individual level to play.",
         "Use this mode to help win your All Clear and Ace trophies.",
         "Duel Mode allows you to compete in a two player version of Pinzo.",
         "You can play against the computer or another person.",
         "Challenge Mode presents you with extra difficult Pinzo feats.",
         "Beat all of the challenges to win epic lewt!"},
        {"Duel Mode", "Duel Mode has slightly different rules than the single player modes.", "",
         "In Duel Mode, two players take turns shooting the ball.",
         "The player with the most points at the end of the game wins.",
         "You must hit at least one orange peg on a shot.",
         "If you don't then you are penalized by losing 25% of your current score.",
         "In Duel Mode, you get style points instead of Free Balls.",
         "Also, there are no coin flip Free Balls in Duel Mode.",
         "The game ends either when a player eliminates the last orange peg or",
         "when both players run out of balls."},
        {"Instant Replays", "Instant replays are useful for reliving your favorite shots and showing them",
         "to your friends and family over and over again.",
         "Click the Instant Replay button on the bottom right of the game to", "see a replay of the last shot.",
         "Right click the Instant Replay button to enable an advanced mode in which",
         "you can replay all shots for a game.",
         "Hold down the left mouse button in the play area to activate slow motion.",
         "Hold down the right button to activate fast forward.", "You can save replays and view them later!",
         "Click the Replays button on the main menu to view saved replays."},
        {"Extra Tidbits", "What else, what else, what else?", "",
         "After beating Adventure Mode, you can replay it again using either Pinzo",
         "Master on any level!  Can you top your high score?",
         "Clearing all of the pegs on a level gives you a bonus blue ribbon!",
         "Each level has an Ace Score. Beat that score for a bonus red ribbon!",
         "There are four trophies. Win them by completing Adventure Mode, getting",
         "All Clears and Ace Scores on all levels and completing all Challenges!"},
        {"Style Shots", "Certain kinds of shots earn special recognition and bonus points!",
         "The second score listed is specific to duel mode.", "FREE BALL SKILLS", "5,000 / 2,500 points",
         "Bounce the ball directly from one (and only one) peg into the", "Free Ball Bucket.", "LONG SHOT",
         "25,000 / 5,000 points", "Hit a non-blue peg first, travel 1/3 the width of the screen and",
         "hit another non-blue peg.", "DOUBLE LONG SHOT", "25,000 / 10,000 points",
         "Get a LONG SHOT, then travel 1/3 the width of the screen and hit", "a third non-blue peg.",
         "SUPER LONG SHOT", "50,000 / 10,000 points",
         "Hit a non-blue peg first, travel 2/3 the width of the screen and", "hit another non-blue peg."},
        {"More Style Shots", "Certain kinds of shots earn special recognition and bonus points!",
         "The second score listed is specific to duel mode.", "EXTREME SLIDE", "50,000 / 5,000 points",
         "Slide above a certain speed for 12 pegs.", "OFF THE WALL", "25,000 / 5,000 points",
         "Bounce the ball off the wall, travel 1/5 the width of the screen", "and hit a non-blue peg.",
         "KICK THE BUCKET", "25,000 / 5,000 points",
         "Bounce the ball off the Free Ball Bucket to hit the final orange", "peg for Fever.", "LUCKY BOUNCE",
         "25,000 / 2,500 points", "Bounce the ball off the Free Ball Bucket, then catch it again."},
        {"Still More Style Shots", "Certain kinds of shots earn special recognition and bonus points!",
         "The second score listed is specific to duel mode.", "MAD SKILLZ", "25,000 / 5,000 points",
         "Have 5 balls in a row fall in the Free Ball Bucket.", "CRAZY MAD SKILLZ", "100,000 /   N/A   points",
         "Have 10 balls in a row fall in the Free Ball Bucket.", "ORANGE ATTACK", "50,000 / 5,000 points",
         "Hit a large percentage of the remaining orange pegs in one shot.", "COOL CLEAR",
         "50,000 /   N/A   points", "Hit the final orange peg for Fever, then hit the final remaining",
         "peg for an All Clear."},
    };
    // This has to stop the test on a mismatch, since the loop indexes the expected list by
    // PAGE_COUNT and would read past its end if the list were shorter.
    ASSERT_EQ(expected.size(), static_cast<size_t>(HelpScreen::PAGE_COUNT));
    for (int p = 0; p < HelpScreen::PAGE_COUNT; ++p) {
        const HelpPage& page = HelpScreen::PAGES[p];
        // The title and both introduction lines go in without a check, so a page with one
        // introduction line still yields three entries here.
        std::vector<std::string> texts = {page.mTitle, page.mIntro[0], page.mIntro[1]};
        for (const HelpRow& row : page.mRows) {
            // Only style shot rows carry a name. The points are added under the same check, so a
            // row with a name needs points too: building a string from a null pointer is
            // undefined.
            if (row.mName != nullptr) {
                texts.push_back(row.mName);
                texts.push_back(row.mPoints);
            }
            // LineCount leaves out an empty second line, so unlike the introduction, a one-line
            // row adds one text and no blank.
            for (int l = 0; l < HelpScreen::LineCount(row); ++l)
                texts.push_back(row.mLines[l]);
        }
        // PAGES counts from 0 while the screen's page numbers count from 1, hence the + 1 in the
        // message.
        EXPECT_EQ(texts, expected[static_cast<size_t>(p)]) << "page " << p + 1;
    }
}

// The bar behind the paging buttons holds both of them, with as much of it beside Next as beside Previous.
TEST_F(PageScreensTest, ThePagingButtonsStandOnTheirBar)
{
    // The bar's size as the data set makes it.
    int barWidth = 0;
    // Both sizes stay 0 unless the resource table has an entry whose name matches.
    int barHeight = 0;
// Including the table turns each image entry into an if statement inside this function. The id is
// turned into text by #id, so it is compared by name and the image itself need not be loaded;
// arguments after the height are ignored.
#define RES_IMAGE(id, group, w, h, ...)                                                                        \
    if (std::string(#id) == "IMAGE_HELP_BUTTONOVERLAY") {                                                    \
        barWidth = w;                                                                                        \
        barHeight = h;                                                                                       \
    }
// Sounds and fonts sit in the same table, so their macros must exist for the include to compile;
// they expand to nothing.
#define RES_SOUND(...)
#define RES_FONT(...)
#include "game/data/ResourceTable.inc"
#undef RES_IMAGE
#undef RES_SOUND
#undef RES_FONT
    // Without a match the bar would be 0 wide and the limits below would say nothing about the
    // real art.
    ASSERT_GT(barWidth, 0);
    HelpScreen help(mHost, true);
    // The button positions are read after one update rather than straight after construction.
    help.Update();
    // 224 is the bar's left edge and 541, used in the last check, its top. Only the size comes
    // from the resource table, so a bar moved on the page needs these two numbers changed as well.
    const int barLeft = 224;
    const int barRight = barLeft + barWidth;
    const VexilButton& previous = *help.mPreviousButton;
    const VexilButton& next = *help.mNextButton;
    // A Next button of no width would make the right-hand checks pass too easily.
    ASSERT_GT(next.mWidth, 0);
    EXPECT_GE(previous.mX, barLeft);
    // The message gives the overshoot: a Next button ending at 580 on a bar ending at 574 runs 6
    // pixels past.
    EXPECT_LE(next.mX + next.mWidth, barRight) << "Next runs " << next.mX + next.mWidth - barRight
                                               << " pixels past the bar's end";
    // The left and right margins must be equal. With a bar 350 wide, ending at 574, a Previous
    // button at 234 leaves 10 pixels, so Next has to end at 564.
    EXPECT_EQ(previous.mX - barLeft, barRight - (next.mX + next.mWidth));
    EXPECT_LE(next.mY + next.mHeight, 541 + barHeight);
}

// Pages are numbered from 1 to 11 and the paging goes round in both directions: Previous on page 1
// leads to 11, and Next on 11 leads back to 1.
TEST_F(PageScreensTest, HelpPagingWrapsAndThePicturesFollowOn)
{
    HelpScreen help(mHost, true);
    EXPECT_EQ(help.mPage, 1);
    help.ButtonReleased(HelpScreen::PREVIOUS_ID);
    EXPECT_EQ(help.mPage, 11);
    help.ButtonReleased(HelpScreen::NEXT_ID);
    EXPECT_EQ(help.mPage, 1);
    // Paging asks nothing of the host, so the log holds the OK button's request alone.
    help.ButtonReleased(HelpScreen::OK_ID);
    EXPECT_EQ(mHost.Take(), std::vector<std::string>{"close help"});
    // Page 5 has no column in the shared picture sheet because it draws a large picture of its
    // own. The pages after it therefore move down by one: page 4 uses column 3, page 6 column 4
    // and page 11 column 9.
    const int columns[] = {0, 1, 2, 3, -1, 4, 5, 6, 7, 8, 9};
    for (int page = 1; page <= 11; ++page)
        EXPECT_EQ(HelpScreen::PictureColumn(page), columns[page - 1]) << page;
    const HelpRow twoWithEmpty{{"one", "", nullptr}, nullptr, nullptr};
    EXPECT_EQ(HelpScreen::LineCount(twoWithEmpty), 1) << "an empty second line is a one-line row";
    // A second line raises the first so that the pair stays balanced in its row: by 8 pixels
    // without the flag (39 to 31) and by 6 with it (46 to 40).
    EXPECT_EQ(HelpScreen::FirstLineOffset(1, false), 39);
    EXPECT_EQ(HelpScreen::FirstLineOffset(2, false), 31);
    EXPECT_EQ(HelpScreen::FirstLineOffset(1, true), 46);
    EXPECT_EQ(HelpScreen::FirstLineOffset(2, true), 40);
}

// The game modes' page draws its one large picture after its rows of text, over them: the picture keeps those
// rows' places clear.
TEST_F(PageScreensTest, TheGameModesPictureLeavesItsRowsInSight)
{
    // The handle must hold the real painted art before the page is drawn, and the binding has to
    // last until the picture's pixels have been read below.
    LumoTest::ArtBinding modes(IMAGE_HELP_MODES, "IMAGE_HELP_MODES");
    HelpScreen help(mHost, true);
    // SetPage takes the number counted from 1, so 5 is the Game Modes page, index 4 in PAGES.
    help.SetPage(5);
    auto* font = mHandles.Font(FONT_PLAINOUTLINE);
    // The font records every text drawn with it. Clearing the record here leaves only the calls
    // made by the Draw below.
    font->mCalls->clear();
    MemoryImage image;
    image.Allocate(800, 600);
    Graphics g(&image);
    help.Draw(&g);
    auto* picture = static_cast<MemoryImage*>(IMAGE_HELP_MODES);
    int lines = 0;
    for (const auto& call : *font->mCalls) {
        // The picture's top is at y = 170. Texts above that are the title and introduction, which
        // it cannot cover.
        if (call.mY < 170)
            continue;
        ++lines;
        SCOPED_TRACE(call.mText);
        int covered = 0;
        // The width comes from the same font that drew the line, so the box checked is as long as
        // the text.
        const int width = font->MeasureString(call.mText);
        // The box reaches from 10 pixels above the baseline to 2 below it, 13 rows in all, to take
        // in descenders.
        for (int y = call.mY - 10; y <= call.mY + 2; ++y)
            for (int x = call.mX; x < call.mX + width; ++x) {
                // Page coordinates become picture coordinates by taking off the picture's corner,
                // (32, 170). A line at (100, 220) is checked from px = 68 and for py from 40 to
                // 52.
                const int px = x - 32, py = y - 170;
                // A text may reach past the picture's edges, so the bounds come first; pixels
                // outside cover nothing. The top byte is the alpha, and values up to 16 are faint
                // enough to count as clear.
                if (px >= 0 && py >= 0 && px < picture->mWidth && py < picture->mHeight)
                    covered += (picture->GetPixels()[py * picture->mWidth + px] >> 24) > 16;
            }
        EXPECT_EQ(covered, 0) << "pixels of the picture over the line";
    }
    // Counting the lines keeps the test from passing when no row was drawn. The seven are the
    // texts that follow the introduction in the Game Modes list of the first test.
    EXPECT_EQ(lines, 7) << "the page's row lines";
}

// The controls page tells of four different things (the left button, the right button, the wheel, the arrow
// keys): each row shows a picture of its own, not the same one four times.
TEST_F(PageScreensTest, TheControlsPageShowsAPictureOfItsOwnForEachRow)
{
    const std::unique_ptr<MemoryImage> icons = LumoTest::PaintArt("IMAGE_HELP_ICONS");
    // The sheet is a grid, so a cell's size is the sheet's size divided by its columns and rows.
    const int w = icons->mWidth / icons->mNumCols, h = icons->mHeight / icons->mNumRows;
    // Copies one cell of the first column, the one PictureColumn gives for page 1. The row picks
    // the band of lines from row * h up to, but not including, (row + 1) * h.
    const auto cell = [&](int row) {
        std::vector<uint32_t> pixels;
        for (int y = row * h; y < (row + 1) * h; ++y)
            for (int x = 0; x < w; ++x)
                pixels.push_back(icons->GetPixels()[y * icons->mWidth + x]);
        return pixels;
    };
    // Starting b at a + 1 compares every pair once, six pairs for four rows, and never a cell with
    // itself.
    for (int a = 0; a < 4; ++a)
        for (int b = a + 1; b < 4; ++b) {
            const std::vector<uint32_t> one = cell(a), other = cell(b);
            int differing = 0;
            for (size_t i = 0; i < one.size(); ++i)
                differing += one[i] != other[i];
            // A few stray pixels are not a different picture: more than a twentieth of the cell
            // must differ. For a cell of 60 by 60 that is more than 180 pixels.
            EXPECT_GT(differing, w * h / 20) << "rows " << a << " and " << b;
        }
}

// Adds three small stages and a profile at the first of them, with known story texts, so that the
// typing can be followed character by character.
class StoryScreenTest : public PageScreensTest
{
protected:
    StoryScreenTest()
    {
        const std::string path = LumoTest::ScratchDir() + "/story-stages.cfg";
        {
            // The inner block closes the stream, and so writes out its buffer, before the file is
            // read back.
            std::ofstream out(path);
            // Writes the stages S0, S1 and S2 with one level each, l0 to l2.
            for (int s = 0; s < 3; ++s)
                out << "Stage \"S" << s << "\" {\n  Level: \"l" << s << "\";\n}\n";
        }
        // An ASSERT macro returns from its function with a value and will not compile in a
        // constructor, so a failed read is reported here without stopping.
        EXPECT_TRUE(mStages.ReadGroups(path, false)) << mStages.GetLastError();
        std::filesystem::remove(path);
        // Slots 1 and 2 are what a first play types out. The later slots 3 and 4 are for a profile
        // that has already finished the adventure, which the screen reaches by an offset of 2.
        StageInfo& stage = *mStages.GetStage(0);
        stage.mStory[0].mLines = {{"Welcome", 0}};
        stage.mStory[1].mLines = {{"Hi, you.", 0}, {"Go!", 0}};
        stage.mStory[2].mLines = {{"Ok.", 1}};
        stage.mStory[3].mLines = {{"Again?", 0}};
        stage.mStory[4].mLines = {{"Yes.", 1}};
        // The host keeps pointers to the fixture's own stages and profile. A test can therefore
        // change mProfile and the next screen it builds sees the change.
        mHost.mStages = &mStages;
        mProfile.mAdventureStage = 0;
        mHost.mProfile = &mProfile;
    }
    StageMgr mStages;
    PlayerInfo mProfile;
};

// The typing schedule as the pause set after each character: 10 after the mid-line comma, 20 after the
// full stop that ends a line that is not the slot's last, then the slot's last line waits 50 for the
// next panel.
TEST_F(StoryScreenTest, TextIsTypedOnItsScheduleAndThenContinueIsOffered)
{
    // Building the screen already starts its music. That request is taken at once so that the
    // check at the end sees only the button's.
    StoryScreen story(mHost);
    EXPECT_EQ(mHost.Take(), std::vector<std::string>{"song 6"});
    EXPECT_EQ(story.GetTitle(), "Stage One");
    // These steps bring up the first panel and must not reveal any character yet, or the lists
    // below would lack their first entries.
    for (int i = 0; i < 20; ++i)
        story.AdvanceText();
    EXPECT_EQ(story.mPanelsShown, 1);
    std::vector<int> pauses;
    std::vector<int> waits;
    // The limit of 2000 steps ends the test with a failure instead of hanging if the text never
    // finishes.
    for (int update = 0; update < 2000 && !story.mDone; ++update) {
        const int before = story.mRevealed;
        story.AdvanceText();
        // Most steps only count a pause down. Recording just those that reveal something catches
        // each pause at the value it was set to.
        if (story.mRevealed != before) {
            pauses.push_back(story.mPause);
            waits.push_back(story.mPanelWait);
        }
    }
    ASSERT_TRUE(story.mDone);
    // "Hi, you." "Go!" then "Ok.", and the step past the end.
    const std::vector<int> expectedPauses = {2, 2, 10, 2, 2, 2, 2, 20, 2, 2, 20, 2, 2, 10, 0};
    // Both waits of 50 fall on a slot's last character. "Hi, you." has 8 characters and "Go!" 3,
    // so the first is at index 10; "Ok." adds 3 more, which puts the second at 13. The final entry
    // belongs to the step past the end.
    const std::vector<int> expectedWaits = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 50, 0, 0, 50, 0};
    EXPECT_EQ(pauses, expectedPauses);
    EXPECT_EQ(waits, expectedWaits);
    EXPECT_EQ(story.mPanelsShown, 3);
    EXPECT_TRUE(story.mContinueButton->mVisible);
    EXPECT_EQ(mHost.mSounds.back(), SOUND_DIALOG_MOVE);
    story.ButtonReleased(0);
    EXPECT_EQ(mHost.Take(), std::vector<std::string>{"start game"});
}

// Covers the click that skips the typing, the button's slide and the choice of story by the
// profile's progress. Several screens are built in turn because each reads the profile when it is
// made.
TEST_F(StoryScreenTest, AClickShowsEverythingAndAFinishedAdventureReadsTheLaterSlots)
{
    StoryScreen story(mHost);
    EXPECT_EQ(story.mSlotOffset, 0);
    // The third argument tells the buttons apart: -1 for the right one, 1 for the left.
    story.MouseDown(10, 10, -1);
    EXPECT_EQ(story.mRevealed, 0) << "a right click changes nothing";
    story.MouseDown(10, 10, 1);
    // The count of revealed characters is replaced by a marker value, so it no longer says how far
    // the typing had come.
    EXPECT_EQ(story.mRevealed, StoryScreen::ALL_REVEALED);
    EXPECT_EQ(story.mPanelsShown, 2);
    story.Update();
    EXPECT_TRUE(story.mDone);
    EXPECT_TRUE(story.mContinueButton->mVisible);
    // The first update places the button fully out of sight and the next moves it by 30. A button
    // 120 wide starts at -220 and then stands at -190.
    EXPECT_EQ(story.mContinueButton->mX, -story.mContinueButton->mWidth - 100);
    story.Update();
    EXPECT_EQ(story.mContinueButton->mX, -story.mContinueButton->mWidth - 100 + 30) << "sliding in from the left";

    mProfile.mAdventureCompletions = 1;
    StoryScreen later(mHost);
    EXPECT_EQ(later.mSlotOffset, 2);

    // Index 12 lies beyond the three stages loaded, and the screen becomes the ending. The title
    // counts from 1 and uses digits here, while index 0 gave the spelt-out "Stage One".
    mProfile.mAdventureStage = 12;
    StoryScreen ending(mHost);
    EXPECT_TRUE(ending.mIsEnding);
    EXPECT_EQ(ending.GetTitle(), "Stage 13");
    EXPECT_TRUE(ending.mEndLink->mVisible);
    // The reset has happened before any button is pressed, so it does not depend on how the player
    // leaves the ending.
    EXPECT_EQ(mProfile.mAdventureStage, 0) << "the adventure starts over";
    ending.ButtonReleased(0);
    // Nothing has been taken from the log in this test, so it still holds what the three screens
    // asked for on being built; only the last entry counts.
    EXPECT_EQ(mHost.Take().back(), "main menu");
}

TEST_F(PageScreensTest, StatisticsValuesAndRowColours)
{
    // A total of 0 drops the slash and the total. The value gets thousands separators, the total
    // does not: 1500 stays as it is.
    EXPECT_EQ(AdventureScreen::StatValue(0, 40), "0 / 40");
    EXPECT_EQ(AdventureScreen::StatValue(0, 0), "0") << "no challenges: the bare number";
    EXPECT_EQ(AdventureScreen::StatValue(1234567, 1500), "1,234,567 / 1500");
    // The first row has hue 209 and the second 11 less, 198. The mask removes the top byte because
    // the alpha is given separately as 255.
    const uint32_t first = HSLToRGB(209, 128);
    EXPECT_EQ(AdventureScreen::RowColor(1), Color(first & 0xFFFFFF, 255));
    const uint32_t second = HSLToRGB(198, 128);
    EXPECT_EQ(AdventureScreen::RowColor(2), Color(second & 0xFFFFFF, 255));

    PlayerInfo profile;
    profile.mName = "Ada";
    // The profile has to be in place before the screen is built, since the screen paints its page
    // into mScreenImage during construction.
    mHost.mProfile = &profile;
    AdventureScreen screen(mHost);
    auto* title = mHandles.Font(FONT_OVERLOAD24GRAD1);
    ASSERT_NE(title, nullptr);
    ASSERT_NE(screen.mScreenImage, nullptr);
    screen.ButtonReleased(AdventureScreen::MAIN_MENU_ID);
    EXPECT_EQ(mHost.Take(), std::vector<std::string>{"main menu"});
}

// The score rows run through the hues down to a deep blue; on the page's own art each row's number stands out
// from the panel right beside it.
TEST_F(PageScreensTest, StatisticsRowsStandOutFromTheirPanels)
{
    // Both pictures must be bound before the screen is built, because the page is composed then
    // and the pixels checked below come from it.
    LumoTest::ArtBinding frame(IMAGE_DLG_BLUEFRAME, "IMAGE_DLG_BLUEFRAME");
    LumoTest::ArtBinding page(IMAGE_ADV_ADVENTURE, "IMAGE_ADV_ADVENTURE");
    HighScoreMgr scores;
    mHost.mHighScores = &scores;
    PlayerInfo profile;
    profile.mName = "Ada";
    // Ten scores, 1000 to 10000, give the profile's panel a full set of rows. The high score
    // manager is left as constructed.
    for (int n = 1; n <= 10; ++n)
        profile.mTopScores.insert(n * 1000);
    mHost.mProfile = &profile;
    auto* font = mHandles.Font(FONT_OVERLOAD12OUTLINE);
    // Cleared before the screen is built and not before a Draw: the row texts are written while
    // the page is composed.
    font->mCalls->clear();
    AdventureScreen screen(mHost);
    ASSERT_NE(screen.mScreenImage, nullptr);
    int rows = 0;
    for (const auto& call : *font->mCalls) {
        // 110 and 430 are where the row numbers of the two panels begin, and the rows lie between
        // y = 145 and 360. Names, scores and headings drawn with the same font are passed over.
        if ((call.mX != 110 && call.mX != 430) || call.mY < 145 || call.mY >= 360)
            continue;
        ++rows;
        SCOPED_TRACE(call.mText + " at (" + std::to_string(call.mX) + ", " + std::to_string(call.mY) + ")");
        // Between the number and the name, a few pixels above the baseline.
        const uint32_t p = screen.mScreenImage->GetPixels()[(call.mY - 4) * 800 + call.mX + 24];
        // The pixel lies 24 to the right of the number's start and 4 above its baseline, in an
        // image 800 wide. For a number at (110, 150) that is index 146 x 800 + 134 = 116934.
        const Color panel((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
        // The ratio must be at least 2 for each row separately, so one dark row on a dark panel
        // fails even if the others are clear.
        EXPECT_GE(LumoTest::Contrast(call.mColor, panel), 2.0)
            << "row " << call.mColor.mRed << ", " << call.mColor.mGreen << ", " << call.mColor.mBlue << " on "
            << panel.mRed << ", " << panel.mGreen << ", " << panel.mBlue;
    }
    // Guards the filter above: if the rows moved, the loop would skip them and check nothing.
    EXPECT_EQ(rows, 20) << "ten numbered rows in each score panel";
}

} // namespace

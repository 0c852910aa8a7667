/*
 * Shows the game's help as numbered pages of text and pictures, taken from one constant table. The
 * page number is the screen's state: Previous and Next change it through SetPage, and Draw looks
 * up the page and lays out its title, intro and four rows. A row is either plain text or a named
 * shot with its points, and the small helpers below choose its spacing and its picture. Page
 * numbers count from 1, while the table and the picture columns count from 0.
 */
#include "game/screens/HelpScreen.h"

#include "foundation/FormatString.h"
#include "game/data/ResourceBindings.h"
#include "game/fx/VexilButton.h"
#include "game/screens/ScreenHost.h"
#include "game/screens/ScreenText.h"
#include "game/screens/SkinFactories.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "widgets/WidgetManager.h"

namespace Lumo {

namespace {

// Shared by the three style shot pages, so their intros stay the same.
constexpr const char* kStyleIntro1 = "Certain kinds of shots earn special recognition and bonus points!";
constexpr const char* kStyleIntro2 = "The second score listed is specific to duel mode.";
// Shown on both the "Free Balls" and the "Duel Mode" page.
constexpr const char* kDuelStyle1 = "In Duel Mode, you get style points instead of Free Balls.";
constexpr const char* kDuelStyle2 = "Also, there are no coin flip Free Balls in Duel Mode.";

// Leaves the name null, which is how Draw tells a plain row from a shot. Unused lines are null and
// must follow the used ones, because LineCount only counts and Draw then takes that many from the
// front.
HelpRow Text(const char* a, const char* b = nullptr)
{
    return HelpRow{{a, b, nullptr}, nullptr, nullptr};
}

// Name and points are set together: Draw tests only the name before it writes both.
HelpRow Shot(const char* name, const char* points, const char* a, const char* b = nullptr)
{
    return HelpRow{{a, b, nullptr}, name, points};
}

} // namespace

// The position in this table is the page number less one, and PictureColumn depends on it: "Game
// Modes" must stay fifth, and a page put in elsewhere shifts the picture columns of those after
// it. Each page has four rows, the number Draw reads. Row lines are not wrapped when drawn, so
// long sentences are split by hand into two strings. An intro line that is not needed is "", not
// null, as Draw reads its first character.
const HelpPage HelpScreen::PAGES[PAGE_COUNT] = {
    {"Controls",
     {"Move your mouse cursor to where you want the ball to go.",
      "The Launcher will automatically aim so that the ball heads to that point."},
     {Text("Click the left mouse button to fire the ball.",
           "The ball will head right to where your mouse pointer was when you clicked."),
      Text("Hold down the right mouse button to speed up time.", "This is helpful when waiting for moving objects."),
      Text("Use the mouse wheel to make small angle adjustments.",
           "This is useful for getting the exact shot that you want."),
      Text("The left and right arrow keys will also make small angle adjustments.",
           "Hitting the enter key will fire the ball.")}},
    {"Pegs",
     {"There are four types of pegs in Pinzo.", ""},
     {Text("Pegs can be both round and rectangular."),
      Text("Orange pegs are worth 10x the value of blue pegs.",
           "Clear all of the orange pegs on a level to beat the level."),
      Text("The purple peg is worth 50x the value of the blue pegs.", "This peg changes location on every shot."),
      Text("The green peg activates your Magic Power.", "There are two green pegs per level.")}},
    {"Scoring",
     {"The number of points you get for a shot is the total value of all of the pegs",
      "multiplied by the number of pegs you hit."},
     {Text("Every peg that you hit on a shot adds to a subtotal score.",
           "The shot score is the subtotal score multiplied by the number of pegs hit."),
      Text("The value of the pegs goes up as you eliminate orange pegs.",
           "The Fevermeter on the right shows the current score multiplier."),
      Text("Certain cool shots give you extra style points.  These points add directly",
           "to your score and don't factor into getting a 25,000 point Free Ball."),
      Text("After beating a level you earn extra points from the bonus holes.",
           "You also earn 10,000 points per extra ball left over.")}},
    {"Free Balls",
     {"There are a few different ways to get a Free Ball.", ""},
     {Text("You get a Free Ball if your ball lands in the Free Ball Bucket."),
      Text("Scoring 25K, 75K, and 125K on a shot also gives you a Free Ball."),
      Text("If you don't hit any pegs on a shot then you may be awarded", "a Free Ball by winning a coin flip!"),
      Text(kDuelStyle1, kDuelStyle2)}},
    {"Game Modes",
     {"There are four game modes in Pinzo.", ""},
     {Text("Adventure Mode allows you to train with two Pinzo Masters."),
      Text("Quick Play Mode lets you select an individual level to play.",
           "Use this mode to help win your All Clear and Ace trophies."),
      Text("Duel Mode allows you to compete in a two player version of Pinzo.",
           "You can play against the computer or another person."),
      Text("Challenge Mode presents you with extra difficult Pinzo feats.",
           "Beat all of the challenges to win epic lewt!")}},
    {"Duel Mode",
     {"Duel Mode has slightly different rules than the single player modes.", ""},
     {Text("In Duel Mode, two players take turns shooting the ball.",
           "The player with the most points at the end of the game wins."),
      Text("You must hit at least one orange peg on a shot.",
           "If you don't then you are penalized by losing 25% of your current score."),
      Text(kDuelStyle1, kDuelStyle2),
      Text("The game ends either when a player eliminates the last orange peg or",
           "when both players run out of balls.")}},
    {"Instant Replays",
     {"Instant replays are useful for reliving your favorite shots and showing them",
      "to your friends and family over and over again."},
     {Text("Click the Instant Replay button on the bottom right of the game to", "see a replay of the last shot."),
      Text("Right click the Instant Replay button to enable an advanced mode in which",
           "you can replay all shots for a game."),
      Text("Hold down the left mouse button in the play area to activate slow motion.",
           "Hold down the right button to activate fast forward."),
      Text("You can save replays and view them later!",
           "Click the Replays button on the main menu to view saved replays.")}},
    {"Extra Tidbits",
     {"What else, what else, what else?", ""},
     {Text("After beating Adventure Mode, you can replay it again using either Pinzo",
           "Master on any level!  Can you top your high score?"),
      Text("Clearing all of the pegs on a level gives you a bonus blue ribbon!"),
      Text("Each level has an Ace Score. Beat that score for a bonus red ribbon!"),
      Text("There are four trophies. Win them by completing Adventure Mode, getting",
           "All Clears and Ace Scores on all levels and completing all Challenges!")}},
    {"Style Shots",
     {kStyleIntro1, kStyleIntro2},
     {Shot("FREE BALL SKILLS", "5,000 / 2,500 points",
           "Bounce the ball directly from one (and only one) peg into the", "Free Ball Bucket."),
      Shot("LONG SHOT", "25,000 / 5,000 points",
           "Hit a non-blue peg first, travel 1/3 the width of the screen and", "hit another non-blue peg."),
      Shot("DOUBLE LONG SHOT", "25,000 / 10,000 points",
           "Get a LONG SHOT, then travel 1/3 the width of the screen and hit", "a third non-blue peg."),
      Shot("SUPER LONG SHOT", "50,000 / 10,000 points",
           "Hit a non-blue peg first, travel 2/3 the width of the screen and", "hit another non-blue peg.")}},
    {"More Style Shots",
     {kStyleIntro1, kStyleIntro2},
     {Shot("EXTREME SLIDE", "50,000 / 5,000 points", "Slide above a certain speed for 12 pegs."),
      Shot("OFF THE WALL", "25,000 / 5,000 points",
           "Bounce the ball off the wall, travel 1/5 the width of the screen", "and hit a non-blue peg."),
      Shot("KICK THE BUCKET", "25,000 / 5,000 points",
           "Bounce the ball off the Free Ball Bucket to hit the final orange", "peg for Fever."),
      Shot("LUCKY BOUNCE", "25,000 / 2,500 points", "Bounce the ball off the Free Ball Bucket, then catch it again.")}},
    {"Still More Style Shots",
     {kStyleIntro1, kStyleIntro2},
     {Shot("MAD SKILLZ", "25,000 / 5,000 points", "Have 5 balls in a row fall in the Free Ball Bucket."),
      Shot("CRAZY MAD SKILLZ", "100,000 /   N/A   points", "Have 10 balls in a row fall in the Free Ball Bucket."),
      Shot("ORANGE ATTACK", "50,000 / 5,000 points",
           "Hit a large percentage of the remaining orange pegs in one shot."),
      Shot("COOL CLEAR", "50,000 /   N/A   points",
           "Hit the final orange peg for Fever, then hit the final remaining", "peg for an All Clear.")}},
};

// All three buttons are created even for a screen without paging, because Update moves Previous
// and Next without testing them. Leaving those two out of the container is what keeps them from
// being shown or clicked.
HelpScreen::HelpScreen(ScreenHost& app, bool paged)
    : mApp(app), mOkButton(CreateImageButton(OK_ID, this, IMAGE_DLG_GREENOK, false)),
      mPreviousButton(CreateButton(IMAGE_DLG_BROWNBUTTON2, PREVIOUS_ID, this, "Previous")),
      mNextButton(CreateButton(IMAGE_DLG_BROWNBUTTON2, NEXT_ID, this, "Next"))
{
    mPriority = 1;
    mOkButton->Move(741, 541);
    AddWidget(mOkButton.get());
    if (paged) {
        AddWidget(mPreviousButton.get());
        AddWidget(mNextButton.get());
        mPaged = true;
    }
}

// The buttons belong to members that are destroyed after this body and before the base class, so
// the container has to let go of them first.
HelpScreen::~HelpScreen()
{
    RemoveAllWidgets(false, false);
}

// Wraps at both ends: Previous on page 1 asks for 0 and gets the last page, and Next on the last
// page gets page 1. Any number too large also gives page 1, so what is stored is a valid index for
// Draw once 1 is taken off.
void HelpScreen::SetPage(int page)
{
    mPage = page < 1 ? PAGE_COUNT : page > PAGE_COUNT ? 1 : page;
    MarkDirty();
}

// The paging branches pass the neighbouring number unchecked and leave the wrapping to SetPage.
void HelpScreen::ButtonReleased(int id)
{
    if (id == OK_ID)
        mApp.CloseHelpScreen();
    else if (id == PREVIOUS_ID)
        SetPage(mPage - 1);
    else if (id == NEXT_ID)
        SetPage(mPage + 1);
}

// Places the paging buttons again on each update. Next takes its size from Previous and stands 22
// pixels to its right: with a width of 100, Previous starts at 266 and Next at 388.
void HelpScreen::Update()
{
    Widget::Update();
    mPreviousButton->Move(266, 553);
    mNextButton->Resize(mPreviousButton->mX + mPreviousButton->mWidth + 22, mPreviousButton->mY,
                        mPreviousButton->mWidth, mPreviousButton->mHeight);
}

// Gives the column of the icon sheet for a page, or -1 for page 5, which has one large picture
// instead. Since that page uses no column, later pages move down by one: page 4 gives 3, page 6
// gives 4 and page 11 gives 9.
int HelpScreen::PictureColumn(int page)
{
    if (page == 5)
        return -1;
    return page < 5 ? page - 1 : page - 2;
}

// Null and empty lines both count as absent. The result serves Draw as a loop bound as well as a
// number for spacing.
int HelpScreen::LineCount(const HelpRow& row)
{
    int count = 0;
    for (const char* line : row.mLines)
        if (line != nullptr && line[0] != '\0')
            ++count;
    return count;
}

// Distance from the top of the row to its first line. Lines are 18 apart, so fewer lines start
// lower to keep the block near the middle: two plain lines stand at 31 and 49, a single one at 39.
// Shot rows start lower than plain ones because their name takes the top of the row.
int HelpScreen::FirstLineOffset(int lineCount, bool styleShot)
{
    if (styleShot)
        return lineCount >= 3 ? 38 : lineCount == 2 ? 40 : 46;
    return lineCount >= 3 ? 23 : lineCount == 2 ? 31 : 39;
}

void HelpScreen::Draw(Graphics* g)
{
    // The cover goes down before the background picture, so the window is still painted over when
    // that picture is absent.
    CoverScreen(g, mWidth, mHeight);
    if (IMAGE_HELP_SCREEN != nullptr)
        g->DrawImage(IMAGE_HELP_SCREEN, 0, 0);
    if (IMAGE_HELP_BUTTONOVERLAY != nullptr)
        g->DrawImage(IMAGE_HELP_BUTTONOVERLAY, 224, 541);
    // Needs mPage to be between 1 and PAGE_COUNT; there is no check here, so changes to it should
    // go through SetPage.
    const HelpPage& page = PAGES[mPage - 1];
    const Color pale(255, 255, 170);
    // The intro is written with the font and colour set on the graphics object, unlike the text
    // below, which passes them with each call. That is why the font is tested here.
    if (FONT_PLAINOUTLINE != nullptr) {
        g->SetFont(FONT_PLAINOUTLINE);
        g->SetColor(pale);
        for (int i = 0; i < 2; ++i)
            if (page.mIntro[i][0] != '\0')
                WriteWordWrapped(g, Rect(60, 110 + 18 * i, 680, 0), page.mIntro[i], -1, 0);
    }
    // Rows are 90 pixels apart and start at 170, 260, 350 and 440. The picture loop further down
    // repeats the same numbers, so text and icons stay level only if both are changed together.
    for (int r = 0; r < 4; ++r) {
        const HelpRow& row = page.mRows[r];
        const int rowY = 170 + 90 * r;
        const bool styleShot = row.mName != nullptr;
        const int lines = LineCount(row);
        // For the second row with two plain lines this gives 260 + 31 = 291, and the loop below
        // puts the next line at 309.
        int y = rowY + FirstLineOffset(lines, styleShot);
        if (styleShot) {
            DrawTextAt(g, FONT_PLAINOUTLINE, pale, row.mName, 170, rowY + 19);
            DrawTextRight(g, FONT_PLAINOUTLINE, pale, row.mPoints, 690, rowY + 19);
        }
        // The text of a shot is indented to 200, under its name at 170.
        for (int l = 0; l < lines; ++l, y += 18)
            DrawTextAt(g, FONT_PLAINOUTLINE, Color::White, row.mLines[l], styleShot ? 200 : 170, y);
    }
    DrawTextAt(g, FONT_OVERLOAD24GRAD1, Color(182, 255, 255), "How to Play", 100, 50);
    DrawTextRight(g, FONT_OVERLOAD24GRAD1, Color(182, 255, 255), FormatString("Page %d of %d", mPage, PAGE_COUNT),
                  700, 50);
    DrawTextCentred(g, FONT_OVERLOAD24OUTLINE, Color::White, page.mTitle, 400, 110);
    // Pictures come after the text, so either return below leaves a page whose words are complete.
    const int column = PictureColumn(mPage);
    if (column < 0) {
        if (Image* modes = IMAGE_HELP_MODES) {
            g->DrawImage(modes, 32, 170);
            // The frame starts 8 pixels above and left of the picture at (32, 170) and is 14
            // larger each way, so it reaches 6 pixels beyond the right and bottom edges.
            if (IMAGE_DLG_BLUEFRAME != nullptr)
                g->DrawImageNineSlice(Rect(24, 162, modes->GetWidth() + 14, modes->GetHeight() + 14),
                                      IMAGE_DLG_BLUEFRAME);
        }
        return;
    }
    Image* icons = IMAGE_HELP_ICONS;
    // Besides a missing sheet this catches column or row counts of zero, which the divisions below
    // could not take.
    if (icons == nullptr || icons->mNumCols <= 0 || icons->mNumRows <= 0)
        return;
    const int cw = icons->GetWidth() / icons->mNumCols;
    const int ch = icons->GetHeight() / icons->mNumRows;
    for (int r = 0; r < 4; ++r) {
        const int y = 170 + 90 * r;
        // The sheet is read with one column per pictured page and one row per help row, so the
        // icon for row r of the page is cell (column, r).
        g->DrawImageCell(icons, 72, y, column, r);
        if (IMAGE_DLG_BLUEFRAME != nullptr)
            g->DrawImageNineSlice(Rect(64, y - 8, cw + 14, ch + 14), IMAGE_DLG_BLUEFRAME);
    }
}

} // namespace Lumo

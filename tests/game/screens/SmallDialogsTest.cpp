/*
 * Drives the continue, stage and slot machine dialogs by hand and checks their layout, the calls
 * they make and, for the slot machine, the saved state. A test builds a dialog, sends it a button,
 * a click or a number of updates, then reads its public fields. Calls to the board land in a
 * BoardLog and calls to the application in the fixture's mApp, and both hand over their log
 * through Take, which empties it. Logs are compared as whole vectors, so an extra, absent or
 * reordered call fails the test. Dialogs take the current level from mApp.mLevel, so it has to be
 * set before they are constructed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "foundation/DataSync.h"
#include "game/data/LevelInfo.h"
#include "game/fx/VexilButton.h"
#include "game/physics/Ball.h"
#include "game/screens/BoardDialogHost.h"
#include "game/screens/ContinueDialog.h"
#include "game/screens/SkinFactories.h"
#include "game/screens/SkinFixture.h"
#include "game/screens/SlotMachineDialog.h"
#include "game/screens/StageDialog.h"

using namespace Lumo;
using namespace LumoTest;

namespace {

using Log = std::vector<std::string>;

// Stands in for the board and writes down, in order, what a dialog asks of it. Nothing is carried
// out except the pause count, which IsPaused reads back, so a test can put the board on pause by
// setting mPaused.
class BoardLog : public BoardDialogHost
{
public:
    void FocusBoard() override { Add("focus board"); }
    void ClearDialogPause() override { Add("unpause dialog"); }
    void SetOverlayCountdown(int updates) override { Add("overlay " + std::to_string(updates)); }
    void OpenCharacterDialog(bool slideIn) override
    {
        Add(std::string("characters") + (slideIn ? " slide" : ""));
    }
    bool IsPaused() override { return mPaused > 0; }
    void Unpause() override
    {
        // Takes one pause away rather than clearing them: from 2 the count goes to 1 and IsPaused
        // still answers true.
        --mPaused;
        Add("unpause");
    }
    void CloseModalDialog() override { Add("close"); }
    void ApplySlotPrize(int kind) override { Add("prize " + std::to_string(kind)); }
    // Both pointers are dropped, so the log shows that a power-up was activated but not with which
    // ball.
    void ActivatePowerup(EditValObj*, Ball*) override { Add("activate"); }
    // Dings are counted apart from the log. A turning wheel can ding without upsetting the log
    // comparisons or ending a loop that waits for the first logged call.
    void PlayDing() override { ++mDings; }

    void Add(const std::string& text) { mLog.push_back(text); }
    // The swap leaves mLog empty, so the next Take returns just the calls made after this one.
    Log Take()
    {
        Log out;
        out.swap(mLog);
        return out;
    }
    int mPaused = 0;
    int mDings = 0;
    Log mLog;
};

using SmallDialogTest = SkinTest;

// ---- Continue ----

TEST_F(SmallDialogTest, ContinueButtonsStandInARowOnTheFooterWithContinueAboveForACompletedAdventure)
{
    // The third button needs both mode 1 and an earlier completion: the quick play case has 3
    // completions and still gets two buttons, with "New Game" on the second.
    struct Case
    {
        const char* name;
        int mode;
        int completions;
        const char* second;
        bool third;
    } cases[] = {{"adventure completed before", 1, 1, "Restart Level", true},
                 {"adventure first run", 1, 0, "Restart Level", false},
                 {"quick play", 2, 3, "New Game", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ContinueDialog dialog(&mApp, "Score: 1000\nBalls Left: 3\n", c.mode, c.completions);
        EXPECT_EQ(dialog.mTextAlign, -1);
        EXPECT_EQ(dialog.mSecondButton->mLabel, c.second);
        ASSERT_EQ(dialog.mThirdButton != nullptr, c.third);
        dialog.Resize(200, 150, 400, dialog.GetPreferredHeight(400));
        const Widget& footer = *dialog.mYesButton;
        // The 400 pixel width loses a 35 pixel margin on either side and an 8 pixel gap, and the
        // rest is halved: (400 - 70 - 8) / 2 = 161. The left button therefore starts at 200 + 35 =
        // 235, and the right one 169 pixels after the footer's left edge.
        const int half = (400 - 70 - 8) / 2;
        // With three buttons the row is made of the second and third, and the first gets a
        // full-width place above them; with two, the first and second share the row.
        const Widget& left = c.third ? static_cast<Widget&>(*dialog.mSecondButton) : *dialog.mFirstButton;
        const Widget& right = c.third ? static_cast<Widget&>(*dialog.mThirdButton) : *dialog.mSecondButton;
        EXPECT_EQ(left.mX, 235);
        EXPECT_EQ(left.mY + left.mHeight, footer.mY) << "the row stands on the footer";
        EXPECT_EQ(left.mWidth, half);
        EXPECT_EQ(right.mX, footer.mX + half + 8);
        EXPECT_EQ(right.mY, left.mY);
        if (c.third) {
            EXPECT_EQ(dialog.mFirstButton->mWidth, footer.mWidth);
            EXPECT_EQ(dialog.mFirstButton->mY + dialog.mFirstButton->mHeight, footer.mY - 35);
        }
    }
}

TEST_F(SmallDialogTest, ContinueChoicesDropTheDialogAtOnceOrSlideItOut)
{
    struct Case
    {
        int button;
        Log calls;
        bool dropped;
    } cases[] = {{ContinueDialog::CONTINUE_ID, {"resume yes"}, true},
                 {ContinueDialog::RESTART_ID, {"resume no"}, true},
                 {ContinueDialog::NEW_GAME_ID, {"close 25", "confirm restart adventure"}, false},
                 {Dialog::ID_FOOTER, {"close 25"}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        // Allocated with new because the application takes the dialog over and deletes it later
        // through its deferred list.
        auto* dialog = new ContinueDialog(&mApp, "text", 1, 1);
        LayoutDialog(dialog, 400, false, -1);
        mApp.AddDialog(dialog);
        dialog->ButtonReleased(c.button);
        EXPECT_EQ(mApp.Take(), c.calls);
        // The application here logs "close 25" without sliding anything, so a dialog that asks for
        // a slide is still registered at this point, while one that was dropped can no longer be
        // found.
        EXPECT_EQ(mApp.GetDialog(25) == nullptr, c.dropped);
        if (c.dropped) {
            EXPECT_EQ(mApp.mDeferredDeletes.size(), 1u) << "removed and deleted without a slide";
        }
        // Clears away the dialog of the cases that kept it, then empties the deferred list, so
        // that the next case can register id 25 again and count its deferred deletes from zero.
        mApp.KillDialog(25);
        mApp.ProcessSafeDeleteList();
    }
}

// ---- Stage ----

TEST_F(SmallDialogTest, StageDialogFitsItsTextAndTakesTheLevelsTitle)
{
    LevelInfo level;
    // Stage 1 has no instruction picture, as the next test shows, so the heights below come from
    // the text alone.
    level.mStageIndex = 1;
    level.mLevelIndex = 0;
    mApp.mLevel = &level;
    // 15 pixels a line in the test font: a short text keeps the least height, a long one adds 160 to its own.
    struct Case
    {
        // The text height is 15 a line less 3: 3 lines give 42 and 7 give 102. Adding 160 makes
        // 202, which is raised to the least height of 220, and 262, which stands.
        int lines;
        int textHeight;
        int height;
    } cases[] = {{3, 42, 220}, {7, 102, 262}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        level.mDialogText.clear();
        for (int i = 0; i < c.lines; ++i)
            level.mDialogText += std::string(i > 0 ? "\n" : "") + "line";
        StageDialog dialog(nullptr, 1, false);
        EXPECT_EQ(dialog.mWidth, 400);
        EXPECT_EQ(dialog.mTextHeight, c.textHeight);
        EXPECT_EQ(dialog.mHeight, c.height);
        EXPECT_EQ(dialog.mDialogHeader, "Pinzo Wisdom");
    }
    // A title set on the level replaces the header seen in the loop above, where the title was
    // empty.
    level.mDialogTitle = "Orange Pegs";
    StageDialog titled(nullptr, -1, false);
    EXPECT_EQ(titled.mDialogHeader, "Orange Pegs");
}

TEST_F(SmallDialogTest, FirstThreeLevelsOfTheFirstStageShowTheirInstructionPicture)
{
    LevelInfo level;
    mApp.mLevel = &level;
    struct Case
    {
        int stage, index;
        Image* picture;
    } cases[] = {{0, 0, IMAGE_DLG_INSTRUCTIONS},
                 {0, 1, IMAGE_DLG_INSTRUCTIONS2},
                 {0, 2, IMAGE_DLG_INSTRUCTIONS3},
                 {0, 3, nullptr},
                 {1, 0, nullptr}};
    for (const Case& c : cases) {
        // Packs the case into one number for the failure message: stage 1, index 0 shows as 10,
        // and stage 0, index 3 as 3.
        SCOPED_TRACE(c.stage * 10 + c.index);
        level.mStageIndex = c.stage;
        level.mLevelIndex = c.index;
        StageDialog dialog(nullptr, -1, false);
        EXPECT_EQ(dialog.InstructionPicture(), c.picture);
    }
    mApp.mLevel = nullptr;
    StageDialog noLevel(nullptr, -1, false);
    EXPECT_EQ(noLevel.InstructionPicture(), nullptr);
}

TEST_F(SmallDialogTest, StageOkHandsPlayBackAndCanOpenTheCharacterDialog)
{
    BoardLog board;
    for (bool after : {false, true}) {
        StageDialog dialog(&board, 0, after);
        dialog.ButtonReleased(Dialog::ID_FOOTER);
        // The character dialog is expected last, after the board has got its focus back. The board
        // and the application keep separate logs, so the order between their calls is not checked.
        Log expected = {"unpause dialog", "overlay 20", "focus board"};
        if (after)
            expected.push_back("characters slide");
        EXPECT_EQ(board.Take(), expected);
        EXPECT_EQ(mApp.Take(), Log({"released 39 1000"}));
    }
}

// ---- Slot machine ----

TEST(SlotMachineWheel, QuarterAndSegmentBoundaries)
{
    // Quarters are centred on the multiples of pi/2, so they change at odd multiples of pi/4, and
    // an angle on the boundary belongs to the next quarter. Quarter 0 lies across the wrap: it
    // runs from 5.4977875 through a full turn to just under 0.7853982.
    struct Case
    {
        float angle;
        int quarter;
    } quarters[] = {{0.0f, 0},      {0.7853981f, 0}, {0.7853982f, 1}, {2.35619f, 1},  {2.3561945f, 2},
                    {3.926991f, 3}, {5.49778f, 3},   {5.4977875f, 0}, {6.2831855f, 0}};
    for (const Case& c : quarters)
        EXPECT_EQ(SlotMachineDialog::QuarterOfAngle(c.angle), c.quarter) << c.angle;
    // Forty segments make a step of about 0.157, and the first boundary lies between 0.069 and
    // 0.071. Segment 0 reaches further down than one step: -0.09 is still in it, though a step
    // below the boundary is about -0.087. By -0.25 the result has wrapped to 39.
    struct Segment
    {
        float angle;
        int segment;
    } segments[] = {{0.0f, 0}, {6.2f, 0}, {0.069f, 0}, {0.071f, 1}, {-0.09f, 0}, {-0.25f, 39}, {3.0f, 19}};
    for (const Segment& c : segments)
        EXPECT_EQ(SlotMachineDialog::SegmentOfAngle(c.angle), c.segment) << c.angle;
    // Prizes are not numbered like the quarters: quarter 0 gives prize 2, while quarter 3 gives
    // prize 3.
    EXPECT_EQ(SlotMachineDialog::PrizeOfQuarter(0), 2);
    EXPECT_EQ(SlotMachineDialog::PrizeOfQuarter(3), 3);
}

class SlotMachineTest : public SkinTest
{
protected:
    // Builds a wheel at angle 1.0 and starts it. The returned pointer owns the dialog and the
    // widget manager holds a plain pointer, so a shown dialog has to be removed from the manager
    // before it is destroyed. With shown false the dialog gets no updates and moves only when a
    // test calls it.
    std::unique_ptr<SlotMachineDialog> Spin(BoardLog& board, float speed, int brakeHold, int warmUp,
                                            bool shown = true)
    {
        auto dialog = std::make_unique<SlotMachineDialog>(&board);
        dialog->Resize(250, 150, 300, 300);
        dialog->mAngle = 1.0f;
        dialog->StartSpin(new Ball(), new Ball(), speed, brakeHold, warmUp);
        if (shown)
            mApp.mWidgetManager->AddWidget(dialog.get());
        return dialog;
    }
};

TEST_F(SlotMachineTest, AClickStopsTheWheelWithTheQuarterAndPrizeOfItsOwnStop)
{
    BoardLog running;
    BoardLog clicked;
    auto left = Spin(running, 0.35f, 50, 10);
    auto right = Spin(clicked, 0.35f, 50, 10, false);
    int updates = 0;
    // mResultCounter stays 0 while the wheel turns and leaves it on the update that stops it. The
    // limit of 5000 ends the loop if the wheel never stops.
    while (left->mResultCounter == 0 && updates < 5000) {
        Updates(1);
        ++updates;
    }
    // The second wheel has had no update at all, so this one click has to arrive at the angle,
    // outcome, prize and number of dings that the first reached step by step.
    right->MouseDown(5, 5, 1);
    EXPECT_EQ(right->mResultCounter, 1);
    EXPECT_EQ(right->mOutcome, left->mOutcome);
    EXPECT_FLOAT_EQ(right->mAngle, left->mAngle);
    Log prize = running.Take();
    ASSERT_EQ(prize.size(), 1u);
    EXPECT_EQ(clicked.Take(), prize);
    EXPECT_EQ(clicked.mDings, running.mDings);
    for (int timer : right->mLightTimers)
        EXPECT_EQ(timer, 0);
    mApp.mWidgetManager->RemoveWidget(left.get());
}

TEST_F(SlotMachineTest, WarmUpStandsAndBrakeHoldKeepsTheSpeed)
{
    BoardLog board;
    auto dialog = Spin(board, 0.2f, 50, 10);
    // All ten warm-up updates leave the angle alone, the last included. The brake hold of 50 then
    // starts with the eleventh update, which puts the first braking step at the sixtieth.
    Updates(10);
    EXPECT_FLOAT_EQ(dialog->mAngle, 1.0f) << "ten updates of warm-up";
    EXPECT_FLOAT_EQ(dialog->mSpeed, 0.2f);
    // The hold counts down before the brake looks at it: the 50th step is the first that brakes.
    Updates(49);
    EXPECT_FLOAT_EQ(dialog->mSpeed, 0.2f) << "brake hold";
    Updates(1);
    EXPECT_LT(dialog->mSpeed, 0.2f);
    mApp.mWidgetManager->RemoveWidget(dialog.get());
}

TEST_F(SlotMachineTest, TheWinningQuarterBlinksAndThePrizeIsActivatedWhenTheDialogGoes)
{
    BoardLog board;
    auto dialog = Spin(board, 0.05f, 0, 0);
    // The click stops the wheel at once and sets the counter to 1; the prize it logs is thrown
    // away, so that the loop below ends at the next logged call.
    dialog->MouseDown(5, 5, 1);
    board.Take();
    std::vector<int> lit;
    int updates = 0;
    while (board.mLog.empty() && updates < 200) {
        Updates(1);
        ++updates;
        // With forty lights, ten to a quarter, outcome 2 watches light 20. Entry k is taken after
        // update k + 1, when the counter is k + 2, so entry 18 belongs to counter 20 and entry 38
        // to counter 40.
        lit.push_back(dialog->mLightTimers[static_cast<size_t>(10 * dialog->mOutcome)]);
    }
    EXPECT_EQ(updates, 140) << "the 140th update after the stop";
    EXPECT_EQ(board.Take(), Log({"close", "activate"}));
    EXPECT_EQ(lit[17], 0);
    EXPECT_EQ(lit[18], 30) << "lit while the counter is 20 to 39";
    EXPECT_EQ(lit[38], 0);
    EXPECT_EQ(dialog->mY, 600) << "slid down off the screen from counter 120";

    // Puts the counter back to where the closing update found it, so a single update runs that
    // step again, this time without a ball.
    dialog->mResultCounter = 140;
    dialog->mBall = nullptr;
    Updates(1);
    EXPECT_EQ(board.Take(), Log({"close"})) << "no ball: no prize";
    mApp.mWidgetManager->RemoveWidget(dialog.get());
}

TEST_F(SlotMachineTest, APausedBoardFreezesTheWheelAndAClickOnlyTakesAPauseAway)
{
    BoardLog board;
    // Two pauses, so that one click leaves the board still paused and shows that it took away just
    // one.
    board.mPaused = 2;
    auto dialog = Spin(board, 0.2f, 0, 0);
    dialog->mLightTimers[3] = 30;
    // There is no warm-up or brake hold here, so without the pause these updates would turn the
    // wheel and run the light timer down.
    Updates(5);
    EXPECT_FLOAT_EQ(dialog->mAngle, 1.0f);
    EXPECT_EQ(dialog->mLightTimers[3], 30);
    dialog->MouseDown(5, 5, 1);
    EXPECT_EQ(board.Take(), Log({"unpause"}));
    EXPECT_EQ(dialog->mResultCounter, 0);
    EXPECT_FLOAT_EQ(dialog->mSpeed, 0.2f);
    mApp.mWidgetManager->RemoveWidget(dialog.get());
}

TEST_F(SlotMachineTest, StateRoundTripsInItsFieldOrderAndDamagedValuesAreRefused)
{
    BoardLog board;
    SlotMachineDialog dialog(&board);
    dialog.Resize(250, 150, 300, 300);
    dialog.mOutcome = 2;
    dialog.mResultCounter = 7;
    dialog.mAngle = 1.25f;
    dialog.mSpeed = 0.125f;
    dialog.mSegment = 9;
    // The remainder gives neighbouring lights different values, so a shifted or swapped entry
    // shows up, and keeps them from 0 to 30, the value a light had when it was lit in the blink
    // test.
    for (int i = 0; i < 40; ++i)
        dialog.mLightTimers[static_cast<size_t>(i)] = i % 31;
    dialog.mDingCounter = 3;
    dialog.mReserved = 77;
    dialog.mBrakeHold = 5;
    dialog.mWarmUp = 4;
    dialog.mSlideTarget = 600;
    dialog.mSlideDirection = 1;

    DataSync out;
    DataWriter* writer = out.WriteToMemory(256);
    dialog.SyncState(out);
    out.ResolveFixups();
    std::vector<uint8_t> bytes(writer->GetDataPtr(), writer->GetDataPtr() + writer->GetDataLen());
    // Reads four bytes, lowest first. The top byte is made unsigned before the shift, since moving
    // a set high bit into the sign of an int would overflow.
    auto longAt = [&](size_t offset) {
        return static_cast<int32_t>(bytes[offset] | bytes[offset + 1] << 8 | bytes[offset + 2] << 16 |
                                    static_cast<uint32_t>(bytes[offset + 3]) << 24);
    };
    EXPECT_EQ(longAt(0), 2);
    EXPECT_EQ(longAt(4), 7);
    // The state ends with the dialog's rectangle as four 4-byte values, x, y, width and height, so
    // tail is where x starts. The slide target and direction are the two values just before it.
    const size_t tail = bytes.size() - 4 * 4;
    EXPECT_EQ(longAt(tail), 250);
    EXPECT_EQ(longAt(tail + 12), 300);
    EXPECT_EQ(longAt(tail - 4), 1) << "slide direction";
    EXPECT_EQ(longAt(tail - 8), 600) << "slide target";

    // The copy is never resized, so the rectangle checked below can have come only from the saved
    // bytes.
    SlotMachineDialog copy(&board);
    DataSync in;
    in.ReadFromMemory(bytes.data(), bytes.size(), false);
    copy.SyncState(in);
    EXPECT_EQ(copy.mOutcome, 2);
    EXPECT_EQ(copy.mResultCounter, 7);
    EXPECT_FLOAT_EQ(copy.mAngle, 1.25f);
    EXPECT_FLOAT_EQ(copy.mSpeed, 0.125f);
    EXPECT_EQ(copy.mLightTimers, dialog.mLightTimers);
    EXPECT_EQ(copy.mReserved, 77);
    EXPECT_EQ(copy.mWarmUp, 4);
    EXPECT_EQ(copy.GetRect(), Rect(250, 150, 300, 300));
    EXPECT_EQ(copy.mSlideTarget, 600);

    // One bad value a case, at its byte offset in the saved state: an outcome beyond the quarters
    // 0 to 3, the bit pattern of a float NaN, and the first segment past 0 to 39.
    struct Damage
    {
        const char* name;
        size_t offset;
        uint32_t value;
    } damages[] = {{"outcome 7", 0, 7}, {"angle not a number", 16, 0x7FC00000u}, {"segment 40", 24, 40}};
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        // Starts again from the intact bytes and overwrites four of them, lowest first, so 40
        // becomes 40, 0, 0, 0 and the exception can be put down to that one field.
        std::vector<uint8_t> bad = bytes;
        for (int i = 0; i < 4; ++i)
            bad[d.offset + static_cast<size_t>(i)] = static_cast<uint8_t>(d.value >> (8 * i));
        SlotMachineDialog target(&board);
        DataSync reader;
        reader.ReadFromMemory(bad.data(), bad.size(), false);
        EXPECT_THROW(target.SyncState(reader), DataReaderException);
    }
}

} // namespace

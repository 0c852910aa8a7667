/*
 * Runs editor commands on a small board and reads the result back from the board. A test selects
 * pegs, calls the command on mEditor, then compares Types, Marks or Xs, which list the objects in
 * board order; as the fixture starts with types 1 to 5, a list of types shows both which pegs
 * remain and how they are ordered. Commands that ask first take their reply from mApp.mAnswers and
 * leave the question in mApp.mBoxes; with no reply queued they go ahead. Passing true to Select
 * makes that object the current one, which several commands use as leader, mirror or anchor.
 */
#include "game/editor/EditorFixture.h"

#include <algorithm>

#include "game/physics/Hole.h"
#include "game/physics/Mover.h"
#include "game/physics/Poly.h"

using namespace Lumo;
using namespace LumoTest;

namespace {

// A fixture level of five pegs in a row, x = 10, 20, 30, 40, 50, each with its own peg type.
class CommandsTest : public EditorTest
{
protected:
    CommandsTest()
    {
        // Types run from 1, so the 0 that Types gives for an object without a peg cannot be taken
        // for one of the five.
        for (int i = 0; i < 5; ++i)
            mPegs.push_back(AddPeg(10.0f * static_cast<float>(i + 1), 100.0f, i + 1));
    }

    std::vector<int> Types() const
    {
        std::vector<int> out;
        for (const auto& object : mBoard->Objects())
            out.push_back(object->GetPeg() != nullptr ? object->GetPeg()->mType : 0);
        return out;
    }
    // Gives the raw marks in board order, where 0 means not selected; the tests compare against 0
    // and not with a certain nonzero value.
    std::vector<int> Marks() const
    {
        std::vector<int> out;
        for (const auto& object : mBoard->Objects())
            out.push_back(object->mEditorSelection);
        return out;
    }

    // Kept in order of creation, whatever the board's order becomes. The references hold a peg
    // alive after it leaves the board, so its address can still be compared.
    std::vector<RefPtr<PhysObj>> mPegs;
};

TEST_F(CommandsTest, DeleteThenUndoBringsTheObjectsBackInTheirPlacesSelected)
{
    Select(mPegs[1]);
    Select(mPegs[3], true);
    // Takes out types 2 and 4 from positions 1 and 3, the positions whose marks are checked after
    // the undo.
    mEditor->DeleteSelection(false, true);
    EXPECT_EQ(Types(), (std::vector<int>{1, 3, 5}));
    EXPECT_TRUE(mEditor->mSelection.empty());
    mEditor->Undo(true);
    EXPECT_EQ(Types(), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(Marks()[0], 0);
    EXPECT_NE(Marks()[1], 0);
    EXPECT_NE(Marks()[3], 0);
    EXPECT_EQ(mEditor->mSelection.size(), 2u);
    mEditor->Undo(true);
    EXPECT_EQ(Types(), (std::vector<int>{1, 2, 3, 4, 5})) << "one level of undo";
}

TEST_F(CommandsTest, CutKeepsACopyAndUndoOfAMoveRestoresTheOldPositionsOnce)
{
    Select(mPegs[0], true);
    mEditor->DeleteSelection(true, true);
    // With true as its first argument DeleteSelection also writes the deleted objects to
    // mBuffers[10].
    EXPECT_GT(mEditor->mBuffers[10].GetDataLen(), 8u);
    mEditor->Undo(true);

    mEditor->ClearSelection();
    Select(mPegs[2], true);
    mEditor->TakeUndoSnapshot(false);
    // Moves the third peg from 30 to 35, so the next snapshot is taken at 35. The direct move then
    // puts it at 135, and the undo has to give 35 again.
    mEditor->NudgeSelection(5, 0);
    EXPECT_EQ(mEditor->mBuffers[11].GetDataLen(), 0u) << "nudging drops the snapshot";
    mEditor->TakeUndoSnapshot(false);
    mPegs[2]->MoveBy(100, 0);
    mEditor->Undo(true);
    EXPECT_EQ(Xs(), (std::vector<float>{10, 20, 35, 40, 50})) << "the copy stands at the snapshot's place";
    // Five and not six: the restored copy replaces the moved peg and does not join it.
    EXPECT_EQ(List().size(), 5u);
    mEditor->Undo(true);
    EXPECT_EQ(Xs(), (std::vector<float>{10, 20, 35, 40, 50}));
}

TEST_F(CommandsTest, UndoTiesAnUnselectedFollowerToTheRestoredLeader)
{
    // The leader comes first and the follower second. The follower is left out of the selection,
    // so its link has to be mended by the undo.
    PhysObj::LinkMover(mPegs[0].Get(), mPegs[1].Get());
    Select(mPegs[0], true);
    mEditor->TakeUndoSnapshot(false);
    // The snapshot lists unselected followers by reference. They stay on the board themselves, and
    // only their link needs a new end.
    EXPECT_EQ(mEditor->mUndoMoverLinks, (std::list<RefPtr<PhysObj>>{mPegs[1]}));
    mPegs[0]->MoveBy(30, 0);
    mEditor->Undo(true);
    PhysObj* restored = mEditor->GetCurrentObj();
    ASSERT_NE(restored, nullptr);
    // The undo puts a new object on the board. mPegs[0] still holds the old one, so the two cannot
    // share an address.
    ASSERT_NE(restored, mPegs[0].Get());
    EXPECT_EQ(restored->GetX(), 10.0f);
    EXPECT_EQ(List()[0], restored) << "back in its place";
    EXPECT_EQ(mPegs[1]->GetMover()->GetLink(), restored->GetMover());
}

TEST_F(CommandsTest, NudgingCountsGridCellsWhileSnapping)
{
    Select(mPegs[0], true);
    Select(mPegs[1]);
    mEditor->NudgeSelection(1, 0);
    EXPECT_EQ(Xs(), (std::vector<float>{11, 21, 30, 40, 50}));
    mEditor->mSnapToGrid = true;
    mEditor->mGridWidth = 10;
    mEditor->mGridHeight = 10;
    // The pegs stand off the grid at 11 and 21, so a step of one goes only as far as the next
    // points, 20 and 30, a move of 9 and not 10.
    mEditor->NudgeSelection(1, 0);
    EXPECT_EQ(Xs(), (std::vector<float>{20, 30, 30, 40, 50})) << "to the next grid point";
    // From a grid point five steps are five whole cells: 20 + 5 * 10 = 70.
    mEditor->NudgeSelection(5, 0);
    EXPECT_EQ(Xs(), (std::vector<float>{70, 80, 30, 40, 50}));
    mEditor->NudgeSelection(0, -1);
    EXPECT_EQ(mPegs[0]->GetY(), 90.0f);
}

TEST_F(CommandsTest, TheSelectionMovesAsABlockInTheDrawingOrder)
{
    // The selection is types 2 and 4, with 4 current. Without beside, the block goes to the end or
    // the start of the list; with it, 4 stays and 2 goes right after it (toEnd) or right before
    // it.
    struct Case
    {
        bool toEnd, beside;
        std::vector<int> order;
    } cases[] = {
        {true, false, {1, 3, 5, 2, 4}},
        {false, false, {2, 4, 1, 3, 5}},
        {true, true, {1, 3, 4, 2, 5}},
        {false, true, {1, 3, 2, 4, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.toEnd << c.beside);
        // Puts the pegs back to 1, 2, 3, 4, 5 before each case. Going up by index works because a
        // later step does not disturb the places already filled.
        for (size_t i = 0; i < mPegs.size(); ++i)
            mBoard->SetObjectOrder(mPegs[i].Get(), static_cast<int>(i));
        mEditor->ClearSelection();
        Select(mPegs[1]);
        Select(mPegs[3], true);
        mEditor->MoveSelectionInList(c.toEnd, c.beside);
        EXPECT_EQ(Types(), c.order);
    }
    mEditor->ClearSelection();
    Select(mPegs[0], true);
    const std::vector<int> before = Types();
    mEditor->MoveSelectionInList(true, true);
    EXPECT_EQ(Types(), before) << "beside the current object needs another selected object";
}

TEST_F(CommandsTest, OrderModeHidesNothingItselfAndItsUndoShowsTheLastOrderedPeg)
{
    mEditor->SetOrderMode(true);
    EXPECT_TRUE(mEditor->mOrderMode);
    // Does by hand what ordering does to a peg: to the end of the list, then marked. The list
    // becomes 2, 3, 5, 4, 1, so mPegs[0] is last and is the one the undo shows again.
    for (int i : {3, 0}) {
        mBoard->SetObjectOrder(mPegs[static_cast<size_t>(i)].Get(), 5);
        mPegs[static_cast<size_t>(i)]->mEditorMark = true;
    }
    mEditor->Undo(true);
    EXPECT_FALSE(mPegs[0]->mEditorMark) << "the last in the list is shown again";
    EXPECT_TRUE(mPegs[3]->mEditorMark);
    mEditor->SetOrderMode(false);
    EXPECT_FALSE(mPegs[3]->mEditorMark) << "leaving the mode shows every peg";
}

TEST_F(CommandsTest, LinkedMoversKeepTheirRelationWhenMovedTogether)
{
    Select(mPegs[0], true);
    Select(mPegs[1]);
    // The current object, mPegs[0], becomes the leader and the other selected peg its follower.
    mEditor->LinkMovers(true);
    ASSERT_NE(mPegs[1]->GetMover(), nullptr);
    EXPECT_EQ(mPegs[1]->GetMover()->GetLink(), mPegs[0]->GetMover());
    const Vector2 before = mPegs[1]->GetMover()->mLinkPoint;
    // Leader and follower are both selected, so the follower's link point has to shift by the same
    // (3, 4).
    mEditor->NudgeSelection(3, 4);
    EXPECT_EQ(mPegs[1]->GetMover()->mLinkPoint.x, before.x + 3);
    EXPECT_EQ(mPegs[1]->GetMover()->mLinkPoint.y, before.y + 4);

    mEditor->DeselectObject(mPegs[0].Get());
    mEditor->NudgeSelection(1, 0);
    EXPECT_EQ(mPegs[1]->GetMover()->mLinkPoint.x, before.x + 3) << "the leader stayed behind";
    // Unlinking works with the follower alone selected. Its mover stays and only the link goes.
    mEditor->LinkMovers(false);
    EXPECT_EQ(mPegs[1]->GetMover()->GetLink(), nullptr);
}

TEST_F(CommandsTest, PhasesSpreadOverTheSelectionInListOrder)
{
    // Selected out of order on purpose: the phases must follow the board's list and not the order
    // of selection.
    for (size_t i : {4u, 0u, 2u, 1u})
        Select(mPegs[i]);
    mEditor->DistributePhase();
    EXPECT_EQ(mApp.mBoxes.back(),
              "Distribute Phase?|Would you like to distribute movement phase among selected objects?|35");
    std::vector<float> phases;
    for (size_t i : {0u, 1u, 2u, 4u})
        phases.push_back(mPegs[i]->GetMover()->mPhase);
    // Four objects are selected, so the one at rank k gets k / 4. Peg 3 is skipped in the ranking,
    // which gives peg 4 the rank 3 and the phase 0.75.
    EXPECT_EQ(phases, (std::vector<float>{0.0f, 0.25f, 0.5f, 0.75f}));
    EXPECT_EQ(mPegs[3]->GetMover(), nullptr);
    mApp.mAnswers = {7};
    // A value the command would overwrite with 0.25, so finding it unchanged shows that nothing
    // was distributed.
    mPegs[1]->GetMover()->mPhase = 0.9f;
    mEditor->DistributePhase();
    EXPECT_EQ(mPegs[1]->GetMover()->mPhase, 0.9f) << "No changes nothing";
}

TEST_F(CommandsTest, AHoleLinksToExactlyOneOtherSelectedObject)
{
    RefPtr<Hole> hole(new Hole());
    hole->SetPosition(300, 300);
    mEditor->AddToBoard(hole.Get());
    Select(mPegs[0]);
    Select(mPegs[1]);
    Select(RefPtr<PhysObj>(hole.Get()), true);
    // The current hole plus two pegs leaves two possible targets, and the command then links none.
    mEditor->LinkHole(true);
    EXPECT_EQ(hole->mTarget.Get(), nullptr) << "three selected";
    mEditor->DeselectObject(mPegs[1].Get());
    mEditor->LinkHole(true);
    EXPECT_EQ(hole->mTarget.Get(), mPegs[0].Get());
    mEditor->LinkHole(false);
    EXPECT_EQ(hole->mTarget.Get(), nullptr);
}

TEST_F(CommandsTest, MirroredCopiesGoAboutTheFieldsMiddleOrTheCurrentObject)
{
    // F: one object, its copy at the mirror place about the field's middle; the original stays.
    Select(mPegs[0], true);
    mEditor->MirrorSelection(true, false);
    // The field's middle is x = 320: 2 * 320 - 10 = 630.
    EXPECT_EQ(Xs(), (std::vector<float>{10, 20, 30, 40, 50, 630}));
    EXPECT_EQ(mBoard->Objects().back()->mEditorSelection != 0, true) << "the copy is selected";

    // r with several: the current object is the mirror and is not copied.
    mEditor->ClearSelection();
    Select(mPegs[1]);
    Select(mPegs[2]);
    Select(mPegs[4], true);
    mEditor->MirrorSelection(true, true);
    // Mirrored about the current peg at 50: 20 goes to 80 and 30 to 70. The copies are added at
    // the end, in list order.
    EXPECT_EQ(Xs(), (std::vector<float>{10, 20, 30, 40, 50, 630, 80, 70}));
    EXPECT_EQ(mPegs[4]->mEditorSelection, 0);

    // f on a vertical mirror: y about the current object.
    mEditor->ClearSelection();
    mPegs[3]->MoveBy(0, 50);
    Select(mPegs[3], true);
    Select(mPegs[0]);
    mEditor->MirrorSelection(false, true);
    // The current peg was moved down to y 150, so the one at 100 is copied to 2 * 150 - 100 = 200.
    EXPECT_EQ(mBoard->Objects().back()->GetY(), 200.0f);
}

TEST_F(CommandsTest, AMirroredPolygonCopyHasItsOutlineMirrored)
{
    RefPtr<Poly> poly(new Poly());
    poly->MakeRectangle(100, 100, 40, 20);
    mEditor->AddToBoard(poly.Get());
    Select(RefPtr<PhysObj>(poly.Get()), true);
    mEditor->MirrorSelection(true, true);
    // Five pegs, the polygon and its copy.
    ASSERT_EQ(mBoard->Objects().size(), 7u);
    auto* copy = dynamic_cast<Poly*>(mBoard->Objects().back().Get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetX(), poly->GetX()) << "f on one object mirrors it in place";
    // A rectangle is symmetric about its own middle, so its mirrored outline has the same left and
    // right edges.
    EXPECT_EQ(copy->mLeft, poly->mLeft);
    EXPECT_EQ(copy->mRight, poly->mRight);
}

TEST_F(CommandsTest, TheCopyOfAnAttributeGroupNeedsThePointerOverAPanelAndAYes)
{
    EditorWidget& panel = *mEditor->mPanels[0];
    panel.SetDefinitions({{"Peg", {{ROW_NUMBER, "peg_type", "type", "", false}}}}, {});
    Select(mPegs[1]);
    Select(mPegs[2]);
    Select(mPegs[0], true);
    Updates(1);
    // Changes the panel's text only. The pegs keep their types until the command copies the field
    // to the selection.
    panel.Field(0).SetText("4");

    Manager().mLastMouseX = 400;
    Manager().mLastMouseY = 100;
    mEditor->CopyGroupAttributes();
    EXPECT_TRUE(mApp.mBoxes.empty()) << "the pointer is not over a panel";

    Manager().mLastMouseX = panel.mX + 5;
    Manager().mLastMouseY = panel.mY + 5;
    // This reply declines and is used up by the next call; the call after that finds no reply
    // queued and copies.
    mApp.mAnswers = {2};
    mEditor->CopyGroupAttributes();
    EXPECT_EQ(Types(), (std::vector<int>{1, 2, 3, 4, 5}));
    mEditor->CopyGroupAttributes();
    EXPECT_EQ(mApp.mBoxes.back(), "Copy Group Attributes?|Do you want to copy the current group of attributes to all "
                                  "selected objects?|35");
    // The first three pegs were selected and take the 4. The fourth had type 4 already, and the
    // fifth is untouched.
    EXPECT_EQ(Types(), (std::vector<int>{4, 4, 4, 4, 5}));
    mEditor->Undo(true);
    EXPECT_EQ(Types(), (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST_F(CommandsTest, PathsReversalAndMoversResetActOnTheirObjects)
{
    Select(mPegs[0]);
    // The first flag switches the path on or off; the second applies it to the whole board instead
    // of the selection.
    mEditor->SetShowPath(true, false);
    EXPECT_TRUE(mPegs[0]->mEditorGroupFlag);
    EXPECT_FALSE(mPegs[1]->mEditorGroupFlag);
    mEditor->SetShowPath(true, true);
    EXPECT_TRUE(mPegs[4]->mEditorGroupFlag);
    mEditor->SetShowPath(false, true);
    EXPECT_FALSE(mPegs[0]->mEditorGroupFlag);

    mPegs[2]->EnsureMover();
    // A nonzero step makes the reset visible. This peg is not selected, so the command must reach
    // beyond the selection.
    mPegs[2]->mMoverStep = 37;
    mEditor->ResetMovers();
    EXPECT_EQ(mPegs[2]->mMoverStep, 0);
}

TEST_F(CommandsTest, ClearingTheLevelAsksAutosavesAndEmptiesTheBoard)
{
    mApp.mAnswers = {7};
    // The refused question leaves the five pegs in place.
    mEditor->ClearLevel();
    EXPECT_EQ(mBoard->Objects().size(), 5u);
    mEditor->mLevelChanged = true;
    mEditor->ClearLevel();
    EXPECT_EQ(mApp.mBoxes.back(), "Clear Level?|Do you want to clear the level?|35");
    EXPECT_TRUE(mBoard->Objects().empty());
    EXPECT_TRUE(Platform::FileExists("LevelEditor/autosave1.dat"));
    EXPECT_EQ(mEditor->mAutosavePath, "") << "the old level's autosave is not handed to a test play";
    EXPECT_EQ(mServices.mTitles.back(), "");
}

} // namespace

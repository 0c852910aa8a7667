/*
 * Shows the replay buttons as a column and turns their releases into calls on the board: play a
 * shot, open the replay file dialog or end the replay, while Next and Prev step mShotIndex through
 * the snapshots. SetMode decides which buttons are visible, and Resize, GetPreferredHeight and
 * Draw all follow from that, so the column must be placed again when its mode changes. Update
 * polls the mouse over the field to switch slow motion. The column outlives its slides: it is
 * tucked, taken off the manager and added again.
 */
#include "game/screens/ReplayDialog.h"

#include <algorithm>

#include "foundation/FormatString.h"
#include "game/data/ResourceBindings.h"
#include "game/fx/VexilButton.h"
#include "game/screens/BoardDialogPlacement.h"
#include "game/screens/BoardScreenHost.h"
#include "game/screens/ScreenText.h"
#include "game/screens/SkinFactories.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"

namespace Lumo {

namespace {

// A missing image counts as height 0, so the layout sums still work without it.
int HeightOf(Image* image)
{
    return image != nullptr ? image->GetHeight() : 0;
}

} // namespace

ReplayDialog::ReplayDialog(BoardScreenHost& board)
    : VexilDialog(REPLAY_DIALOG_ID, true, "", "", "", BUTTONS_NONE), mBoard(board),
      mReplayButton(CreateImageButton(REPLAY_ID, this, IMAGE_DLG_INSTANTREPLAY, false)),
      mNextButton(CreateTextButton("Next", NEXT_ID, this)), mPrevButton(CreateTextButton("Prev", PREV_ID, this)),
      mSaveButton(CreateTextButton("Save", SAVE_ID, this)), mDoneButton(CreateTextButton("Done", DONE_ID, this))
{
    mPriority = 0;
    for (VexilButton* button :
         {mReplayButton.get(), mNextButton.get(), mPrevButton.get(), mSaveButton.get(), mDoneButton.get()})
        AddWidget(button);
    mFastClose = false;
    // The column stands over the board's frame at the window's right edge, outside the board widget's own
    // rectangle (the field): the board redraws its frame every update without that marking the column, so
    // the column marks itself every update, or the frame covers it.
    mRedrawAlways = true;
    // Must follow the creation of the buttons, because SetMode shows and hides them.
    SetMode(false, false, true);
}

ReplayDialog::~ReplayDialog()
{
    // The buttons belong to the unique_ptrs, so the base lets go of them before those free them.
    RemoveAllWidgets(false, false);
}

void ReplayDialog::SetMode(bool browse, bool fromFile, bool resetIndex)
{
    mFromFile = fromFile;
    mSlowMotion = false;
    const int count = static_cast<int>(mBoard.SnapshotCount());
    // An index the board no longer has falls back to -1, meaning no shot chosen. Browsing needs at
    // least two snapshots and then starts at the newest: with 5 stored and no choice, mShotIndex
    // becomes 4.
    if (resetIndex || mShotIndex < 0 || mShotIndex >= count)
        mShotIndex = -1;
    mBrowsing = browse && count >= 2;
    if (mBrowsing && mShotIndex < 0)
        mShotIndex = count - 1;
    mNextButton->SetVisible(mBrowsing);
    mPrevButton->SetVisible(mBrowsing);
    // Save is hidden in demo mode, for a computer's shot, and for a replay from a file, unless
    // that came from outside or is being browsed. It uses the index settled above.
    const bool save = !mBoard.IsDemoMode() && !mBoard.IsComputerShot(mShotIndex) &&
                      !(mFromFile && !mBoard.IsLoadedFromOutside() && !mBrowsing);
    mSaveButton->SetVisible(save);
    MarkDirty();
}

void ReplayDialog::SetButtonsActive(bool active)
{
    // mVisible is left alone, so the column keeps its height and button places.
    for (VexilButton* button :
         {mReplayButton.get(), mNextButton.get(), mPrevButton.get(), mSaveButton.get(), mDoneButton.get()})
        button->mMouseVisible = active;
}

bool ReplayDialog::IsFastForwardHeld()
{
    return mBoard.IsMouseOverField() && mBoard.IsRightButtonDown();
}

void ReplayDialog::FlashDone()
{
    mDoneButton->StartBlink(10, true);
}

void ReplayDialog::StopFlashDone()
{
    mDoneButton->StopBlink();
}

int ReplayDialog::VisibleSegments() const
{
    int count = 0;
    // The replay button is left out: it stands on the top image, not on a segment.
    for (const VexilButton* button : {mNextButton.get(), mPrevButton.get(), mSaveButton.get(), mDoneButton.get()})
        count += button->mVisible ? 1 : 0;
    return count;
}

void ReplayDialog::Resize(int x, int y, int width, int height)
{
    VexilDialog::Resize(x, y, width, height);
    mReplayButton->Move(10, 10);
    int top = 83;
    // Hidden buttons leave no gap. The step must match the one in Draw: with segments 40 high and
    // Next and Prev hidden, Save stands at 83 and Done at 121.
    for (VexilButton* button : {mNextButton.get(), mPrevButton.get(), mSaveButton.get(), mDoneButton.get()}) {
        if (!button->mVisible)
            continue;
        button->Move(10, top);
        top += HeightOf(IMAGE_DLG_REPLAYSEGMENT) - 2;
    }
}

int ReplayDialog::GetPreferredHeight(int)
{
    // Neighbouring images overlap by 2. A top of 120 and four segments of 40 give 118 + 4 * 38 =
    // 270.
    return HeightOf(IMAGE_DLG_REPLAYTOP) - 2 + VisibleSegments() * (HeightOf(IMAGE_DLG_REPLAYSEGMENT) - 2);
}

void ReplayDialog::Draw(Graphics* g)
{
    if (IMAGE_DLG_REPLAYTOP != nullptr)
        g->DrawImage(IMAGE_DLG_REPLAYTOP, 0, 0);
    int y = HeightOf(IMAGE_DLG_REPLAYTOP) - 2;
    for (int i = 0; i < VisibleSegments() && IMAGE_DLG_REPLAYSEGMENT != nullptr; ++i) {
        g->DrawImage(IMAGE_DLG_REPLAYSEGMENT, 0, y);
        y += HeightOf(IMAGE_DLG_REPLAYSEGMENT) - 2;
    }
    if (mBrowsing)
        DeferOverlay(0);
}

void ReplayDialog::DrawOverlay(Graphics* g)
{
    if (!mBrowsing || mBoard.IsPaused())
        return;
    const std::string number = FormatString("%d", mShotIndex + 1);
    for (int baseline : {130, 200})
        DrawTextCentred(g, FONT_OVERLOAD12OUTLINE, Color(255, 0, 255), number, 34, baseline);
}

void ReplayDialog::Update()
{
    VexilDialog::Update();
    if (IsAnimating() || mManager == nullptr)
        return;
    const bool held = mBoard.IsMouseOverField() && mBoard.IsLeftButtonDown();
    // mSlowMotion remembers what the board was last told, so the board is called on a change and
    // not on every update.
    if (held && !mSlowMotion) {
        mSlowMotion = true;
        mBoard.SetSlowMotion(true, SLOW_MOTION_SCALE);
    } else if (!held && mSlowMotion) {
        mSlowMotion = false;
        mBoard.SetSlowMotion(false, SLOW_MOTION_SCALE);
    }
}

void ReplayDialog::ButtonPressed(int id)
{
    VexilDialog::ButtonPressed(id);
    if (id != PREV_ID)
        return;
    // Setting the flag as well lets Update end this: the first update that does not find the left
    // button held on the field switches slow motion off.
    mSlowMotion = true;
    mBoard.SetSlowMotion(true, SLOW_MOTION_SCALE);
}

void ReplayDialog::ButtonReleased(int id)
{
    if (IsAnimating())
        return;
    const int count = static_cast<int>(mBoard.SnapshotCount());
    switch (id) {
    case REPLAY_ID:
        // A right click toggles browsing but keeps the chosen shot. The number of visible buttons
        // may change, so the board has to place the column anew.
        if (mReplayButton->mReleasedWithRight) {
            SetMode(!mBrowsing, mFromFile, false);
            mBoard.PlaceReplayDialog();
        } else {
            mBoard.PlayShotReplay(mShotIndex);
        }
        break;
    case NEXT_ID:
    case PREV_ID:
        // The index wraps at both ends. With 3 snapshots, Next goes from 2 to 0 and Prev from 0 to
        // 2.
        mShotIndex += id == NEXT_ID ? 1 : -1;
        if (mShotIndex < 0)
            mShotIndex = count - 1;
        else if (mShotIndex >= count)
            mShotIndex = 0;
        MarkDirty();
        break;
    case SAVE_ID:
        mBoard.OpenReplayFileDialog(true, mShotIndex, mBrowsing);
        break;
    case DONE_ID:
        if (mBoard.IsReplayMode())
            mBoard.OpenReplayFileDialog(false, -1, false);
        else
            mBoard.StopReplay();
        break;
    default:
        break;
    }
}

int ReplayDialog::TuckedY() const
{
    constexpr int screenHeight = 600;
    // A top image 120 high gives 490, leaving 110 pixels of the column above the bottom edge.
    return screenHeight - HeightOf(IMAGE_DLG_REPLAYTOP) + 10;
}

void ReplayDialog::SlideUpFromTucked()
{
    // The standing place is read first, because SlideIn moves the column to a start of its own.
    const int target = mY;
    SlideIn(-1);
    // The rise starts where the tucked column waited, not from below the window.
    Resize(mX, std::max(TuckedY(), target), mWidth, mHeight);
}

void ReplayDialog::TuckDown()
{
    // The base's closing slide, downwards: the column leaves the manager once it is tucked.
    mSlideTarget = std::max(TuckedY(), mY);
    // Positive is downwards, and the maximum above keeps a column that already stands lower from
    // moving up. mDeleteWhenGone stays false because the board shows the same object again later.
    mSlideDirection = 1;
    mBounce = 0;
    mQueuedTarget = SLIDE_IDLE;
    mClosing = true;
    mDeleteWhenGone = false;
    SetChildrenInert(true);
}

void ReplayDialog::AddToManager()
{
    AddToAppManager(this);
}

void ReplayDialog::RemoveFromManager()
{
    // Taken off half way through a slide, it comes back standing and usable.
    ResetSlide();
    RemoveFromParent(this);
}

} // namespace Lumo

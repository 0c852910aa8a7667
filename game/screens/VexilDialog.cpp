/*
 * Gives the game's dialogs their skin and their slide on and off the screen. SlideIn and SlideOut
 * only set a target, a direction and flags; Update then moves the box step by step and, at the end
 * of a closing slide, takes the dialog out of its parent. mSlideTarget holds SLIDE_IDLE when no
 * slide is under way. The Content methods give the area inside the insets in the same coordinates
 * as mX and mY, for subclasses to lay out their widgets.
 */
#include "game/screens/VexilDialog.h"

#include <algorithm>
#include <cstdlib>

#include "app/LumoAppBase.h"
#include "game/data/ResourceBindings.h"
#include "game/fx/VexilButton.h"
#include "game/screens/GameDialogHost.h"
#include "game/screens/SkinFactories.h"
#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "widgets/WidgetManager.h"

namespace Lumo {

// Null when there is no application or when it does not implement GameDialogHost, so callers must
// check.
GameDialogHost* GetGameDialogHost()
{
    return dynamic_cast<GameDialogHost*>(gLumoAppBase);
}

namespace {

constexpr int kMinSlideStep = 10;
constexpr int kMaxSlideStep = 40;
constexpr int kScreenHeight = 600;
constexpr int kNoScreenTopY = 100;

void PlayDialogMove()
{
    if (gLumoAppBase != nullptr && SOUND_DIALOG_MOVE != -1)
        gLumoAppBase->PlaySample(SOUND_DIALOG_MOVE);
}

} // namespace

VexilDialog::VexilDialog(int id, bool isModal, const std::string& header, const std::string& lines,
                         const std::string& footer, int buttonMode)
    : Dialog(IMAGE_DLG_DIALOGBOX, IMAGE_DLG_BUTTON3, id, isModal, header, lines, footer, buttonMode)
{
    // The connector chain hangs above the box.
    mClip = false;
    mContentInsets = Insets(35, 20, 35, 26);
    SetHeaderFont(FONT_OVERLOAD24GRAD1);
    SetLinesFont(FONT_PLAINOUTLINE);
    if (IMAGE_DLG_BUTTON3 != nullptr)
        mButtonHeight = IMAGE_DLG_BUTTON3->GetHeight() / 3;
    // The old button is released to the helper and the one it returns is owned from here on.
    if (mYesButton != nullptr)
        mYesButton.reset(ReplaceWithVexilButton(mYesButton.release()));
    if (mNoButton != nullptr)
        mNoButton.reset(ReplaceWithVexilButton(mNoButton.release()));
    SetupButtonFrames(dynamic_cast<VexilButton*>(mYesButton.get()));
    SetupButtonFrames(dynamic_cast<VexilButton*>(mNoButton.get()));
    SetColor(COLOR_HEADER, Color(99, 247, 255));
    SetColor(COLOR_LINES, Color::White);
    SetColor(COLOR_BUTTON_TEXT, Color::White);
    SetColor(COLOR_BUTTON_TEXT_HILITE, Color::White);
    mSpaceAfterHeader = 32;
}

VexilDialog::~VexilDialog() = default;

void VexilDialog::SetChildrenInert(bool inert)
{
    if (inert)
        mFlagsMod.mRemoveFlags |= WF_MOUSE | WF_FOCUS;
    else
        mFlagsMod.mRemoveFlags &= ~(WF_MOUSE | WF_FOCUS);
    mMouseVisible = !inert;
}

void VexilDialog::SlideIn(int direction)
{
    PlayDialogMove();
    mSlideDirection = direction;
    // Read before Resize moves the box to its starting edge. The dialog slides to where it already
    // stood, or to y 100 if it stood above the screen.
    mSlideTarget = mY < 0 ? kNoScreenTopY : mY;
    // A positive direction drops the box from just above the screen; a negative one raises it from
    // the bottom edge at 600.
    const int startY = direction > 0 ? -mHeight : kScreenHeight;
    mBounce = 0;
    if (direction <= 0)
        mQueuedTarget = SLIDE_IDLE;
    Resize(mX, startY, mWidth, mHeight);
    mClosing = false;
    mDeleteWhenGone = false;
    SetChildrenInert(false);
}

void VexilDialog::SlideOut(bool deleteWhenGone)
{
    PlayDialogMove();
    mSlideTarget = -mHeight;
    mDeleteWhenGone = deleteWhenGone;
    mSlideDirection = -1;
    mClosing = true;
    // The application forgets the dialog now; the dialog itself leaves when the slide ends. Only the
    // registration that is this dialog is dropped, never another one under the same id.
    if (gLumoAppBase != nullptr && gLumoAppBase->GetDialog(mId) == this)
        gLumoAppBase->KillDialog(mId, false, false);
    // A leaving dialog must not take clicks or focus, although it remains in its parent until the
    // slide ends.
    SetChildrenInert(true);
}

// Moves the box alone; the slide's state is left for the next Update, which finds the target
// reached and finishes as usual.
void VexilDialog::SnapToTarget()
{
    if (!IsAnimating())
        return;
    const int target = mSlideTarget + (mSlideDirection > 0 ? mBounce : 0);
    Resize(mX, target, mWidth, mHeight);
}

// Drops the slide and any queued one where the box stands, and lets the children take input again.
void VexilDialog::ResetSlide()
{
    mSlideTarget = SLIDE_IDLE;
    mQueuedTarget = SLIDE_IDLE;
    mSlideDirection = -1;
    SetChildrenInert(false);
}

void VexilDialog::Update()
{
    Dialog::Update();
    if (mSlideTarget != SLIDE_IDLE) {
        // On the way down the box first overshoots by mBounce, then the direction flips and it
        // climbs back to mSlideTarget.
        const int target = mSlideTarget + (mSlideDirection > 0 ? mBounce : 0);
        // A fifth of the remaining distance, held between 10 and 40: 300 pixels away gives 40, 100
        // gives 20 and 30 gives 10. The lower limit keeps the slide from creeping, and a step past
        // the target is cut back to it.
        int step = std::clamp(std::abs(mY - target) / 5, kMinSlideStep, kMaxSlideStep);
        if (mClosing && mFastClose)
            step = kMaxSlideStep;
        int y = mY;
        if (mSlideDirection < 0) {
            y -= step;
            if (y <= target) {
                y = target;
                mSlideTarget = SLIDE_IDLE;
            }
        } else {
            y += step;
            if (y >= target) {
                y = target;
                if (mBounce == 0) {
                    mSlideTarget = SLIDE_IDLE;
                } else {
                    mSlideDirection = -1;
                    mBounce = 0;
                }
            }
        }
        Resize(mX + mDrift, y, mWidth, mHeight);

        if (mSlideTarget == SLIDE_IDLE) {
            // A queued target starts another leg at once and so puts off the closing below.
            if (mQueuedTarget != SLIDE_IDLE) {
                mSlideTarget = mQueuedTarget;
                mQueuedTarget = SLIDE_IDLE;
            } else if (mClosing) {
                mClosing = false;
                if (mParent != nullptr)
                    mParent->RemoveWidget(this);
                // Deletion is deferred because this object's Update is still running, and the
                // return keeps the rest of it from touching a dialog that has left.
                if (mDeleteWhenGone && gLumoAppBase != nullptr)
                    gLumoAppBase->DeferDeleteWidget(this);
                return;
            }
        }
    }
    if (mRedrawAlways)
        MarkDirty();
}

void VexilDialog::Draw(Graphics* g)
{
    Dialog::Draw(g);
    if (mDrawHook)
        mDrawHook(this, g);
    if (mConnectors && IMAGE_DLG_CONNECTOR != nullptr && IMAGE_DLG_SEGMENT != nullptr) {
        Image* connector = IMAGE_DLG_CONNECTOR;
        Image* segment = IMAGE_DLG_SEGMENT;
        const int segmentX = (mWidth - segment->GetWidth()) / 2;
        // At least 1, since a spacing of 0 would keep the loop below from ending.
        const int spacing = std::max(1, mConnectorSpacing);
        // Segments are stacked upwards until one would lie wholly above the screen. The connector
        // is drawn last, over the chain, and reaches 6 pixels into the box.
        for (int y = 6 - connector->GetHeight() - 30; mY + segment->GetHeight() + y >= 0; y -= spacing)
            g->DrawImage(segment, segmentX, y);
        g->DrawImage(connector, (mWidth - connector->GetWidth()) / 2, 6 - connector->GetHeight());
    }
}

void VexilDialog::KeyDown(int key)
{
    // Tab and Shift+Tab follow the tab links; nothing else.
    Widget::KeyDown(key);
}

void VexilDialog::MouseDown(int x, int y, int button, int clickCount)
{
    if (!IsAnimating())
        Dialog::MouseDown(x, y, button, clickCount);
}

void VexilDialog::ButtonPressed(int) {}

int VexilDialog::ContentLeft() const
{
    return mX + mBackgroundInsets.mLeft + mContentInsets.mLeft;
}

int VexilDialog::ContentRight() const
{
    return mX + mWidth - mContentInsets.mRight - mBackgroundInsets.mRight;
}

// Equals ContentRight minus ContentLeft.
int VexilDialog::ContentWidth() const
{
    return mWidth - mContentInsets.mLeft - mContentInsets.mRight - mBackgroundInsets.mLeft -
           mBackgroundInsets.mRight;
}

// Leaves room for a header whether or not there is header text: with a font 30 high and the
// default space of 32, the content starts 32 + 30 - 12 = 50 pixels below the insets.
int VexilDialog::ContentTop() const
{
    const int headerHeight = mHeaderFont != nullptr ? mHeaderFont->GetHeight() : 0;
    return mY + mBackgroundInsets.mTop + mContentInsets.mTop + mSpaceAfterHeader + headerHeight - 12;
}

} // namespace Lumo

/*
 * Moves widgets along straight lines, one record per widget in mMoves. SlideIn and SlideOut fill a
 * record; each Update steps the records through StepMove and erases those that have ended. A
 * record marked as removing gives its widget to RemoveAndDelete when it ends or when Clear drops
 * it, so callers must not use that widget afterwards.
 */
#include "game/fx/WidgetMover.h"

#include "app/LumoAppBase.h"
#include "widgets/Widget.h"

namespace Lumo {

namespace {

constexpr int kSlideOutRemovedFlags = 0x31;

int AppWidth()
{
    // Off-screen start and end points are measured against 800 x 600 while there is no
    // application.
    return gLumoAppBase ? gLumoAppBase->mWidth : 800;
}

int AppHeight()
{
    return gLumoAppBase ? gLumoAppBase->mHeight : 600;
}

WidgetMover* gScreenMover = nullptr;

} // namespace

WidgetMover* GetScreenMover()
{
    return gScreenMover;
}

void SetScreenMover(WidgetMover* mover)
{
    gScreenMover = mover;
}

WidgetMover::WidgetMover() = default;

WidgetMover::~WidgetMover() = default;

// A widget has one record, so a new slide overwrites the running one. The returned pointer stays
// valid while other records come and go, as std::list doesn't relocate its nodes.
WidgetMove* WidgetMover::FindMove(Widget* widget, bool create)
{
    for (WidgetMove& move : mMoves)
        if (move.mWidget == widget)
            return &move;
    if (!create)
        return nullptr;
    mMoves.emplace_back();
    mMoves.back().mWidget = widget;
    return &mMoves.back();
}

// The widget's position at the call becomes the target, so place it first. The next step, not this
// call, moves it towards the edge.
void WidgetMover::SlideIn(Widget* widget, int type)
{
    WidgetMove* move = FindMove(widget, true);
    move->mTicksLeft = SlideTicks;
    move->mType = type;
    move->mRemoves = false;
    move->mEndX = static_cast<float>(widget->mX);
    move->mEndY = static_cast<float>(widget->mY);
    move->mStartX = move->mEndX;
    move->mStartY = move->mEndY;
    switch (type) {
    case 1: move->mStartX = static_cast<float>(AppWidth()); break;
    case 2: move->mStartX = static_cast<float>(-widget->mWidth); break;
    case 3: move->mStartY = static_cast<float>(-widget->mHeight); break;
    case 4: move->mStartY = static_cast<float>(AppHeight()); break;
    default: break;
    }
    widget->mFlagsMod.mRemoveFlags = 0;
    widget->mMouseVisible = true;
}

void WidgetMover::SlideOut(Widget* widget, int type)
{
    WidgetMove* move = FindMove(widget, true);
    move->mTicksLeft = SlideTicks;
    move->mType = type;
    move->mRemoves = true;
    move->mStartX = static_cast<float>(widget->mX);
    move->mStartY = static_cast<float>(widget->mY);
    if (type != 5) {
        move->mEndX = move->mStartX;
        move->mEndY = move->mStartY;
    }
    switch (type) {
    case 1: move->mEndX = static_cast<float>(-widget->mWidth); break;
    case 2: move->mEndX = static_cast<float>(AppWidth()); break;
    case 3: move->mEndY = static_cast<float>(AppHeight()); break;
    case 4: move->mEndY = static_cast<float>(-widget->mHeight); break;
    default: break;
    }
    widget->mFlagsMod.mRemoveFlags |= kSlideOutRemovedFlags;
    widget->mMouseVisible = false;
}

void WidgetMover::RemoveAndDelete(Widget* widget)
{
    if (widget->mParent)
        widget->mParent->RemoveWidget(widget);
    // Deferred: the widget may be the one whose update pass is running.
    if (gLumoAppBase)
        gLumoAppBase->DeferDeleteWidget(widget);
    else
        delete widget;
}

bool WidgetMover::StepMove(WidgetMove& move)
{
    Widget* widget = move.mWidget;
    --move.mTicksLeft;
    ++move.mStepCount;
    // A hold counts mStepCount, not mTicksLeft: a record that already made 15 slide steps holds
    // for 85 more.
    if (move.mType == 5) {
        if (widget->mParent)
            widget->mParent->BringToFront(widget);
        widget->MarkDirty();
        // A reused record may already be past the hold length; it ends now rather than never.
        if (move.mStepCount < HoldSteps)
            return true;
        if (move.mRemoves)
            RemoveAndDelete(widget);
        return false;
    }
    // t falls from 0.95 to 0, so the last step lands on the end point. Sliding from 800 to 0, the
    // tenth step has t = 0.5 and x = 400.
    float t = static_cast<float>(move.mTicksLeft) / SlideTicks;
    widget->Move(static_cast<int>(t * move.mStartX + (1 - t) * move.mEndX),
                 static_cast<int>(t * move.mStartY + (1 - t) * move.mEndY));
    if (move.mTicksLeft != 0)
        return true;
    if (move.mRemoves)
        RemoveAndDelete(widget);
    return false;
}

void WidgetMover::Update()
{
    // One record that isn't ready holds back the whole list.
    for (const WidgetMove& move : mMoves)
        if (!move.mReady)
            return;
    for (auto it = mMoves.begin(); it != mMoves.end();) {
        if (StepMove(*it))
            ++it;
        else
            it = mMoves.erase(it);
    }
}

void WidgetMover::Clear()
{
    // The list is emptied first, so a query made while a widget is being removed finds no records.
    std::list<WidgetMove> moves;
    moves.swap(mMoves);
    for (WidgetMove& move : moves)
        if (move.mRemoves)
            RemoveAndDelete(move.mWidget);
}

bool WidgetMover::HasWidget(Widget* widget)
{
    return FindMove(widget, false) != nullptr;
}

bool WidgetMover::IsSlidingOut(Widget* widget)
{
    WidgetMove* move = FindMove(widget, false);
    return move && move->mRemoves;
}

void WidgetMover::CancelMove(Widget* widget)
{
    // Drops the record alone: the widget stays where the last step put it, and a pending deletion
    // no longer happens.
    for (auto it = mMoves.begin(); it != mMoves.end(); ++it)
        if (it->mWidget == widget) {
            mMoves.erase(it);
            return;
        }
}

void WidgetMover::SetReady(Widget* widget, bool ready)
{
    for (WidgetMove& move : mMoves)
        if (move.mWidget == widget)
            move.mReady = ready;
}

} // namespace Lumo

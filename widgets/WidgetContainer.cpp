/*
 * Keeps a tree of widgets in which each container holds its children in a list sorted by z-order,
 * lowest first. Adding, removing and reordering go through InsertByZOrder and EraseChild, which
 * keep that order and the position of a running update pass valid while handlers change the list.
 * Dirty marks climb through mParent to the root, and the root spreads them to overlapping
 * siblings. Update passes walk the list forward and hand modal flags down; the hit test walks it
 * backward, so the topmost child answers first.
 */
#include "widgets/WidgetContainer.h"

#include "widgets/Widget.h"
#include "widgets/WidgetManager.h"

namespace Lumo {

namespace {

// Start points for the search in ReorderChild. They only choose the place among siblings of equal
// z-order, since InsertByZOrder still sorts by mZOrder. With equal siblings A, B, C, moving C with
// kAtReference on B gives A, C, B.
enum ReorderStart
{
    kFromEnd,
    kFromBegin,
    kAtReference,
    kAfterReference,
};

} // namespace

// The header declares mChildren before mIterationPosition, so the list already exists when its end
// iterator is taken here.
WidgetContainer::WidgetContainer() : mIterationPosition(mChildren.end()) {}

WidgetContainer::~WidgetContainer()
{
    // Children outlive us as far as we know; leave them no pointer to a dead parent.
    for (Widget* child : mChildren)
        child->mParent = nullptr;
    mChildren.clear();
}

Rect WidgetContainer::GetRect()
{
    return Rect(mX, mY, mWidth, mHeight);
}

// The comparisons are strict, so rectangles that merely touch do not intersect: x 0 with width 10
// against x 10 fails on 10 < 10. Positions are relative to the parent, which makes the answer
// meaningful for siblings only.
bool WidgetContainer::Intersects(WidgetContainer* other)
{
    return mX < other->mX + other->mWidth && mY < other->mY + other->mHeight && other->mX < mX + mWidth &&
           other->mY < mY + mHeight;
}

std::list<Widget*>::iterator WidgetContainer::FindChild(WidgetContainer* child)
{
    for (auto it = mChildren.begin(); it != mChildren.end(); ++it)
        if (*it == child)
            return it;
    return mChildren.end();
}

void WidgetContainer::EraseChild(std::list<Widget*>::iterator it)
{
    if (it == mIterationPosition) {
        mIterationPosition = std::next(it);
        // Tells UpdateChildren that the position already stands on the next child; advancing again
        // would skip one.
        mIterationRestarted = true;
    }
    // A list erase invalidates only the erased node's iterator, so moving the position beforehand
    // is enough to keep it usable.
    mChildren.erase(it);
}

// Relies on the list being sorted already. With z-orders 0, 5, 5, 9 and a new 5, a start at the
// end lands behind the second 5, and a start at the beginning lands in front of the first 5.
void WidgetContainer::InsertByZOrder(Widget* widget, std::list<Widget*>::iterator p)
{
    const int z = widget->mZOrder;
    // Forward: skip lower siblings; an equal one at p takes the new widget in front of it.
    while (p != mChildren.end() && (*p)->mZOrder < z)
        ++p;
    if (p != mChildren.end()) {
        // At the first node nothing lower can come before p, so the place is final. Elsewhere a
        // higher sibling at p says nothing about those before it, and the backward search has to
        // decide.
        if (p == mChildren.begin() || (*p)->mZOrder == z) {
            mChildren.insert(p, widget);
            return;
        }
    }
    // Backward: settle just above the nearest sibling that is not higher.
    while (p != mChildren.begin()) {
        --p;
        if ((*p)->mZOrder <= z) {
            mChildren.insert(std::next(p), widget);
            return;
        }
    }
    // Reached when the list is empty or every sibling is higher.
    mChildren.push_front(widget);
}

void WidgetContainer::AddWidget(Widget* widget)
{
    if (FindChild(widget) != mChildren.end())
        return;
    // Searching from the end puts a new widget above older siblings of the same z-order.
    InsertByZOrder(widget, mChildren.end());
    // Manager and parent are set before the hook runs, so AddedToManager and the dirty marking can
    // already climb the tree.
    widget->mManager = mManager;
    widget->mParent = this;
    if (mManager != nullptr) {
        widget->AddedToManager(mManager);
        widget->MarkDirtyFull();
        // The new widget may have appeared under a resting pointer, so hover is worked out again
        // without waiting for a mouse event.
        mManager->RecheckHover();
    }
    MarkDirty();
}

// Works from the deepest descendants up, and needs the parent links intact: DisableWidget may send
// button releases, whose coordinates come from GetAbsPos climbing through mParent.
void WidgetContainer::DetachFromManager(Widget* widget)
{
    WidgetManager* manager = widget->mManager;
    if (manager == nullptr)
        return;
    for (auto it = widget->mChildren.begin(); it != widget->mChildren.end();) {
        // The iterator moves on before the recursion, so a hook that takes this child out of the
        // list does not break the loop.
        Widget* child = *it++;
        widget->DetachFromManager(child);
    }
    manager->DisableWidget(widget);
    manager->ForgetDetachedWidget(widget);
    widget->RemovedFromManager(manager);
    // Done while mParent is still set, so that the siblings around the vacated area are marked for
    // redrawing.
    widget->MarkDirtyFull();
    // Cleared last because the hooks above still need the manager; a repeated call then returns at
    // the null check.
    widget->mManager = nullptr;
}

void WidgetContainer::RemoveWidget(Widget* widget)
{
    auto it = FindChild(widget);
    if (it == mChildren.end())
        return;
    DetachFromManager(widget);
    widget->mParent = nullptr;
    // The detach hooks may have reordered the list; look the node up again.
    it = FindChild(widget);
    // A hook may also have removed the widget already, and then there is no node left to erase.
    if (it != mChildren.end())
        EraseChild(it);
}

bool WidgetContainer::HasWidget(Widget* widget)
{
    return FindChild(widget) != mChildren.end();
}

void WidgetContainer::DisableWidget(Widget*) {}

// Takes the front child anew each round, because the removal hooks may change the list. With
// deleteWidgets but not recursive, grandchildren are not deleted; the child's destructor just
// clears their mParent.
void WidgetContainer::RemoveAllWidgets(bool deleteWidgets, bool recursive)
{
    while (!mChildren.empty()) {
        Widget* child = mChildren.front();
        RemoveWidget(child);
        if (recursive)
            child->RemoveAllWidgets(deleteWidgets, recursive);
        if (deleteWidgets)
            delete child;
    }
}

void WidgetContainer::SetFocus(Widget*) {}

// Walks depth first in list order, so whichever of a and b turns up first is the lower one, and a
// parent counts as below its descendants. The decided flag tells "b came first" apart from
// "neither is in this subtree", both of which return false.
bool WidgetContainer::IsBelowWalk(WidgetContainer* a, WidgetContainer* b, bool& decided)
{
    for (Widget* child : mChildren) {
        if (child == a) {
            decided = true;
            return true;
        }
        if (child == b) {
            decided = true;
            return false;
        }
        bool result = child->IsBelowWalk(a, b, decided);
        if (decided)
            return result;
    }
    return false;
}

bool WidgetContainer::IsBelow(WidgetContainer* a, WidgetContainer* b)
{
    bool decided = false;
    return IsBelowWalk(a, b, decided);
}

void WidgetContainer::MarkAllDirty()
{
    MarkDirty();
    for (Widget* child : mChildren) {
        // Set before the recursion so that the child's own MarkDirty stops at the early return in
        // MarkDirty(child), instead of climbing to the root again for each widget.
        child->mDirty = true;
        child->MarkAllDirty();
    }
}

void WidgetContainer::ReorderChild(Widget* widget, int where, Widget* reference)
{
    auto it = FindChild(widget);
    if (it == mChildren.end())
        return;
    // Erased before the reference is looked up, so a widget named as its own reference is not
    // found and is placed from the end, as with kFromEnd.
    EraseChild(it);
    std::list<Widget*>::iterator start = mChildren.end();
    if (where == kFromBegin) {
        start = mChildren.begin();
    } else if (where == kAtReference || where == kAfterReference) {
        auto ref = FindChild(reference);
        if (ref != mChildren.end())
            start = where == kAtReference ? ref : std::next(ref);
    }
    InsertByZOrder(widget, start);
    widget->OrderInManagerChanged();
}

void WidgetContainer::BringToFront(Widget* widget)
{
    ReorderChild(widget, kFromEnd, nullptr);
}

void WidgetContainer::BringToBack(Widget* widget)
{
    ReorderChild(widget, kFromBegin, nullptr);
}

void WidgetContainer::PutBehind(Widget* widget, Widget* reference)
{
    ReorderChild(widget, kAtReference, reference);
}

void WidgetContainer::PutInFront(Widget* widget, Widget* reference)
{
    ReorderChild(widget, kAfterReference, reference);
}

// Adds up the offsets along the parent chain: a widget at (5, 5) in a parent at (10, 20) under a
// root at (0, 0) gives (15, 25).
IntPoint WidgetContainer::GetAbsPos()
{
    if (mParent == nullptr)
        return IntPoint{mX, mY};
    IntPoint p = mParent->GetAbsPos();
    return IntPoint{mX + p.mX, mY + p.mY};
}

void WidgetContainer::MarkDirty()
{
    if (mParent != nullptr)
        mParent->MarkDirty(this);
    else
        mDirty = true;
}

void WidgetContainer::MarkDirtyFull()
{
    if (mParent != nullptr)
        mParent->MarkDirtyFull(this);
    else
        mDirty = true;
}

void WidgetContainer::MarkDirty(WidgetContainer* child)
{
    // Besides saving work, this ends the recursion between siblings that overlap each other.
    if (child->mDirty)
        return;
    MarkDirty();
    child->mDirty = true;
    if (mParent != nullptr)
        return;
    if (child->mHasAlpha) {
        // What lies beneath shows through a child with alpha, so the siblings below need redrawing
        // too.
        MarkDirtyFull(child);
        return;
    }
    // The root redraws whole top-level widgets: what lies above the child and overlaps it goes too.
    auto it = FindChild(child);
    if (it == mChildren.end())
        return;
    for (++it; it != mChildren.end(); ++it) {
        Widget* above = *it;
        if (above->mVisible && above->Intersects(child))
            MarkDirty(above);
    }
}

// Has no early return for a dirty child, because an earlier MarkDirty may have spread only to the
// siblings above it.
void WidgetContainer::MarkDirtyFull(WidgetContainer* child)
{
    MarkDirtyFull();
    child->mDirty = true;
    if (mParent != nullptr)
        return;
    auto pos = FindChild(child);
    if (pos == mChildren.end())
        return;
    // Only the part inside the root has to be covered. In a root 800 wide, a child at x -20 with
    // width 100 leaves x 0 to 79, hence the -1 in the corner test below.
    const Rect visible = child->GetRect().Intersection(Rect(0, 0, mWidth, mHeight));
    // Downward: stop at the first opaque sibling that covers the child's visible part.
    for (auto it = pos; it != mChildren.begin();) {
        --it;
        Widget* below = *it;
        if (!below->mVisible)
            continue;
        if (!below->mHasTransparencies && !below->mHasAlpha && below->Contains(visible.mX, visible.mY) &&
            below->Contains(visible.mX + visible.mWidth - 1, visible.mY + visible.mHeight - 1)) {
            // Siblings further down are hidden behind this one here, so the walk can end once it
            // is marked.
            below->MarkDirty();
            break;
        }
        if (below->Intersects(child))
            MarkDirty(below);
    }
    // Starts on the child itself, which is harmless: its flag is set, so MarkDirty returns at
    // once.
    for (auto it = pos; it != mChildren.end(); ++it) {
        Widget* above = *it;
        if (above->mVisible && above->Intersects(child))
            MarkDirty(above);
    }
}

void WidgetContainer::AddedToManager(WidgetManager* manager)
{
    for (Widget* child : mChildren) {
        child->mManager = manager;
        child->AddedToManager(manager);
        MarkDirty();
    }
}

void WidgetContainer::RemovedFromManager(WidgetManager* manager)
{
    for (Widget* child : mChildren) {
        manager->DisableWidget(child);
        child->RemovedFromManager(manager);
        child->mManager = nullptr;
    }
    // Keeps the manager from holding a popup that has left the tree by another way than
    // RemovePopupCommandWidget.
    if (manager->mPopupCommandWidget == this)
        manager->mPopupCommandWidget = nullptr;
}

void WidgetContainer::Update()
{
    mUpdateCount++;
}

void WidgetContainer::UpdateAll(ModalFlags* ctx)
{
    ModalFlagsScope scope(ctx, mFlagsMod);
    const int flags = ctx->GetFlags();
    if (flags & WF_MARK_DIRTY)
        MarkDirty();
    WidgetManager* manager = mManager;
    if (manager == nullptr)
        return;
    // Runs Update at most once per manager frame, even if a reorder during the pass brings this
    // widget up a second time.
    if ((flags & WF_UPDATE) && manager->mUpdateCount != mLastManagerUpdateCount) {
        mLastManagerUpdateCount = manager->mUpdateCount;
        Update();
    }
    UpdateChildren(ctx, manager, false, 0.0f);
}

// The manager comes in as an argument because a handler may detach this container and clear
// mManager while the loop runs. The position is a member so that EraseChild can move it.
void WidgetContainer::UpdateChildren(ModalFlags* ctx, WidgetManager* manager, bool fractional, float fraction)
{
    mIterationPosition = mChildren.begin();
    while (mIterationPosition != mChildren.end()) {
        mIterationRestarted = false;
        Widget* child = *mIterationPosition;
        // Children before the base modal widget run with the under flags; from it onward the pass
        // uses the over flags.
        if (child == manager->mBaseModalWidget)
            ctx->mIsOver = true;
        if (fractional)
            child->UpdateAllFraction(ctx, fraction);
        else
            child->UpdateAll(ctx);
        if (!mIterationRestarted)
            ++mIterationPosition;
    }
    // Left set, so that an outer pass still running over this container stops instead of advancing.
    mIterationRestarted = true;
}

void WidgetContainer::UpdateFraction(float) {}

// Unlike UpdateAll there is no once-per-frame check, so UpdateFraction runs on every pass that
// carries WF_UPDATE.
void WidgetContainer::UpdateAllFraction(ModalFlags* ctx, float fraction)
{
    ModalFlagsScope scope(ctx, mFlagsMod);
    WidgetManager* manager = mManager;
    if (manager == nullptr)
        return;
    if (ctx->GetFlags() & WF_UPDATE)
        UpdateFraction(fraction);
    UpdateChildren(ctx, manager, true, fraction);
}

void WidgetContainer::Draw(Graphics*) {}

void WidgetContainer::SysColorChangedAll()
{
    SysColorChanged();
    for (Widget* child : mChildren)
        child->SysColorChangedAll();
}

void WidgetContainer::SysColorChanged() {}

Widget* WidgetContainer::FindWidgetAt(int x, int y, int flags, bool& found, int* relX, int* relY)
{
    flags = mFlagsMod.Apply(flags);
    bool belowModal = false;
    Widget* baseModal = mManager != nullptr ? mManager->mBaseModalWidget : nullptr;
    for (auto it = mChildren.rbegin(); it != mChildren.rend(); ++it) {
        Widget* child = *it;
        int f = child->mFlagsMod.Apply(flags);
        // Set only after the base modal widget has been passed, so the modifier hits the siblings
        // beneath it and not the modal widget itself.
        if (belowModal && mManager != nullptr)
            f = mManager->mBelowModalFlagsMod.Apply(f);
        if ((f & WF_MOUSE) && child->mVisible) {
            bool childFound = false;
            // Descendants are asked first and without a bounds check on the child, so an inner
            // widget that sticks out of its parent can still be hit.
            Widget* inner = child->FindWidgetAt(x - child->mX, y - child->mY, f, childFound, relX, relY);
            if (inner != nullptr) {
                found = true;
                return inner;
            }
            if (child->mMouseVisible && child->GetInsetRect().Contains(x, y)) {
                found = true;
                // A point the child reports as not visible falls through, and the loop goes on
                // with the siblings below.
                if (child->IsPointVisible(x - child->mX, y - child->mY)) {
                    if (relX != nullptr)
                        *relX = x - child->mX;
                    if (relY != nullptr)
                        *relY = y - child->mY;
                    return child;
                }
            }
        }
        if (child == baseModal)
            belowModal = true;
    }
    found = false;
    return nullptr;
}

} // namespace Lumo

/*
 * Runs one draw pass over the root's children and then over the overlays that were deferred during
 * it. DrawScreen publishes its Graphics through mCurrentGraphics, draws the dirty visible children
 * in list order, and calls FlushDeferredOverlays before the surface is unlocked. The flush depends
 * on that pointer and on the shared overlay queue with its current minimum priority, so it has to
 * run while the pass is still open.
 */
#include "app/LumoAppBase.h"
#include "graphics/Graphics.h"
#include "graphics/SurfaceLockable.h"
#include "widgets/WidgetManager.h"

namespace Lumo {

namespace {

constexpr int kNoPriority = 2147483647;

// Clears the manager's current Graphics however the pass ends.
class CurrentGraphicsScope
{
public:
    CurrentGraphicsScope(Graphics*& slot, Graphics* g) : mSlot(slot) { mSlot = g; }
    CurrentGraphicsScope(const CurrentGraphicsScope&) = delete;
    CurrentGraphicsScope& operator=(const CurrentGraphicsScope&) = delete;
    ~CurrentGraphicsScope() { mSlot = nullptr; }

private:
    // A reference to the manager's own pointer, so the destructor clears the member itself and not
    // a copy.
    Graphics*& mSlot;
};

} // namespace

bool WidgetManager::DrawScreen()
{
    ModalFlags ctx;
    InitModalFlags(ctx);
    int dirtyCount = 0;
    for (Widget* child : mChildren)
        if (child->mDirty)
            dirtyCount++;
    // The queue starts empty on each pass, so overlays left over from an earlier pass are dropped.
    mMinDeferredOverlayPriority = kNoPriority;
    mDeferredOverlays.clear();

    // A surface-backed screen is locked once for the whole pass rather than by every operation in it.
    auto* lockable = dynamic_cast<SurfaceLockable*>(mImage);
    const bool locked = lockable != nullptr && lockable->LockSurface();
    Graphics g(mImage);
    // Declared after g and therefore destroyed before it, so the slot never points at a dead
    // Graphics.
    CurrentGraphicsScope current(mCurrentGraphics, &g);
    bool drewAny = false;
    if (dirtyCount > 0) {
        Graphics area(static_cast<const GraphicsState&>(g));
        // Child positions are shifted by the origin of the destination rectangle: with
        // mMouseDestRect.mX at 40, a child at 100 is drawn at 60.
        area.Translate(-mMouseDestRect.mX, -mMouseDestRect.mY);
        const bool accelerated = mApp != nullptr && mApp->Is3DAccelerated();
        for (Widget* child : mChildren) {
            // Tested before the skip below, so children after the base modal widget count as over
            // it even when that widget is clean or hidden.
            if (child == mBaseModalWidget)
                ctx.mIsOver = true;
            // A hidden child keeps its dirty mark and is drawn in the first pass that finds it
            // visible.
            if (!child->mDirty || !child->mVisible)
                continue;
            // Each child gets its own copy of the state, so its translation and filter settings
            // don't carry over to the next child.
            Graphics childGraphics(static_cast<const GraphicsState&>(area));
            childGraphics.SetQuickStretch(!accelerated);
            childGraphics.SetSmoothFilter(accelerated);
            childGraphics.Translate(child->mX, child->mY);
            child->DrawAll(&ctx, &childGraphics);
            drewAny = true;
            child->mDirty = false;
        }
    }
    // Runs even when no child was dirty, but overlays have no effect on the returned value.
    FlushDeferredOverlays(kNoPriority);
    if (locked)
        lockable->UnlockSurface();
    return drewAny;
}

// Draws one priority per round, lowest first, while looking for the next higher one. With entries
// 5, 2, 5 and a minimum of 2, the first round draws the 2 and finds 5, and the second draws both
// 5s and empties the queue. Outside a draw pass it returns at once and leaves the queue alone.
void WidgetManager::FlushDeferredOverlays(int maxPriority)
{
    if (mCurrentGraphics == nullptr)
        return;
    for (;;) {
        int nextPriority = kNoPriority;
        // By index: an overlay may defer another one while it draws.
        for (size_t i = 0; i < mDeferredOverlays.size(); i++) {
            Widget* widget = mDeferredOverlays[i].first;
            const int priority = mDeferredOverlays[i].second;
            if (widget == nullptr)
                continue;
            if (priority == mMinDeferredOverlayPriority) {
                Graphics g(static_cast<const GraphicsState&>(*mCurrentGraphics));
                g.Translate(-mMouseDestRect.mX, -mMouseDestRect.mY);
                // A nested widget's overlay is drawn where the widget is on the screen.
                IntPoint abs = widget->GetAbsPos();
                g.Translate(abs.mX, abs.mY);
                g.SetQuickStretch(!g.mIs3D);
                g.SetSmoothFilter(g.mIs3D);
                // Emptied before the call, so a flush started from inside DrawOverlay can't draw
                // this entry again; the loop uses its local copies because the vector may grow
                // meanwhile.
                mDeferredOverlays[i].first = nullptr;
                widget->DrawOverlay(&g, priority);
            } else if (priority < nextPriority) {
                nextPriority = priority;
            }
        }
        mMinDeferredOverlayPriority = nextPriority;
        if (nextPriority == kNoPriority) {
            mDeferredOverlays.clear();
            return;
        }
        // The limit is exclusive: entries at maxPriority or above stay queued, with the minimum
        // already set for a later call.
        if (nextPriority >= maxPriority)
            return;
    }
}

} // namespace Lumo

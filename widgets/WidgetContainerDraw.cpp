/*
 * Draws a container and then its children from lowest to highest, each through its own translated
 * Graphics, and clears a child's dirty flag once it is drawn.
 */
#include "graphics/Graphics.h"
#include "widgets/Widget.h"
#include "widgets/WidgetContainer.h"
#include "widgets/WidgetManager.h"

namespace Lumo {

void WidgetContainer::DrawAll(ModalFlags* ctx, Graphics* g)
{
    // Overlays of a lower priority than this container go underneath it.
    if (mManager != nullptr && mManager->mMinDeferredOverlayPriority < mPriority)
        mManager->FlushDeferredOverlays(mPriority);
    ModalFlagsScope scope(ctx, mFlagsMod);
    const int flags = ctx->GetFlags();
    if (mClip && (flags & WF_CLIP))
        g->ClipRect(0, 0, mWidth, mHeight);
    if (mChildren.empty()) {
        if (flags & WF_DRAW)
            Draw(g);
        return;
    }
    if (flags & WF_DRAW) {
        // Keeps state changes made in Draw away from the children; the childless branch above has
        // nobody to shield.
        g->PushState();
        Draw(g);
        g->PopState();
    }
    Widget* baseModal = mManager != nullptr ? mManager->mBaseModalWidget : nullptr;
    for (Widget* child : mChildren) {
        if (!child->mVisible)
            continue;
        if (child == baseModal)
            ctx->mIsOver = true;
        // A fresh copy of the state per child, so one child's translation and clipping never reach
        // the next.
        Graphics childGraphics(static_cast<const GraphicsState&>(*g));
        childGraphics.Translate(child->mX, child->mY);
        child->DrawAll(ctx, &childGraphics);
        child->mDirty = false;
    }
}

} // namespace Lumo

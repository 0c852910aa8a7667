#pragma once
#include <list>

#include "foundation/Rect.h"
#include "graphics/Image.h"
#include "widgets/FlagsMod.h"
#include "widgets/ModalFlags.h"

namespace Lumo {

class Graphics;
class Widget;
class WidgetManager;

// An ordered list of child widgets with a rectangle, a dirty flag and the flag modifiers of its subtree.
// Children are not owned: whoever creates a widget removes and deletes it.
class WidgetContainer
{
public:
    WidgetContainer();
    WidgetContainer(const WidgetContainer&) = delete;
    WidgetContainer& operator=(const WidgetContainer&) = delete;
    virtual ~WidgetContainer();

    virtual Rect GetRect();
    virtual bool Intersects(WidgetContainer* other);
    virtual void AddWidget(Widget* widget);
    virtual void RemoveWidget(Widget* widget);
    virtual bool HasWidget(Widget* widget);
    virtual void DisableWidget(Widget* widget);
    virtual void RemoveAllWidgets(bool deleteWidgets, bool recursive);
    virtual void SetFocus(Widget* widget);
    virtual bool IsBelow(WidgetContainer* a, WidgetContainer* b);
    virtual void MarkAllDirty();
    virtual void BringToFront(Widget* widget);
    virtual void BringToBack(Widget* widget);
    virtual void PutBehind(Widget* widget, Widget* reference);
    virtual void PutInFront(Widget* widget, Widget* reference);
    virtual IntPoint GetAbsPos();
    virtual void MarkDirty(WidgetContainer* child);
    virtual void MarkDirty();
    virtual void MarkDirtyFull(WidgetContainer* child);
    virtual void MarkDirtyFull();
    virtual void AddedToManager(WidgetManager* manager);
    virtual void RemovedFromManager(WidgetManager* manager);
    virtual void Update();
    virtual void UpdateAll(ModalFlags* ctx);
    virtual void UpdateFraction(float fraction);
    virtual void UpdateAllFraction(ModalFlags* ctx, float fraction);
    virtual void Draw(Graphics* g);
    virtual void DrawAll(ModalFlags* ctx, Graphics* g);
    virtual void SysColorChangedAll();
    virtual void SysColorChanged();

    // The pointer hit test, coordinates relative to this container; found tells whether any
    // widget's rectangle held the point, even one that let the pointer fall through.
    Widget* FindWidgetAt(int x, int y, int flags, bool& found, int* relX, int* relY);

    std::list<Widget*> mChildren;
    WidgetManager* mManager = nullptr;
    WidgetContainer* mParent = nullptr;
    bool mIterationRestarted = false;
    std::list<Widget*>::iterator mIterationPosition;
    int mLastManagerUpdateCount = 0;
    int mUpdateCount = 0;
    bool mDirty = false;
    int mX = 0;
    int mY = 0;
    int mWidth = 0;
    int mHeight = 0;
    bool mHasAlpha = false;
    bool mClip = true;
    FlagsMod mFlagsMod;
    int mPriority = 0;
    int mZOrder = 0;

protected:
    // Erases a child's node; a running pass standing on it moves on to the next child.
    void EraseChild(std::list<Widget*>::iterator it);
    void InsertByZOrder(Widget* widget, std::list<Widget*>::iterator start);
    // Cuts every manager reference to the widget and its subtree before it leaves the tree.
    void DetachFromManager(Widget* widget);
    std::list<Widget*>::iterator FindChild(WidgetContainer* child);

private:
    // Walks the children for an update pass; a child removed meanwhile moves the position on by itself.
    void UpdateChildren(ModalFlags* ctx, WidgetManager* manager, bool fractional, float fraction);
    bool IsBelowWalk(WidgetContainer* a, WidgetContainer* b, bool& decided);
    void ReorderChild(Widget* widget, int where, Widget* reference);
};

} // namespace Lumo

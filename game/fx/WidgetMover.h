#pragma once
#include <list>

namespace Lumo {

class Widget;

// One widget's slide.
struct WidgetMove
{
    Widget* mWidget = nullptr; // owned once it has slid out
    int mTicksLeft = 0;
    bool mRemoves = false;
    float mStartX = 0, mStartY = 0, mEndX = 0, mEndY = 0;
    int mType = 0;
    int mStepCount = 0; // steps since the record was made, across reuses
    bool mReady = true;
};

// Slides screens and dialogs on and off the screen over 20 updates and removes and deletes a widget
// once it has slid out. Types: 1 right, 2 left, 3 top, 4 bottom (reversed for slides out), 0 none,
// 5 hold in place for 100 steps.
class WidgetMover
{
public:
    WidgetMover();
    WidgetMover(const WidgetMover&) = delete;
    WidgetMover& operator=(const WidgetMover&) = delete;
    virtual ~WidgetMover();

    void SlideIn(Widget* widget, int type);
    void SlideOut(Widget* widget, int type);
    void Update();
    void Clear();
    bool IsMoving() const { return !mMoves.empty(); }
    bool HasWidget(Widget* widget);
    bool IsSlidingOut(Widget* widget);
    void CancelMove(Widget* widget);
    void SetReady(Widget* widget, bool ready);
    WidgetMove* FindMove(Widget* widget, bool create);
    // One update of one record; false when the move has ended.
    bool StepMove(WidgetMove& move);

    static constexpr int SlideTicks = 20;
    static constexpr int HoldSteps = 100;

    std::list<WidgetMove> mMoves;

private:
    static void RemoveAndDelete(Widget* widget);
};

// The application's mover of its screens and dialogs while it runs, or null. The skinned buttons stay
// quiet on hover while it slides a screen; the application names its mover and takes it back at its end.
WidgetMover* GetScreenMover();
void SetScreenMover(WidgetMover* mover);

} // namespace Lumo

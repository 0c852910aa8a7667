#include "app/LumoAppBase.h"
#include "widgets/Widget.h"

namespace Lumo {

void LumoAppBase::DeferDeleteWidget(Widget* widget)
{
    if (widget)
        mDeferredDeletes.emplace_back(mStepDepth, widget);
}

void LumoAppBase::ProcessSafeDeleteList()
{
    for (auto it = mDeferredDeletes.begin(); it != mDeferredDeletes.end();) {
        if (it->first < mStepDepth) {
            ++it;
            continue;
        }
        Widget* widget = it->second;
        it = mDeferredDeletes.erase(it);
        // A destructor may queue further widgets; they land at the end and are met by this walk.
        delete widget;
    }
}

} // namespace Lumo

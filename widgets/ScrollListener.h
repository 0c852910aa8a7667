#pragma once

namespace Lumo {

// Told every scroll position change.
class ScrollListener
{
public:
    virtual void ScrollPositionChanged(int, double) {}

protected:
    ~ScrollListener() = default;
};

} // namespace Lumo

#pragma once

namespace Lumo {

// Told when a checkbox changes state.
class CheckboxListener
{
public:
    virtual void CheckboxChecked(int, bool) {}

protected:
    ~CheckboxListener() = default;
};

} // namespace Lumo

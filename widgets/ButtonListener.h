#pragma once

namespace Lumo {

// What a button tells its owner; every operation defaults to doing nothing.
class ButtonListener
{
public:
    virtual void ButtonPressed(int id, int) { ButtonPressed(id); }
    virtual void ButtonPressed(int) {}
    virtual void ButtonReleased(int) {}
    virtual void ButtonHeldTick(int) {}
    virtual void ButtonMouseEnter(int) {}
    virtual void ButtonMouseLeave(int) {}
    virtual void ButtonMouseMove(int, int, int) {}

protected:
    ~ButtonListener() = default;
};

} // namespace Lumo

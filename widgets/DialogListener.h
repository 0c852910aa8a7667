#pragma once

namespace Lumo {

// What a dialog tells its owner about its footer buttons.
class DialogListener
{
public:
    virtual void DialogButtonPressed(int, int) {}
    virtual void DialogButtonReleased(int, int) {}

protected:
    ~DialogListener() = default;
};

} // namespace Lumo

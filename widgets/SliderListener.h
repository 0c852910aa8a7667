#pragma once

namespace Lumo {

// Told a slider's value, 0..1.
class SliderListener
{
public:
    virtual void SliderValueChanged(int, double) {}

protected:
    ~SliderListener() = default;
};

} // namespace Lumo

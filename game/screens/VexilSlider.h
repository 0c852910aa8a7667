#pragma once
#include <string>

#include "widgets/Slider.h"

namespace Lumo {

// The game's volume slider: a labelled track drawn to the left of the control and a highlight filled up
// to the value, under the framework slider's thumb.
class VexilSlider : public Slider
{
public:
    VexilSlider(int id, SliderListener* listener);
    ~VexilSlider() override;

    void Draw(Graphics* g) override;

    std::string mLabel;
};

} // namespace Lumo

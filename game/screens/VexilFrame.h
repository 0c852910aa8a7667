#pragma once
#include "widgets/Widget.h"

namespace Lumo {

// A decorative blue panel that the pointer passes through.
class VexilFrame : public Widget
{
public:
    VexilFrame();
    ~VexilFrame() override;

    void Draw(Graphics* g) override;
};

} // namespace Lumo

#pragma once
#include <memory>
#include <string>

#include "widgets/Checkbox.h"

namespace Lumo {

class Font;

// The game's check box in two looks: a box with the label beside it (0) or a toggle button with the label
// centred (1). Its image is drawn as a nine-slice over the whole control, with a hover frame fading in.
class VexilCheckbox : public Checkbox
{
public:
    VexilCheckbox(Image* image, int id, CheckboxListener* listener);
    ~VexilCheckbox() override;

    using Checkbox::MouseDown;
    using Widget::MouseUp;

    void Update() override;
    void Draw(Graphics* g) override;
    void MouseEnter() override;
    void MouseLeave() override;
    void MouseDown(int x, int y, int clickCount) override;
    void MouseUp(int x, int y, int clickCount) override;

    std::unique_ptr<Font> mFont;
    std::string mLabel;
    int mClickSound = -1;
    bool mKeepChecked = false;
    int mLabelX = 0;
    int mLabelYOffset = 0;
    int mLook = 0;
    Rect mHoverUncheckedRect;
    Rect mHoverCheckedRect;
    double mHoverAlpha = 0.0;
    double mFadeOutStep = 0.08;
    double mFadeInStep = 0.2;
    float mStyleAlphaFactor = 1.0f;
};

} // namespace Lumo

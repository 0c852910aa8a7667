/*
 * Paints a slider in layers, back to front: track, label, highlight, then the base slider,
 * skipping a layer whose image or font is null.
 */
#include "game/screens/VexilSlider.h"

#include <algorithm>

#include "game/data/ResourceBindings.h"
#include "game/fx/ButtonStyles.h"
#include "graphics/Graphics.h"

namespace Lumo {

VexilSlider::VexilSlider(int id, SliderListener* listener) : Slider(id, listener)
{
    // The track and the label lie left of the control's own rectangle.
    mClip = false;
}

VexilSlider::~VexilSlider() = default;

void VexilSlider::Draw(Graphics* g)
{
    if (IMAGE_DLG_SLIDER != nullptr)
        g->DrawImage(IMAGE_DLG_SLIDER, -170, -2);
    if (FONT_BUTTON != nullptr && !mLabel.empty()) {
        BuildPalette(19, 1.0f);
        g->SetFont(FONT_BUTTON);
        g->SetColor(Color::White);
        g->DrawString(mLabel, -152, 29);
    }
    if (IMAGE_DLG_SLIDERHILIGHT != nullptr) {
        const int width = IMAGE_DLG_SLIDERHILIGHT->GetWidth();
        const int t = mThumbImage != nullptr ? mThumbImage->GetWidth() / 2 : 0;
        // The fill stops half a thumb short of either end: width 200 and a 20-wide thumb give 10,
        // 100 and 190 at values 0, 0.5 and 1.
        const int c = std::clamp(static_cast<int>((width - 2 * t) * mValue + t), 0, width);
        g->DrawImage(IMAGE_DLG_SLIDERHILIGHT, 2, 8, Rect(0, 0, c, IMAGE_DLG_SLIDERHILIGHT->GetHeight()));
    }
    Slider::Draw(g);
}

} // namespace Lumo

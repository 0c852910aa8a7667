#pragma once
#include "widgets/ButtonWidget.h"

namespace Lumo {

// A button drawn as a nine-slice from one component image; the pressed look shifts by a translation.
class DialogButton : public ButtonWidget
{
public:
    DialogButton(Image* componentImage, int id, ButtonListener* listener);

    void Draw(Graphics* g) override;

    Image* mComponentImage;
    int mTranslateX = 1;
    int mTranslateY = 1;
    int mTextOffsetX = 0;
    int mTextOffsetY = 0;
};

} // namespace Lumo

#pragma once
#include <memory>
#include <string>

#include "foundation/Rect.h"
#include "widgets/Widget.h"

namespace Lumo {

class ButtonListener;
class Font;
class Image;

// A push button: pictures per state (or one sheet with source rectangles), or a plain bevelled look,
// with a label and an optional hover fade.
class ButtonWidget : public Widget
{
public:
    // Colour table indices.
    enum
    {
        COLOR_LABEL = 0,
        COLOR_LABEL_HILITE = 1,
        COLOR_DARK_OUTLINE = 2,
        COLOR_LIGHT_OUTLINE = 3,
        COLOR_MEDIUM_OUTLINE = 4,
        COLOR_BKG = 5,
    };

    ButtonWidget(int id, ButtonListener* listener);
    ~ButtonWidget() override;

    using Widget::MouseDown;
    using Widget::MouseUp;

    void Update() override;
    void Draw(Graphics* g) override;
    void SetDisabled(bool disabled) override;
    void MouseEnter() override;
    void MouseLeave() override;
    void MouseMove(int x, int y) override;
    void MouseDown(int x, int y, int button, int clickCount) override;
    void MouseUp(int x, int y, int button, int clickCount) override;

    virtual void DrawButtonImage(Graphics* g, Image* image, const Rect& rect, int x, int y);
    virtual void SetFont(Font* font);
    virtual bool IsButtonDown();

    bool HasNormalPicture() const { return mButtonImage != nullptr || mNormalRect.mWidth != 0; }
    bool HasOverPicture() const { return mOverImage != nullptr || mOverRect.mWidth != 0; }
    bool HasDownPicture() const { return mDownImage != nullptr || mDownRect.mWidth != 0; }
    bool HasDisabledPicture() const { return mDisabledImage != nullptr || mDisabledRect.mWidth != 0; }

    int mId;
    std::string mLabel;
    int mLabelJustify = 0;
    std::unique_ptr<Font> mFont;
    Image* mButtonImage = nullptr;
    Image* mOverImage = nullptr;
    Image* mDownImage = nullptr;
    Image* mDisabledImage = nullptr;
    Rect mNormalRect;
    Rect mOverRect;
    Rect mDownRect;
    Rect mDisabledRect;
    bool mInverted = false;
    bool mBtnNoDraw = false;
    bool mFrameNoDraw = false;
    ButtonListener* mListener;
    double mOverAlpha = 0.0;
    double mOverAlphaFadeOutSpeed = 0.0;
    double mOverAlphaFadeInSpeed = 0.0;

protected:
    // Creates the owned default label font when there is a label but no font.
    void EnsureDefaultFont(int pointSize, int charSet);
    // The hover picture over the normal one at the strength of the fade.
    void DrawFadedOver(Graphics* g, Image* image, const Rect& normalRect, const Rect& overRect,
                       bool hasNormal, bool nineSlice);
    void MarkDirtyOnHoverChange();
};

} // namespace Lumo

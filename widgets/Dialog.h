#pragma once
#include <memory>
#include <string>

#include "widgets/ButtonListener.h"
#include "widgets/Insets.h"
#include "widgets/Widget.h"

namespace Lumo {

class DialogButton;
class DialogListener;
class Font;
class Image;
class LumoAppBase;

// The default button labels, used when the application's text table has none.
extern const std::string gDialogYesString;
extern const std::string gDialogNoString;
extern const std::string gDialogOkString;
extern const std::string gDialogCancelString;

// The framework's message and question box: a framed panel with a header, word-wrapped lines and a
// footer, up to two buttons along its bottom edge, dragged by the mouse, optionally waited on.
class Dialog : public Widget, public ButtonListener
{
public:
    enum ButtonMode
    {
        BUTTONS_NONE = 0,
        BUTTONS_YES_NO = 1,
        BUTTONS_OK_CANCEL = 2,
        BUTTONS_FOOTER = 3,
    };

    enum ButtonId
    {
        ID_YES = 1000,
        ID_NO = 1001,
        ID_OK = 1000,
        ID_CANCEL = 1001,
        ID_FOOTER = 1000,
    };

    // Colour table indices.
    enum
    {
        COLOR_HEADER = 0,
        COLOR_LINES = 1,
        COLOR_FOOTER = 2,
        COLOR_BUTTON_TEXT = 3,
        COLOR_BUTTON_TEXT_HILITE = 4,
        COLOR_BKG = 5,
        COLOR_OUTLINE = 6,
    };

    // The result while no button has closed the dialog.
    static constexpr int NO_RESULT = 2147483647;

    Dialog(Image* componentImage, Image* buttonComponentImage, int id, bool isModal,
           const std::string& header, const std::string& lines, const std::string& footer, int buttonMode);
    ~Dialog() override;

    using ButtonListener::ButtonPressed;
    using Widget::MouseDown;
    using Widget::MouseUp;
    using Widget::Resize;

    void AddedToManager(WidgetManager* manager) override;
    void RemovedFromManager(WidgetManager* manager) override;
    void Update() override;
    void Draw(Graphics* g) override;
    void OrderInManagerChanged() override;
    void SetColor(int index, const Color& color) override;
    void Resize(int x, int y, int width, int height) override;
    void MouseDown(int x, int y, int button, int clickCount) override;
    void MouseUp(int x, int y, int button, int clickCount) override;
    void MouseDrag(int x, int y) override;

    void ButtonPressed(int id) override;
    void ButtonReleased(int id) override;

    virtual void SetButtonFont(Font* font);
    virtual void SetHeaderFont(Font* font);
    virtual void SetLinesFont(Font* font);
    virtual int GetPreferredHeight(int width);
    virtual bool IsModal();
    // Runs the application's main loop step until a button closes the dialog, the dialog leaves
    // the manager or the loop should stop; then closes it by id when asked. Returns the result.
    virtual int WaitForResult(bool autoKill);

    DialogListener* mDialogListener;
    Image* mComponentImage;
    std::unique_ptr<DialogButton> mYesButton;
    std::unique_ptr<DialogButton> mNoButton;
    std::string mDialogHeader;
    std::string mDialogFooter;
    std::string mDialogLines;
    int mButtonMode;
    std::unique_ptr<Font> mHeaderFont;
    std::unique_ptr<Font> mLinesFont;
    int mTextAlign = 0;
    int mLineSpacingOffset = 0;
    int mButtonHeight;
    Insets mBackgroundInsets;
    Insets mContentInsets{24, 24, 24, 24};
    int mSpaceAfterHeader = 10;
    bool mDragging = false;
    int mDragMouseX = 0;
    int mDragMouseY = 0;
    int mId;
    bool mIsModal;
    int mResult = NO_RESULT;
    // The step depth of the modal wait running on this dialog, -1 when none: closing it inside the wait
    // must not delete it under the wait's feet.
    int mWaitDepth = -1;
    int mButtonHorzSpacing = 8;
    int mButtonSidePadding = 0;

protected:
    // Creates the owned default header and lines fonts that are still missing.
    void EnsureFonts();
    // Width of the word-wrapped lines in a dialog of the given width.
    int LinesWidth(int width) const;
    int LinesSpacing();
    LumoAppBase* App() const;
};

} // namespace Lumo

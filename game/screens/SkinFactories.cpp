/*
 * Creates the game's skinned controls and positions its dialogs. The factories allocate a widget,
 * size it from its image where it has one, and return a raw pointer that the caller must place in
 * a container. CreateButton sets up a three-frame button, and the variants built on it adjust the
 * result, so their changes have to come after that call. Images and fonts come from global
 * bindings that are read at creation, so they should be bound by then. LayoutDialog works apart
 * from these, choosing a dialog's size and place from its header, the other registered dialogs and
 * the main menu.
 */
#include "game/screens/SkinFactories.h"

#include <algorithm>
#include <memory>

#include "app/LumoAppBase.h"
#include "game/data/ResourceBindings.h"
#include "game/fx/ButtonStyles.h"
#include "game/fx/VexilButton.h"
#include "game/screens/GameDialogHost.h"
#include "game/screens/SimpleButton.h"
#include "game/screens/VexilCheckbox.h"
#include "game/screens/VexilDialog.h"
#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "widgets/EditWidget.h"
#include "widgets/ListWidget.h"
#include "widgets/WidgetContainer.h"

namespace Lumo {

namespace {

constexpr int kBottomLimit = 580;
constexpr int kTopLimit = 10;
constexpr int kNewUserDialogId = 10;
constexpr int kCertificateDrop = 140;

} // namespace

VexilButton* CreateButton(Image* image, int id, ButtonListener* listener, const std::string& label)
{
    if (image == nullptr)
        image = IMAGE_DLG_BUTTON3;
    auto* button = new VexilButton(image, id, listener);
    button->mLabel = label;
    // The default image may itself be unbound, in which case the button keeps the size it was
    // constructed with.
    if (image != nullptr) {
        button->mWidth = image->GetWidth();
        button->mHeight = image->GetHeight() / 3;
    }
    button->mTextStyle = 0;
    button->mClickSound = SOUND_BUTTON1;
    SetupButtonFrames(button);
    return button;
}

VexilButton* CreateButton(int id, ButtonListener* listener, const std::string& label)
{
    return CreateButton(nullptr, id, listener, label);
}

void SetupButtonFrames(VexilButton* button)
{
    if (button == nullptr)
        return;
    // Without an image the rectangles stay untouched, but font, text offset and colours are still
    // set. For an image 90 high the frames start at y 0, 30 and 60.
    if (Image* image = button->mComponentImage) {
        const int w = image->GetWidth();
        const int h = image->GetHeight() / 3;
        button->mNormalRect = Rect(0, 0, w, h);
        button->mOverRect = Rect(0, h, w, h);
        button->mDownRect = Rect(0, 2 * h, w, h);
    }
    button->SetFont(FONT_BUTTON);
    button->mTextOffsetY = 5;
    button->SetColor(0, Color::White);
    button->SetColor(1, Color::White);
}

VexilButton* CreateTextButton(const std::string& label, int id, ButtonListener* listener)
{
    VexilButton* button = CreateButton(IMAGE_DLG_PURPLEBUTTON, id, listener, label);
    // CreateButton has just set the text style to 0, so this must follow it.
    button->mTextStyle = 16;
    button->mTextOffsetX = 0;
    button->mTextOffsetY = 5;
    return button;
}

VexilButton* CreateImageButton(int id, ButtonListener* listener, Image* image, bool pressedSameAsHover)
{
    auto* button = new VexilButton(image, id, listener);
    button->mTextStyle = BUTTON_STYLE_NONE;
    button->mClickSound = SOUND_BUTTON1;
    if (image == nullptr)
        return button;
    int fw = image->GetWidth();
    int fh = image->GetHeight();
    const bool oneCell = image->mNumRows == 1 && image->mNumCols == 1;
    // Only a single-cell image whose pressed look equals its hover look is used whole. Any other
    // is taken as two frames, side by side if it has several columns and stacked otherwise, so a
    // one-column image of 100 by 60 gives frames of 100 by 30.
    if (!(pressedSameAsHover && oneCell)) {
        if (image->mNumCols > 1)
            fw /= 2;
        else
            fh /= 2;
    }
    button->mWidth = fw;
    button->mHeight = fh;
    // A rectangle without height has no area, which leaves the idle state without a picture.
    button->mNormalRect = Rect(0, 0, 1, 0);
    button->mOverRect = Rect(0, 0, fw, fh);
    if (pressedSameAsHover) {
        button->mDownRect = button->mOverRect;
        button->mPressedGlow = true;
    } else {
        // An undivided height means that the width was halved, so the pressed frame lies to the
        // right of the hover frame; otherwise it lies below.
        button->mDownRect = fh == image->GetHeight() ? Rect(fw, 0, fw, fh) : Rect(0, fh, fw, fh);
    }
    return button;
}

void SetTwoStateFrames(VexilButton* button, Image* image)
{
    if (button == nullptr || image == nullptr)
        return;
    const int w = image->GetWidth();
    const int h = image->GetHeight() / 2;
    button->mComponentImage = image;
    button->mWidth = w;
    button->mHeight = h;
    button->mNormalRect = Rect(0, 0, 1, 0);
    button->mOverRect = Rect(0, 0, w, h);
    button->mDownRect = Rect(0, h, w, h);
}

VexilButton* CreateTwoStateButton(const std::string& label, ButtonListener* listener)
{
    VexilButton* button = CreateButton(nullptr, 0, listener, label);
    // Replaces the image, size and three rectangles that CreateButton chose. If the play button
    // image is unbound, the three-frame default remains. The id is 0 for every button made here.
    SetTwoStateFrames(button, IMAGE_DLG_PLAYBUTTON1);
    return button;
}

SimpleButton* CreateSimpleButton(Image* image, int id, ButtonListener* listener, int extraWidth,
                                 int extraHeight)
{
    auto* button = new SimpleButton(image, id, listener);
    if (image != nullptr) {
        button->mWidth = image->GetWidth() + extraWidth;
        button->mHeight = image->GetHeight() + extraHeight;
    }
    return button;
}

VexilCheckbox* CreateCheckbox(int id, CheckboxListener* listener, int look)
{
    if (look != 0 && look != 1)
        return nullptr;
    Image* image = look == 0 ? IMAGE_DLG_BUTTON1 : IMAGE_DLG_BUTTON2;
    auto* box = new VexilCheckbox(image, id, listener);
    box->mLook = look;
    // Look 0 has a fourth frame for hovering while checked; look 1 has three frames and gets an
    // empty rectangle for that state.
    const int frames = look == 0 ? 4 : 3;
    const int w = image != nullptr ? image->GetWidth() : 0;
    const int h = image != nullptr ? image->GetHeight() / frames : 0;
    box->mUncheckedRect = Rect(0, 0, w, h);
    box->mHoverUncheckedRect = Rect(0, h, w, h);
    box->mCheckedRect = Rect(0, 2 * h, w, h);
    box->mHoverCheckedRect = look == 0 ? Rect(0, 3 * h, w, h) : Rect();
    box->mLabelX = look == 0 ? 40 : 0;
    box->mLabelYOffset = 2;
    box->mWidth = w;
    box->mHeight = h;
    box->mHasAlpha = true;
    box->mHasTransparencies = true;
    box->mClickSound = SOUND_BUTTON2;
    return box;
}

VexilCheckbox* CreateLabeledCheckbox(CheckboxListener* listener, int id, const std::string& label, int look)
{
    VexilCheckbox* box = CreateCheckbox(id, listener, look);
    if (box == nullptr)
        return nullptr;
    box->mLabel = label;
    const int labelWidth = box->mFont != nullptr ? box->mFont->MeasureString(label) : 0;
    // The width grows from the frame alone to cover the caption too. With look 0 the caption
    // starts at x 40, so a caption 90 wide makes the box 150 wide and leaves 20 spare.
    box->mWidth = labelWidth + (look == 0 ? 60 : 30);
    return box;
}

VexilCheckbox* CreateLabeledCheckboxAlt(CheckboxListener* listener, int id, const std::string& label,
                                        int look)
{
    VexilCheckbox* box = CreateLabeledCheckbox(listener, id, label, look);
    if (box != nullptr)
        box->mKeepChecked = true;
    return box;
}

ListWidget* CreateListWidget(ListListener* listener)
{
    auto* list = new ListWidget(FONT_PLAIN, listener);
    const int colors[][3] = {{0, 0, 80}, {128, 0, 0}, {80, 255, 80}, {255, 255, 255}, {51, 170, 170}};
    // The count must match the number of rows in the table above.
    list->SetColors(colors, 5);
    list->mDrawOutline = false;
    list->mItemHeight = 16;
    return list;
}

EditWidget* CreateEditWidget(EditListener* listener)
{
    auto* edit = new EditWidget(0, listener);
    SetupEditWidget(edit);
    return edit;
}

void SetupEditWidget(EditWidget* edit)
{
    if (edit == nullptr)
        return;
    if (FONT_PLAIN != nullptr)
        edit->SetFont(FONT_PLAIN, nullptr);
    // Unlike the list colours, these rows carry alpha as a fourth value; the first two are fully
    // transparent.
    const int colors[][4] = {
        {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 255}, {0, 0, 128, 255}, {255, 255, 255, 255}};
    edit->SetColors(colors, 5);
    edit->mHeight = 24;
}

void SetupNameEditWidget(EditWidget* edit)
{
    if (edit == nullptr)
        return;
    edit->mMaxChars = 12;
    if (FONT_OVERLOAD24 != nullptr)
        edit->AddWidthCheckFont(FONT_OVERLOAD24, 190);
}

void DrawWidgetGlow(Widget* widget, Graphics* g)
{
    if (widget == nullptr || IMAGE_DLG_TEXTBOX == nullptr)
        return;
    // Subtracting the translation cancels the one the Graphics adds when drawing. With the widget
    // at 100 and a translation of 60, x is 32 and lands at 92, 8 pixels outside the widget; the
    // extra 16 in the size covers both sides.
    const int x = static_cast<int>(static_cast<float>(widget->mX) - g->mTransX - 8);
    const int y = static_cast<int>(static_cast<float>(widget->mY) - g->mTransY - 8);
    g->DrawImageNineSlice(Rect(x, y, widget->mWidth + 16, widget->mHeight + 16), IMAGE_DLG_TEXTBOX);
}

VexilButton* ReplaceWithVexilButton(DialogButton* button)
{
    if (button == nullptr)
        return nullptr;
    VexilButton* replacement = CreateButton(nullptr, button->mId, button->mListener, button->mLabel);
    // CreateButton sized the button from its image, so the old rectangle is applied afterwards.
    replacement->Resize(button->mX, button->mY, button->mWidth, button->mHeight);
    // The old button leaves its parent before it is deleted, so the parent keeps no dangling
    // pointer. The replacement is not added in its place: the caller must do that, and must drop
    // its own pointers to the old button.
    if (button->mParent != nullptr)
        button->mParent->RemoveWidget(button);
    delete button;
    return replacement;
}

void LayoutDialog(VexilDialog* dialog, int width, bool centreAlways, int top)
{
    if (dialog == nullptr)
        return;
    const int sides = dialog->mContentInsets.mLeft + dialog->mContentInsets.mRight +
                      dialog->mBackgroundInsets.mLeft + dialog->mBackgroundInsets.mRight;
    const int headerWidth =
        dialog->mHeaderFont != nullptr ? dialog->mHeaderFont->MeasureString(dialog->mDialogHeader) : 0;
    // A long header widens the dialog: 350 asked for, with a header of 300 and sides of 90,
    // becomes 410. This comes before the height, which is worked out for the final width.
    width = std::max(width, headerWidth + sides + 20);
    const int height = dialog->GetPreferredHeight(width);

    int y = top >= 0 ? top : 150 - dialog->mBackgroundInsets.mTop;
    // A dialog that would pass the bottom limit moves up, but not above the top limit. At y 150 a
    // height of 500 moves to 80; a height of 600 stops at 10 and still overruns the bottom.
    if (y + height > kBottomLimit)
        y = std::max(kTopLimit, kBottomLimit - height);

    LumoAppBase* app = gLumoAppBase;
    GameDialogHost* host = GetGameDialogHost();
    Dialog* reference = nullptr;
    if (app != nullptr) {
        // The dialog being laid out may already be registered, so it is skipped and never aligned
        // to itself.
        for (const auto& [id, registered] : app->mDialogMap) {
            if (registered != nullptr && registered != dialog) {
                reference = registered;
                break;
            }
        }
    }
    int x;
    if (reference != nullptr) {
        // Centres on the other dialog and shares its top edge, replacing the y worked out above,
        // including a requested top and the bottom limit. A reference at x 200 and 400 wide puts a
        // dialog 300 wide at 250.
        x = reference->mX + (reference->mWidth - width) / 2;
        y = reference->mY;
        auto* skinned = dynamic_cast<VexilDialog*>(reference);
        if (reference->mId == kNewUserDialogId && skinned != nullptr && skinned->IsCertificate())
            y += kCertificateDrop;
    } else if (host != nullptr && host->HasMainMenu() && !centreAlways) {
        // Over the main menu a tall dialog ends at x 550 with its top fixed at 50, whatever top
        // was asked for. A shorter one is centred on x 290 and keeps its y.
        if (height >= 300) {
            x = 550 - width;
            y = 50;
        } else {
            x = 290 - width / 2;
        }
    } else {
        // Centred on x 400, the middle of the 800 wide screen.
        x = 400 - width / 2;
    }
    dialog->Resize(x, y, width, height);
}

} // namespace Lumo

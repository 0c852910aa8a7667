#pragma once
#include <string>

namespace Lumo {

class ButtonListener;
class CheckboxListener;
class DialogButton;
class EditListener;
class EditWidget;
class Graphics;
class Image;
class ListListener;
class ListWidget;
class SimpleButton;
class VexilButton;
class VexilCheckbox;
class VexilDialog;
class Widget;

// Skinned controls with the game's standard images, fonts, colours and sounds.
VexilButton* CreateButton(Image* image, int id, ButtonListener* listener, const std::string& label);
VexilButton* CreateButton(int id, ButtonListener* listener, const std::string& label);
// The three frames (idle, hover, pressed) stacked in the button's image, and the button caption font.
void SetupButtonFrames(VexilButton* button);
VexilButton* CreateTextButton(const std::string& label, int id, ButtonListener* listener);
VexilButton* CreateImageButton(int id, ButtonListener* listener, Image* image, bool pressedSameAsHover);
VexilButton* CreateTwoStateButton(const std::string& label, ButtonListener* listener);
// Gives the button the two stacked frames of image (hover on top, pressed below) and nothing while idle.
void SetTwoStateFrames(VexilButton* button, Image* image);
SimpleButton* CreateSimpleButton(Image* image, int id, ButtonListener* listener, int extraWidth,
                                 int extraHeight);
// Null for a look other than 0 and 1.
VexilCheckbox* CreateCheckbox(int id, CheckboxListener* listener, int look);
VexilCheckbox* CreateLabeledCheckbox(CheckboxListener* listener, int id, const std::string& label, int look);
// A check box that a click does not uncheck (radio behaviour).
VexilCheckbox* CreateLabeledCheckboxAlt(CheckboxListener* listener, int id, const std::string& label,
                                        int look);
ListWidget* CreateListWidget(ListListener* listener);
EditWidget* CreateEditWidget(EditListener* listener);
void SetupEditWidget(EditWidget* edit);
void SetupNameEditWidget(EditWidget* edit);
// The text box frame around a widget, which may live directly under the widget manager.
void DrawWidgetGlow(Widget* widget, Graphics* g);
// A skinned button in place of the framework's one: same id, listener, caption and rectangle. The old
// button is deleted; null in, null out.
VexilButton* ReplaceWithVexilButton(DialogButton* button);
// Sizes the dialog for the width (at least its header's) and places it on the screen; top below 0 asks for
// the default height.
void LayoutDialog(VexilDialog* dialog, int width, bool centreAlways, int top);

} // namespace Lumo

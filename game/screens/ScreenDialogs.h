#pragma once
#include <string>

namespace Lumo {

class DialogListener;
class VexilDialog;

// A notice or question of the screens: laid out 350 wide, registered with the application under its id,
// answered to the listener and slid in from above. y below 0 keeps the default place.
VexilDialog* ShowScreenDialog(int id, const std::string& header, const std::string& text, const std::string& footer,
                              int buttonMode, DialogListener* listener, int y);
// Relabels a question's Yes and No buttons.
void LabelQuestion(VexilDialog* dialog, const std::string& yes, const std::string& no);

} // namespace Lumo

/*
 * Builds a skinned notice or question in one call, lays it out, registers it and returns it so
 * that its buttons can still be relabelled.
 */
#include "game/screens/ScreenDialogs.h"

#include "app/LumoAppBase.h"
#include "game/screens/SkinFactories.h"
#include "game/screens/VexilDialog.h"
#include "widgets/DialogButton.h"

namespace Lumo {

VexilDialog* ShowScreenDialog(int id, const std::string& header, const std::string& text, const std::string& footer,
                              int buttonMode, DialogListener* listener, int y)
{
    auto* dialog = new VexilDialog(id, true, header, text, footer, buttonMode);
    dialog->mConnectors = true;
    dialog->mDialogListener = listener;
    LayoutDialog(dialog, 350, false, -1);
    // The wanted y is applied after the layout rather than passed as its top, because LayoutDialog
    // replaces the top when another dialog is registered. x and the size stay as laid out, and 0
    // is a real position.
    if (y >= 0)
        dialog->Resize(dialog->mX, y, dialog->mWidth, dialog->mHeight);
    if (gLumoAppBase != nullptr)
        gLumoAppBase->AddDialog(id, dialog);
    dialog->SlideIn(1);
    return dialog;
}

void LabelQuestion(VexilDialog* dialog, const std::string& yes, const std::string& no)
{
    if (dialog->mYesButton != nullptr)
        dialog->mYesButton->mLabel = yes;
    if (dialog->mNoButton != nullptr)
        dialog->mNoButton->mLabel = no;
}

} // namespace Lumo

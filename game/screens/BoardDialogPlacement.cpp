/*
 * Puts a dialog under the application's widget manager and takes it out through its parent; a
 * dialog already managed, or without a parent, is left as it is.
 */
#include "game/screens/BoardDialogPlacement.h"

#include "app/LumoAppBase.h"
#include "widgets/WidgetManager.h"

namespace Lumo {

void AddToAppManager(Widget* dialog)
{
    if (dialog->mManager == nullptr && gLumoAppBase != nullptr && gLumoAppBase->mWidgetManager != nullptr)
        gLumoAppBase->mWidgetManager->AddWidget(dialog);
}

void RemoveFromParent(Widget* dialog)
{
    if (dialog->mParent != nullptr)
        dialog->mParent->RemoveWidget(dialog);
}

} // namespace Lumo

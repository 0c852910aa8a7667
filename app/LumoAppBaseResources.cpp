/*
 * Loads the resource manifest; if parsing fails, it shows the manager's error text and exits with
 * the refused code, so false matters only if DoExit returns.
 */
#include "app/LumoAppBase.h"

#include "app/ResourceManager.h"

namespace Lumo {

bool LumoAppBase::LoadResourceManifest()
{
    if (mResourceManager->ParseResourcesFile("properties\\resources.xml"))
        return true;
    ShowResourceError(true);
    return false;
}

void LumoAppBase::ShowResourceError(bool doExit)
{
    Popup(mResourceManager->GetErrorText());
    if (doExit)
        DoExit(EXIT_CODE_REFUSED);
}

} // namespace Lumo

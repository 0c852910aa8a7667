#include "app/AppStrings.h"

#include "app/LumoAppBase.h"
#include "foundation/PropertiesSink.h"
#include "foundation/StringHelpers.h"

namespace Lumo {

std::string GetAppString(const std::string& id, const std::string& defaultText)
{
    // The string table is the application's own property table, when the application keeps one.
    auto* tables = dynamic_cast<PropertiesSink*>(gLumoAppBase);
    if (tables == nullptr)
        return defaultText;
    auto it = tables->mStringProperties.find(id);
    if (it == tables->mStringProperties.end())
        return defaultText;
    return WStringToString(it->second);
}

} // namespace Lumo

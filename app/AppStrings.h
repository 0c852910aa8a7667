#pragma once
#include <string>

namespace Lumo {

// The application's text for an id, narrowed code unit by code unit; the default when the
// application keeps no string table or has no text under the id.
std::string GetAppString(const std::string& id, const std::string& defaultText);

} // namespace Lumo

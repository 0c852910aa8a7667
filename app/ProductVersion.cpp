#include "app/ProductVersion.h"

// The build sets this from the project's version; only this file is compiled with it, so a new version
// rebuilds one file.
#ifndef LUMO_PRODUCT_VERSION
#error "the build gives the product version"
#endif

namespace Lumo {

std::string GetBuildProductVersion() { return LUMO_PRODUCT_VERSION; }

} // namespace Lumo

#pragma once
#include <string>

namespace Lumo {

// The product version this build carries, from the project's version in the build files; the program's
// own file reports it, as a version resource would.
std::string GetBuildProductVersion();

} // namespace Lumo

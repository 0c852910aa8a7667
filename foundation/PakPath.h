#pragma once
#include <string>
#include <string_view>

namespace Lumo {

// The directory key of a path: upper case, `\` separators, runs of separators made one, "x\.." folded away.
// A drive path or an absolute POSIX path under the current folder is first made relative to it.
std::string NormalizePakPath(std::string_view path);

// The directory key of a name as stored in an archive: upper-cased letter by letter (ASCII), nothing else.
std::string PakKeyOfStoredName(std::string_view name);

} // namespace Lumo

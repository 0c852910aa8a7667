#pragma once
#include <string>

namespace Platform {
class Module;
}

namespace Lumo {

// Hands a music module what the program offers it: the process's output gain and path resolution.
// A module without the entry point is left alone.
void ConnectMusicModule(Platform::Module* module);

// A music library the program cannot do without is missing or incomplete: tells the user and ends the
// program with exit code 0.
[[noreturn]] void EndWithMusicLibraryError(const std::string& text);

} // namespace Lumo

#pragma once
#include <string>

namespace Platform {
class Module;
}

namespace Lumo {

// Hands a music module what the program offers it: the process's output gain, path resolution, and the
// program's one audio output, which the module's mix joins in place of an output of its own.
// A module without the entry point is left alone.
void ConnectMusicModule(Platform::Module* module);

// A music library the program cannot do without is missing or incomplete: tells the user and ends the
// program with exit code 0.
[[noreturn]] void EndWithMusicLibraryError(const std::string& text);

} // namespace Lumo

#pragma once

namespace Platform {
class Module;
}

namespace Lumo {

// Hands a music module what the program offers it: the process's output gain and path resolution.
// A module without the entry point is left alone.
void ConnectMusicModule(Platform::Module* module);

} // namespace Lumo

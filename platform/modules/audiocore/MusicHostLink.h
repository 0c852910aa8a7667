#pragma once
#include "platform/MusicModuleHost.h"

namespace Platform {

// The host the program handed to this module; callbacks may be null.
const LumoMusicHost& ModuleHost();
void SetModuleHost(const LumoMusicHost* host);

} // namespace Platform

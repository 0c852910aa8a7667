#include "platform/Modules.h"

#include <SDL.h>

#include <cctype>
#include <string>

// The display and sound libraries are the layer's own, over SDL: their versions are SDL's and the driver
// in use, which is what a crash report needs to tell one machine's set-up from another's.
namespace Platform {

namespace {

std::string SdlVersion(const char* what, const char* driver)
{
    SDL_version linked;
    SDL_GetVersion(&linked);
    return "SDL " + std::to_string(linked.major) + "." + std::to_string(linked.minor) + "." +
           std::to_string(linked.patch) + ", " + what + " " + (driver != nullptr ? driver : "none");
}

std::string DisplayVersion()
{
    return SdlVersion("video", SDL_GetCurrentVideoDriver());
}

std::string SoundVersion()
{
    return SdlVersion("audio", SDL_GetCurrentAudioDriver());
}

struct ModuleVersion
{
    const char* mName;
    std::string (*mVersion)();
};

const ModuleVersion MODULE_VERSIONS[] = {
    {"ddraw.dll", DisplayVersion},
    {"dsound.dll", SoundVersion},
};

} // namespace

std::string GetModuleVersion(std::string_view pathOrName)
{
    // Built-in modules go by plain names only; a file elsewhere is not one of them.
    if (pathOrName.find('/') != std::string_view::npos)
        return std::string();
    std::string name;
    for (char c : pathOrName)
        name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (name.size() < 4 || name.compare(name.size() - 4, 4, ".dll") != 0)
        name += ".dll";
    for (const ModuleVersion& entry : MODULE_VERSIONS)
        if (name == entry.mName)
            return entry.mVersion();
    return std::string();
}

} // namespace Platform

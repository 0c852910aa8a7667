/*
 * Connects the loaded music module to the program's services and ends the program when that
 * library is unusable. ConnectMusicModule looks up one entry point and passes it gHost, a table of
 * plain functions that forward to the platform layer. The module calls back through that table.
 */
#include "sound/MusicModuleLink.h"

#include "platform/FileSystem.h"
#include "platform/MessageBox.h"
#include "platform/Modules.h"
#include "platform/MusicModuleHost.h"
#include "platform/SoundDevice.h"

#include <cstdlib>
#include <cstring>

namespace Lumo {

namespace {

double HostOutputGain()
{
    return Platform::GetWaveOutVolume();
}

size_t HostResolvePath(const char* path, char* out, size_t outSize)
{
    std::string resolved = Platform::ResolvePath(path);
    // The terminator needs room too: a path of 10 characters takes 11 bytes. Returning 0 leaves
    // out untouched; success returns the length without the terminator.
    if (resolved.empty() || resolved.size() + 1 > outSize) {
        return 0;
    }
    std::memcpy(out, resolved.c_str(), resolved.size() + 1);
    return resolved.size();
}

int HostJoinOutput(const char* name, void (*mix)(void* user, float* acc, unsigned frames), void* user)
{
    return Platform::JoinSoundOutput(name, mix, user) ? 1 : 0;
}

void HostLeaveOutput(void* user)
{
    Platform::LeaveSoundOutput(user);
}

// Static, because the module receives just its address.
const LumoMusicHost gHost{HostOutputGain, HostResolvePath, HostJoinOutput, HostLeaveOutput};

} // namespace

void ConnectMusicModule(Platform::Module* module)
{
    auto setHost = Platform::GetModuleEntry<LumoMusicSetHostFn>(module, LUMO_MUSIC_SET_HOST);
    if (setHost) {
        setHost(&gHost);
    }
}

} // namespace Lumo

namespace Lumo {

void EndWithMusicLibraryError(const std::string& text)
{
    Platform::ShowMessageBox(nullptr, text, "Error", Platform::MB_OK | Platform::MB_ICONERROR);
    // The program cannot run without its music library: a launcher or script must hear that it failed.
    std::exit(1);
}

} // namespace Lumo

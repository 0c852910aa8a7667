#pragma once
#include <cstdint>
#include <string>

namespace Platform {
class Module;
}

namespace Lumo {

// The BASS music library's entry points, looked up by name from the module the program loads at run time.
// One instance per process, shared by reference count; the game reaches it through gBass.
struct BassInstance
{
    using DWORD = uint32_t;
    using QWORD = uint64_t;
    using BOOL = int32_t;

    // Loads the library by name; a missing library leaves every pointer null (the acquirer reports it),
    // a missing required entry point ends the program with a message.
    explicit BassInstance(const std::string& libraryName);
    ~BassInstance();
    BassInstance(const BassInstance&) = delete;
    BassInstance& operator=(const BassInstance&) = delete;

    Platform::Module* mModule = nullptr;
    bool mVersion2 = false; // BASS_SetConfig exists: the version-2 argument lists apply

    DWORD (*BASS_GetVersion)() = nullptr;
    BOOL (*BASS_Init)(int device, DWORD freq, DWORD flags, void* window, void* clsid) = nullptr;
    BOOL (*BASS_InitV1)(int device, DWORD freq, DWORD flags, void* window) = nullptr;
    BOOL (*BASS_Free)() = nullptr;
    BOOL (*BASS_Stop)() = nullptr;
    BOOL (*BASS_Start)() = nullptr;
    DWORD (*BASS_GetVolume)() = nullptr;
    BOOL (*BASS_GetInfo)(void* info) = nullptr;
    BOOL (*BASS_ChannelStop)(DWORD handle) = nullptr;
    BOOL (*BASS_ChannelPlay)(DWORD handle, BOOL restart) = nullptr;
    BOOL (*BASS_ChannelPause)(DWORD handle) = nullptr;
    BOOL (*BASS_ChannelSetAttributes)(DWORD handle, int freq, int volume, int pan) = nullptr;
    BOOL (*BASS_ChannelGetAttributes)(DWORD handle, DWORD* freq, DWORD* volume, int* pan) = nullptr;
    BOOL (*BASS_ChannelSetPosition)(DWORD handle, QWORD pos) = nullptr;
    QWORD (*BASS_ChannelGetPosition)(DWORD handle) = nullptr;
    BOOL (*BASS_ChannelSetFlags)(DWORD handle, DWORD flags) = nullptr;
    DWORD (*BASS_ChannelIsActive)(DWORD handle) = nullptr;
    BOOL (*BASS_ChannelSlideAttributes)(DWORD handle, int freq, int volume, int pan, DWORD time) = nullptr;
    DWORD (*BASS_ChannelIsSliding)(DWORD handle) = nullptr;
    DWORD (*BASS_ChannelGetLevel)(DWORD handle) = nullptr;
    DWORD (*BASS_ChannelSetFX)(DWORD handle, DWORD type, int priority) = nullptr;
    BOOL (*BASS_ChannelRemoveFX)(DWORD handle, DWORD fx) = nullptr;
    DWORD (*BASS_ChannelGetData)(DWORD handle, void* buffer, DWORD length) = nullptr;
    DWORD (*BASS_ChannelSetSync)(DWORD handle, DWORD type, QWORD param, void* proc, void* user) = nullptr;
    BOOL (*BASS_ChannelRemoveSync)(DWORD handle, DWORD sync) = nullptr;
    // The version-2 argument list; version 1 has neither the 64-bit offset nor the frequency.
    DWORD (*BASS_MusicLoad)
    (BOOL mem, const void* file, QWORD offset, DWORD length, DWORD flags, DWORD freq) = nullptr;
    DWORD (*BASS_MusicLoadV1)(BOOL mem, const void* file, DWORD offset, DWORD length, DWORD flags) = nullptr;
    BOOL (*BASS_MusicFree)(DWORD handle) = nullptr;
    DWORD (*BASS_StreamCreateFile)
    (BOOL mem, const void* file, QWORD offset, QWORD length, DWORD flags) = nullptr;
    BOOL (*BASS_StreamFree)(DWORD handle) = nullptr;
    BOOL (*BASS_FXSetParameters)(DWORD fx, const void* params) = nullptr;
    BOOL (*BASS_FXGetParameters)(DWORD fx, void* params) = nullptr;
    DWORD (*BASS_MusicGetAttribute)(DWORD handle, DWORD attrib) = nullptr;
    BOOL (*BASS_MusicSetAttribute)(DWORD handle, DWORD attrib, DWORD value) = nullptr;
    DWORD (*BASS_MusicGetOrders)(DWORD handle) = nullptr;
    DWORD (*BASS_MusicGetOrderPosition)(DWORD handle) = nullptr;
    DWORD (*BASS_SampleLoad)
    (BOOL mem, const void* file, QWORD offset, DWORD length, DWORD max, DWORD flags) = nullptr;
    BOOL (*BASS_SampleFree)(DWORD handle) = nullptr;
    BOOL (*BASS_SampleSetInfo)(DWORD handle, const void* info) = nullptr;
    BOOL (*BASS_SampleGetInfo)(DWORD handle, void* info) = nullptr;
    DWORD (*BASS_SampleGetChannel)(DWORD handle, BOOL onlyNew) = nullptr;
    BOOL (*BASS_SampleStop)(DWORD handle) = nullptr;
    int (*BASS_ErrorGetCode)() = nullptr;
    BOOL (*BASS_SetGlobalVolumes)(int music, int sample, int stream) = nullptr;
    BOOL (*BASS_SetVolume)(DWORD volume) = nullptr;
    BOOL (*BASS_SetConfig)(DWORD option, DWORD value) = nullptr;
    DWORD (*BASS_GetConfig)(DWORD option) = nullptr;
    DWORD (*BASS_PluginLoad)(const char* file, DWORD flags) = nullptr;
    QWORD (*BASS_ChannelGetLength)(DWORD handle) = nullptr;
    BOOL (*BASS_ChannelPreBuf)(DWORD handle, DWORD length) = nullptr;

    // A tracker module from memory with the argument list of the library's version; 0 = failure.
    DWORD MusicLoadFromMemory(const void* data, DWORD length, DWORD flags) const;
};

// Null while nobody holds the library.
extern BassInstance* gBass;

// The first acquisition loads ".\\bass.dll"; a missing library ends the program with a message.
void AcquireBass();
void ReleaseBass();

// Builds an instance over the named library with the checks of the first acquisition: a missing library
// shows "Can't find bass.dll." and ends the program.
BassInstance* CreateBassInstance(const std::string& libraryName);

} // namespace Lumo

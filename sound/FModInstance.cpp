/*
 * Loads the FMOD library at run time, fills a table of function pointers from it and shares that
 * table through a counted global. The first AcquireFMOD builds the instance; its constructor
 * resolves the entry points through Require and then passes the module to ConnectMusicModule. The
 * last ReleaseFMOD destroys the instance and unloads the library. Code that calls through gFMod
 * must hold an acquisition for as long as it does so.
 */
#include "sound/FModInstance.h"

#include "foundation/FormatString.h"
#include "platform/Modules.h"
#include "sound/MusicModuleLink.h"

#include <atomic>

namespace Lumo {

FModInstance* gFMod = nullptr;

namespace {

std::atomic<int> gFModRefCount{0};

// Every entry point is required and is looked up by its decorated name: "_" + name + "@" + argument bytes.
template <class Function> void Require(Platform::Module* module, const char* name, int argBytes, Function& fn)
{
    // FSOUND_Sample_Alloc takes seven four-byte arguments, so 28 gives "_FSOUND_Sample_Alloc@28".
    // A wrong byte count produces a name that the lookup cannot find, which ends the program.
    std::string decorated = FormatString("_%s@%d", name, argBytes);
    fn = Platform::GetModuleEntry<Function>(module, decorated);
    if (!fn) {
        EndWithMusicLibraryError(
            FormatString("%s function not found in fmod.dll", ("\"" + decorated + "\"").c_str()));
    }
}

} // namespace

FModInstance::FModInstance(const std::string& libraryName)
{
    mModule = Platform::LoadModule(libraryName);
    if (!mModule) {
        return;
    }
    Platform::Module* m = mModule;
    Require(m, "FSOUND_SetBufferSize", 4, FSOUND_SetBufferSize);
    Require(m, "FSOUND_SetHWND", 4, FSOUND_SetHWND);
    Require(m, "FSOUND_Init", 12, FSOUND_Init);
    Require(m, "FSOUND_Close", 0, FSOUND_Close);
    Require(m, "FSOUND_Sample_Load", 16, FSOUND_Sample_Load);
    Require(m, "FSOUND_Sample_Alloc", 28, FSOUND_Sample_Alloc);
    Require(m, "FSOUND_Sample_Free", 4, FSOUND_Sample_Free);
    Require(m, "FSOUND_Sample_Lock", 28, FSOUND_Sample_Lock);
    Require(m, "FSOUND_Sample_Unlock", 20, FSOUND_Sample_Unlock);
    Require(m, "FSOUND_Sample_SetLoopPoints", 12, FSOUND_Sample_SetLoopPoints);
    Require(m, "FSOUND_Sample_GetLength", 4, FSOUND_Sample_GetLength);
    Require(m, "FSOUND_Sample_GetDefaults", 20, FSOUND_Sample_GetDefaults);
    Require(m, "FSOUND_Sample_GetMode", 4, FSOUND_Sample_GetMode);
    Require(m, "FSOUND_PlaySound", 8, FSOUND_PlaySound);
    Require(m, "FSOUND_StopSound", 4, FSOUND_StopSound);
    Require(m, "FSOUND_SetVolume", 8, FSOUND_SetVolume);
    Require(m, "FSOUND_SetPaused", 8, FSOUND_SetPaused);
    Require(m, "FSOUND_SetLoopMode", 8, FSOUND_SetLoopMode);
    Require(m, "FSOUND_IsPlaying", 4, FSOUND_IsPlaying);
    Require(m, "FSOUND_Stream_OpenFile", 12, FSOUND_Stream_OpenFile);
    Require(m, "FSOUND_Stream_Close", 4, FSOUND_Stream_Close);
    Require(m, "FSOUND_Stream_Play", 8, FSOUND_Stream_Play);
    Require(m, "FMUSIC_LoadSong", 4, FMUSIC_LoadSong);
    Require(m, "FMUSIC_PlaySong", 4, FMUSIC_PlaySong);
    Require(m, "FMUSIC_StopSong", 4, FMUSIC_StopSong);
    Require(m, "FMUSIC_SetLooping", 8, FMUSIC_SetLooping);
    Require(m, "FMUSIC_SetOrder", 8, FMUSIC_SetOrder);
    Require(m, "FMUSIC_SetPaused", 8, FMUSIC_SetPaused);
    Require(m, "FMUSIC_SetMasterVolume", 8, FMUSIC_SetMasterVolume);
    Require(m, "FMUSIC_IsPlaying", 4, FMUSIC_IsPlaying);
    // Done before the instance is handed to anyone, so the module has its host before the first
    // call through these pointers.
    ConnectMusicModule(m);
}

FModInstance::~FModInstance()
{
    // Also reached with a null module, when CreateFModInstance deletes an instance whose load
    // failed.
    Platform::FreeModule(mModule);
}

FModInstance* CreateFModInstance(const std::string& libraryName)
{
    auto* instance = new FModInstance(libraryName);
    if (!instance->mModule) {
        delete instance;
        EndWithMusicLibraryError("Can't find fmod.dll.");
    }
    return instance;
}

void AcquireFMOD()
{
    // fetch_add returns the count before the addition, so 0 marks the first holder; later holders
    // share its instance.
    if (gFModRefCount.fetch_add(1) == 0) {
        gFMod = CreateFModInstance("fmod.dll");
    }
}

void ReleaseFMOD()
{
    // A previous count of 1 means that the last holder is leaving. Function pointers copied out of
    // the instance dangle once the module is unloaded.
    if (gFModRefCount.fetch_sub(1) == 1) {
        delete gFMod;
        gFMod = nullptr;
    }
}

} // namespace Lumo

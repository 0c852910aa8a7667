/*
 * Loads the BASS library at run time, fills a table of function pointers from it and shares that
 * one table through a reference count. AcquireBass builds the instance on the first acquisition,
 * and ReleaseBass destroys it on the last, which unloads the library. The constructor also works
 * out which of two argument lists the library expects, and MusicLoadFromMemory hides that
 * difference from its callers. Code that uses gBass has to hold an acquisition for as long as it
 * calls through the pointers.
 */
#include "sound/BassInstance.h"

#include "foundation/FormatString.h"
#include "platform/Modules.h"
#include "sound/MusicModuleLink.h"

#include <atomic>

namespace Lumo {

BassInstance* gBass = nullptr;

namespace {

std::atomic<int> gBassRefCount{0};

// Function is deduced from the member being filled, so the signature declared in the header is the
// one used for the call. The compiler cannot check it against the library, and a changed
// declaration has to match the real entry point.
template <class Function> void Require(Platform::Module* module, const char* name, Function& fn)
{
    fn = Platform::GetModuleEntry<Function>(module, name);
    if (!fn) {
        EndWithMusicLibraryError(FormatString("%s function not found in bass.dll", name));
    }
}

template <class Function> void Optional(Platform::Module* module, const char* name, Function& fn)
{
    fn = Platform::GetModuleEntry<Function>(module, name);
}

} // namespace

BassInstance::BassInstance(const std::string& libraryName)
{
    // A failed load is not reported here: mModule stays null, and CreateBassInstance tests it.
    mModule = Platform::LoadModule(libraryName);
    if (!mModule) {
        return;
    }
    Platform::Module* m = mModule;
    // Names are looked up in this order, so the error message names the first one missing.
    Require(m, "BASS_GetVersion", BASS_GetVersion);
    Require(m, "BASS_Init", BASS_Init);
    Require(m, "BASS_Free", BASS_Free);
    Require(m, "BASS_Stop", BASS_Stop);
    Require(m, "BASS_Start", BASS_Start);
    Require(m, "BASS_GetVolume", BASS_GetVolume);
    Require(m, "BASS_GetInfo", BASS_GetInfo);
    Require(m, "BASS_ChannelStop", BASS_ChannelStop);
    Require(m, "BASS_ChannelPlay", BASS_ChannelPlay);
    Require(m, "BASS_ChannelPause", BASS_ChannelPause);
    Require(m, "BASS_ChannelSetAttributes", BASS_ChannelSetAttributes);
    Require(m, "BASS_ChannelGetAttributes", BASS_ChannelGetAttributes);
    Require(m, "BASS_ChannelSetPosition", BASS_ChannelSetPosition);
    Require(m, "BASS_ChannelGetPosition", BASS_ChannelGetPosition);
    Require(m, "BASS_ChannelSetFlags", BASS_ChannelSetFlags);
    Require(m, "BASS_ChannelIsActive", BASS_ChannelIsActive);
    Require(m, "BASS_ChannelSlideAttributes", BASS_ChannelSlideAttributes);
    Require(m, "BASS_ChannelIsSliding", BASS_ChannelIsSliding);
    Require(m, "BASS_ChannelGetLevel", BASS_ChannelGetLevel);
    Require(m, "BASS_ChannelSetFX", BASS_ChannelSetFX);
    Require(m, "BASS_ChannelRemoveFX", BASS_ChannelRemoveFX);
    Require(m, "BASS_ChannelGetData", BASS_ChannelGetData);
    Require(m, "BASS_ChannelSetSync", BASS_ChannelSetSync);
    Require(m, "BASS_ChannelRemoveSync", BASS_ChannelRemoveSync);
    Require(m, "BASS_MusicLoad", BASS_MusicLoad);
    Require(m, "BASS_MusicFree", BASS_MusicFree);
    Require(m, "BASS_StreamCreateFile", BASS_StreamCreateFile);
    Require(m, "BASS_StreamFree", BASS_StreamFree);
    Require(m, "BASS_FXSetParameters", BASS_FXSetParameters);
    Require(m, "BASS_FXGetParameters", BASS_FXGetParameters);
    Require(m, "BASS_MusicGetAttribute", BASS_MusicGetAttribute);
    Require(m, "BASS_MusicSetAttribute", BASS_MusicSetAttribute);
    Require(m, "BASS_MusicGetOrders", BASS_MusicGetOrders);
    Require(m, "BASS_MusicGetOrderPosition", BASS_MusicGetOrderPosition);
    Require(m, "BASS_SampleLoad", BASS_SampleLoad);
    Require(m, "BASS_SampleFree", BASS_SampleFree);
    Require(m, "BASS_SampleSetInfo", BASS_SampleSetInfo);
    Require(m, "BASS_SampleGetInfo", BASS_SampleGetInfo);
    Require(m, "BASS_SampleGetChannel", BASS_SampleGetChannel);
    Require(m, "BASS_SampleStop", BASS_SampleStop);
    Require(m, "BASS_ErrorGetCode", BASS_ErrorGetCode);
    Optional(m, "BASS_SetGlobalVolumes", BASS_SetGlobalVolumes);
    Optional(m, "BASS_SetVolume", BASS_SetVolume);
    // One of the two volume calls is enough, so either pointer may be null and has to be tested
    // before use.
    if (!BASS_SetGlobalVolumes && !BASS_SetVolume) {
        EndWithMusicLibraryError("Neither BASS_SetGlobalVolumes or BASS_SetVolume found in bass.dll");
    }
    Optional(m, "BASS_SetConfig", BASS_SetConfig);
    Optional(m, "BASS_GetConfig", BASS_GetConfig);
    mVersion2 = BASS_SetConfig != nullptr;
    if (mVersion2) {
        Optional(m, "BASS_PluginLoad", BASS_PluginLoad);
        Optional(m, "BASS_ChannelGetLength", BASS_ChannelGetLength);
        Optional(m, "BASS_ChannelPreBuf", BASS_ChannelPreBuf);
    } else {
        // The same entry points with the shorter argument lists of version 1.
        Optional(m, "BASS_Init", BASS_InitV1);
        Optional(m, "BASS_MusicLoad", BASS_MusicLoadV1);
    }
    ConnectMusicModule(m);
}

BassInstance::~BassInstance()
{
    // Every entry point becomes invalid once the module is unloaded. This also runs with a null
    // mModule, when CreateBassInstance discards an instance whose load failed.
    Platform::FreeModule(mModule);
}

BassInstance::DWORD BassInstance::MusicLoadFromMemory(const void* data, DWORD length, DWORD flags) const
{
    // BASS_MusicLoadV1 is null under version 2, so the choice has to be made before the call. Both
    // calls pass 1 to mark data as memory rather than a file name, and start at offset 0.
    if (mVersion2) {
        return BASS_MusicLoad(1, data, 0, length, flags, 0);
    }
    return BASS_MusicLoadV1(1, data, 0, length, flags);
}

BassInstance* CreateBassInstance(const std::string& libraryName)
{
    auto* instance = new BassInstance(libraryName);
    if (!instance->mModule) {
        delete instance;
        EndWithMusicLibraryError("Can't find bass.dll.");
    }
    return instance;
}

void AcquireBass()
{
    // fetch_add returns the count before the addition: the first caller gets 0 and loads the
    // library, a second gets 1 and uses the instance already there.
    if (gBassRefCount.fetch_add(1) == 0) {
        gBass = CreateBassInstance(".\\bass.dll");
    }
}

void ReleaseBass()
{
    // Going from 2 to 1 returns 2 and keeps the library; going from 1 to 0 returns 1 and unloads
    // it. Each release has to match one earlier acquisition, and a later AcquireBass loads the
    // library afresh.
    if (gBassRefCount.fetch_sub(1) == 1) {
        delete gBass;
        gBass = nullptr;
    }
}

} // namespace Lumo

#pragma once
#include <string>

namespace Platform {
class Module;
}

// The library's own handle types; their insides are the library's business.
struct FSOUND_SAMPLE;
struct FSOUND_STREAM;
struct FMUSIC_MODULE;

namespace Lumo {

// The FMOD library's entry points, looked up by their decorated names from the module loaded at run time.
// One instance per process, shared by reference count between the sound manager and the FMOD player.
struct FModInstance
{
    // Loads the library by name; a missing library leaves every pointer null (the acquirer reports it),
    // a missing entry point ends the program with a message.
    explicit FModInstance(const std::string& libraryName);
    ~FModInstance();
    FModInstance(const FModInstance&) = delete;
    FModInstance& operator=(const FModInstance&) = delete;

    Platform::Module* mModule = nullptr;

    signed char (*FSOUND_SetBufferSize)(int ms) = nullptr;
    signed char (*FSOUND_SetHWND)(void* window) = nullptr;
    signed char (*FSOUND_Init)(int mixRate, int maxChannels, unsigned flags) = nullptr;
    void (*FSOUND_Close)() = nullptr;
    FSOUND_SAMPLE* (*FSOUND_Sample_Load)(int index, const char* name, unsigned mode, int memLength) = nullptr;
    FSOUND_SAMPLE* (*FSOUND_Sample_Alloc)(int index, int length, unsigned mode, int defFreq, int defVol,
                                          int defPan, int defPri) = nullptr;
    void (*FSOUND_Sample_Free)(FSOUND_SAMPLE* sample) = nullptr;
    signed char (*FSOUND_Sample_Lock)(FSOUND_SAMPLE* sample, int offset, int length, void** ptr1, void** ptr2,
                                      unsigned* len1, unsigned* len2) = nullptr;
    signed char (*FSOUND_Sample_Unlock)(FSOUND_SAMPLE* sample, void* ptr1, void* ptr2, unsigned len1,
                                        unsigned len2) = nullptr;
    signed char (*FSOUND_Sample_SetLoopPoints)(FSOUND_SAMPLE* sample, int loopStart, int loopEnd) = nullptr;
    unsigned (*FSOUND_Sample_GetLength)(FSOUND_SAMPLE* sample) = nullptr;
    signed char (*FSOUND_Sample_GetDefaults)(FSOUND_SAMPLE* sample, int* defFreq, int* defVol, int* defPan,
                                             int* defPri) = nullptr;
    unsigned (*FSOUND_Sample_GetMode)(FSOUND_SAMPLE* sample) = nullptr;
    int (*FSOUND_PlaySound)(int channel, FSOUND_SAMPLE* sample) = nullptr;
    signed char (*FSOUND_StopSound)(int channel) = nullptr;
    signed char (*FSOUND_SetVolume)(int channel, int volume) = nullptr;
    signed char (*FSOUND_SetPaused)(int channel, signed char paused) = nullptr;
    signed char (*FSOUND_SetLoopMode)(int channel, unsigned loopMode) = nullptr;
    signed char (*FSOUND_IsPlaying)(int channel) = nullptr;
    FSOUND_STREAM* (*FSOUND_Stream_OpenFile)(const char* fileName, unsigned mode, int memLength) = nullptr;
    signed char (*FSOUND_Stream_Close)(FSOUND_STREAM* stream) = nullptr;
    int (*FSOUND_Stream_Play)(int channel, FSOUND_STREAM* stream) = nullptr;
    FMUSIC_MODULE* (*FMUSIC_LoadSong)(const char* name) = nullptr;
    signed char (*FMUSIC_PlaySong)(FMUSIC_MODULE* song) = nullptr;
    signed char (*FMUSIC_StopSong)(FMUSIC_MODULE* song) = nullptr;
    signed char (*FMUSIC_SetLooping)(FMUSIC_MODULE* song, signed char looping) = nullptr;
    signed char (*FMUSIC_SetOrder)(FMUSIC_MODULE* song, int order) = nullptr;
    signed char (*FMUSIC_SetPaused)(FMUSIC_MODULE* song, signed char paused) = nullptr;
    signed char (*FMUSIC_SetMasterVolume)(FMUSIC_MODULE* song, int volume) = nullptr;
    signed char (*FMUSIC_IsPlaying)(FMUSIC_MODULE* song) = nullptr;
};

// Null while nobody holds the library.
extern FModInstance* gFMod;

// The first acquisition loads "fmod.dll"; a missing library ends the program with a message.
void AcquireFMOD();
void ReleaseFMOD();

// Builds an instance over the named library with the checks of the first acquisition: a missing library
// shows "Can't find fmod.dll." and ends the program.
FModInstance* CreateFModInstance(const std::string& libraryName);

} // namespace Lumo

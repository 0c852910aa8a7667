#pragma once
#include <cstddef>

// What the program hands to its music modules once they are loaded. The modules are loaded so that they
// cannot see the program's own symbols; these callbacks are their only way back into the program.
extern "C" {

struct LumoMusicHost
{
    // The process's own output gain (0..1), read by the module's mixer for every block it renders.
    double (*mGetOutputGain)();
    // Writes the path as it exists on disk (separators and letter case resolved) into out, terminated;
    // returns its length, or 0 when it does not fit.
    size_t (*mResolvePath)(const char* path, char* out, size_t outSize);
    // Joins the module's mix to the program's one audio output, the module's only way to be heard: mix
    // is called from the output's thread and adds frames of interleaved stereo (full scale 32767) into
    // acc. Returns 0 when there is no output to join.
    int (*mJoinOutput)(const char* name, void (*mix)(void* user, float* acc, unsigned frames), void* user);
    // Once it returns, mix is no longer called for user; never called with the module's own lock held.
    void (*mLeaveOutput)(void* user);
};

// Module entry points beside the library's own ones.
using LumoMusicSetHostFn = void (*)(const LumoMusicHost* host);
// 0 keeps the module from joining the program's output at initialisation (it then renders only on request).
using LumoMusicSetOutputEnabledFn = void (*)(int enabled);
// Mixes the next frames of every playing channel into interleaved 16-bit stereo at 44100 Hz.
using LumoMusicRenderFn = void (*)(short* out, unsigned frames);

constexpr const char* LUMO_MUSIC_SET_HOST = "LumoMusic_SetHost";
constexpr const char* LUMO_MUSIC_SET_OUTPUT_ENABLED = "LumoMusic_SetOutputEnabled";
constexpr const char* LUMO_MUSIC_RENDER = "LumoMusic_Render";
}

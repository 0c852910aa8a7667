#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/datagen/XmWriter.h"

// The game's music: level songs as tracker modules whose order positions 0..5 start six variants of
// rising intensity (each loops on itself, in blocks of 16 rows), and the start-up tracks rendered to PCM
// from the same material.
namespace Lumo::DataGen {

constexpr int MUSIC_RATE = 22050;
constexpr int VARIANTS = 6;
constexpr int PATTERN_ROWS = 64;
constexpr int MUSIC_CHANNELS = 6;

struct SongStyle
{
    int mKey = 0; // semitones above C
    int mBpm = 120;
    uint32_t mSeed = 1;
    bool mOdeToJoy = false;
};

XmModule BuildLevelSong(const SongStyle& style);
// Mono PCM of the song's variants played in the order given, each once.
std::vector<float> RenderSong(const SongStyle& style, const std::vector<int>& variants);

struct Track
{
    const char* mFile; // below "music/"
    SongStyle mStyle;
    std::vector<int> mVariants;
};
const std::vector<Track>& StartupTracks();
const std::vector<SongStyle>& LevelSongs();

} // namespace Lumo::DataGen

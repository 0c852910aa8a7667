#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/datagen/ResourceRows.h"

// Sound effects and music synthesised from code: float samples, WAV bytes.
namespace Lumo::DataGen {

constexpr int SOUND_RATE = 22050;

// One effect in mono at SOUND_RATE, normalised to about -3 dBFS with short fades at both ends.
std::vector<float> SynthesiseSound(const Row& row);
// 16-bit PCM RIFF WAVE bytes.
std::vector<uint8_t> WavBytes(const std::vector<float>& samples, int rate, int channels);

// Brings the peak to level and fades the ends over fadeMs.
void Normalise(std::vector<float>& samples, float level, int rate, float fadeMs);

} // namespace Lumo::DataGen

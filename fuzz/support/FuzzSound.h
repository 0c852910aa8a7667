#pragma once
// A sound manager with a render-only device for the sound-file harnesses.
#include "sound/DSoundManager.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace LumoFuzz {

Lumo::DSoundManager& SoundManager();

// Plays what was loaded into the id as a loop, at its own pitch and pitched far up, through the mixer; then
// frees the id again.
void MixAndRelease(Lumo::DSoundManager& manager, unsigned int id);

// The whole run of a sound-file harness: the input written as fileName, loaded into id 0 by load, mixed
// when it loaded, and freed.
using SoundLoad = std::function<bool(Lumo::DSoundManager& manager, const std::string& path)>;
int LoadAndMix(const uint8_t* data, size_t size, const std::string& fileName, const SoundLoad& load);

} // namespace LumoFuzz

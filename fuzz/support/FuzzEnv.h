#pragma once
// What the harnesses share: a private headless environment, and the input written out as a file for the
// readers that only take paths.
#include <cstddef>
#include <cstdint>
#include <string>

namespace LumoFuzz {

// Sets up once per process: a scratch folder of its own for the XDG folders, the application data
// folder and the IPC links, dummy SDL drivers and answered message boxes. Returns the scratch folder.
const std::string& Environment();

// Writes the bytes to a file of the given name inside the scratch folder and returns its path.
std::string WriteInput(const std::string& name, const uint8_t* data, size_t size);

// Deletes the copies a refused load set aside. Kept, they filled the folder (up to a hundred a second), and
// every later path lookup read and sorted it all: the profile and high-score targets slowed to 20 runs a second.
void RemoveSetAside();

} // namespace LumoFuzz

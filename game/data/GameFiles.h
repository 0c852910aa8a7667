#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Lumo {

class Buffer;

// The whole-file operations the game's data records go through.
namespace GameFiles {

bool Read(const std::string& path, Buffer& out);
bool Write(const std::string& path, const Buffer& bytes);
bool Erase(const std::string& path);
bool Exists(const std::string& path);

// A player file that is there but could not be read is renamed beside itself, with the date and time in
// its new name, before the game goes on without it: nothing written later replaces it. The new path, or
// empty when it could not be renamed (or a recorded run is played back, which moves no files).
std::string SetAside(const std::string& path);
// Whether a record file's bytes begin with this version (the first field of every player file).
bool HasVersion(const Buffer& bytes, int32_t version);
// The paths set aside since the last call, oldest first; the game tells the player of them once.
std::vector<std::string> TakeSetAside();

} // namespace GameFiles

} // namespace Lumo

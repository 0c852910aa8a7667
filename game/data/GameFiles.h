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

// A player file that could not be written (the old one, written whole or not at all, is still there): noted
// so that the player is told. Write notes its own failures; records written another way note theirs here.
void NoteFailedWrite(const std::string& path);
// The paths noted since the last call, oldest first; each path once a run.
std::vector<std::string> TakeFailedWrites();

} // namespace GameFiles

} // namespace Lumo

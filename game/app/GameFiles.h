#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace Lumo {

class Buffer;

// The whole-file operations the game's data records go through.
namespace GameFiles {

bool Read(const std::string& path, Buffer& out);
bool Write(const std::string& path, const Buffer& bytes);
bool Erase(const std::string& path);
bool Exists(const std::string& path);

} // namespace GameFiles

} // namespace Lumo

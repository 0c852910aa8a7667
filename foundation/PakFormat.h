#pragma once
#include <cstdint>

// The pak archive layout, shared by the reader and the writer so the two cannot drift apart.
// All integers little-endian, no padding; every stored byte is XORed with PAK_MASK.
namespace Lumo {

constexpr uint32_t PAK_MAGIC = 0xBAC04AC0u;
constexpr uint32_t PAK_VERSION = 0;
// Bit 7 of a record's flags byte ends the directory.
constexpr uint8_t PAK_FLAG_END = 0x80;
constexpr uint8_t PAK_MASK = 0xF7;
// Start offsets are 32-bit ints, so an archive must stay below 2 GiB.
constexpr uint64_t PAK_MAX_ARCHIVE_SIZE = 0x7FFFFFFFu;
constexpr uint32_t PAK_MAX_NAME_LENGTH = 255;
// Bytes of one directory record besides its name: flags, name length, size, file time.
constexpr uint32_t PAK_RECORD_FIXED_SIZE = 1 + 1 + 4 + 8;
constexpr uint32_t PAK_HEADER_SIZE = 8;

} // namespace Lumo

#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

class PakInterfaceBase;

// The process-wide slot that publishes the pak interface to every module. Separately built modules look
// this accessor up by name, so they share one directory of archives without linking to each other.
extern "C" __attribute__((visibility("default"))) PakInterfaceBase** LumoPakInterfaceSlot();

namespace Lumo {

class PakHandle;

// The pak file functions: every read of game data goes through them. With a published interface they are
// served from the mounted archives first; without one they act as the standard file functions.
PakInterfaceBase* FindPakInterface();
PakHandle* PakOpen(std::string_view name, const char* mode);
int PakClose(PakHandle* handle);
int PakSeek(PakHandle* handle, int64_t offset, int origin);
int64_t PakTell(PakHandle* handle);
size_t PakRead(void* buffer, size_t elementSize, size_t count, PakHandle* handle);
int PakGetChar(PakHandle* handle);
int PakUngetChar(int character, PakHandle* handle);
int PakAtEnd(PakHandle* handle);

} // namespace Lumo

#pragma once
#include "platform/RegistryStore.h"

#include <cstdint>
#include <string>
#include <string_view>

// The registry of the process: HKEY_CURRENT_USER is a store file in the user's config folder, written through
// at once (and atomically) by every change outside a RegistryBatch; HKEY_LOCAL_MACHINE is a read-only store file beside the program,
// usually absent. A damaged store file is reported on the debug output and reads as empty; it is left on disk
// until the next successful write replaces it. A file changed by another process is read again before use.
namespace Platform {

using RegRoot = uint32_t;
constexpr RegRoot HKEY_CURRENT_USER = 0x80000001u;
constexpr RegRoot HKEY_LOCAL_MACHINE = 0x80000002u;

bool RegKeyExists(RegRoot root, std::string_view keyPath);
// Opens or creates a key (and its parents); creating one under HKEY_LOCAL_MACHINE is AccessDenied.
RegResult RegCreateKey(RegRoot root, std::string_view keyPath);
// As RegistryStore::Read: *size is the capacity on entry and the stored length on return.
RegResult RegReadValue(RegRoot root, std::string_view keyPath, std::string_view valueName, uint32_t* type,
                       void* data, uint32_t* size);
// Stores a value, creating the key path, and saves the root; WriteFailed (nothing changed) when it cannot.
// Storing what the value already holds saves nothing.
RegResult RegWriteValue(RegRoot root, std::string_view keyPath, std::string_view valueName, uint32_t type,
                        const void* data, uint32_t size);
RegResult RegDeleteValue(RegRoot root, std::string_view keyPath, std::string_view valueName);

// While one lives, changes to HKEY_CURRENT_USER are made and read back at once but saved only when the last
// batch ends, in one atomic save: settings written together cost one save, and a crash meanwhile leaves the
// store as it was before the batch, whole. A save that fails at the end is reported and its changes dropped.
class RegistryBatch
{
public:
    RegistryBatch();
    ~RegistryBatch();
    RegistryBatch(const RegistryBatch&) = delete;
    RegistryBatch& operator=(const RegistryBatch&) = delete;
};

// The store file of a root: "<config folder>/vexilorb/registry.dat" for HKEY_CURRENT_USER,
// "<program folder>/machine-registry.dat" for HKEY_LOCAL_MACHINE, unless set here (tests point them into
// their scratch folder); an empty path returns to the default. Empty for an unknown root.
std::string GetRegistryFile(RegRoot root);
void SetRegistryFile(RegRoot root, std::string_view path);

} // namespace Platform

// Any byte string as a saved registry store: it is refused (leaving the store empty) or read, and what is
// read saves to a form that reads back to itself.
#include "platform/RegistryStore.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Platform::RegistryStore store;
    std::string error;
    if (!store.Parse(std::string_view(reinterpret_cast<const char*>(data), size), &error)) {
        if (!store.IsEmpty() || error.empty())
            __builtin_trap();
        return 0;
    }
    std::string saved = store.Serialize();
    Platform::RegistryStore again;
    if (!again.Parse(saved, &error) || again.Serialize() != saved)
        __builtin_trap();
    return 0;
}

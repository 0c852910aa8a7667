#pragma once
#include <cstdint>
#include <memory>
#include <string_view>

#include "foundation/PakFile.h"

namespace ImageLib {

struct PakCloser
{
    void operator()(Lumo::PakHandle* handle) const { Lumo::PakClose(handle); }
};
// An image file opened through the pak file functions, closed on every path out of a reader.
using PakFilePtr = std::unique_ptr<Lumo::PakHandle, PakCloser>;

inline PakFilePtr OpenImageFile(std::string_view name)
{
    return PakFilePtr(Lumo::PakOpen(name, "rb"));
}

// Bytes from the current position to the end, the position left unchanged; -1 when it cannot be told.
int64_t RemainingBytes(Lumo::PakHandle* file);

} // namespace ImageLib

#pragma once
#include <cstdint>
#include <string>

namespace Lumo {

// The DirectX symbolic name of a DirectDraw, Direct3D or DirectSound result code, or the code in
// lower-case hexadecimal ("%x") when it is not one of them.
std::string GetDirectXErrorString(int32_t result);

} // namespace Lumo

#pragma once

namespace Lumo {

// printf-style text to the debugger output, exactly as formatted (no newline added).
void DebugPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace Lumo

#include "foundation/DebugPrint.h"

#include "foundation/FormatString.h"

#include <cstdarg>

namespace Lumo {

namespace {
void SendToDebugger(const std::string& text)
{
    (void)text; // connected to the platform's debugger output once it exists
}
} // namespace

void DebugPrint(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string text = FormatStringV(format, args);
    va_end(args);
    SendToDebugger(text);
}

} // namespace Lumo

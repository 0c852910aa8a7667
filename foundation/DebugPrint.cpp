/*
 * Formats the whole text into a string first, so the platform's debug output gets one call per
 * message.
 */
#include "foundation/DebugPrint.h"

#include "foundation/FormatString.h"
#include "platform/DebugOutput.h"

#include <cstdarg>

namespace Lumo {

void DebugPrint(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string text = FormatStringV(format, args);
    va_end(args);
    Platform::DebugOutput(text);
}

} // namespace Lumo

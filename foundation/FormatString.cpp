#include "foundation/FormatString.h"

#include <cstdio>

namespace Lumo {

namespace {
constexpr int kStackAttempt = 160;
// The growth limit of the doubling scheme this replaces: 160 doubled up to the first size past 1000000.
constexpr int kLargestText = 1310720;
} // namespace

std::string FormatStringV(const char* format, va_list args)
{
    if (format == nullptr)
        return std::string();

    // Short texts are formatted on the stack; each attempt consumes its own copy of the arguments.
    char stackBuf[kStackAttempt + 1];
    va_list attempt;
    va_copy(attempt, args);
    const int needed = vsnprintf(stackBuf, sizeof(stackBuf), format, attempt);
    va_end(attempt);
    if (needed < 0 || needed > kLargestText)
        return std::string();
    if (needed <= kStackAttempt)
        return std::string(stackBuf, static_cast<size_t>(needed));

    std::string text(static_cast<size_t>(needed), '\0');
    va_copy(attempt, args);
    const int written = vsnprintf(text.data(), text.size() + 1, format, attempt);
    va_end(attempt);
    if (written != needed)
        return std::string();
    return text;
}

std::string FormatString(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = FormatStringV(format, args);
    va_end(args);
    return text;
}

} // namespace Lumo

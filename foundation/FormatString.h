#pragma once
#include <cstdarg>
#include <string>

namespace Lumo {

// printf-style formatting into a new string; the empty string when the text cannot be formatted
// (a bad format, or a text longer than 1310720 characters).
std::string FormatStringV(const char* format, va_list args) __attribute__((format(printf, 1, 0)));
std::string FormatString(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace Lumo

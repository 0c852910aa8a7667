#pragma once
#include <string>
#include <string_view>

// Conversions at the layer's edges, where the system's 8-bit text (Windows-1252) or its wide text
// (16-bit code units) meets the UTF-8 of the desktop and the terminal.
namespace Platform {

// Windows-1252 bytes to UTF-8; the five unassigned bytes become the control characters of the same value.
std::string Cp1252ToUtf8(std::string_view text);

// Wide text (UTF-16 code units, surrogate pairs joined) to UTF-8; unpaired halves become U+FFFD.
std::string WideToUtf8(std::wstring_view text);

// Lower-cases A-Z only: names that compare without regard to case (registry keys, module names) do so in
// ASCII.
std::string AsciiLower(std::string_view text);

} // namespace Platform

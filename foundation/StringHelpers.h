#pragma once
#include <functional>
#include <map>
#include <string>

namespace Lumo {

// Case mapping changes only the ASCII letters.
std::string StringToUpper(const std::string& text);
std::string ToUpperCopy(const std::string& text);
std::string StringToLower(const std::string& text);

// Byte-by-byte conversion without a code page: widening zero-extends, narrowing keeps the low 8 bits.
std::wstring StringToWString(const std::string& text);
std::string WStringToString(const std::wstring& text);

// Copy without leading and trailing white space.
std::string Trim(const std::string& text);

// Index of the first case-insensitive occurrence of pattern in text; -1 when absent or text is empty.
int StrFindNoCase(const char* text, const char* pattern);
// True when text begins with prefix, compared without case.
bool StrPrefixNoCase(const char* prefix, const char* text);
// True when both texts are equal but for the case of ASCII letters.
bool StrEqualsNoCase(const std::string& a, const std::string& b);

// Replaces each "%NAME%" with the map's text for NAME (nothing when absent), searching again from
// the start after every replacement.
std::string SubstitutePercentArgs(const std::string& text, const std::map<std::string, std::string>& args);

// Splits a command line at blanks (quoted parts stay together, the quotes dropped) into parameters, and
// each at its equals sign into name and value; every parameter with a name goes to the callback in order.
void SplitCommandLineParams(const std::string& text,
                            const std::function<void(const std::string& name, const std::string& value)>& each);

// Escapes tab, line feed, carriage return, space, '%', '&', '+' and '?' as %XX.
std::string URLEncode(const std::string& text);

} // namespace Lumo

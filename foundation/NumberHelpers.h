#pragma once
#include <string>

namespace Lumo {

// Strict integer parse: optional '-', decimal digits, or hexadecimal after "0x"/"0X" (an 'x' at
// index 1). No blanks, no '+', no range check: values wrap modulo 2^32, as stored files rely on.
// On failure the output is 0 and the result false.
bool StringToInt(const std::string& text, int& out);
bool WStringToInt(const std::wstring& text, int& out);

// The value of a hexadecimal digit (0-9, A-F, a-f), or -1 for any other character.
int HexDigitValue(int c);
// Strict decimal parse: optional '-', digits, optional '.' and digits; no exponent.
bool StringToDouble(const std::string& text, double& out);

// Chooses the punctuation FormatThousands uses; names that no locale has fall back to
// "English_United States" (',' every 3 digits). The process's own locale is never changed.
void InitNumberLocale(const std::string& localeName);

// Decimal text with thousands separators; "0" for zero.
std::string FormatThousands(int value);

} // namespace Lumo

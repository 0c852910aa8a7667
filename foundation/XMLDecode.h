#pragma once
#include <string>

namespace Lumo {

// Replaces the entities lt, amp, gt, quot, apos, nbsp (a space) and cr (a line feed) and numeric
// references (&#65; &#x41;); an unknown entity becomes a single '&'.
std::string XMLDecodeString(const std::string& text);
// The same on wide text; numeric references keep 16 bits instead of 8.
std::wstring XMLDecodeWString(const std::wstring& text);

} // namespace Lumo

/*
 * Decodes entities in one left-to-right pass, shared by the narrow and wide versions through a
 * template; they differ in character type and in the mask for numeric references. Output is not
 * scanned again, so "&amp;lt;" gives "&lt;" and not "<".
 */
#include "foundation/XMLDecode.h"

#include "foundation/NumberHelpers.h"

#include <cstdint>

namespace Lumo {

namespace {

template <typename String> bool NameIs(const String& name, const char* literal)
{
    size_t i = 0;
    for (; literal[i] != '\0'; ++i) {
        if (i >= name.size() || name[i] != static_cast<typename String::value_type>(literal[i]))
            return false;
    }
    // Both must end together, or "l" followed by more letters would pass for a shorter name.
    return i == name.size();
}

template <typename String> String Decode(const String& text, uint32_t charMask)
{
    using CharT = typename String::value_type;
    static const struct
    {
        const char* mName;
        char mChar;
    } kEntities[] = {{"lt", '<'},    {"amp", '&'},  {"gt", '>'}, {"quot", '"'},
                     {"apos", '\''}, {"nbsp", ' '}, {"cr", '\n'}};

    String result;
    result.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const CharT c = text[i];
        // An ampersand with no semicolon anywhere after it is copied as it stands.
        const size_t semi = c == '&' ? text.find(CharT(';'), i + 1) : String::npos;
        if (semi == String::npos) {
            result += c;
            continue;
        }
        const String name = text.substr(i + 1, semi - i - 1);
        // The whole span up to the semicolon is used up, whether or not the name is known: "a & b;
        // c" becomes "a & c".
        i = semi;

        bool known = false;
        for (const auto& entity : kEntities) {
            if (NameIs(name, entity.mName)) {
                result += static_cast<CharT>(entity.mChar);
                known = true;
                break;
            }
        }
        if (known)
            continue;

        if (name.size() >= 2 && name[0] == '#') {
            // "#x41" reads as the hexadecimal "0x41", "#65" as the decimal "65".
            std::wstring digits;
            if (name[1] == 'x')
                digits += L'0';
            for (size_t k = 1; k < name.size(); ++k)
                digits += static_cast<wchar_t>(name[k]);
            int value = 0;
            // The mask cuts the number to the character width: 321 is 0x141, which the narrow
            // version reduces to 0x41, 'A'. Digits that do not convert leave a single '&'.
            if (WStringToInt(digits, value))
                result += static_cast<CharT>(static_cast<uint32_t>(value) & charMask);
            else
                result += CharT('&');
            continue;
        }
        result += CharT('&');
    }
    return result;
}

} // namespace

std::string XMLDecodeString(const std::string& text)
{
    return Decode(text, 0xFFu);
}

std::wstring XMLDecodeWString(const std::wstring& text)
{
    return Decode(text, 0xFFFFu);
}

} // namespace Lumo

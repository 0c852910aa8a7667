/*
 * Turns 8-bit or wide text into code points one by one and lets AppendUtf8 encode each. Nothing
 * here reports failure: wide units that are no valid code point are replaced and decoding goes on.
 * AsciiLower stands apart and ignores the locale.
 */
#include "platform/TextEncoding.h"

#include <cstdint>

namespace Platform {

namespace {

// 0x80..0x9F; the rest of the code page equals Latin-1.
constexpr char16_t CP1252_HIGH[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// U+20AC, for example, becomes E2 82 AC. Surrogates and values past U+10FFFF are not checked, so
// callers must filter them.
void AppendUtf8(std::string& out, uint32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

constexpr uint32_t REPLACEMENT = 0xFFFD;

} // namespace

std::string Cp1252ToUtf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        auto b = static_cast<unsigned char>(c);
        AppendUtf8(out, b >= 0x80 && b < 0xA0 ? CP1252_HIGH[b - 0x80] : b);
    }
    return out;
}

std::string WideToUtf8(std::wstring_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        auto unit = static_cast<uint32_t>(text[i]);
        // D83D DE00 joins to 0x10000 + 0xF400 + 0x200 = U+1F600. A high half at the very end falls
        // through to the replacement.
        if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < text.size()) {
            auto low = static_cast<uint32_t>(text[i + 1]);
            if (low >= 0xDC00 && low < 0xE000) {
                AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        // Only the unpaired half is consumed, so the unit after it is still decoded. Where wchar_t
        // has 32 bits, whole code points pass unchanged.
        bool surrogate = unit >= 0xD800 && unit < 0xE000;
        AppendUtf8(out, surrogate || unit > 0x10FFFF ? REPLACEMENT : unit);
    }
    return out;
}

std::string AsciiLower(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

} // namespace Platform
